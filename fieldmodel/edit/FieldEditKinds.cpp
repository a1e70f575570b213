// Kinds of a field, the queries about its data, and the setters of its current output.

#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/time/Period.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/KStringPtrList.h"

#include <cmath>
#include <optional>

namespace {

// Turns a field from one kind into another and edits the settings of its selected output,
// m_currentOutput, which the setters change together with state shared across the field: sibling
// outputs, inputs, training flags and trading styles. A conversion returns early when there is no
// output or it already has the target kind; otherwise it adjusts the pending change level,
// initialises the output for the new kind and resets what no longer fits. Setters compare old and
// new values and report the cost of a change through SetChangeLevel: display, reprocess or
// retrain. Several steps depend on order, because default formats and names are worked out from
// the kind, definition and inputs in place at that moment. Database access is opened per call, and
// lookups fall back to a neutral result when no database is available.
constexpr const char* kTagParentName = "FE:PN";
constexpr const char* kTagPeriodicity = "FE:PFO";
constexpr const char* kTagMarketType = "FE:MT";
constexpr const char* kTagFieldCount = "FE:NOSF";
constexpr const char* kTagProfitableMove = "FE:OMPUFG";
constexpr const char* kTagSetDefinition = "FE:SFDID";
constexpr const char* kTagDefinitionField = "FE:SODFID";
constexpr const char* kTagFormat = "FE:SOFID";
constexpr const char* kTagDefaultFormat = "FE:SOFIDTD";
constexpr const char* kTagSeriesTrading = "FE:SDIDAGID";
constexpr const char* kErrorName = "<error>";
constexpr int kMergeFill = 18;
constexpr std::uint32_t kGeneticSignalOnly = 0x100;
constexpr std::uint32_t kGeneticUseDefaults = 0x10000000;
// Combined mask 0x0C3F0000, stripped from the genetic flags when a prediction DLL is chosen.
constexpr std::uint32_t kGeneticDllCleared = 0x003F0000 | 0x0C000000;
constexpr short kCriterionValueBits = 0x2 | 0x4;
constexpr std::uint32_t kLookAheadAdded = 0x1000;
constexpr std::uint32_t kLowByte = 0xFF;
constexpr std::int32_t kCommissionPerUnit = 0x1000000;
constexpr short kUsageOffsetYears = 1;
constexpr short kUsageUnitsYears = 7;
constexpr short kUsageOffsetIntraday = -1;
constexpr short kUsageUnitsIntraday = 4;
// Lies below 1, so SetTradingStyleID only records it in the style and does not load a style by id.
constexpr long kChildDefaultStyle = -1;
constexpr int kQuantisetTaskKind = 13;
// Has to equal the number of progress advances in SetFunctionDefID: after reading the quantiset,
// after syncing the inputs and after resolving the field inputs.
constexpr int kQuantisetSteps = 3;

} // namespace

// ---- kinds ----

int CFieldEdit::GetKindCode() const
{
    // Code 0 stands for a field without a current output.
    return m_currentOutput ? FieldKindFromOrigin(m_currentOutput->m_originFlags) : 0;
}

bool CFieldEdit::IsAlert() const
{
    return m_currentOutput && m_currentOutput->IsAlert();
}

bool CFieldEdit::IsEntryExitSystem() const
{
    return m_currentOutput && m_currentOutput->IsEntryExit();
}

bool CFieldEdit::IsCommittee() const
{
    return m_currentOutput && m_currentOutput->IsCommittee();
}

bool CFieldEdit::IsSignalOrAnalysis() const
{
    return m_currentOutput && (m_currentOutput->IsSignal() || m_currentOutput->IsSignalAnalysis());
}

bool CFieldEdit::IsSignalSystem() const
{
    // Being a signal is not enough: the output must also be a committee, an entry/exit system or a
    // prediction. An optimal signal with none of these traits gives false.
    return m_currentOutput && m_currentOutput->IsSignal() &&
           (m_currentOutput->IsCommittee() || m_currentOutput->IsEntryExit() || m_currentOutput->IsPrediction());
}

void CFieldEdit::removeExtraOutputs()
{
    // Index 1 is removed repeatedly, so output 0 is the one that survives. The loop ends only
    // because RemoveOutput shrinks m_outputs.
    while (m_outputs.size() > 1)
        RemoveOutput(1);
    // The output selected before may have been one of those removed. Selecting 0 again keeps
    // m_currentOutput valid for the callers, which initialise it right afterwards.
    SetCurrentOutput(0);
}

void CFieldEdit::removeAllInputs()
{
    m_inputs.clear();
    // Index -1 means no input is selected; an older index would point into the emptied list.
    SetCurrentInput(-1);
    m_firstCommonInputDate = foundation::DateTime(0.0);
}

