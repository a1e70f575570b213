// Loading a field edit from the portfolio database, checking an external prediction library,
// and comparing edits to find an equal stored field.

#include "fieldmodel/edit/FieldEdit.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "fieldmodel/FieldModelServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/StringHelpers.h"

namespace {

constexpr const char* kTagLoad = "FE:L";
constexpr const char* kTagEquivalent = "FE:IFE";
constexpr const char* kTagFindExisting = "FE:FEFID";
// The top four bits of an output's origin flags. Load tests them as one group, tells input errors
// from other failures by kOriginInputErrors, and then clears them all in the loaded edit.
constexpr std::uint32_t kErrorBits = 0xF0000000;
// Tested against the flags of the data series, not against the origin flags, although its value
// lies inside kErrorBits.
constexpr std::uint32_t kSolutionSeriesFlag = 0x10000000;
constexpr short kGeneticTypeTraining = 10;
// LoadTrainingSettings removes this flag from the genetic settings unless the current output is a
// signal.
constexpr std::uint32_t kGeneticSignalOnly = 0x100;
constexpr const char* kSummarySuffix = "_L";
// The row of a field's summary progress table whose index is -1 supplies the completed epochs and
// the two summary values.
constexpr int kSummaryRow = -1;
// FindMatchingFieldByName does not give up before it has met this many numbered names without a
// stored field. The misses are counted in total and need not be consecutive.
constexpr int kMinNameMisses = 3;

// The library statuses that CheckPredictionDll leaves.
enum DllStatus : int {
    kDllNone = 0,
    // Also used when no prober is registered, so it does not prove that the library itself was
    // tried.
    kDllNotLoaded = 1,
    kDllUnusable = 2,
    kDllRecallOnly = 3,
    // The one status for which CheckPredictionDll also records the library's input and output
    // counts.
    kDllLearning = 5,
    kDllFull = 6,
};

// An empty path and kNoDll both mean that no library is used. Two edits that differ just in which
// of these they hold therefore still compare as equal.
bool isRealPath(const std::string& path)
{
    return !path.empty() && path != CFieldEdit::kNoDll;
}

} // namespace

