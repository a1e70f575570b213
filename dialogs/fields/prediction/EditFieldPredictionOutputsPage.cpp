/*
 * Shows the current output of a prediction in the page's controls and writes the user's changes
 * straight into the field edit. Handlers that alter the definition ask ConfirmRetraining first,
 * then write to the edit and refresh the affected controls from it, so a refusal simply shows the
 * stored state again. m_samplesText and m_savedProcessing carry the last accepted lead and the
 * preprocessing flags between events. Choosing a value or adding an output also sets
 * m_desiredOutputChanged, which makes OnKillActive run its checks before the page may be left.
 */
#include "dialogs/fields/prediction/EditFieldPredictionOutputsPage.h"

#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/fields/FieldSheet.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace dialogs {

namespace {

const std::string kTagValues = "EFPOP:UFL";

} // namespace

CEditFieldPredictionOutputsPage::CEditFieldPredictionOutputsPage(const FieldContext& context)
    : CPredictionOutputsPage(FieldPageId::EditPredictionOutputs, "Desired Output", context, false)
{
}

// Without a field edit the answer is false, so callers still have to test Edit() themselves.
bool CEditFieldPredictionOutputsPage::IsLocked() const
{
    return Edit() && Edit()->m_inUseBySolutionService;
}

bool CEditFieldPredictionOutputsPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit || !edit->GetCurrentOutput())
        return CFieldPage::OnSetActive();
    // Outputs with field id 0 contribute nothing to the list handed to FillValues.
    std::vector<long> own;
    for (const auto& output : edit->GetOutputs())
        if (output->m_fieldId != 0)
            own.push_back(output->m_fieldId);
    FillValues(kTagValues, own, false);
    const CFieldOutputEdit& output = *edit->GetCurrentOutput();
    // Kept for ApplySamples, which puts these flags back when the lead goes from 0 to a positive
    // number.
    m_savedProcessing = output.m_definitionProcessingFlags;
    m_controls.preprocessing->setEnabled(output.m_samplesInAdvance > 0);
    m_controls.preDifferenced->setChecked((edit->m_criterionFlags & kPreDifferencedBit) != 0);
    m_controls.multiple->setChecked(edit->GetOutputs().size() > 1);
    ShowOutputList(m_controls.multiple->isChecked());
    FillOutputList();
    // With two or more outputs the box is checked and disabled, so the output list cannot be
    // hidden; with exactly one output the user may open and close it.
    m_controls.multiple->setEnabled(edit->GetOutputs().size() == 1);
    SelectValue();
    m_askedThisVisit = false;
    m_desiredOutputChanged = false;
    // Locking comes last because the lines above enable controls again. The pre-differenced box is
    // not in the set, as UpdatePreprocessingControls has already disabled it through SelectValue.
    if (IsLocked())
        for (QWidget* control : std::initializer_list<QWidget*>{
                 m_controls.addNew, m_controls.outputsBox, m_controls.multiple, m_controls.preprocessing,
                 m_controls.samples, m_controls.values, m_controls.outputs})
            control->setEnabled(false);
    return CFieldPage::OnSetActive();
}

// Reads the current output back into the controls. It serves both to display an output and to undo
// a refused choice, because the edit still holds the old value then.
void CEditFieldPredictionOutputsPage::SelectValue()
{
    const CFieldOutputEdit* output = Edit() ? Edit()->GetCurrentOutput() : nullptr;
    if (!output)
        return;
    // OnValueChosen returns while m_filling is set, so moving the index here is not taken for a
    // choice by the user and asks nothing.
    m_filling = true;
    m_controls.values->setCurrentIndex(
        m_values.empty() ? -1 : FindPredictionValue(m_values, output->m_definitionFieldId, false));
    m_filling = false;
    // m_samplesText is the last accepted lead; the sample handlers parse it to learn the value
    // before a change.
    m_samplesText = QString::number(output->m_samplesInAdvance);
    m_controls.samples->SetText(m_samplesText);
    UpdatePreprocessingControls();
}

