/*
 * Edits what a new prediction predicts, with every change written at once to the current output of
 * the field edit. Activation converts the edit to a prediction, reads the values on offer, gives
 * an output without a field a default and then shows it. After most changes ShowCurrentOutput
 * copies the output into the controls and UpdateEnabling decides which of them can be used, while
 * RefreshOutputsAndButtons rebuilds the list and sets Remove and Next. The base class builds the
 * controls and calls the On... handlers here; its m_values, m_samplesText and m_filling are shared
 * with this class.
 */
#include "dialogs/fields/prediction/NewFieldPredictionOutputsPage.h"

#include "dialogs/fields/FieldDialogTypes.h"

#include "dialogs/common/widgets/NumberEntry.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace dialogs {

namespace {

const std::string kTagValues = "NFPOP:UFL";

} // namespace

// The last argument makes the base class build the Create Field and Remove buttons, served here by
// OnCreateField and OnRemove.
CNewFieldPredictionOutputsPage::CNewFieldPredictionOutputsPage(const FieldContext& context)
    : CPredictionOutputsPage(FieldPageId::NewPredictionOutputs, "Predict a Value: Select Desired Outputs", context,
                             true)
{
}

void CNewFieldPredictionOutputsPage::SetWizardTitle()
{
    if (Edit())
        SetTitleText(
            QString::fromStdString("Predict a Value for " + Edit()->GetParentName(true) + ": Select Desired Outputs"));
}

bool CNewFieldPredictionOutputsPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    // Conversion comes first, so that the value list and the current output below are taken from
    // the converted edit.
    edit->ConvertToPrediction();
    FillValues(kTagValues, {}, true);
    CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (output && output->m_definitionFieldId == 0 && !m_values.empty()) {
        // Only an output whose field id is still 0 gets a default, so coming back to the page
        // keeps an earlier choice. The suggested field wins if it is on offer: with values 12, 30
        // and 45, a suggestion of 30 gives 30, while 99 or no suggestion gives 12.
        const bool presetListed = edit->m_suggestedFieldID != 0 &&
                                  std::any_of(m_values.begin(), m_values.end(), [&](const PredictionValueEntry& entry) {
                                      return entry.fieldId == edit->m_suggestedFieldID;
                                  });
        edit->SetOutputDefinitionFieldID(presetListed ? edit->m_suggestedFieldID : m_values.front().fieldId);
    }
    // Kept for ApplySamples, which puts these flags back when the samples rise from 0.
    m_savedProcessing = output ? output->m_definitionProcessingFlags : 0;
    m_controls.preDifferenced->setChecked((edit->m_criterionFlags & kPreDifferencedBit) != 0);
    // Shown before the list is filled, because this renews the default output name that the list
    // displays.
    ShowCurrentOutput();
    RefreshOutputsAndButtons();
    m_controls.multiple->setChecked(edit->GetOutputs().size() > 1);
    // Setting the check box from code does not emit clicked, so the list has to be shown or hidden
    // here.
    ShowOutputList(m_controls.multiple->isChecked());
    const bool result = CFieldPage::OnSetActive();
    RefreshOutputsAndButtons(); // the wizard buttons, now that the page is the active one
    return result;
}

bool CNewFieldPredictionOutputsPage::IsDefinitionSet() const
{
    const CFieldOutputEdit* output = Edit() ? Edit()->GetCurrentOutput() : nullptr;
    if (!output)
        return false;
    const bool needsField = output->IsPrediction() || output->IsSignalAnalysis();
    // For predictions and signal analysis, ids -2 to 0 mean that no field is chosen yet: -1 is
    // unset, 15 is set. Outputs of other kinds need no field and count as set.
    return !(needsField && output->m_definitionFieldId >= -2 && output->m_definitionFieldId <= 0);
}