// Fills this edit from the stored field in dependent steps: outputs, current output, inputs,
// function or training settings, then optimization and trading settings. The edit must be newly
// constructed with one output in place, because that one is loaded directly while further outputs
// and all inputs are appended without clearing. False means no database or a problem described in
// m_errorText; after a problem the edit is otherwise loaded and marked for reprocessing.
bool CFieldEdit::Load(CUDBDatabase* database, long fieldId, long dataId, long groupId, long suggestedFieldId)
{
    fieldmodel::PortfolioScope db(database, kTagLoad);
    m_groupID = groupId;
    m_dataID = dataId;
    m_homeGroupID = dataId != 0 ? 0 : groupId;
    m_suggestedFieldID = suggestedFieldId;
    m_fieldCountOnData = 0;
    if (!db) {
        // Without a database nothing can be loaded; a later save of this edit would write a new,
        // unnamed field, so the caller must learn of it.
        m_errorText = "The portfolio database is not available.";
        return false;
    }
    fieldmodel::FunctionScope functions(nullptr, kTagLoad);
    bool problem = false;
    bool inputErrors = false;
    bool processingFailed = false;
    if (fieldId > 0) {
        // Callers that know nothing but the field id pass zeros, as IsEquivalentToField and
        // AdoptExistingField do. The field then names its own series or group, and the home group,
        // computed above from those zeros, is corrected when the field belongs to a group.
        if (m_dataID == 0 && m_groupID == 0) {
            db->GetFieldName(fieldId, &m_dataID, &m_groupID, true);
            if (m_dataID == 0 && m_homeGroupID == 0)
                m_homeGroupID = m_groupID;
        }
        // The two ids can differ. The outputs, inputs, usage dates and own trading settings are
        // read through primary, while holder selects the row that gives the output order and, for
        // some entry/exit systems, the function.
        const long primary = db->GetDefinitionFieldId(fieldId, true, false);
        const long holder = db->GetDefinitionFieldId(fieldId, false, true);
        // Orders count from 1. The value stays 1, which selects the primary output, unless the
        // holder's row exists, is not pending deletion and has a nonzero order.
        int wanted = 1;
        if (fieldId != primary)
            foundation::Guarded([&] {
                CUDBFieldsSet row(db.get());
                row.SetFilterId(CUDBFieldsTable::kFieldID, holder);
                row.Open(kDaoReadOnly | kDaoFirstRowOnly);
                if (!row.IsEOF() && row.m_pendingUpdateType != kPendingDelete && row.m_outputFieldOrder != 0)
                    wanted = row.m_outputFieldOrder;
            });
        // The primary output always takes index 0. The others are appended behind it, so the
        // position in m_outputs follows the stored output order.
        CFieldOutputEdit& first = *m_outputs.front();
        first.Load(*db, primary);
        if (first.IsEntryExit())
            m_definitionCategory = 1;
        else if (first.IsAlert())
            m_definitionCategory = 4;
        m_geneticTrainingOn = first.m_networkOptimizationRequest != 0;
        m_postProcessingOn = first.m_postprocessingRequest != 0;
        // A stored error is turned into a request to process again: its kind is remembered for the
        // message and the bits are dropped from the loaded copy. The change level set here does
        // not survive the reset near the end of Load; the problem flag is what raises it again
        // there.
        if (first.m_originFlags & kErrorBits) {
            if (first.m_originFlags & kOriginInputErrors)
                inputErrors = true;
            else
                processingFailed = true;
            problem = true;
            first.m_originFlags &= ~kErrorBits;
            SetChangeLevel(kChangeReprocess);
        }
        // Both the field's own bit and the flag of its data series must be set; one of them alone
        // does not mark the field as in use.
        if ((first.m_originFlags & kOriginBit1000000) && (db->GetSeriesFlags(m_dataID) & kSolutionSeriesFlag))
            m_inUseBySolutionService = true;
        // An entry/exit system with its own inputs on a series takes its function from the
        // holder's row instead of the primary's. This has to precede LoadFunctionDefinition, which
        // works from the function id that is set here.
        if ((first.m_originFlags & kOriginOwnInputs) && m_dataID != 0 && IsEntryExitSystem())
            foundation::Guarded([&] {
                CUDBFieldsSet row(db.get());
                row.SetFilterId(CUDBFieldsTable::kFieldID, holder);
                row.Open(kDaoReadOnly | kDaoFirstRowOnly);
                if (!row.IsEOF() && row.m_pendingUpdateType != kPendingDelete)
                    first.SetFunctionDefID(functions.get(), row.m_functionDefID);
            });
        foundation::Guarded([&] {
            CUDBFieldsSet rows(db.get());
            rows.SetFilterId(CUDBFieldsTable::kPrimaryOutputFieldID, primary);
            rows.SetSortOrder(CUDBFieldsTable::kOutputFieldOrder);
            rows.Open(kDaoReadOnly);
            // The ids are gathered and the recordset closed before any output is loaded, since
            // each Load reads the same database again.
            std::vector<long> ids;
            for (; !rows.IsEOF(); rows.MoveNext())
                if (rows.m_fieldID != primary)
                    ids.push_back(rows.m_fieldID);
            rows.Close();
            for (long id : ids) {
                auto output = std::make_unique<CFieldOutputEdit>();
                output->Load(*db, id);
                if (output->m_trainingPending)
                    m_trainingPending = true;
                if (output->m_originFlags & kErrorBits) {
                    if (output->m_originFlags & kOriginInputErrors)
                        inputErrors = true;
                    else
                        processingFailed = true;
                    problem = true;
                    output->m_originFlags &= ~kErrorBits;
                    SetChangeLevel(kChangeReprocess);
                }
                m_outputs.push_back(std::move(output));
            }
        });
        if (first.m_trainingPending)
            m_trainingPending = true;
        // An order becomes an index by subtracting 1, so order 3 selects m_outputs[2]. This relies
        // on the stored orders running 1, 2, 3 without gaps, and has to wait until all outputs are
        // in place.
        if (wanted > 1)
            SetCurrentOutput(wanted - 1);
        // The outputs must be loaded first, because LoadInputs asks IsPrediction and IsCommittee
        // whether constants are allowed.
        LoadInputs(*db, primary);
        if (m_currentOutput) {
            if (m_currentOutput->m_functionDefId != 0) {
                // The test of functions comes first, so a function database that could not be
                // opened is reported like a missing function and is never dereferenced.
                if (!functions || !m_currentOutput->LoadFunctionDefinition(*functions.get())) {
                    problem = true;
                    m_errorText = "Function not found.";
                    MarkOutputChanged();
                } else if (!SyncInputsWithDefinition(db.get(), functions.get(), false)) {
                    problem = true;
                    m_errorText = "Incorrect number of inputs.";
                    MarkOutputChanged();
                }
            } else if (IsPrediction()) {
                // A prediction with its own inputs on a series may have training settings of its
                // own. When no such row exists and the group's field is a different one, the
                // settings are read again from the group's field, and fromGroup records that they
                // are borrowed.
                const bool perSeries = (m_currentOutput->m_originFlags & kOriginOwnInputs) && m_dataID != 0;
                const long own = GetPrimaryOutputFieldID(!perSeries);
                bool fromGroup = false;
                if (!LoadTrainingSettings(db.get(), own, true) && perSeries &&
                    GetPrimaryOutputFieldID(true) != GetPrimaryOutputFieldID(false)) {
                    LoadTrainingSettings(db.get(), GetPrimaryOutputFieldID(true), true);
                    fromGroup = true;
                }
                // Invalid settings are repaired here just when they belong to this field. Borrowed
                // ones are left alone and problem stays false, so Load can return true while
                // m_errorText still carries the advice to check the group.
                if (!AreComponentSettingsValid()) {
                    m_errorText = "Training component settings not valid.\n";
                    if (fromGroup) {
                        m_errorText += "Please open and check the group definition.";
                    } else {
                        m_errorText += "Resetting component settings.";
                        if (m_memoryDepth < 1)
                            m_memoryDepth = kDefaultMemoryDepth;
                        AdjustHiddenLayerSizes(true);
                        problem = true;
                    }
                }
            }
        }
        // Optimization settings are read for predictions, for committees that give a signal and
        // for entry/exit signals. Other kinds skip this part.
        if (IsPrediction() || (m_currentOutput && m_currentOutput->IsSignal() &&
                               (m_currentOutput->IsCommittee() || m_currentOutput->IsEntryExit()))) {
            LoadOptimizationSettings(db.get());
            // A date whose value is 0.0 counts as not set, even if it is valid as a date.
            auto invalid = [](const foundation::DateTime& date) { return !date.IsValid() || date.Value() == 0.0; };
            if (m_hasOptimizationSettings && (invalid(m_optimizationStart) || invalid(m_optimizationEnd))) {
                // Both ends are replaced even when one of them was usable, so that the range
                // always matches the dates of the current data.
                m_optimizationStart = GetDataFirstDate(db.get());
                m_optimizationEnd = GetDataLastDate(db.get());
                if (IsPrediction())
                    AdjustHiddenLayerSizes(true);
                problem = true;
                m_errorText = "Optimization range invalid.\nResetting to entire current range.";
            }
        }
        if (m_currentOutput && m_currentOutput->IsSignalAnalysis())
            foundation::Guarded([&] {
                CUDBTradingUsageSet usage(db.get());
                usage.SetFilterTwoIds(CUDBTradingUsageSet::kFieldId, primary, CUDBTradingUsageSet::kType, 0);
                usage.Open(kDaoReadOnly | kDaoFirstRowOnly);
                if (!usage.IsEOF())
                    m_tradingUsageDates = usage.GetDateInfo();
            });
        if (m_dataID != 0 && IsSignalOrAnalysis()) {
            m_hasOwnTradingSettings = db->GetDataTrading(m_ownTradingSettings, 0, primary);
            // An incomplete set is ignored as a whole; IsEquivalentTo then falls back to the
            // settings of the series.
            if (m_hasOwnTradingSettings && !m_ownTradingSettings.IsComplete())
                m_hasOwnTradingSettings = false;
        }
    }
    // This stands outside the test of fieldId, so a new field on a series also receives the
    // trading settings of that series.
    if (m_dataID != 0)
        (void)db->GetDataTrading(m_seriesTradingSettings, m_dataID, 0);
    // Building the edit can raise change marks that no user caused. They are cleared once
    // everything is loaded, and a problem then raises the level again below, which makes the order
    // of these steps matter.
    m_changeLevel = kChangeNone;
    ClearOutputChangeMarks();
    if (problem) {
        // A message set by an earlier step is kept. Otherwise a processing failure takes
        // precedence over input errors, and both texts are used just for fields on a data series.
        if (m_errorText.empty()) {
            if (m_dataID != 0 && processingFailed)
                m_errorText = "Processing of this field stopped due to an error,\n"
                              "see the Messages and Alerts Window for information.\n"
                              "The field will be changed to retry this processing,\n"
                              "but the cause of the error may need to be repaired.";
            else if (m_dataID != 0 && inputErrors)
                m_errorText = "Processing of this field stopped due to inputs having\n"
                              "errors. The field will be changed to retry this\n"
                              "processing, but the inputs may still require repair.";
            else
                m_errorText = "(Error message missing.)";
        }
        SetChangeLevel(kChangeReprocess);
    }
    // The references are recorded after every part is loaded, so they describe the stored state
    // with which later edits can be compared.
    m_loadedReferences.clear();
    CollectReferencedFieldIDs(m_loadedReferences);
    m_hadNestedInputs = HasNestedInputEdit();
    return !problem;
}

