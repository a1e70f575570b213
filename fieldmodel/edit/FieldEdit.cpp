// The field edit's construction, reset and copy, its list operations and its change level.

#include "fieldmodel/edit/FieldEdit.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/text/KStringPtrList.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <filesystem>

namespace {

// Builds, resets and copies an editable field, manages its lists of inputs, outputs and
// components, and records how far each change invalidates stored results. The lists own their
// objects while raw pointers mark the current ones, so code that destroys an element must also
// move or clear the matching pointer. Copying brings settings first, then inputs, then outputs,
// and takes over trained weights last. Edits report through SetChangeLevel, which keeps the
// highest level reached and passes word of the change to the input that owns the parent edit.
constexpr const char* kTagCopy = "FE:CFE";
constexpr const char* kTagNeedsTraining = "FE:NR";
constexpr short kGeneticTypeTraining = 10;
// A shortened base name keeps 58 characters and gains "..", which makes 60, the value of
// kMaxNameLength.
constexpr std::size_t kCopyNameKeep = 58;
// The only copy mode that CopyInputs tells apart; it compares for equality, so every other value
// counts as not keeping the texts.
constexpr int kInputCopyKeepTexts = 1;

} // namespace

CFieldEdit::CFieldEdit()
{
    // Passing true skips ClearLists, which is right only while the lists are still empty: the
    // reset appends an output, so on a filled edit it would add one more.
    ResetToDefaults(true);
}

CFieldEdit::CFieldEdit(const CFieldEdit& source, long dataId, long groupId, long weightsFieldId)
{
    ResetToDefaults(true);
    // The target IDs must be set before CopyFrom, which takes the source's IDs when it finds both
    // at zero.
    m_dataID = dataId;
    m_groupID = groupId;
    m_suggestedFieldID = 0;
    CopyFrom(source, 0, true, weightsFieldId);
    // Tested after the copy because CopyFrom may have filled in both IDs from the source. Only an
    // edit without a data series gets its group as home group.
    if (m_dataID == 0)
        m_homeGroupID = m_groupID;
}

// Stays on the source's series or group and keeps the input texts, but is not an exact duplicate:
// outputs that are not fixed get new numbered names, and the change level is raised as for a new
// field.
CFieldEdit::CFieldEdit(const CFieldEdit& source)
{
    ResetToDefaults(true);
    m_dataID = source.m_dataID;
    m_groupID = source.m_groupID;
    m_suggestedFieldID = 0;
    CopyFrom(source, kInputCopyKeepTexts, true, 0);
    if (m_dataID == 0)
        m_homeGroupID = m_groupID;
}

CFieldEdit::~CFieldEdit()
{
    // Never saves: a save is made where the user asked for it, and one the user was told had
    // failed is not made later behind their back (a retry would then store a second field).
    ClearLists();
}