void CFieldEdit::resetInputsForKind()
{
    // Used by the conversions that keep their inputs (entry/exit system and alert). Processing
    // flags and size return to 0 and samples to 1, and the owner is notified only for values that
    // really differ, so an input already in this state causes no notification.
    for (auto& input : m_inputs) {
        if (input->m_processingFlags != 0) {
            input->m_processingFlags = 0;
            input->NotifyOwnerChanged(true, false);
        }
        if (input->m_processingSize != 0) {
            input->m_processingSize = 0;
            input->NotifyOwnerChanged(true, false);
        }
        if (input->m_samples != 1) {
            input->m_samples = 1;
            // A change of the sample count passes true as second argument, unlike the two
            // processing resets above.
            input->NotifyOwnerChanged(true, true);
        }
    }
}

void CFieldEdit::ConvertToRawData()
{
    if (!m_currentOutput || (m_currentOutput->m_originFlags & kOriginRawData))
        return;
    m_currentOutput->SetFunctionDefID(nullptr, 0);
    // Raw data caps the level at display, so a pending reprocess or retrain is dropped. The other
    // conversions that lower the level only turn retrain into reprocess.
    if (m_changeLevel > kChangeDisplay)
        m_changeLevel = kChangeDisplay;
    m_geneticTrainingOn = m_postProcessingOn = false;
    removeExtraOutputs();
    m_currentOutput->InitRawData();
    SetOutputFormatToDefault();
    removeAllInputs();
}

void CFieldEdit::ConvertToCalculation()
{
    // The function flag is also present on entry/exit, alert and quantiset outputs, so only a
    // function without those three flags counts as a calculation already. The others go on to be
    // converted.
    if (m_currentOutput && (m_currentOutput->m_originFlags & kOriginFunction) &&
        !(m_currentOutput->m_originFlags & (kOriginEntryExit | kOriginAlert | kOriginQuantiset)))
        return;
    if (!m_currentOutput)
        return;
    if (m_changeLevel == kChangeRetrain)
        m_changeLevel = kChangeReprocess;
    m_geneticTrainingOn = m_postProcessingOn = false;
    removeExtraOutputs();
    m_currentOutput->InitCalculation();
    // Runs while the former inputs still exist. Without a default format from the definition, the
    // format can therefore come from the first input that shows one; after the inputs are removed
    // the result would be Price.
    SetOutputFormatToDefault();
    removeAllInputs();
}

void CFieldEdit::ConvertToPrediction()
{
    if (!m_currentOutput || m_currentOutput->IsPrediction())
        return;
    m_currentOutput->SetFunctionDefID(nullptr, 0);
    // Predictions may have several outputs, so the existing ones are all kept and initialised,
    // whereas the other conversions cut the field down to one.
    for (std::size_t i = 0; i < m_outputs.size(); ++i)
        m_outputs[i]->InitPrediction(true);
    SetOutputFormatToDefault();
    removeAllInputs();
    m_topologyCode = 0;
    SetTrainingToDefaults();
    // Topology and training settings have just been reset, so the field is marked for retraining.
    SetChangeLevel(kChangeRetrain);
}

void CFieldEdit::ConvertToOptimalSignal()
{
    if (!m_currentOutput || m_currentOutput->IsOptimalSignal())
        return;
    m_currentOutput->SetFunctionDefID(nullptr, 0);
    if (m_changeLevel == kChangeRetrain)
        m_changeLevel = kChangeReprocess;
    m_geneticTrainingOn = m_postProcessingOn = false;
    removeExtraOutputs();
    // GetDataPeriodicity may have to read the date range from the database first; if that yields
    // nothing the period stays 0 and the output is set up as not intraday.
    m_currentOutput->InitOptimalSignal((GetDataPeriodicity() & foundation::kPeriodIntradayBit) != 0);
    SetOutputFormatToDefault();
    removeAllInputs();
    SetTradingStyleID(GetDefaultTradingStyleID());
    SetChangeLevel(kChangeReprocess);
}

void CFieldEdit::ConvertToEntryExitSystem()
{
    if (!m_currentOutput || m_currentOutput->IsEntryExit())
        return;
    if (m_changeLevel == kChangeRetrain)
        m_changeLevel = kChangeReprocess;
    // Post-processing is left as it was, unlike in the raw data, calculation, optimal signal and
    // alert conversions, and the inputs survive with their processing reset.
    m_geneticTrainingOn = false;
    removeExtraOutputs();
    m_currentOutput->InitEntryExitSystem();
    SetOutputFormatToDefault();
    resetInputsForKind();
    SetOptimizationToDefaults(nullptr);
}

void CFieldEdit::ConvertToCommittee()
{
    if (!m_currentOutput || m_currentOutput->IsCommittee())
        return;
    if (m_changeLevel == kChangeRetrain)
        m_changeLevel = kChangeReprocess;
    m_geneticTrainingOn = false;
    removeExtraOutputs();
    m_currentOutput->SetFunctionDefID(nullptr, 0);
    m_currentOutput->InitCommittee();
    SetOutputFormatToDefault();
    // The committee starts without members, since inputs chosen for the former kind are not
    // carried over.
    removeAllInputs();
    SetOptimizationToDefaults(nullptr);
}