// Appends the stored inputs in their order and makes the first one current. The result is true in
// every case, also when no row exists, so a caller cannot learn from it whether inputs were found.
bool CFieldEdit::LoadInputs(CUDBDatabase& database, long primaryOutputFieldId)
{
    // Predictions and committees take fields as inputs, not constants; this is passed on to the
    // creation of each input.
    const bool constantsAllowed = !(IsPrediction() || IsCommittee());
    foundation::Guarded([&] {
        // The inputs are collected here and moved to m_inputs after the last one is built, so the
        // member list never holds a partly converted set.
        std::vector<std::unique_ptr<CFieldInputEdit>> read;
        {
            CUDBFieldInputsSet rows(&database);
            rows.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, primaryOutputFieldId);
            rows.SetSortOrder(CUDBFieldInputsTable::kOrder);
            rows.Open(kDaoReadOnly);
            // The rows first: building an input may read the database again.
            struct Row {
                std::int32_t primary;
                short order;
                std::int32_t field;
                double value;
                double minimum;
                double maximum;
                short lead;
                std::int32_t processing;
                short size;
                short samples;
            };
            std::vector<Row> rowsRead;
            for (; !rows.IsEOF(); rows.MoveNext())
                if (rows.m_order > 0)
                    rowsRead.push_back({rows.m_primaryOutputFieldID, rows.m_order, rows.m_inputFieldID,
                                        rows.m_numericValue, rows.m_optimizationMinimum, rows.m_optimizationMaximum,
                                        rows.m_leadSize, rows.m_processing, rows.m_processingSize, rows.m_samples});
            rows.Close();
            // This recordset is never opened. It serves as a carrier that hands the saved column
            // values to CreateFromStored one row at a time.
            CUDBFieldInputsSet row(&database);
            for (const Row& r : rowsRead) {
                row.m_primaryOutputFieldID = r.primary;
                row.m_order = r.order;
                row.m_inputFieldID = r.field;
                row.m_numericValue = r.value;
                row.m_optimizationMinimum = r.minimum;
                row.m_optimizationMaximum = r.maximum;
                row.m_leadSize = r.lead;
                row.m_processing = r.processing;
                row.m_processingSize = r.size;
                row.m_samples = r.samples;
                read.push_back(
                    CFieldInputEdit::CreateFromStored(this, row, &database, m_dataID, m_groupID, constantsAllowed));
            }
        }
        for (auto& input : read)
            m_inputs.push_back(std::move(input));
    });
    SetCurrentInput(0);
    return true;
}