// Leaves the edit with one blank output, which is also the current one, so code that needs a
// current output works straight after a reset. Inputs and components stay empty after a reset that
// is not fresh.
void CFieldEdit::ResetToDefaults(bool fresh)
{
    if (!fresh)
        ClearLists();
    m_solutionEdit.reset();
    m_dataID = m_groupID = m_homeGroupID = m_suggestedFieldID = 0;
    m_parent = nullptr;
    m_ownerInput = nullptr;
    m_reprocessOnSave = false;
    m_optimizationStart = foundation::DateTime::Null();
    m_optimizationEnd = foundation::DateTime::Null();
    m_crossValidationPercent = m_testingPercent = kDefaultPercent;
    m_optimizationFlags = 0;
    m_rangeSampleCount = 0;
    m_hasOptimizationSettings = false;
    m_topologyCode = 0;
    m_autosetComponents = m_autosetAsLoaded = 1;
    m_criterionFlags = 0;
    m_weightUpdateSamples = 0;
    m_epochs = kDefaultEpochs;
    m_improvementEpochs = kDefaultImprovementEpochs;
    m_passes = kDefaultPasses;
    m_memoryDepth = kDefaultMemoryDepth;
    m_weightSourceFieldID = 0;
    m_seedTraining = 1;
    m_solutionAdjustFlags = 0;
    m_weightFileToImport.clear();
    m_targetRatio = 0;
    m_predictionDllPath = kNoDll;
    m_dllInputCount = m_dllOutputCount = m_dllStatus = 0;
    m_tradingUsageDates.Clear();
    m_trainingGenetic.SetDefaultsFor(kGeneticTypeTraining, false, false);
    m_epochsCompleted = m_trainingSummary1 = m_trainingSummary3 = 0;
    m_firstCommonInputDate = m_dataFirstDate = m_dataLastDate = foundation::DateTime(0.0);
    m_dataPeriodicity = 0;
    m_currentComponentIndex = 0;
    m_currentComponent = nullptr;
    m_currentInputIndex = 0;
    m_currentInput = nullptr;
    m_currentOutputIndex = 0;
    m_currentOutput = nullptr;
    m_hasOwnTradingSettings = false;
    m_ownTradingSettings.Clear();
    m_seriesTradingSettings.Clear();
    m_changeLevel = kChangeNone;
    m_geneticTrainingOn = m_postProcessingOn = false;
    m_trainingPending = m_sizingIncomplete = m_trainingSettingsChanged = m_settingsChanged = false;
    m_saveRequested = m_definitionChanged = false;
    m_fieldCountOnData = 0;
    m_inUseBySolutionService = m_hadNestedInputs = m_solutionResolved = m_readFromText = false;
    m_definitionCategory = 0;
    ResetOutputAnalyses();
    m_outputs.push_back(std::make_unique<CFieldOutputEdit>());
    SetCurrentOutput(0);
}

// The current pointers refer to objects owned by these lists, so each is nulled together with its
// list to avoid dangling. The current indexes are not touched here.
void CFieldEdit::ClearLists()
{
    m_solutionEdit.reset();
    m_components.clear();
    m_currentComponent = nullptr;
    m_inputs.clear();
    m_currentInput = nullptr;
    m_outputs.clear();
    m_currentOutput = nullptr;
}

// Copies everything that defines the source and then decides what must be recomputed. If the
// portfolio cannot be opened it returns before changing anything, so the edit keeps the state it
// had.
void CFieldEdit::CopyFrom(const CFieldEdit& source, int inputCopyMode, bool uniqueNames, long weightsFieldId)
{
    fieldmodel::PortfolioScope db(nullptr, kTagCopy);
    if (!db)
        return;
    // An edit that already has a series or a group keeps it; only one with neither moves to the
    // source's place.
    if (m_dataID == 0 && m_groupID == 0) {
        m_dataID = source.m_dataID;
        m_groupID = source.m_groupID;
    }
    CopySettings(source);
    CopyInputs(db.get(), source, inputCopyMode);
    CopyOutputs(db.get(), source, uniqueNames);
    const CFieldOutputEdit* sourceOutput = source.GetCurrentOutput();
    // When the weights come from a different field and the source output carries kOriginOwnInputs,
    // that field's inputs replace those just copied, and a prediction also takes its training
    // settings. The flag is then cleared on every output of the copy.
    if (weightsFieldId != 0 && weightsFieldId != source.GetPrimaryOutputFieldID(false) && sourceOutput &&
        (sourceOutput->m_originFlags & kOriginOwnInputs)) {
        m_inputs.clear();
        m_currentInput = nullptr;
        LoadInputs(*db, weightsFieldId);
        if (sourceOutput->IsPrediction())
            LoadTrainingSettings(db.get(), weightsFieldId, false);
        for (auto& output : m_outputs)
            output->m_originFlags &= ~static_cast<std::uint32_t>(kOriginOwnInputs);
    }
    m_tradingUsageDates = source.m_tradingUsageDates;
    if (source.m_solutionEdit) {
        m_solutionEdit = std::make_unique<CSolutionEdit>();
        m_solutionEdit->CopyFrom(*source.m_solutionEdit);
    }
    m_solutionAdjustFlags = source.m_solutionAdjustFlags;
    m_weightFileToImport = source.m_weightFileToImport;
    m_hasOwnTradingSettings = source.m_hasOwnTradingSettings;
    m_ownTradingSettings = source.m_ownTradingSettings;
    m_seriesTradingSettings = source.m_seriesTradingSettings;
    // Asked for after the source's series settings were copied, because the copy may sit on
    // another series. The result is ignored, so a failure here does not stop the copy.
    if (m_dataID != 0)
        (void)db->GetDataTrading(m_seriesTradingSettings, m_dataID, 0);
    if (sourceOutput && sourceOutput->IsPrediction()) {
        // Must come before m_weightSourceFieldID is set: SetChangeLevel zeroes that member for a
        // retrain level, so the reverse order would lose the weights field.
        SetChangeLevel(kChangeRetrain);
        m_weightSourceFieldID = weightsFieldId;
        if (weightsFieldId != 0 && weightsFieldId != source.GetPrimaryOutputFieldID(false)) {
            // The first output takes weightsFieldId itself; later ones are looked up by the source
            // output's name on the target series. One miss zeroes m_weightSourceFieldID for the
            // whole edit. With three outputs where only the third is not found, the first two keep
            // their weights IDs but the edit has no weight source. On a group (m_dataID 0) no
            // lookup is made, so a second output is already a miss.
            for (std::size_t i = 0; i < m_outputs.size(); ++i) {
                if (i == 0) {
                    m_outputs[i]->m_weightsFieldId = weightsFieldId;
                    continue;
                }
                const std::string name = source.m_outputs[i]->m_name;
                const long found = m_dataID != 0 ? db->FindSeriesFieldId(m_dataID, name, true) : 0;
                if (found != 0)
                    m_outputs[i]->m_weightsFieldId = found;
                else
                    m_weightSourceFieldID = 0;
            }
        }
    } else if (!(m_currentOutput && m_currentOutput->IsFixed())) {
        SetChangeLevel(kChangeReprocess);
    }
}