void CEditFieldPredictionOutputsPage::UpdatePreprocessingControls()
{
    const CFieldOutputEdit* output = Edit() ? Edit()->GetCurrentOutput() : nullptr;
    if (!output)
        return;
    const int item = PreprocessingItem(output->m_definitionProcessingFlags);
    m_controls.preprocessing->setCurrentIndex(item);
    // A lead of 0 leaves no preprocessing to choose, so the box opens only from 1 sample ahead.
    m_controls.preprocessing->setEnabled(output->m_samplesInAdvance > 0 && !IsLocked());
    const long definition = output->m_definitionFieldId;
    m_controls.postprocessing->setVisible(output->IsSignal());
    // Needs preprocessing item 2. For a prediction or signal analysis the definition id must also
    // lie outside -2 to 0: 15 and -3 enable the control, while 0, -1 and -2 leave it disabled.
    // Other outputs need only the item.
    m_controls.postprocessing->setEnabled(
        item == 2 && ((!output->IsPrediction() && !output->IsSignalAnalysis()) || definition > 0 || definition < -2));
    m_controls.preDifferenced->setVisible(!output->IsSignal());
    m_controls.preDifferenced->setEnabled(!IsLocked());
}

// Renames the current output to its default name, asking at most once per visit. A yes is
// remembered in m_renameDecision and later changes rename silently, even on later visits; a no
// holds until OnSetActive clears m_askedThisVisit.
void CEditFieldPredictionOutputsPage::OfferDefaultName()
{
    CFieldEdit* edit = Edit();
    CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output)
        return;
    const std::string name = edit->GetDefaultName(false, nullptr);
    if (name.empty() || name == output->m_name)
        return;
    if (!m_renameDecision) {
        if (!m_askedThisVisit) {
            m_askedThisVisit = true;
            m_renameDecision = Dialogs().AskYesNo(
                this, "Desired Output Changed",
                "Would you like the field name to be updated to reflect changes in the desired output?");
        }
        if (!m_renameDecision)
            return; // the name stays as the user has it
    }
    output->m_name = name;
    output->m_nameChanged = true;
    // A new name alone is marked as a display change, a different level from the kChangeRetrain
    // used for the pre-differenced switch.
    edit->SetChangeLevel(kChangeDisplay);
    edit->m_settingsChanged = true;
    FillOutputList();
    ShowFieldTitle(name);
}

void CEditFieldPredictionOutputsPage::OnValueChosen()
{
    CFieldEdit* edit = Edit();
    if (!edit || m_filling)
        return;
    if (!edit->ConfirmRetraining(true)) {
        SelectValue();
        return;
    }
    edit->SetOutputDefinitionFieldID(ChosenValue());
    SelectValue();
    OfferDefaultName();
    m_desiredOutputChanged = true;
}

// Takes a new lead for the current output; previous is the last accepted lead and decides whether
// saved preprocessing comes back.
void CEditFieldPredictionOutputsPage::ApplySamples(short previous, short value)
{
    CFieldEdit* edit = Edit();
    CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output)
        return;
    // Nothing changes, but the text is rewritten so that the entry shows the plain number.
    if (value == output->m_samplesInAdvance) {
        m_samplesText = QString::number(value);
        m_controls.samples->SetText(m_samplesText);
        return;
    }
    if (!edit->ConfirmRetraining(true)) {
        m_samplesText = QString::number(output->m_samplesInAdvance);
        m_controls.samples->SetText(m_samplesText);
        return;
    }
    edit->SetSamplesInAdvance(value);
    m_samplesText = QString::number(value);
    m_controls.samples->SetText(m_samplesText);
    m_controls.preprocessing->setEnabled(value > 0);
    if (value == 0) {
        // The full flags are saved before the low byte is cut off: 0x0104 is kept in
        // m_savedProcessing while the output gets 0x0100. Saving afterwards would lose the 4 that
        // a later positive lead restores.
        m_savedProcessing = output->m_definitionProcessingFlags;
        edit->SetOutputProcessingType(m_savedProcessing & 0xFF00, false);
        UpdatePreprocessingControls();
    } else if (previous == 0 && !output->IsSignal()) {
        edit->SetOutputProcessingType(m_savedProcessing, false);
        UpdatePreprocessingControls();
    }
    OfferDefaultName();
}