// Returns whether a training row was found. The steps after the query run in either case, so
// without a row the components, library status and summary are still set up from the values the
// edit already holds. The exception is the epoch count, which is 0 unless a row supplies it.
bool CFieldEdit::LoadTrainingSettings(CUDBDatabase* database, long fieldId, bool withGenetic)
{
    m_epochs = 0;
    if (!database || fieldId == 0)
        return false;
    bool found = false;
    foundation::Guarded([&] {
        CUDBFieldTrainingSet row(database);
        row.SetFilterId(CUDBFieldTrainingTable::kFieldID, fieldId);
        row.Open(kDaoReadOnly | kDaoFirstRowOnly);
        if (row.IsEOF())
            return;
        m_topologyCode = row.m_topology;
        m_predictionDllPath = row.m_klvdllPathName;
        m_autosetComponents = row.m_autosetComponents;
        m_criterionFlags = row.m_criterionFlags;
        m_weightUpdateSamples = row.m_weightUpdateSamples;
        m_epochs = row.m_epochs;
        m_passes = row.m_passes;
        m_improvementEpochs = static_cast<short>(row.m_improvementEpochs);
        m_targetRatio = row.m_targetRatio;
        m_seedTraining = row.m_seedTraining;
        found = true;
    });
    if (withGenetic) {
        foundation::Guarded(
            [&] { database->LoadGeneticSettings(m_trainingGenetic, fieldId, kGeneticTypeTraining, false); });
        if (!(m_currentOutput && m_currentOutput->IsSignal()))
            m_trainingGenetic.m_flags &= ~kGeneticSignalOnly;
    }
    // The components follow from m_topologyCode, so they have to be created after the row is read
    // and before each of them can load its own settings.
    LoadTopologyComponents();
    for (auto& component : m_components)
        component->Load(*database, fieldId);
    m_autosetAsLoaded = m_autosetComponents;
    m_memoryDepth = GetEffectiveMemoryDepth();
    // With an external library, automatic component setting is switched off, in the working value
    // and in the value remembered as loaded, so that the two do not differ.
    if (isRealPath(m_predictionDllPath)) {
        CheckPredictionDll();
        m_autosetComponents = m_autosetAsLoaded = 0;
    } else {
        m_dllStatus = kDllNone;
    }
    // Zeros remain when the summary table or its row does not exist, as for a field without
    // recorded progress.
    m_epochsCompleted = m_trainingSummary1 = m_trainingSummary3 = 0;
    foundation::Guarded([&] {
        // The progress table carries the field id in its name and so exists per field; the test
        // avoids querying one that was never created.
        if (!database->TableExists(CUDBFieldProgressTable::TableName(fieldId, kSummarySuffix)))
            return;
        CUDBFieldProgressSet summary(database, fieldId, kSummarySuffix);
        summary.SetFilterId("[Index]", kSummaryRow);
        summary.Open(kDaoReadOnly | kDaoFirstRowOnly);
        if (summary.IsEOF())
            return;
        m_epochsCompleted = static_cast<std::int32_t>(summary.m_value2);
        m_trainingSummary1 = static_cast<std::int32_t>(summary.m_value1);
        m_trainingSummary3 = static_cast<std::int32_t>(summary.m_value3);
    });
    return found;
}