// Takes over the settings but not the training outcome: m_epochsCompleted, the two training
// summaries and m_rangeSampleCount keep this edit's own values.
void CFieldEdit::CopySettings(const CFieldEdit& source)
{
    m_optimizationStart = source.m_optimizationStart;
    m_optimizationEnd = source.m_optimizationEnd;
    m_textOptimizationStart = source.m_textOptimizationStart;
    m_textOptimizationEnd = source.m_textOptimizationEnd;
    m_crossValidationPercent = source.m_crossValidationPercent;
    m_testingPercent = source.m_testingPercent;
    m_optimizationFlags = source.m_optimizationFlags;
    m_hasOptimizationSettings = source.m_hasOptimizationSettings;
    m_epochs = source.m_epochs;
    m_improvementEpochs = source.m_improvementEpochs;
    m_passes = source.m_passes;
    m_seedTraining = source.m_seedTraining;
    m_topologyCode = source.m_topologyCode;
    // Both members take the source's present value, so the copy starts with no difference between
    // the setting and its as-loaded state.
    m_autosetComponents = m_autosetAsLoaded = source.m_autosetComponents;
    m_criterionFlags = source.m_criterionFlags;
    m_weightUpdateSamples = source.m_weightUpdateSamples;
    m_targetRatio = source.m_targetRatio;
    m_predictionDllPath = source.m_predictionDllPath;
    m_dllInputCount = source.m_dllInputCount;
    m_dllOutputCount = source.m_dllOutputCount;
    m_dllStatus = source.m_dllStatus;
    m_memoryDepth = source.m_memoryDepth;
    m_trainingGenetic.CopyFrom(source.m_trainingGenetic);
    // Called once m_topologyCode is in place, so that the component settings can then be copied
    // pair by pair. The loop stops at the shorter list, so differing counts cannot run past either
    // end.
    LoadTopologyComponents();
    for (std::size_t i = 0; i < m_components.size() && i < source.m_components.size(); ++i)
        m_components[i]->CopySettings(*source.m_components[i]);
    // Asks the source's output because, during CopyFrom, this edit's own outputs have not been
    // copied yet.
    if (source.GetCurrentOutput() && source.GetCurrentOutput()->IsPrediction())
        SetChangeLevel(kChangeRetrain);
}