void CEditFieldPredictionOutputsPage::OnSamplesLeft()
{
    // A refused text stays for the user to correct; the sheet names the field.
    if (!m_controls.samples->Value())
        return;
    // The entry already holds the new text, so the earlier lead comes from m_samplesText.
    const short previous = static_cast<short>(m_samplesText.toInt());
    ApplySamples(previous, ReadSamples());
}

void CEditFieldPredictionOutputsPage::OnSamplesStep(int delta)
{
    const short previous = static_cast<short>(m_samplesText.toInt());
    ApplySamples(previous, SteppedSamples(delta));
}

void CEditFieldPredictionOutputsPage::OnPreprocessingChosen()
{
    CFieldEdit* edit = Edit();
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output)
        return;
    const std::uint32_t flags = ChosenProcessing();
    // Picking the flags already stored asks nothing. Refused or accepted, the refresh at the end
    // shows what the edit holds and re-evaluates the postprocessing control.
    if (flags != output->m_definitionProcessingFlags && edit->ConfirmRetraining(true)) {
        edit->SetOutputProcessingType(flags, false);
        OfferDefaultName();
        FillOutputList();
    }
    UpdatePreprocessingControls();
}

void CEditFieldPredictionOutputsPage::OnPreDifferencedClicked()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    const bool stored = (edit->m_criterionFlags & kPreDifferencedBit) != 0;
    const bool checked = m_controls.preDifferenced->isChecked();
    if (checked == stored)
        return;
    if (!edit->ConfirmRetraining(true)) {
        m_controls.preDifferenced->setChecked(stored);
        return;
    }
    // The bit is written directly into the member, so the change level is raised by hand below.
    // The cast is needed because the bit operations work on int.
    edit->m_criterionFlags = static_cast<short>(checked ? edit->m_criterionFlags | kPreDifferencedBit
                                                        : edit->m_criterionFlags & ~kPreDifferencedBit);
    edit->SetChangeLevel(kChangeRetrain);
}

void CEditFieldPredictionOutputsPage::OnMultipleClicked()
{
    ShowOutputList(m_controls.multiple->isChecked());
}

void CEditFieldPredictionOutputsPage::OnOutputChosen()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    // With no current row the list reports -1, which is treated as the first output.
    const int row = std::max(0, m_controls.outputs->currentRow());
    if (row == edit->GetCurrentOutputIndex())
        return;
    CFieldOutputEdit* output = edit->SetCurrentOutput(row);
    SelectValue();
    CFieldSheet* sheet = FieldSheet();
    if (!sheet || !output)
        return;
    ShowFieldTitle(output->m_name);
    sheet->RefreshAnalysisPages();
    // The correlation page follows the chosen output: it is shown only while that output has
    // correlation fields.
    if (!output->m_correlationFields.empty())
        sheet->ShowCorrelationPage();
    else
        sheet->RemoveCorrelationPage();
}

void CEditFieldPredictionOutputsPage::OnAddNew()
{
    CFieldEdit* edit = Edit();
    // Capacity is checked first, so nobody is asked to give up the training for an output that
    // cannot be added.
    if (!edit || !CheckOutputCapacity() || !edit->ConfirmRetraining(true))
        return;
    CFieldOutputEdit* output = edit->AddOutput();
    if (!m_values.empty()) {
        // The new output takes the value now chosen in the list. This must happen before
        // SelectValue, which sets the list from the output.
        edit->SetOutputDefinitionFieldID(ChosenValue());
        m_desiredOutputChanged = true;
        // A new output gets its default name without a question; as the decision is kept, later
        // changes on this page rename without asking too.
        m_renameDecision = true;
        OfferDefaultName();
    }
    SelectValue();
    ShowFieldTitle(output->m_name);
    FillOutputList();
    m_controls.multiple->setEnabled(edit->GetOutputs().size() == 1);
}

// A changed definition is checked against the inputs before the page is left, and false keeps the
// page open. The flag is cleared only by OnSetActive, so a further attempt to leave runs the
// checks again.
bool CEditFieldPredictionOutputsPage::OnKillActive()
{
    if (m_desiredOutputChanged && Edit()) {
        CIDList definitions;
        Edit()->CollectOutputDefinitionIDs(definitions);
        CheckInputsDefined(definitions, false, false);
        if (!ConfirmChangeOfOptimalSignal())
            return false;
    }
    return CFieldPage::OnKillActive();
}

} // namespace dialogs