void CFieldEdit::ConvertToSignalAnalysis()
{
    if (!m_currentOutput || m_currentOutput->IsSignalAnalysis())
        return;
    m_currentOutput->SetFunctionDefID(nullptr, 0);
    if (m_changeLevel == kChangeRetrain)
        m_changeLevel = kChangeReprocess;
    m_geneticTrainingOn = m_postProcessingOn = false;
    removeExtraOutputs();
    m_currentOutput->InitSignalAnalysis(true);
    m_currentOutput->m_definitionProcessingFlags = 0;
    removeAllInputs();
    // Must follow InitSignalAnalysis: SetTradingStyleID looks at the kind to decide that the style
    // belongs to the first output and is then spread to the others.
    SetTradingStyleID(kChildDefaultStyle);
    CUDBTradingUsageDateInfo& dates = m_tradingUsageDates;
    const foundation::DateTime zero(0.0);
    // Each usage date and offset is compared before it is written, so values already at their
    // target raise no change of their own.
    if (!(dates.m_startDate == zero)) {
        dates.m_startDate = zero;
        SetChangeLevel(kChangeReprocess);
    }
    if (!(dates.m_endDate == zero)) {
        dates.m_endDate = zero;
        SetChangeLevel(kChangeReprocess);
    }
    const std::int32_t period = GetDataPeriodicity();
    short offset = kUsageOffsetYears;
    short units = kUsageUnitsYears;
    // The combined kind is tested first, so it gets offset 0 and units 0 even when the intraday
    // bit is set too. A purely intraday period gets -1 and 4, and everything else, including an
    // unknown period of 0, keeps 1 and 7 as long as 0 is not the combined kind.
    if ((period & foundation::kPeriodKindMask) == foundation::kPeriodBothKinds) {
        offset = 0;
        units = 0;
    } else if (period & foundation::kPeriodIntradayBit) {
        offset = kUsageOffsetIntraday;
        units = kUsageUnitsIntraday;
    }
    if (dates.m_startOffset != offset) {
        dates.m_startOffset = offset;
        SetChangeLevel(kChangeReprocess);
    }
    if (dates.m_startOffsetUnits != units) {
        dates.m_startOffsetUnits = units;
        SetChangeLevel(kChangeReprocess);
    }
    // The outputs are signal analysis by now, so this call passes the suggested field to each of
    // them and renames them to match.
    if (m_suggestedFieldID != 0)
        SetOutputDefinitionFieldID(m_suggestedFieldID);
}

void CFieldEdit::ConvertToAlert()
{
    if (!m_currentOutput || m_currentOutput->IsAlert())
        return;
    if (m_changeLevel == kChangeRetrain)
        m_changeLevel = kChangeReprocess;
    m_geneticTrainingOn = m_postProcessingOn = false;
    removeExtraOutputs();
    m_currentOutput->InitAlert();
    SetOutputFormatToDefault();
    resetInputsForKind();
}

void CFieldEdit::ConvertToSolutionApplier(bool serviceApplication)
{
    if (!m_currentOutput || m_currentOutput->IsQuantiset())
        return;
    if (m_changeLevel == kChangeRetrain)
        m_changeLevel = kChangeReprocess;
    removeExtraOutputs();
    m_currentOutput->InitSolutionApplier();
    removeAllInputs();
    // An existing solution edit is reused with its contents, in which case the serviceApplication
    // argument has no effect. SetFunctionDefID needs this object before it can read a quantiset.
    if (!m_solutionEdit) {
        m_solutionEdit = std::make_unique<CSolutionEdit>();
        m_solutionEdit->m_serviceApplication = serviceApplication;
    }
}

void CFieldEdit::SetFixedOutput()
{
    if (m_currentOutput)
        m_currentOutput->m_originFlags |= kOriginFixed;
}

std::string CFieldEdit::GetSolutionDataName() const
{
    return m_currentOutput ? m_currentOutput->m_dataReference : kErrorName;
}

bool CFieldEdit::HasSuppliedWeights() const
{
    return m_currentOutput && (m_currentOutput->m_originFlags & kOriginSuppliedWeights);
}

// ---- data queries ----

std::string CFieldEdit::GetParentName(bool withPeriod)
{
    fieldmodel::PortfolioScope db(nullptr, kTagParentName);
    if (!db)
        return kErrorName;
    // A series takes precedence over a group: with a nonzero m_dataID the group is passed as 0, so
    // the two ids are never both given.
    return db->GetSeriesOrGroupName(m_dataID, m_dataID != 0 ? 0 : m_groupID, withPeriod, m_dataID != 0);
}