void CFieldEdit::CopyInputs(CUDBDatabase* database, const CFieldEdit& source, int inputCopyMode)
{
    // Clearing destroys the current input, hence the null pointer until the copies exist. The
    // first copy is then selected, or none if the source has no inputs.
    m_inputs.clear();
    m_currentInput = nullptr;
    for (const auto& input : source.m_inputs)
        m_inputs.push_back(CFieldInputEdit::CreateCopy(this, *input, database, m_dataID, m_groupID, source.m_dataID,
                                                       source.m_groupID, inputCopyMode == kInputCopyKeepTexts));
    SetCurrentInput(0);
}

void CFieldEdit::CopyOutputs(CUDBDatabase* database, const CFieldEdit& source, bool uniqueNames)
{
    for (std::size_t i = 0; i < source.m_outputs.size(); ++i) {
        const CFieldOutputEdit& from = *source.m_outputs[i];
        // An output already present, such as the blank one left by a reset, is overwritten in
        // place; further ones are created. Outputs beyond the source's count are not removed.
        if (i < m_outputs.size())
            m_outputs[i]->CopyFrom(from, m_dataID != 0);
        else
            m_outputs.push_back(std::make_unique<CFieldOutputEdit>(from, database, m_dataID, m_groupID));
        // SetChangeLevel looks at the current output to see whether it is fixed, so the output
        // being copied must be current before its changes are reported.
        SetCurrentOutput(static_cast<int>(i));
        CFieldOutputEdit& output = *m_outputs[i];
        // A fixed output keeps the name it was copied with and gets neither a number nor a default
        // name.
        if (output.IsFixed())
            continue;
        if (output.m_name != kNotSet) {
            output.m_name = kNotSet;
            output.m_nameChanged = true;
            MarkMinorChange(false);
        }
        if (uniqueNames) {
            std::string base = foundation::StripNameNumber(from.m_name);
            if (base.size() > static_cast<std::size_t>(kMaxNameLength))
                base = base.substr(0, kCopyNameKeep) + "..";
            std::string name;
            // Numbering starts at 2 and goes up until IsNameUnique accepts a name. For the base
            // "Trend", a refused "Trend #2" leads to "Trend #3".
            for (int number = 2;; ++number) {
                name = base + " #" + std::to_string(number);
                if (IsNameUnique(database, name, nullptr))
                    break;
            }
            if (name != output.m_name) {
                output.m_name = name;
                output.m_nameChanged = true;
                SetChangeLevel(kChangeDisplay);
                m_settingsChanged = true;
            }
        } else {
            UpdateDefaultOutputName(nullptr, false, false);
        }
    }
    SetCurrentOutput(0);
}

void CFieldEdit::AttachParent(CFieldEdit* parent)
{
    if (!parent)
        return;
    // The parent is linked only after the copy, so for an edit that had no parent, the level
    // changes made while copying do not notify the parent's owner input.
    CopyFrom(*parent, kInputCopyKeepTexts, true, 0);
    m_parent = parent;
}

// With keepSettingsMark true only the change level is raised and m_settingsChanged stays as it
// was; with false it is set as well.
void CFieldEdit::MarkMinorChange(bool keepSettingsMark)
{
    SetChangeLevel(kChangeDisplay);
    if (!keepSettingsMark)
        m_settingsChanged = true;
}

void CFieldEdit::ClearOutputChangeMarks()
{
    for (auto& output : m_outputs)
        output->m_settingsChanged = false;
}

void CFieldEdit::ResetOutputAnalyses()
{
    for (auto& output : m_outputs)
        output->FreeAnalysisData();
}

// ---- list operations ----

void CFieldEdit::SetCurrentInput(int index)
{
    // An empty list gives index -1 and a null pointer. In a filled list any index out of range
    // selects the first input, so callers need not check it.
    if (m_inputs.empty()) {
        m_currentInputIndex = -1;
        m_currentInput = nullptr;
        return;
    }
    if (index < 0 || index >= static_cast<int>(m_inputs.size()))
        index = 0;
    m_currentInputIndex = index;
    m_currentInput = m_inputs[static_cast<std::size_t>(index)].get();
}

