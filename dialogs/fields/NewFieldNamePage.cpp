/*
 * Ends a new-field wizard by showing the chosen function and its inputs, then taking a name and,
 * where the edit allows it, a format. FinishNewFieldName is the shared last step, also used by the
 * manual page: it validates the name, then writes format and name to the edit and requests the
 * save. Activation reloads the page from the edit each time, since earlier pages may have changed
 * the definition. Finish runs its own checks first, then the shared step, and sets the group
 * display mark last.
 */
#include "dialogs/fields/NewFieldNamePage.h"

#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/sheet/PropertySheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

// Returns false only when the name is refused, and then the edit is still untouched. A negative
// formatId leaves the edit's format as it is; zero and above is applied. Without an edit an
// accepted name is enough to succeed.
bool FinishNewFieldName(CFieldPage& page, QComboBox& nameBox, long formatId)
{
    CFieldEdit* edit = page.Edit();
    const QString trimmed = nameBox.currentText().trimmed();
    // The trimmed text goes back into the box, so the user sees exactly the name being checked: "
    // Close " becomes "Close".
    nameBox.setCurrentText(trimmed);
    const std::string name = trimmed.toStdString();
    if (!page.CheckFieldName(name, 0, edit ? edit->m_dataID : 0, edit ? edit->m_groupID : 0))
        return false;
    if (!edit)
        return true;
    if (formatId >= 0)
        edit->SetOutputFormatID(formatId, page.Context().given);
    CFieldOutputEdit* output = edit->GetCurrentOutput();
    // Change marks are set only for a different name. If the output is already called "Close" and
    // "Close" is entered, nothing is flagged here.
    if (output && output->m_name != name) {
        output->m_name = name;
        output->m_nameChanged = true;
        edit->SetChangeLevel(kChangeDisplay);
        edit->m_settingsChanged = true;
    }
    // Requested even when the name did not change, so accepting the suggested name still asks for
    // the new field to be saved.
    edit->m_saveRequested = true;
    return true;
}

CNewFieldNamePage::CNewFieldNamePage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::NewName, tr("Create a New Field: Select Name"), context, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* outer = new QGroupBox(tr("Confirm or modify the name and format of the new field."));
    auto* grid = new QGridLayout(outer);
    m_selected = new QGroupBox(tr("Selected Function"));
    auto* selected = new QGridLayout(m_selected);
    m_definition = new QLabel;
    m_definition->setTextFormat(Qt::PlainText);
    m_description = new QLabel;
    // Plain text also lets the "<error>" shown for a missing output appear literally instead of
    // being read as a tag.
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    auto* more = new QPushButton(tr("MORE"));
    SetMoreButton(more);
    selected->addWidget(m_definition, 0, 0);
    selected->addWidget(more, 0, 1);
    selected->addWidget(m_description, 1, 0, 1, 2);
    m_required = new QGroupBox(tr("Inputs Required By This Function."));
    auto* required = new QVBoxLayout(m_required);
    m_inputs = new QListWidget;
    required->addWidget(m_inputs);
    grid->addWidget(m_selected, 0, 0);
    grid->addWidget(m_required, 0, 1);
    grid->addWidget(new QLabel(tr("Select a name for this field or enter a new one.")), 1, 0, 1, 2);
    m_name = new QComboBox;
    m_name->setEditable(true);
    grid->addWidget(m_name, 2, 0, 1, 2);
    m_formatLabel = new QLabel(tr("Select a format for this field."));
    grid->addWidget(m_formatLabel, 3, 0, 1, 2);
    m_formats = new QComboBox;
    m_newFormat = new QPushButton(tr("New..."));
    grid->addWidget(m_formats, 4, 0);
    grid->addWidget(m_newFormat, 4, 1, Qt::AlignLeft);
    m_groupDisplay = new QCheckBox(tr("Add to portfolio display for this group."));
    grid->addWidget(m_groupDisplay, 5, 0, 1, 2);
    layout->addWidget(outer);
    connect(m_newFormat, &QPushButton::clicked, this, [this] { ManageFormats(*m_formats); });
    // The activated signal fires for a choice by the user, not when code refills the list, so
    // filling the formats on activation does not apply one.
    connect(m_formats, &QComboBox::activated, this,
            [this] { ApplyFormatSelection(m_formats->currentText().toStdString()); });
}

void CNewFieldNamePage::SetWizardTitle()
{
    SetTitleText(QString::fromStdString(GetWizardTitlePrefix() + "Select Name"));
}

bool CNewFieldNamePage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    const char* category = DefinitionCategoryName(edit->m_definitionCategory, true);
    m_selected->setTitle(QString("Selected %1").arg(category));
    m_required->setTitle(QString("Inputs Required By This %1").arg(category));
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    m_definition->setText(QString::fromStdString(edit->GetCurrentFunctionName()));
    m_description->setText(QString::fromStdString(output ? output->m_description : std::string("<error>")));
    SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardFinish);
    m_inputs->setEnabled(true);
    // Emptied first, or each return to the page would add the same inputs again.
    m_inputs->clear();
    for (const auto& input : edit->GetInputs())
        m_inputs->addItem(QString::fromStdString(input->GetDisplayText()));
    if (edit->GetInputs().empty())
        m_inputs->addItem(tr("This function does not require any inputs."));
    // The list is for reading only; inputs are not changed on this page.
    m_inputs->setEnabled(false);
    // Comes before the format list is filled, so the list is built from an edit that already has
    // its default format.
    edit->SetOutputFormatToDefault();
    FillNameList(*m_name);
    const bool selectable = edit->IsOutputFormatSelectable();
    m_formatLabel->setVisible(selectable);
    m_formats->setVisible(selectable);
    m_newFormat->setVisible(selectable);
    if (selectable)
        FillFormatList(*m_formats);
    // A data id of 0 means the edit is not on a single series, so the group display choice is
    // offered only then.
    m_groupDisplay->setVisible(edit->m_dataID == 0);
    return CFieldPage::OnSetActive();
}

PropertyPage::WizardMove CNewFieldNamePage::OnWizardBack()
{
    // A definition chosen anew brings its own default names.
    m_name->clear();
    m_name->setCurrentText(QString());
    return WizardMove::Default();
}

bool CNewFieldNamePage::OnWizardFinish()
{
    CFieldEdit* edit = Edit();
    // Evaluated left to right: if the trading style check fails, the deleted-input check is not
    // run. Either one stops Finish before the name is looked at.
    if (!CheckTradingStyle() || TellDeletedInputField())
        return false;
    const bool selectable = edit && edit->IsOutputFormatSelectable();
    // Stays -1 when the format controls are hidden, so FinishNewFieldName skips the format. A
    // selectable but empty list gives 0 instead, which is applied.
    long formatId = -1;
    if (selectable) {
        const int index = std::max(m_formats->currentIndex(), 0);
        formatId = m_formats->count() > 0 ? m_formats->itemData(index).toLongLong() : 0;
    }
    if (!FinishNewFieldName(*this, *m_name, formatId))
        return false;
    // Set only after the name was accepted, so a refused Finish leaves the mark as it was.
    if (edit && edit->GetCurrentOutput())
        edit->GetCurrentOutput()->m_groupDisplayMark = m_groupDisplay->isChecked() ? 1 : 0;
    return true;
}

} // namespace dialogs