std::string CFieldEdit::GetOutputName(bool withParent)
{
    if (!m_currentOutput)
        return kErrorName;
    // Parent "ABC" and output "Close" give "ABC: Close". If the database is unavailable the parent
    // part becomes "<error>" while the output's own name is still shown.
    return withParent ? GetParentName(false) + ": " + m_currentOutput->m_name : m_currentOutput->m_name;
}

std::string CFieldEdit::GetFirstOutputName() const
{
    return m_outputs.empty() ? std::string() : m_outputs.front()->m_name;
}

long CFieldEdit::GetPrimaryOutputFieldID(bool definitionForOutputsWithoutInputs) const
{
    if (m_outputs.empty())
        return 0;
    // The condition looks at the current output, but the id comes from the first one. Its
    // definition holder is preferred, with the output's own field id as fallback when the holder
    // is 0.
    if (definitionForOutputsWithoutInputs && m_currentOutput && !m_currentOutput->HasInputs())
        return m_outputs.front()->m_definitionHolderId != 0 ? m_outputs.front()->m_definitionHolderId
                                                            : m_outputs.front()->m_fieldId;
    return m_outputs.front()->m_fieldId;
}

std::int32_t CFieldEdit::GetDataPeriodicity()
{
    // Zero means not loaded yet. One merge fills the period together with the first and last data
    // dates, and later calls use the stored value. Without a database, or with both ids 0, it
    // stays 0 and the next call tries again.
    if (m_dataPeriodicity == 0) {
        fieldmodel::PortfolioScope db(nullptr, kTagPeriodicity);
        if (db)
            foundation::Guarded([&] {
                if (m_dataID != 0)
                    db->MergeSeriesDateRange(m_dataID, m_dataFirstDate, m_dataLastDate, m_dataPeriodicity, kMergeFill);
                else if (m_groupID != 0)
                    db->MergeGroupDateRange(m_groupID, m_dataFirstDate, m_dataLastDate, m_dataPeriodicity, kMergeFill);
            });
    }
    return m_dataPeriodicity;
}

short CFieldEdit::GetMarketType(bool ignoreOwnSettings)
{
    // The field's own settings win only if they are switched on and complete; half-filled settings
    // fall through to those stored for the series or group.
    if (!ignoreOwnSettings && m_hasOwnTradingSettings && m_ownTradingSettings.IsComplete())
        return m_ownTradingSettings.m_marketType;
    if (m_dataID == 0 && m_groupID == 0)
        return kMarketUnknown;
    fieldmodel::PortfolioScope db(nullptr, kTagMarketType);
    if (!db)
        return kMarketUnknown;
    return db->GetMarketType(m_dataID, m_dataID != 0 ? 0 : m_groupID);
}

int CFieldEdit::GetFieldCountOnData()
{
    if (m_fieldCountOnData == 0) {
        fieldmodel::PortfolioScope db(nullptr, kTagFieldCount);
        if (db) {
            m_fieldCountOnData = db->CountSeriesFields(m_dataID, m_dataID != 0 ? 0 : m_groupID);
            // When the first output has a field id, the field's own outputs are taken off the
            // stored count: 12 fields on the series and 3 outputs here leave 9. A result of 0 is
            // not remembered as known, so it is counted again on the next call.
            if (GetPrimaryOutputFieldID(false) != 0)
                m_fieldCountOnData -= static_cast<int>(m_outputs.size());
        }
    }
    return m_fieldCountOnData;
}

double CFieldEdit::GetContractValue(CUDBDatabase* database)
{
    // Checked before anything else, so a caller without a database gets the missing value even
    // where the field has its own settings.
    if (!database)
        return foundation::kMissingValue;
    if (m_dataID != 0) {
        if (m_hasOwnTradingSettings)
            return m_ownTradingSettings.m_minPriceEquivalent;
        CUDBDataTradingData settings;
        (void)database->GetDataTrading(settings, m_dataID, 0);
        return settings.m_minPriceEquivalent;
    }
    // A group yields the smallest usable value among its futures: 50, 12.5 and 0 give 12.5. With
    // no usable value the result stays missing, and callers must test for that.
    double smallest = foundation::kMissingValue;
    CIDList series;
    database->GetGroupSeriesIds(m_groupID, series, true);
    for (long id : series) {
        // Declared inside the loop so that a failed read, whose result is ignored, cannot carry
        // over the values of the previous series.
        CUDBDataTradingData settings;
        (void)database->GetDataTrading(settings, id, 0);
        const double value = settings.m_minPriceEquivalent;
        if (settings.m_marketType != kMarketFutures || value == 0.0 || foundation::IsMissing(value))
            continue;
        // The missing marker has to be tested separately, because comparing the first real value
        // with it as a number would be meaningless.
        if (foundation::IsMissing(smallest) || value < smallest)
            smallest = value;
    }
    return smallest;
}