CFieldOutputEdit* CFieldEdit::SetCurrentOutput(int index)
{
    // Unlike the inputs, an empty output list leaves the index at 0, so the null pointer, not the
    // index, shows that there is no output.
    if (m_outputs.empty()) {
        m_currentOutputIndex = 0;
        m_currentOutput = nullptr;
        return nullptr;
    }
    if (index < 0 || index >= static_cast<int>(m_outputs.size()))
        index = 0;
    m_currentOutputIndex = index;
    m_currentOutput = m_outputs[static_cast<std::size_t>(index)].get();
    return m_currentOutput;
}

void CFieldEdit::SetCurrentComponent(int index)
{
    // Here -1 is a request for no component and is honoured even when the list is filled; other
    // out-of-range values select the first.
    if (index == -1 || m_components.empty()) {
        m_currentComponentIndex = -1;
        m_currentComponent = nullptr;
        return;
    }
    if (index < 0 || index >= static_cast<int>(m_components.size()))
        index = 0;
    m_currentComponentIndex = index;
    m_currentComponent = m_components[static_cast<std::size_t>(index)].get();
}

void CFieldEdit::SetCurrentInputField(long fieldId)
{
    if (!m_currentInput || m_currentInput->m_sourceFieldId == fieldId)
        return;
    m_currentInput->SetSourceFieldID(nullptr, fieldId, m_dataID, m_groupID, {});
    // A function output whose definition has no default format of its own gets its format worked
    // out again, after the new source is in place.
    if (m_currentOutput && (m_currentOutput->m_originFlags & kOriginFunction) &&
        m_currentOutput->m_definitionDefaultFormatId == 0)
        SetOutputFormatToDefault();
}

void CFieldEdit::RemoveInput(int index)
{
    if (index < 0 || index >= static_cast<int>(m_inputs.size()))
        return;
    // Both facts are read before the erase, which destroys the input they come from.
    const bool wasCurrent = m_inputs[static_cast<std::size_t>(index)].get() == m_currentInput;
    const bool wasAdded = (m_inputs[static_cast<std::size_t>(index)]->m_processingFlags & kInputFlagAdded) != 0;
    m_inputs.erase(m_inputs.begin() + index);
    // Keeps m_order without gaps: each input behind the removed one moves down by one.
    for (std::size_t i = static_cast<std::size_t>(index); i < m_inputs.size(); ++i)
        --m_inputs[i]->m_order;
    // The input that slid into the gap becomes current, or the new last one if the end was
    // removed: taking index 2 of three gives min(2, 1) = 1. If another input was current its
    // object survives, but its index may shift, so it is searched for by pointer.
    if (wasCurrent) {
        if (m_inputs.empty())
            SetCurrentInput(-1);
        else
            SetCurrentInput(std::min(index, static_cast<int>(m_inputs.size()) - 1));
    } else if (m_currentInput) {
        for (std::size_t i = 0; i < m_inputs.size(); ++i)
            if (m_inputs[i].get() == m_currentInput)
                m_currentInputIndex = static_cast<int>(i);
    }
    // Removing an added input under kOriginNoDisabledInputs counts as a display change only; the
    // early return also skips resizing the network and resetting the common input date.
    if (wasAdded && m_currentOutput && (m_currentOutput->m_originFlags & kOriginNoDisabledInputs)) {
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
        return;
    }
    SetChangeLevel(IsPrediction() ? kChangeRetrain : kChangeReprocess);
    if (IsCommittee())
        MarkOutputChanged();
    if (IsPrediction())
        AdjustHiddenLayerSizes(false);
    // Back to the value ResetToDefaults gives, since a date common to the former inputs need not
    // hold for those that remain.
    m_firstCommonInputDate = foundation::DateTime(0.0);
}

void CFieldEdit::RemoveMarkedInputs()
{
    // The index advances only when nothing was removed, because after a removal the next input
    // sits at the same index; stepping on would skip it.
    for (std::size_t i = 0; i < m_inputs.size();) {
        if (m_inputs[i]->m_processingFlags & kInputFlagMarked)
            RemoveInput(static_cast<int>(i));
        else
            ++i;
    }
}

