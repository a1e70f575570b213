/*
 * Lets the user name each output of a new prediction and marks the field edit for saving when the
 * wizard finishes. Activation fills the output list and the name box from the edit; a chosen or
 * typed name goes through ApplyName straight into the current output, and with several outputs the
 * list is then rebuilt to show it. Choosing a row switches the edit's current output before the
 * name box is refilled, so box and edit stay on the same output. m_filling marks rebuilds of the
 * list, during which row changes are ignored.
 */
#include "dialogs/fields/prediction/NewFieldPredictionEndPage.h"

#include "dialogs/fields/prediction/PredictionOutputsPage.h"
#include "dialogs/sheet/PropertySheet.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace dialogs {

CNewFieldPredictionEndPage::CNewFieldPredictionEndPage(const FieldContext& context)
    : CFieldPage(FieldPageId::NewPredictionEnd, "Predict a Value: Create Prediction", context)
{
    Controls& c = m_controls;
    auto* frame = new QGroupBox("Confirm or modify the name of the new field.", this);
    c.outputsBox = new QGroupBox("List of outputs for this prediction.", frame);
    c.outputs = new QListWidget(c.outputsBox);
    auto* listLayout = new QVBoxLayout(c.outputsBox);
    listLayout->addWidget(c.outputs);
    c.names = new QComboBox(frame);
    c.names->setEditable(true);
    // Enter does not add typed text to the drop-down list; the name reaches the output through
    // OnNameLeft instead.
    c.names->setInsertPolicy(QComboBox::NoInsert);
    c.groupDisplay = new QCheckBox("Add to portfolio display for this group.", frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(c.outputsBox);
    frameLayout->addWidget(new QLabel("Select a name for this field or enter a new one.", frame));
    frameLayout->addWidget(c.names);
    frameLayout->addWidget(c.groupDisplay);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addStretch();
    c.outputsBox->setVisible(false);

    // Clearing and refilling the list moves its current row too. Without the flag, a rename could
    // switch the edit to another output halfway through FillOutputList.
    connect(c.outputs, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            OnOutputChosen();
    });
    connect(c.names, &QComboBox::activated, this, [this] { OnNameChosen(); });
    connect(c.names->lineEdit(), &QLineEdit::editingFinished, this, [this] { OnNameLeft(); });
}

void CNewFieldPredictionEndPage::SetWizardTitle()
{
    if (Edit())
        SetTitleText(
            QString::fromStdString("Predict a Value for " + Edit()->GetParentName(true) + ": Create Prediction"));
}

bool CNewFieldPredictionEndPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (edit) {
        const bool several = edit->GetOutputs().size() > 1;
        m_controls.outputsBox->setVisible(several);
        if (several)
            FillOutputList();
        FillNames();
        // The display mark concerns groups only, and m_dataID is 0 for them.
        m_controls.groupDisplay->setVisible(edit->m_dataID == 0);
    }
    const bool result = CFieldPage::OnSetActive();
    SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardFinish);
    return result;
}

void CNewFieldPredictionEndPage::FillOutputList()
{
    m_filling = true;
    m_controls.outputs->setUpdatesEnabled(false);
    m_controls.outputs->clear();
    for (const auto& output : Edit()->GetOutputs())
        m_controls.outputs->addItem(QString::fromStdString(NumberedOutputName(*output)));
    m_controls.outputs->setCurrentRow(Edit()->GetCurrentOutputIndex());
    m_controls.outputs->setUpdatesEnabled(true);
    m_filling = false;
}

void CNewFieldPredictionEndPage::FillNames()
{
    const CFieldOutputEdit* output = Edit() ? Edit()->GetCurrentOutput() : nullptr;
    if (!output)
        return;
    // The list keeps the name the output has (each output its own), then offers the defaults.
    m_controls.names->setCurrentText(
        output->m_name == CFieldOutputEdit::kNotSet ? QString() : QString::fromStdString(output->m_name));
    FillNameList(*m_controls.names);
}

void CNewFieldPredictionEndPage::ApplyName(const std::string& name)
{
    CFieldEdit* edit = Edit();
    CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    // Leaving the box with the name unaltered must not flag a change. This also absorbs the second
    // call when an entry is picked from the list and the box then loses the focus.
    if (!output || name == output->m_name)
        return;
    output->m_name = name;
    output->m_nameChanged = true;
    edit->SetChangeLevel(kChangeDisplay);
    edit->m_settingsChanged = true;
    if (edit->GetOutputs().size() > 1)
        FillOutputList();
}

void CNewFieldPredictionEndPage::OnOutputChosen()
{
    if (!Edit())
        return;
    const int row = m_controls.outputs->currentRow();
    // The row is -1 when nothing is selected, which counts as the first output.
    Edit()->SetCurrentOutput(row < 0 ? 0 : row);
    FillNames();
}

void CNewFieldPredictionEndPage::OnNameChosen()
{
    const int index = m_controls.names->currentIndex();
    ApplyName(m_controls.names->itemText(index < 0 ? 0 : index).toStdString());
}

void CNewFieldPredictionEndPage::OnNameLeft()
{
    // Spaces at the ends are dropped in the box as well as in the output, so " Trend " is shown
    // and stored as "Trend".
    const QString trimmed = m_controls.names->currentText().trimmed();
    m_controls.names->setCurrentText(trimmed);
    ApplyName(trimmed.toStdString());
}

bool CNewFieldPredictionEndPage::OnWizardFinish()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return true;
    OnNameLeft(); // a typed name counts even when the box never lost the focus
    // The names are checked only if the trading style passes. Either refusal leaves
    // m_saveRequested untouched, although the typed name is already in the output by then.
    if (!CheckTradingStyle() || !ValidateOutputNames(0, edit->m_dataID, edit->m_groupID))
        return false;
    if (CFieldOutputEdit* output = edit->GetCurrentOutput())
        output->m_groupDisplayMark = m_controls.groupDisplay->isChecked() ? 1 : 0;
    edit->m_saveRequested = true;
    return true;
}

} // namespace dialogs