double CFieldEdit::GetMinimumProfitableMove()
{
    CUDBTradingStyleData* style = GetTradingStyle();
    // Only a commission charged per unit gives a minimum move; without a style or that flag the
    // answer is 0.
    if (!style || !(style->m_flags & kCommissionPerUnit))
        return 0.0;
    const double lot = style->m_lotSize == 0.0 ? 1.0 : style->m_lotSize;
    // The minimum commission counts twice, and a lot size of 0 is taken as 1 to avoid dividing by
    // zero. A minimum of 10 with a lot size of 1 gives 20.
    double move = 2.0 * style->m_commissionMinimum / lot;
    if (GetMarketType(false) == kMarketFutures) {
        fieldmodel::PortfolioScope db(nullptr, kTagProfitableMove);
        const double contract = GetContractValue(db.get());
        // For futures the move is expressed in whole multiples of the contract value, rounded up:
        // 20 with a value of 12.5 is 1.6 and becomes 2. A zero or missing value leaves the move
        // undivided.
        if (contract != 0.0 && !foundation::IsMissing(contract))
            move = std::ceil(move / contract);
    }
    return move;
}

// ---- definition, output and trading-style settings ----

void CFieldEdit::SetFunctionDefID(long definitionId, bool noTask)
{
    fieldmodel::PortfolioScope db(nullptr, kTagSetDefinition);
    fieldmodel::FunctionScope functions(nullptr, kTagSetDefinition);
    // If the output reports false, nothing further happens, so inputs, format and change level
    // stay untouched.
    if (!m_currentOutput || !m_currentOutput->SetFunctionDefID(functions.get(), definitionId))
        return;
    // An output without a field id starts with no inputs; one that has an id keeps them, and
    // SyncInputsWithDefinition adapts them below.
    if (m_currentOutput->m_fieldId == 0)
        removeAllInputs();
    foundation::TaskHandle task = 0;
    // Lives outside the block that fills it, so the task stays open through the later steps and is
    // also ended if one of them throws. It stays empty when no task is wanted.
    std::optional<foundation::TaskScope> taskEnd; // completes `task`
    const bool quantiset = m_currentOutput->IsQuantiset() && m_solutionEdit && definitionId != 0;
    if (quantiset) {
        if (!noTask) {
            task = taskEnd.emplace(
                foundation::App().AddTask(0, kQuantisetTaskKind, m_currentOutput->m_functionName, kQuantisetSteps));
            foundation::App().DisableTaskCancel(task);
        }
        CSolutionEdit& solution = *m_solutionEdit;
        solution.ReadQuantiset(db.get(), functions.get(), definitionId);
        solution.m_edited = false;
        // With a ticker and a database the series is looked up by ticker and period. Otherwise the
        // field's own series stands in as the source.
        const long source = solution.m_sourceTicker.empty() || !db
                                ? m_dataID
                                : db->FindOrAddSeries(solution.m_sourceTicker, solution.m_sourcePeriodicity, false);
        // A nonzero source is required, so a failed lookup on a field without a series (0 and 0)
        // does not pass as a match. Source 42 matches a field on series 42, but not one on 57.
        solution.m_appliedToSource = solution.m_sourceTicker.empty() || (source != 0 && source == m_dataID);
        // Weight files are used only on the series they came from, and using them rules out
        // reoptimising.
        if (m_dataID != 0 && solution.HasWeightFileNames()) {
            solution.m_useWeightFiles = solution.m_appliedToSource;
            if (solution.m_useWeightFiles)
                solution.m_reoptimize = false;
        }
        // Supplied weights without tuning decide last: they are kept as they are on the source
        // series and reoptimised on any other, overriding the value set above.
        if (solution.HasFieldWithSuppliedWeights() && !solution.HasTunedSuppliedWeights())
            solution.m_reoptimize = !solution.m_appliedToSource;
        if (task != 0)
            foundation::App().AdvanceTaskProgress(task, 1);
    }
    if (definitionId != 0) {
        SyncInputsWithDefinition(db.get(), functions.get(), quantiset);
        // An entry/exit system without a description takes its post-processing switch from the
        // inputs: on if at least one is optimised, off if none is. The change is flagged only when
        // the switch really flips.
        if (m_currentOutput->IsEntryExit() && m_currentOutput->m_description.empty()) {
            const bool optimized = CountOptimizedInputs() > 0;
            if (optimized != m_postProcessingOn) {
                m_postProcessingOn = optimized;
                SetChangeLevel(kChangeDisplay);
                m_settingsChanged = true;
            }
        }
    }
    m_definitionChanged = true;
    if (task != 0)
        foundation::App().AdvanceTaskProgress(task, 1);
    if (quantiset) {
        // Comes after the input sync, because it binds the solution's fields to the inputs that
        // the sync has set up.
        m_solutionEdit->ResolveFieldInputs(*this, db.get());
        // Binding the application's own inputs while the quantiset is read is no edit of the
        // user's: the fields keep the names their quantiset gives them.
        m_solutionEdit->m_edited = false;
        if (task != 0) {
            foundation::App().AdvanceTaskProgress(task, 1);
            taskEnd->Complete(false);
        }
    }
    // Done last because the default format depends on the new definition and, failing that, on the
    // inputs just synced.
    SetOutputFormatToDefault();
    SetChangeLevel(kChangeReprocess);
    // When this field is itself the source of another field's input, that input is told so the
    // outer field learns of the change.
    if (m_ownerInput)
        m_ownerInput->NotifyOwnerChanged(false, false);
}