void CNewFieldPredictionOutputsPage::ShowCurrentOutput()
{
    CFieldEdit* edit = Edit();
    CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output)
        return;
    m_filling = true;
    m_controls.values->setCurrentIndex(
        m_values.empty() ? -1 : FindPredictionValue(m_values, output->m_definitionFieldId, true));
    m_filling = false;
    // ReadSamples falls back on this text when the box holds something it refuses, so it must
    // follow the output shown.
    m_samplesText = QString::number(output->m_samplesInAdvance);
    m_controls.samples->SetText(m_samplesText);
    UpdateEnabling();
    edit->UpdateDefaultOutputName(nullptr, true, false);
}

void CNewFieldPredictionOutputsPage::UpdateEnabling()
{
    const CFieldEdit* edit = Edit();
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output)
        return;
    const bool locked = edit->m_inUseBySolutionService;
    const bool defined = IsDefinitionSet();
    const bool enabled = defined && !locked;
    m_controls.samples->setEnabled(enabled);
    const int item = PreprocessingItem(output->m_definitionProcessingFlags);
    m_controls.preprocessing->setCurrentIndex(item);
    // Preprocessing can be chosen only for a prediction at least one sample ahead; at 0 samples
    // the combo still shows the setting but is disabled.
    m_controls.preprocessing->setEnabled(enabled && output->m_samplesInAdvance > 0);
    m_controls.postprocessing->setVisible(output->IsSignal());
    // Item 2 is "None": postprocessing is open only to an output without preprocessing. Unlike the
    // other controls, it does not depend on the solution service lock.
    m_controls.postprocessing->setEnabled(item == 2 && defined);
    m_controls.preDifferenced->setVisible(!output->IsSignal());
    m_controls.preDifferenced->setEnabled(!locked);
}

void CNewFieldPredictionOutputsPage::RefreshOutputsAndButtons()
{
    FillOutputList();
    if (!Edit())
        return;
    // A prediction keeps at least one output, a rule OnRemove checks again.
    m_controls.remove->setEnabled(Edit()->GetOutputs().size() > 1);
    EnableWizardNext(Edit()->HaveOutputsDefinitionFields());
}

void CNewFieldPredictionOutputsPage::OnValueChosen()
{
    if (!Edit() || m_filling)
        return;
    // Taken before the edit changes, since Next needs a new look only when the output gains or
    // loses its field.
    const bool before = IsDefinitionSet();
    Edit()->SetOutputDefinitionFieldID(ChosenValue());
    ShowCurrentOutput();
    if (before != IsDefinitionSet())
        RefreshOutputsAndButtons();
    else
        FillOutputList(); // the default name follows what is predicted
}

void CNewFieldPredictionOutputsPage::ApplySamples(short value)
{
    CFieldEdit* edit = Edit();
    CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    // The old value must be read before SetSamplesInAdvance overwrites it, as the switch to or
    // from 0 is what matters below.
    const short old = output ? output->m_samplesInAdvance : 0;
    if (!output)
        return;
    edit->SetSamplesInAdvance(value);
    m_controls.preprocessing->setEnabled(value > 0);
    // Going to 0 samples remembers the flags and clears the low byte, which holds the
    // preprocessing; leaving 0 puts the remembered flags back, except for signals. With flags
    // 0x0304, going from 5 to 0 samples stores 0x0300 and the combo shows "None"; going on to 3
    // restores 0x0304, "Percent Change".
    if (old != 0 && value == 0) {
        m_savedProcessing = output->m_definitionProcessingFlags;
        edit->SetOutputProcessingType(m_savedProcessing & 0xFF00, false);
    } else if (old == 0 && value != 0 && !output->IsSignal()) {
        edit->SetOutputProcessingType(m_savedProcessing, false);
    }
    UpdateEnabling();
    m_samplesText = QString::number(value);
    m_controls.samples->SetText(m_samplesText);
}

void CNewFieldPredictionOutputsPage::OnSamplesLeft()
{
    // A refused text stays for the user to correct; the sheet names the field.
    if (!m_controls.samples->Value())
        return;
    ApplySamples(ReadSamples());
}

void CNewFieldPredictionOutputsPage::OnSamplesStep(int delta)
{
    ApplySamples(SteppedSamples(delta));
}