// Turns the prober's answer into one of the DllStatus values. The counts are reset first, so
// numbers from a previously chosen library cannot remain when the new one cannot be used.
void CFieldEdit::CheckPredictionDll()
{
    m_dllInputCount = m_dllOutputCount = 0;
    if (!isRealPath(m_predictionDllPath)) {
        m_dllStatus = kDllNone;
        return;
    }
    fieldmodel::PredictionLibraryProber* prober = fieldmodel::GetLibraryProber();
    if (!prober) {
        m_dllStatus = kDllNotLoaded;
        return;
    }
    const fieldmodel::LibraryProbe probe = prober->Probe(m_predictionDllPath);
    if (!probe.created) {
        m_dllStatus = kDllNotLoaded;
        return;
    }
    // The capability is looked at just when the library was loaded and provides a network.
    // Capability -1 makes it unusable, 0 allows recall, 1 learning, and 2 gives the full status.
    if (probe.loaded && probe.hasNetwork) {
        switch (probe.capability) {
        case -1:
            m_dllStatus = kDllUnusable;
            break;
        case 0:
            m_dllStatus = kDllRecallOnly;
            break;
        case 1:
            m_dllStatus = kDllLearning;
            m_dllInputCount = probe.inputs;
            m_dllOutputCount = probe.outputs;
            break;
        case 2:
            m_dllStatus = kDllFull;
            break;
        default:
            break;
        }
    } else {
        // A library that was created but gave no network keeps the unusable status if the prober
        // reports it; every other status is reduced to not loaded.
        m_dllStatus = probe.status == kDllUnusable ? kDllUnusable : kDllNotLoaded;
    }
}