void CFieldEdit::SetOutputDefinitionFieldID(long fieldId)
{
    if (!m_currentOutput)
        return;
    fieldmodel::PortfolioScope db(nullptr, kTagDefinitionField);
    if (m_currentOutput->IsSignalAnalysis()) {
        const int current = m_currentOutputIndex;
        for (std::size_t i = 0; i < m_outputs.size(); ++i) {
            // The current output is moved along because GetDefaultName is given no output to work
            // on. The former selection is restored after the loop.
            SetCurrentOutput(static_cast<int>(i));
            if (m_currentOutput->SetDefinitionFieldID(db.get(), fieldId, false)) {
                const std::string name = GetDefaultName(false, nullptr);
                if (!name.empty() && name != m_currentOutput->m_name) {
                    m_currentOutput->m_name = name;
                    m_currentOutput->m_nameChanged = true;
                }
            }
        }
        SetCurrentOutput(current);
        SetChangeLevel(kChangeReprocess);
        return;
    }
    // Remembered before the call, since the new definition field can change the type, and only a
    // changed type requires the training adjustments below.
    const short typeBefore = m_currentOutput->m_type;
    if (!m_currentOutput->SetDefinitionFieldID(db.get(), fieldId, true))
        return;
    MarkOutputChanged();
    SetChangeLevel(IsPrediction() ? kChangeRetrain : kChangeReprocess);
    if (typeBefore != m_currentOutput->m_type) {
        const bool signal = m_currentOutput->IsSignal();
        // Flags that hold exactly the defaults marker are left alone; adding the signal bit would
        // make them look like custom flags.
        if (m_trainingGenetic.m_flags != kGeneticUseDefaults) {
            if (signal)
                m_trainingGenetic.m_flags |= kGeneticSignalOnly;
            else
                m_trainingGenetic.m_flags &= ~kGeneticSignalOnly;
        }
        // Signals drop bits 0x2 and 0x4 and other types gain them: 0x7 becomes 0x1 for a signal,
        // and 0x1 becomes 0x7 otherwise.
        const short criterion = signal ? static_cast<short>(m_criterionFlags & ~kCriterionValueBits)
                                       : static_cast<short>(m_criterionFlags | kCriterionValueBits);
        if (criterion != m_criterionFlags) {
            m_criterionFlags = criterion;
            SetChangeLevel(kChangeRetrain);
        }
    }
}

void CFieldEdit::UpdateDefaultOutputName(const CKStringPtrList* avoid, bool naming, bool optimizedName)
{
    if (!m_currentOutput)
        return;
    // The switch is turned on just while the name is built, to obtain the name of an optimised
    // field, and put back before any change is recorded.
    const bool postProcessing = m_postProcessingOn;
    if (optimizedName)
        m_postProcessingOn = true;
    std::string name = GetDefaultName(naming, avoid);
    m_postProcessingOn = postProcessing;
    // An empty name is replaced by the kNotSet placeholder, which SetCustomTradingStyle later
    // recognises as unnamed.
    if (name.empty())
        name = kNotSet;
    if (name != m_currentOutput->m_name) {
        m_currentOutput->m_name = name;
        m_currentOutput->m_nameChanged = true;
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
    }
}

void CFieldEdit::SetOutputFormatID(long formatId, CUDBDatabase* database)
{
    if (!m_currentOutput)
        return;
    if (formatId == 0) {
        SetOutputFormatToDefault();
        return;
    }
    fieldmodel::PortfolioScope db(database, kTagFormat);
    // The output must be told whether the format is the signal format, which is found by comparing
    // ids. Without a database it counts as not a signal.
    const bool signal = db && formatId == db->FindFormatId("Signal");
    if (m_currentOutput->SetFormatID(formatId, signal)) {
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
    }
}