void CNewFieldPredictionOutputsPage::OnPreprocessingChosen()
{
    CFieldEdit* edit = Edit();
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output)
        return;
    const std::uint32_t flags = ChosenProcessing();
    edit->SetOutputProcessingType(flags, false);
    // The postprocessing button depends on the item just chosen.
    UpdateEnabling();
}

void CNewFieldPredictionOutputsPage::OnPreDifferencedClicked()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    const bool checked = m_controls.preDifferenced->isChecked();
    // An unchanged bit must not raise the change level, which would ask for retraining.
    if (checked == ((edit->m_criterionFlags & kPreDifferencedBit) != 0))
        return;
    edit->m_criterionFlags = static_cast<short>(checked ? edit->m_criterionFlags | kPreDifferencedBit
                                                        : edit->m_criterionFlags & ~kPreDifferencedBit);
    edit->SetChangeLevel(kChangeRetrain);
}

void CNewFieldPredictionOutputsPage::OnMultipleClicked()
{
    if (!m_controls.multiple->isChecked() && Edit() && Edit()->GetOutputs().size() > 1) {
        Dialogs().Warn(this, "Multiple Outputs Defined",
                       "Please remove the secondary outputs before disabling this option.");
        // The box stays checked while secondary outputs exist. Checking it from code emits no
        // clicked signal, so this handler is not entered again.
        m_controls.multiple->setChecked(true);
    }
    ShowOutputList(m_controls.multiple->isChecked());
}

void CNewFieldPredictionOutputsPage::OnOutputChosen()
{
    if (!Edit())
        return;
    const int row = m_controls.outputs->currentRow();
    Edit()->SetCurrentOutput(row < 0 ? 0 : row);
    ShowCurrentOutput();
}

void CNewFieldPredictionOutputsPage::OnAddNew()
{
    CFieldEdit* edit = Edit();
    if (!edit || !CheckOutputCapacity())
        return;
    edit->AddOutput();
    // A further output starts on the first value listed; the suggested field plays a part only on
    // activation.
    if (!m_values.empty())
        edit->SetOutputDefinitionFieldID(m_values.front().fieldId);
    ShowCurrentOutput();
    RefreshOutputsAndButtons();
}

void CNewFieldPredictionOutputsPage::OnRemove()
{
    CFieldEdit* edit = Edit();
    if (!edit || edit->GetOutputs().size() < 2)
        return;
    const int row = m_controls.outputs->currentRow();
    edit->RemoveOutput(row < 0 ? 0 : row);
    RefreshOutputsAndButtons();
    // The refill suppressed the list's own row signal, so the edit and the controls are brought to
    // the selected row by hand.
    OnOutputChosen();
}

void CNewFieldPredictionOutputsPage::OnCreateField()
{
    CFieldEdit* edit = Edit();
    if (!edit || edit->m_inUseBySolutionService)
        return;
    const int kind = ChosenValue() == kNewOptimalSignalEntry ? kWizardOptimalSignal : kWizardProposeCalculation;
    const long created = RunInputFieldWizard(kind);
    // An id of 0 means that no field was created, and the output keeps its present value.
    // Otherwise the list is read again first, so that ShowCurrentOutput can find the new id in it.
    if (created == 0)
        return;
    // The new field is what this output predicts.
    FillValues(kTagValues, {}, true);
    edit->SetOutputDefinitionFieldID(created);
    ShowCurrentOutput();
    RefreshOutputsAndButtons();
}

CFieldPage::WizardMove CNewFieldPredictionOutputsPage::OnWizardNext()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return WizardMove::Default();
    // Only a refused name or an unconfirmed change of the optimal signal holds the user on this
    // page.
    if (!ValidateOutputNames(0, edit->m_dataID, edit->m_groupID))
        return WizardMove::Stay();
    CIDList definitions;
    edit->CollectOutputDefinitionIDs(definitions);
    CheckInputsDefined(definitions, false, false);
    if (!ConfirmChangeOfOptimalSignal())
        return WizardMove::Stay();
    return WizardMove::Default();
}

} // namespace dialogs
