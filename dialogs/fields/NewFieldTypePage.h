#pragma once

#include "dialogs/fields/FieldPage.h"

#include <array>

class QGridLayout;
class QPushButton;
class QRadioButton;

namespace dialogs {

// The wizard's first page: what the new field shall do. Its answer, a WizardFieldKind, decides
// which pages the sheet puts behind it; returning to it starts a new sequence.
class CNewFieldTypePage : public CFieldPage {
    Q_OBJECT
public:
    explicit CNewFieldTypePage(const FieldContext& context, QWidget* parent = nullptr);

    // The kind chosen, or a preset (-1, -2) before the first activation.
    int SelectedKind() const { return m_selected; }
    void SetSelectedKind(int kind) { m_selected = kind; }
    QRadioButton* Option(int kind) const { return m_options[kind]; }
    // The picture beside an option: a click chooses that option.
    QPushButton* Picture(int kind) const { return m_pictures[kind]; }

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;
    bool OnQueryCancel() override { return true; }
    void SetWizardTitle() override;

private:
    void ChooseByPicture(int kind);
    void PlaceAvailableKinds();

    QGridLayout* m_grid = nullptr;
    std::array<QRadioButton*, 9> m_options{};
    std::array<QPushButton*, 9> m_pictures{};
    int m_selected = -1;
    bool m_entering = false; // the sheet's page removal re-enters the activation
};

} // namespace dialogs