void CFieldEdit::SetOutputFormatToDefault()
{
    if (!m_currentOutput)
        return;
    fieldmodel::PortfolioScope db(nullptr, kTagDefaultFormat);
    if (!db)
        return;
    const CFieldOutputEdit& output = *m_currentOutput;
    std::string format = "Price";
    long formatId = 0;
    // The format an input's source field shows; the signal pseudo fields show signals.
    auto inputFormat = [&](const CFieldInputEdit& input) -> std::string {
        // Pseudo fields have negative ids, so the range runs downwards from the primary signal to
        // the service signal. Id 0 and other negative ids yield an empty name, meaning no format.
        if (input.m_sourceFieldId <= -kBuiltInPrimarySignal && input.m_sourceFieldId >= -kBuiltInServiceSignal)
            return "Signal";
        if (input.m_sourceFieldId > 0)
            return db->GetFieldFormatName(input.m_sourceFieldId, m_groupID, false);
        return {};
    };
    // The order of the tests sets the priority: fixed formats by kind come first, then the
    // definition's own format, then what the inputs show. Price remains when nothing decides.
    if (output.IsPrediction() || output.IsSignalAnalysis() || (output.m_originFlags & kOriginRawData)) {
        format = "Price";
    } else if (output.IsAlert()) {
        format = "Integer";
    } else if (output.IsEntryExit() || output.IsOptimalSignal()) {
        format = "Signal";
    } else if ((output.m_originFlags & kOriginFunction) && output.m_definitionDefaultFormatId != 0) {
        // Setting the id here skips the lookup by name below; the name is still needed to tell
        // whether this is the signal format.
        formatId = output.m_definitionDefaultFormatId;
        format = db->GetFormatName(formatId);
    } else if (output.IsCommittee()) {
        // Inputs that show no format (constants, other pseudo fields) do not count.
        bool allSignals = true;
        // Needed because allSignals starts out true and would wrongly hold for a committee whose
        // inputs show no format.
        bool any = false;
        std::string common;
        bool differ = false;
        for (const auto& input : m_inputs) {
            const std::string name = inputFormat(*input);
            if (name.empty())
                continue;
            any = true;
            allSignals = allSignals && name == "Signal";
            if (common.empty())
                common = name;
            else if (common != name)
                differ = true;
        }
        // Two Signal inputs give Signal, two Integer inputs give Integer, Signal with Integer
        // gives Price, and no formatted input gives Price.
        format = any && allSignals ? "Signal" : (!any || differ ? "Price" : common);
    } else {
        // The first input that shows a format decides; later ones are not consulted.
        for (const auto& input : m_inputs) {
            const std::string name = inputFormat(*input);
            if (!name.empty()) {
                format = name;
                break;
            }
        }
    }
    if (formatId == 0)
        formatId = db->FindFormatId(format);
    if (m_currentOutput->SetFormatID(formatId, format == "Signal")) {
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
    }
}

void CFieldEdit::SetOutputProcessingType(std::uint32_t type, bool force)
{
    if (!m_currentOutput)
        return;
    CFieldOutputEdit& output = *m_currentOutput;
    // A forced type is stored as given, without marking a change or clearing the post-processing
    // values.
    if (force) {
        output.m_definitionProcessingFlags = type;
        return;
    }
    const std::uint32_t old = output.m_definitionProcessingFlags;
    // Look-ahead bits that appear for the first time also bring in 0x1000. This happens before the
    // comparison with the old flags, so the extra bit is part of the detected change.
    if ((type & CFieldOutputEdit::kLookAheadBits) && !(old & CFieldOutputEdit::kLookAheadBits))
        type |= kLookAheadAdded;
    if (type == old)
        return;
    output.m_definitionProcessingFlags = type;
    // Values computed under the other look-ahead setting no longer apply, so each one present is
    // set to missing.
    if ((type ^ old) & CFieldOutputEdit::kLookAheadBits)
        for (double& value : output.m_postprocessing)
            if (!foundation::IsMissing(value)) {
                value = foundation::kMissingValue;
                SetChangeLevel(kChangeReprocess);
            }
    // The exclusive or shows which bits differ: 0x03 to 0x05 gives 0x06, inside the low byte, so a
    // prediction is retrained and other kinds are reprocessed. Changes confined to higher bits
    // need a reprocess if look-ahead is involved and a display update otherwise.
    if ((type ^ old) & kLowByte) {
        SetChangeLevel(IsPrediction() ? kChangeRetrain : kChangeReprocess);
    } else if (!((type ^ old) & CFieldOutputEdit::kLookAheadBits)) {
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
    } else {
        SetChangeLevel(kChangeReprocess);
    }
}

void CFieldEdit::SetSamplesInAdvance(short count)
{
    if (!m_currentOutput || m_currentOutput->m_samplesInAdvance == count)
        return;
    m_currentOutput->m_samplesInAdvance = count;
    // For predictions the index offset mirrors the samples in advance, so both have to change
    // together.
    if (m_currentOutput->IsPrediction())
        m_currentOutput->m_indexOffset = count;
    SetChangeLevel(IsPrediction() ? kChangeRetrain : kChangeReprocess);
}