// Reads the settings stored under GetPrimaryOutputFieldID(true) and falls back to defaults when
// there is no row. A null database leaves the present settings and the flag untouched.
void CFieldEdit::LoadOptimizationSettings(CUDBDatabase* database)
{
    if (!database)
        return;
    m_hasOptimizationSettings = false;
    foundation::Guarded([&] {
        CUDBFieldOptimizationSet row(database);
        row.SetFilterId(CUDBFieldOptimizationTable::kFieldID, GetPrimaryOutputFieldID(true));
        row.Open(kDaoReadOnly | kDaoFirstRowOnly);
        if (row.IsEOF())
            return;
        m_optimizationStart = row.m_start;
        m_optimizationEnd = row.m_end;
        m_crossValidationPercent = row.m_crossValPercent;
        m_testingPercent = row.m_testingPercent;
        m_optimizationFlags = row.m_flags;
        // Set after all columns are copied, so the flag stands for a complete set of stored
        // values.
        m_hasOptimizationSettings = true;
    });
    if (!m_hasOptimizationSettings)
        SetOptimizationToDefaults(database);
}

// Tells whether a source field belongs to the same place as this edit. Ids of 0 or below name no
// stored field and count as own. On a series the series id decides and the group is ignored; for a
// group definition the source must have no series and the same group.
bool CFieldEdit::isOwnData(long sourceFieldId, CUDBDatabase& database) const
{
    if (sourceFieldId <= 0)
        return true;
    long data = 0;
    long group = 0;
    database.GetFieldName(sourceFieldId, &data, &group, true);
    if (data != m_dataID)
        return false;
    return m_dataID != 0 || group == m_groupID;
}

