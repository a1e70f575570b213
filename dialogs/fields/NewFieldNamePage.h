#pragma once

#include "dialogs/fields/FieldPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace dialogs {

// The wizard's closing page for alerts, calculations, committees, optimal signals and entry/exit
// systems: the chosen definition and its inputs once more, and the name and display format of the
// new field. Finish checks them and marks the edit for saving.
class CNewFieldNamePage : public CFieldPage {
    Q_OBJECT
public:
    explicit CNewFieldNamePage(const FieldContext& context, QWidget* parent = nullptr);

    QComboBox* NameBox() const { return m_name; }
    QComboBox* FormatList() const { return m_formats; }
    QListWidget* InputList() const { return m_inputs; }
    QCheckBox* GroupDisplayBox() const { return m_groupDisplay; }

    bool OnSetActive() override;
    WizardMove OnWizardBack() override;
    bool OnWizardFinish() override;
    bool HasMoreButton() const override { return true; }
    void SetWizardTitle() override;

private:
    QGroupBox* m_selected;
    QGroupBox* m_required;
    QLabel* m_definition;
    QLabel* m_description;
    QListWidget* m_inputs;
    QComboBox* m_name;
    QLabel* m_formatLabel;
    QComboBox* m_formats;
    QPushButton* m_newFormat;
    QCheckBox* m_groupDisplay;
};

// Stores a checked name into the current output (a rename raises the change level) and, unless
// formatId is negative, the format; then marks the edit for saving. False with the page's message
// when the name is refused. Shared by the wizard's closing pages.
bool FinishNewFieldName(CFieldPage& page, QComboBox& nameBox, long formatId);

} // namespace dialogs