void CFieldEdit::RemoveOutput(int index)
{
    // The last signal analysis output is not erased; its processing type is set to 0 instead,
    // whatever index was passed.
    if (m_currentOutput && m_currentOutput->IsSignalAnalysis() && m_outputs.size() == 1) {
        SetOutputProcessingType(0, false);
        return;
    }
    // Needs at least two outputs, so removal never empties the list.
    if (m_outputs.size() >= 2 && index >= 0 && index < static_cast<int>(m_outputs.size())) {
        const int current = m_currentOutputIndex;
        const CFieldOutputEdit* currentOutput = m_currentOutput;
        m_outputs.erase(m_outputs.begin() + index);
        for (std::size_t i = static_cast<std::size_t>(index); i < m_outputs.size(); ++i)
            --m_outputs[i]->m_outputOrder;
        // Removing at or before the current output selects the output now at the removed place.
        if (index <= current) {
            SetCurrentOutput(std::min(index, static_cast<int>(m_outputs.size()) - 1));
        } else {
            // The removed output lay behind the current one, so the current one still exists and
            // is found again by its pointer.
            for (std::size_t i = 0; i < m_outputs.size(); ++i)
                if (m_outputs[i].get() == currentOutput)
                    SetCurrentOutput(static_cast<int>(i));
        }
        // Comes after the new selection because SetChangeLevel reads m_currentOutput, which would
        // dangle if the current output had just been erased.
        SetChangeLevel(IsPrediction() ? kChangeRetrain : kChangeReprocess);
    }
    // The first output may have changed, so the primary flag is set on whichever is first now.
    // This also runs when nothing was removed.
    if (!m_outputs.empty())
        m_outputs.front()->m_originFlags |= kOriginPrimaryOutput;
}

void CFieldEdit::OptimizeAllNumericInputs()
{
    if (!HasOptimizableInputs())
        return;
    for (auto& input : m_inputs) {
        // An input that takes a constant or a series counts as numeric only while no source field
        // is set. Inputs already optimized are passed over, so their owner is not notified again.
        const bool numeric = input->m_inputType == kInputTypeInteger || input->m_inputType == kInputTypeConstant ||
                             (input->m_inputType == kInputTypeConstantOrSeries && input->m_sourceFieldId == 0);
        if (numeric && !input->IsOptimized()) {
            input->m_processingFlags |= kInputFlagOptimize;
            input->NotifyOwnerChanged(false, false);
        }
    }
}

void CFieldEdit::MakeCurrentInputNameUnique()
{
    if (!m_currentInput)
        return;
    CKStringPtrList names;
    // The current input is left out, as its own name would otherwise count as a clash with itself.
    for (const auto& input : m_inputs)
        if (input.get() != m_currentInput && input->HasNestedField())
            names.AddTailCopy(input->m_sourceText);
    m_currentInput->MakeNestedNameUnique(names);
}

// ---- change level ----

void CFieldEdit::SetChangeLevel(int level)
{
    // With a fixed output, a level of kChangeAnalyzeNow or above becomes kChangeDisplay, and a
    // higher level recorded earlier is lowered too. This is the one case in which the level goes
    // down here.
    if (m_currentOutput && m_currentOutput->IsFixed()) {
        if (level >= kChangeAnalyzeNow)
            level = kChangeDisplay;
        if (m_changeLevel > kChangeDisplay)
            m_changeLevel = kChangeDisplay;
    }
    if (level > kChangeAnalyzeNow)
        m_settingsChanged = true;
    // A retrain gives up the weights to be taken over, so a caller that wants them must set
    // m_weightSourceFieldID afterwards, as CopyFrom does.
    if (level >= kChangeRetrain)
        m_weightSourceFieldID = 0;
    // The level only rises: after kChangeReprocess (4), a call with kChangeDisplay (1) leaves 4.
    // Several edits therefore add up to the most far-reaching one.
    if (level > m_changeLevel)
        m_changeLevel = level;
    if (m_parent && m_parent->m_ownerInput)
        m_parent->m_ownerInput->NotifyOwnerChanged(false, false);
}