// Compares everything that determines the result of the field, and not just its name. With
// compareRange false, the optimization range, its percentages and flags and the genetic training
// settings of a prediction are left out. The database is needed to place the input sources, so
// without one no two edits are equal.
bool CFieldEdit::IsEquivalentTo(const CFieldEdit& other, bool outputFlag, bool compareRange) const
{
    fieldmodel::PortfolioScope db(nullptr, kTagEquivalent);
    if (!db)
        return false;
    if (IsPrediction()) {
        if (m_topologyCode != other.m_topologyCode || m_autosetComponents != other.m_autosetComponents ||
            m_criterionFlags != other.m_criterionFlags || m_weightUpdateSamples != other.m_weightUpdateSamples ||
            m_epochs != other.m_epochs || m_improvementEpochs != other.m_improvementEpochs ||
            m_passes != other.m_passes)
            return false;
        if (compareRange &&
            (!(m_optimizationStart == other.m_optimizationStart) || !(m_optimizationEnd == other.m_optimizationEnd) ||
             m_crossValidationPercent != other.m_crossValidationPercent || m_testingPercent != other.m_testingPercent ||
             m_optimizationFlags != other.m_optimizationFlags || !m_trainingGenetic.IsEqual(other.m_trainingGenetic)))
            return false;
        if ((isRealPath(m_predictionDllPath) || isRealPath(other.m_predictionDllPath)) &&
            m_predictionDllPath != other.m_predictionDllPath)
            return false;
        // Component sizes count when a topology is chosen; with code 0 they are ignored. The
        // number of components is compared first, which keeps the index valid for both lists.
        if (m_topologyCode != 0) {
            if (m_components.size() != other.m_components.size())
                return false;
            for (std::size_t i = 0; i < m_components.size(); ++i)
                if (!m_components[i]->IsSameSize(*other.m_components[i]))
                    return false;
        }
    }
    if (m_currentOutput && m_currentOutput->IsSignalAnalysis() &&
        !m_tradingUsageDates.IsEqual(other.m_tradingUsageDates))
        return false;
    if (m_outputs.size() != other.m_outputs.size())
        return false;
    for (std::size_t i = 0; i < m_outputs.size(); ++i)
        if (!m_outputs[i]->IsSameAs(*other.m_outputs[i], outputFlag, compareRange))
            return false;
    // An input that was added and is also marked for optimization may be present in one edit and
    // absent in the other without making them different.
    auto skippable = [](const CFieldInputEdit& input) {
        return (input.m_processingFlags & kInputFlagAdded) && (input.m_processingFlags & kInputFlagOptimize);
    };
    std::size_t a = 0;
    std::size_t b = 0;
    // Both lists are walked in step, passing over a skippable input that faces an ordinary one.
    // For A, S, B against A, B, with S skippable, the second step moves from S to B and the lists
    // match. Two skippable inputs facing each other are compared normally.
    while (a < m_inputs.size() && b < other.m_inputs.size()) {
        for (bool moved = true; moved;) {
            moved = false;
            // The test of a + 1 keeps the index valid: the last input is never passed over here
            // but compared with its counterpart.
            if (skippable(*m_inputs[a]) && !skippable(*other.m_inputs[b]) && a + 1 < m_inputs.size()) {
                ++a;
                moved = true;
            } else if (!skippable(*m_inputs[a]) && skippable(*other.m_inputs[b]) && b + 1 < other.m_inputs.size()) {
                ++b;
                moved = true;
            }
        }
        if (!m_inputs[a]->IsSameAs(*other.m_inputs[b], isOwnData(m_inputs[a]->m_sourceFieldId, *db)))
            return false;
        ++a;
        ++b;
    }
    // What remains of the longer list may consist of skippable inputs alone, so A, S equals A.
    for (; a < m_inputs.size(); ++a)
        if (!skippable(*m_inputs[a]))
            return false;
    for (; b < other.m_inputs.size(); ++b)
        if (!skippable(*other.m_inputs[b]))
            return false;
    // The settings in effect are compared: an edit's own ones if it has them, else those of its
    // series. An edit with own settings can therefore equal one that takes the same values from
    // the series.
    if (IsSignalOrAnalysis() && (m_hasOwnTradingSettings || other.m_hasOwnTradingSettings)) {
        const CUDBDataTradingData& mine = m_hasOwnTradingSettings ? m_ownTradingSettings : m_seriesTradingSettings;
        const CUDBDataTradingData& theirs =
            other.m_hasOwnTradingSettings ? other.m_ownTradingSettings : other.m_seriesTradingSettings;
        if (!mine.MatchesForMarketType(theirs))
            return false;
    }
    return true;
}

// Builds a complete temporary edit for the stored field, which makes each call costly. The zeros
// let Load find the series and group itself.
bool CFieldEdit::IsEquivalentToField(long fieldId, bool outputFlag, bool compareRange) const
{
    CFieldEdit stored;
    stored.Load(nullptr, fieldId, 0, 0, 0);
    return IsEquivalentTo(stored, outputFlag, compareRange);
}

