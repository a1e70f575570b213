#pragma once

#include "dialogs/definitions/sheets/FunctionDefPropertyPage.h"

class CUDBDatabase;
class QCheckBox;
class QLabel;
class QPushButton;

namespace dialogs {
class CSelectionTreeCtrl;
}

// "Source Field" of the quantiset sheet: the portfolio field the quantiset is built from, and the
// build itself (at once in the wizard, on "Update" when modifying).
class CFunctionDefSolutionPage : public CFunctionDefPropertyPage {
    Q_OBJECT
public:
    static constexpr const char* kOwnerTag = "FDSP";
    // What the field tree lists: signal fields only, or every field.
    static constexpr std::uint32_t kSignalFields = 0x2060008;
    static constexpr std::uint32_t kAllFields = 0x60008;

    explicit CFunctionDefSolutionPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);
    ~CFunctionDefSolutionPage() override;

    void FormatCreateTitle() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    WizardMove OnWizardNext() override;

    void OnUpdateCheck();
    void OnShowNonSignals();
    void OnUpdate();
    void OnSourceDoubleClicked();
    // Builds the quantiset from the selected field; false (after saying why) when it could not.
    bool ApplySourceField();

    dialogs::CSelectionTreeCtrl* Tree() const { return m_tree; }
    QCheckBox* UpdateBox() const { return m_updateBox; }
    QCheckBox* NonSignalsBox() const { return m_nonSignals; }
    QCheckBox* WeightsBox() const { return m_weights; }
    QPushButton* UpdateButton() const { return m_update; }
    QLabel* SourceName() const { return m_sourceName; }

private:
    QCheckBox* m_weights;
    QCheckBox* m_nonSignals;
    dialogs::CSelectionTreeCtrl* m_tree;
    QCheckBox* m_updateBox;
    QPushButton* m_update;
    QLabel* m_sourceLabel;
    QLabel* m_sourceName;
    CUDBDatabase* m_portfolio = nullptr; // held for the page's life
    bool m_updatePerformed = false;
};