// Goes from the recorded change level to the stored field and then to its network file. An edit on
// a group without a series answers false unless a retrain is already recorded; a prediction on a
// series with no stored field answers true.
bool CFieldEdit::NeedsTraining()
{
    if (!IsPrediction())
        return false;
    if (m_changeLevel > kChangePostprocess)
        return true;
    if (m_dataID == 0)
        return false;
    const long fieldId = GetPrimaryOutputFieldID(false);
    if (fieldId == 0)
        return true;
    fieldmodel::PortfolioScope db(nullptr, kTagNeedsTraining);
    if (!db)
        return false;
    std::error_code error;
    // The overload with an error code does not throw and returns false on failure, so a file that
    // cannot be examined counts as missing and training is reported as needed.
    return !std::filesystem::exists(CUDBDatabase::GetNetworkFileName(fieldId, false), error);
}

bool CFieldEdit::ConfirmRetraining(bool hasWindow)
{
    // Nothing is asked when no window can ask or when training is due anyway, since the change
    // then costs no further training.
    if (!hasWindow || NeedsTraining() || m_trainingPending || !m_currentOutput)
        return true;
    const CUDBFieldAnalysisData* analysis = m_currentOutput->GetAnalysisData(0, nullptr);
    // No analysis, or one still in its default state, means there are no training results to lose.
    // The cast compares only the low bits that fit an unsigned short.
    if (!analysis || static_cast<unsigned short>(analysis->m_stateFlags) == CFieldOutputEdit::kAnalysisDefaultState)
        return true;
    fieldmodel::FieldModelQuestions* questions = fieldmodel::GetQuestions();
    // With no way to put the question the change is refused, so training is not discarded without
    // consent.
    if (!questions)
        return false;
    return questions->AskYesNo("Change Requires Retraining", "Making this change will cause this prediction\n"
                                                             "to be retrained after the OK button is pressed,\n"
                                                             "causing any previous training to be lost.\n"
                                                             "\n"
                                                             "Continue with this change?");
}

void CFieldEdit::OnInputChanged(bool structural, bool resizeNetwork)
{
    if (structural) {
        SetChangeLevel(IsPrediction() ? kChangeRetrain : kChangeReprocess);
    } else {
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
    }
    if (resizeNetwork && IsPrediction())
        AdjustHiddenLayerSizes(false);
    // Raises the level to kChangeDisplay at most, so it cannot weaken the level a structural
    // change has just set.
    MarkOutputChanged();
    m_definitionChanged = false;
    if (m_ownerInput)
        m_ownerInput->NotifyOwnerChanged(false, false);
}

void CFieldEdit::MarkOutputChanged()
{
    if (m_currentOutput) {
        m_currentOutput->m_settingsChanged = true;
        // A quantiset output has its definition in the solution edit as well, so that is marked as
        // edited along with the output.
        if (m_currentOutput->IsQuantiset() && m_solutionEdit)
            m_solutionEdit->m_edited = true;
    }
    SetChangeLevel(kChangeDisplay);
    m_settingsChanged = true;
}

void CFieldEdit::MarkTradingSettingsChanged()
{
    // The weights flag is read from the current output but the stored ID from the first. Both must
    // hold for kChangePostprocess; a new field with supplied weights, whose first field ID is
    // still 0, gets kChangeReprocess.
    const bool supplied = m_currentOutput && (m_currentOutput->m_originFlags & kOriginSuppliedWeights);
    const bool stored = !m_outputs.empty() && m_outputs.front()->m_fieldId != 0;
    SetChangeLevel(supplied && stored ? kChangePostprocess : kChangeReprocess);
}

long CFieldEdit::FindDeletedInputField(CUDBDatabase& database) const
{
    for (const auto& input : m_inputs) {
        if (!input)
            continue;
        // An input with a nested field is judged by that field's own inputs, recursively, and its
        // own source ID is not tested. The search stops at the first missing field, and source IDs
        // of 0 or below are passed over.
        if (const CFieldEdit* nested = input->GetNestedField()) {
            if (const long gone = nested->FindDeletedInputField(database))
                return gone;
        } else if (input->m_sourceFieldId > 0 && !database.FieldExists(input->m_sourceFieldId, true)) {
            return input->m_sourceFieldId;
        }
    }
    return 0;
}