// Returns the first other field in the same series or group that equals this edit, or 0. The cheap
// comparison of origin flags selects candidates, and each of them is then loaded completely.
long CFieldEdit::FindExistingFieldID(CUDBDatabase* database, bool outputFlag)
{
    fieldmodel::PortfolioScope db(database, kTagFindExisting);
    if (!db)
        return 0;
    const std::uint32_t origin = m_currentOutput ? m_currentOutput->m_originFlags : kOriginRawData;
    const long own = m_currentOutput ? m_currentOutput->m_fieldId : 0;
    // The ids are collected before any comparison, because each comparison loads a field and reads
    // the database again.
    CIDList candidates;
    foundation::Guarded([&] {
        CUDBFieldsSet rows(db.get());
        if (m_dataID != 0)
            rows.SetFilterId(CUDBFieldsTable::kDataID, m_dataID);
        else
            rows.SetFilterTwoIds(CUDBFieldsTable::kDataID, 0, CUDBFieldsTable::kGroupID, m_groupID);
        // The fixed order makes the result repeatable: among several equal fields the one with the
        // lowest rowid is returned.
        rows.m_sort = "rowid";
        rows.Open(kDaoReadOnly);
        for (; !rows.IsEOF(); rows.MoveNext())
            if (rows.m_fieldID != own &&
                (rows.m_originFlags & CFieldOutputEdit::kSameAsMask) == (origin & CFieldOutputEdit::kSameAsMask))
                candidates.push_back(rows.m_fieldID);
    });
    for (long id : candidates)
        if (IsEquivalentToField(id, outputFlag, true))
            return id;
    return 0;
}

// Takes over the names and ids of a stored field that equals this edit apart from the optimization
// range. Fixed outputs are refused. If an output's name is not found, the result is false, but
// names and ids already taken over stay changed.
bool CFieldEdit::AdoptExistingField(CUDBDatabase* database, long fieldId, bool outputFlag)
{
    if ((m_currentOutput && m_currentOutput->IsFixed()) || fieldId <= 0)
        return false;
    fieldmodel::PortfolioScope db(database, kTagFindExisting);
    CFieldEdit stored;
    stored.Load(db.get(), fieldId, 0, 0, 0);
    if (!IsEquivalentTo(stored, outputFlag, false))
        return false;
    bool result = true;
    for (std::size_t i = 0; i < m_outputs.size() && i < stored.m_outputs.size(); ++i) {
        CFieldOutputEdit& output = *m_outputs[i];
        if (output.m_name != stored.m_outputs[i]->m_name) {
            output.m_name = stored.m_outputs[i]->m_name;
            output.m_nameChanged = true;
        }
        // The id is looked up by name in this edit's own series or group, so the output is bound
        // to the field that exists there.
        const long id = db ? db->FindFieldId(output.m_name, m_dataID, m_dataID != 0 ? 0 : m_groupID) : 0;
        if (id == 0) {
            result = false;
            break;
        }
        output.SetFieldID(id);
    }
    return result;
}

// Tries the base name and then its numbered forms until a stored field can be adopted. If the name
// exists but differs and numbers 2 to 4 are missing, the search ends at 4 with three misses. A
// higher number in the given name extends the search at least up to that number.
bool CFieldEdit::FindMatchingFieldByName(CUDBDatabase* database, const std::string& name, bool outputFlag)
{
    if (m_currentOutput && m_currentOutput->IsFixed())
        return false;
    fieldmodel::PortfolioScope db(database, kTagFindExisting);
    if (!db)
        return false;
    short number = 0;
    const std::string base = foundation::StripNameNumber(name, &number);
    int misses = 0;
    for (int n = 1;; ++n) {
        const std::string candidate = n == 1 ? base : base + " #" + std::to_string(n);
        const long id = db->FindFieldId(candidate, m_dataID, m_dataID != 0 ? 0 : m_groupID);
        if (id != 0) {
            if (AdoptExistingField(db.get(), id, outputFlag))
                return true;
        } else {
            ++misses;
        }
        if (misses >= kMinNameMisses && n >= number)
            return false;
    }
}