void CFieldEdit::SetPredictionDllName(const std::string& path)
{
    if (path == m_predictionDllPath)
        return;
    m_predictionDllPath = path;
    CheckPredictionDll();
    if (!path.empty() && path != kNoDll) {
        // Begins with what GetTrainingGeneticFlags returns, not the stored field, and clears the
        // mask: 0x0C010100 becomes 0x00000100. An empty path or kNoDll leaves the flags as they
        // are.
        const std::uint32_t flags = GetTrainingGeneticFlags(false) & ~kGeneticDllCleared;
        if (flags != m_trainingGenetic.m_flags) {
            m_trainingGenetic.m_flags = flags;
            SetChangeLevel(kChangeDisplay);
            m_settingsChanged = true;
        }
    }
    m_trainingSettingsChanged = true;
    SetChangeLevel(kChangeDisplay);
    m_settingsChanged = true;
}

void CFieldEdit::SetTradingStyleID(long styleId)
{
    if (!m_currentOutput)
        return;
    // In a signal analysis the first output holds the leading style, whichever output is selected;
    // SyncTradingStyles copies it to the rest.
    CFieldOutputEdit* output = m_currentOutput->IsSignalAnalysis() ? m_outputs.front().get() : m_currentOutput;
    if (CUDBTradingStyleData* style = output->GetTradingStyle()) {
        if (styleId < 1) {
            // The child styles load nothing.
            style->m_tradingStyleId = static_cast<std::int32_t>(styleId);
            // Parent and base links are cleared so that a child style keeps no reference to the
            // style used before.
            style->m_parentFieldId = 0;
            style->m_baseTradingStyleId = 0;
        } else {
            output->SetTradingStyleID(styleId);
        }
    }
    SyncTradingStyles();
}

void CFieldEdit::SetCustomTradingStyle(bool custom)
{
    if (!m_currentOutput)
        return;
    // Recorded before the renaming below, which would otherwise hide that the output had no name.
    const bool unnamed = m_currentOutput->m_name == kNotSet;
    if (unnamed)
        UpdateDefaultOutputName(nullptr, false, false);
    CFieldOutputEdit* output = m_currentOutput->IsSignalAnalysis() ? m_outputs.front().get() : m_currentOutput;
    output->SetCustomTradingStyle(custom);
    if (custom && unnamed && output->IsOptimalSignal()) {
        UpdateDefaultOutputName(nullptr, false, false);
        // After the second renaming the custom style is switched off and on again, so that the
        // switch runs with the new name in place.
        output->SetCustomTradingStyle(false);
        output->SetCustomTradingStyle(true);
    }
    SyncTradingStyles();
}

void CFieldEdit::SyncTradingStyles()
{
    if (!m_currentOutput)
        return;
    auto copyToAnalysis = [](CFieldOutputEdit& output) {
        CUDBTradingStyleData* trading = output.PeekTradingStyle();
        if (trading && output.IsSignal())
            if (CUDBTradingStyleData* analysis = output.GetAnalysisStyle())
                analysis->Assign(*trading, true);
    };
    if (m_currentOutput->IsSignalAnalysis()) {
        // The first output's style is copied to the others before any analysis style is filled; in
        // the reverse order the analysis styles would receive outdated values.
        const CUDBTradingStyleData* first = m_outputs.front()->PeekTradingStyle();
        for (std::size_t i = 1; i < m_outputs.size() && first; ++i)
            if (CUDBTradingStyleData* style = m_outputs[i]->GetTradingStyle()) {
                style->Assign(*first, true);
                // Id and name are set explicitly after Assign, so the followers are sure to carry
                // the same identity as the first style.
                style->m_tradingStyleId = first->m_tradingStyleId;
                style->m_name = first->m_name;
            }
        for (auto& output : m_outputs)
            copyToAnalysis(*output);
    } else {
        copyToAnalysis(*m_currentOutput);
    }
    // For these two kinds a new trading style calls for reprocessing; for other kinds it counts as
    // a display change.
    if (m_currentOutput->IsOptimalSignal() || m_currentOutput->IsSignalAnalysis()) {
        SetChangeLevel(kChangeReprocess);
    } else {
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
    }
}

bool CFieldEdit::SetExcludeDisabledInputs(bool on)
{
    bool changed = false;
    for (auto& output : m_outputs)
        changed = output->SetExcludeDisabledInputs(on) || changed;
    return changed;
}

void CFieldEdit::MarkOutputsForQuantiset()
{
    for (auto& output : m_outputs)
        output->m_originFlags |= kOriginBit1000000;
}

void CFieldEdit::SetDataIDAndGroupID(long dataId, long groupId, CUDBDatabase* database)
{
    m_dataID = dataId;
    m_groupID = groupId;
    if (dataId != 0) {
        // Trading settings are read per series, so a field placed only on a group loads none here.
        fieldmodel::PortfolioScope db(database, kTagSeriesTrading);
        if (db)
            (void)db->GetDataTrading(m_seriesTradingSettings, dataId, 0);
    }
}
