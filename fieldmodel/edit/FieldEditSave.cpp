// Saving a field edit into the portfolio database and requesting the processing it calls for.

#include "fieldmodel/edit/FieldEdit.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/text/KStringPtrList.h"
#include "platform/SqliteConnection.h"

#include <filesystem>
#include <optional>

namespace {

constexpr const char* kTagSave = "FE:PS";
constexpr const char* kTagSaveDll = "FE:PSN";
constexpr const char* kUpdateName = "PSN";
// Names the savepoint that Save opens around the whole write, so this one name covers the rows of
// the outputs, inputs, settings and processing marks together.
constexpr const char* kSavepoint = "field_edit_save";
constexpr int kSaveTaskKind = 26;
// Second half of the key of a genetic row: SaveTrainingSettings looks the row up by field id and
// this type, so changing the value would leave existing rows unfound and add new ones.
constexpr short kGeneticTypeTraining = 10;
// Covers bits 8 to 11 of the output genetic flags. RequestProcessing keeps postprocessing on only
// if at least one of them is set: flags of 0x100 keep it on, flags of 0x0FF switch it off.
constexpr std::uint32_t kOutputPostprocessBits = 0xF00;
// One of the bits inside kOutputPostprocessBits. It passes that mask by itself and in addition
// selects the after-analysis process code for a prediction field.
constexpr std::uint32_t kPostprocessAfterAnalysis = 0x800;

// Whether the stored field (none for a new one), and the series or group it belongs to, still
// exist. Throws when they cannot be read (that is a failed save, not a deletion).
bool storedFieldExists(CUDBDatabase& db, long fieldId, long dataId, long groupId)
{
    // A new field has id 0 and no row to look for, so only its series or group is checked.
    if (fieldId != 0) {
        CUDBFieldsSet field(&db);
        field.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        field.Open(kDaoForwardOnly | kDaoReadOnly);
        // A row still present but marked for deletion counts as gone, since saving into it would
        // revive a field that is about to be removed.
        if (field.IsEOF() || field.m_pendingUpdateType == kPendingDelete)
            return false;
    }
    // The series decides alone when there is one. The group is looked at only for a field without
    // a series, the same precedence the output save uses.
    if (dataId != 0) {
        CUDBDataSet series(&db);
        series.SetFilterId(CUDBDataSet::kDataId, dataId);
        series.Open(kDaoForwardOnly | kDaoReadOnly);
        return !series.IsEOF();
    }
    if (groupId != 0) {
        CUDBGroupsSet group(&db);
        group.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        group.Open(kDaoForwardOnly | kDaoReadOnly);
        return !group.IsEOF();
    }
    // Reached when there is neither a series nor a group to check. Such a field passes here, but
    // SaveToDatabase later refuses it because it belongs nowhere.
    return true;
}

// Tells a DLL path that was actually chosen from the two ways of having none: an empty string and
// the kNoDll marker.
bool isRealPath(const std::string& path)
{
    return !path.empty() && path != CFieldEdit::kNoDll;
}

// Handle 0 means that no task is being shown, so callers can report a step without testing for a
// task themselves.
void advance(foundation::TaskHandle task)
{
    if (task != 0)
        foundation::App().AdvanceTaskProgress(task, 1);
}

} // namespace

// Runs in stages: hand the edit to a parent if there is one, refuse what cannot be stored, then
// write inside one savepoint and either reset the change level or restore the old output ids. True
// also covers the cases where nothing needed writing; false means that nothing of this edit was
// kept in the portfolio.
bool CFieldEdit::Save(foundation::TaskHandle task, int options, CUDBDatabase* database)
{
    if (!m_saveRequested && !(options & kSaveAlways))
        return true;
    // The request is used up by this attempt, whatever its outcome: a save that failed (and was
    // told) is made again only when the user asks again, never by a later close.
    m_saveRequested = false;
    m_saveRefusal.clear();
    // The request to reprocess is turned into a change level before any level is tested below.
    // Otherwise an edit with no other change would take the early return for unchanged fields and
    // the reprocessing would be lost.
    if (m_reprocessOnSave && m_changeLevel < kChangeReprocess)
        SetChangeLevel(kChangeReprocess);
    // An edit with a parent is nested in another field's edit. Its state is copied up and nothing
    // is written to the database here; the rows are written when the parent is saved.
    if (m_parent) {
        m_parent->CopyFrom(*this, 1, true, 0);
        m_saveRequested = false;
        // The parent is told of a change only if there was one, so accepting an untouched nested
        // edit does not make the parent look modified.
        if (m_changeLevel > kChangeNone) {
            m_parent->SetChangeLevel(kChangeDisplay);
            m_parent->m_settingsChanged = true;
        }
        return true;
    }
    const bool quantiset = m_currentOutput && m_currentOutput->IsQuantiset();
    // A primary output id of 0 is what marks a field that has not been stored yet.
    const bool isNew = GetPrimaryOutputFieldID(false) == 0;
    std::string error;
    bool ok = true;
    // The size limit concerns group fields being created, including through a quantiset. An
    // existing group field can still be saved in a portfolio that is too large, and series fields
    // are not held to this test.
    if (m_dataID == 0 && m_groupID != 0 && (isNew || quantiset)) {
        fieldmodel::DatabaseAccess* access = fieldmodel::GetDatabaseAccess();
        if (access && access->IsPortfolioTooLarge()) {
            foundation::App().AddMessage(0, "Field creation was cancelled because the portfolio database is too large.",
                                         foundation::kMessageError);
            error = "Database too large for group field creation.";
            m_saveRefusal = "the portfolio database is too large for new group fields";
            ok = false;
        }
    }
    // A quantiset is stored by its solution edit, so that must exist, be resolved, hold fields and
    // have valid inputs and resolved data. The field count limit in the other branch is not
    // applied to it here.
    if (quantiset) {
        if (!m_solutionEdit) {
            error = "Internal Error. Solution edit missing.";
        } else if (!m_solutionEdit->m_resolved || m_solutionEdit->m_fields.empty() ||
                   !m_solutionEdit->AreAllInputsValid() || !m_solutionEdit->AreAllDataResolved()) {
            error = m_solutionEdit->m_errorText.empty() ? "Internal Error. Solution not in valid state."
                                                        : m_solutionEdit->m_errorText;
        }
        if (!error.empty())
            ok = false;
    } else if (static_cast<int>(m_outputs.size()) + GetFieldCountOnData() > kMaxFieldsOnData) {
        // The outputs of this edit are added to the count already there, and only a sum above the
        // limit is refused. Were the limit 100, then 98 counted fields and 2 outputs would pass,
        // while 99 and 2 would not.
        error = "Maximum number of fields exceeded.";
        m_saveRefusal = std::string(m_dataID != 0 ? "the data series" : "the group") + " holds " +
                        std::to_string(GetFieldCountOnData()) + " fields and can hold at most " +
                        std::to_string(kMaxFieldsOnData);
        ok = false;
    }
    // The refusals above only record their text, so this is the one place that posts it, to the
    // series if there is one and otherwise to the group. It returns before a task or savepoint
    // exists, so there is nothing to undo.
    if (!ok) {
        if (m_dataID == 0)
            foundation::App().AddMessage(static_cast<int>(m_groupID), error, foundation::kMessageError);
        else
            foundation::App().AddSeriesMessage(m_dataID, error, foundation::kMessageError);
        return false;
    }
    // An existing field without changes is a success without a write. The caller's task still
    // advances, so a caller counting one step for each saved field reaches its total.
    if (m_changeLevel <= kChangeNone && !isNew && !quantiset) {
        advance(task);
        m_saveRequested = false;
        return true;
    }
    fieldmodel::PortfolioScope db(database, kTagSave);
    if (!db)
        return false;
    foundation::TaskHandle own = 0;
    // A task is created only if the caller passed none and did not forbid it. It then stands in
    // for the caller's task, so the code below reports to a single handle in both cases.
    if (task == 0 && !(options & kSaveNoOwnTask)) {
        own = m_dataID != 0 ? foundation::App().AddSeriesTask(0, kSaveTaskKind, m_dataID, 1, {})
                            : foundation::App().AddGroupTask(0, kSaveTaskKind, m_groupID, 1, {});
        foundation::App().DisableTaskCancel(own);
        task = own;
    }
    // Completed on every path (its failure is the save's, told by the save).
    const foundation::TaskScope ownTask(own);
    // The ids the outputs had: a rolled-back write gives the new ones back.
    std::vector<long> idsBefore;
    // Must be read before the write, because saving an output replaces its id 0 with the id of its
    // new row.
    for (const auto& output : m_outputs)
        idsBefore.push_back(output->m_fieldId);
    // Neither manager acts on the write before it is committed: both read through connections
    // of their own, which see the portfolio as it was (a new field not at all).
    bool result = false;
    {
        const foundation::DataManagerSuspension dataManager;
        const foundation::TaskManagerSuspension taskManager;
        // One savepoint around the whole write: a write that fails leaves the portfolio as it was.
        // It takes the write lock before the save's first read (waiting for a worker's commit), so
        // the writes after those reads never meet a snapshot the worker made stale. Without it
        // (the lock not had within the busy timeout) nothing is written: the failure is reported.
        std::optional<CDaoSavepoint> scope;
        // If the savepoint cannot be opened the body is skipped and result stays false, with the
        // reason left in m_saveRefusal. Finish runs while both managers are still suspended, so
        // they resume only after the outcome of the write is settled.
        if (foundation::GuardedWrite(m_saveRefusal, [&] { scope.emplace(*db, kSavepoint); })) {
            result = quantiset ? m_solutionEdit->Save(db.get(), *this, task) : SaveToDatabase(db.get(), task, options);
            scope->Finish(result);
        }
    }
    // The level returns to none only after a successful write. After a failure it is kept, so a
    // repeated request still knows how much processing the edit calls for.
    if (result) {
        m_saveRequested = false;
        m_changeLevel = kChangeNone;
    } else {
        // Without this a new field would keep the id of a row that was rolled back, and the next
        // attempt would treat it as an existing field and find it missing. Both sizes bound the
        // loop in case the number of outputs changed during the save.
        for (std::size_t i = 0; i < m_outputs.size() && i < idsBefore.size(); ++i)
            m_outputs[i]->m_fieldId = idsBefore[i];
    }
    return result;
}

bool CFieldEdit::SaveToDatabase(CUDBDatabase* database, foundation::TaskHandle task, int options)
{
    if (!database || !m_currentOutput)
        return false;
    CUDBDatabase& db = *database;
    m_storedFieldGone = false;
    // Save has a similar early exit but lets quantisets through, so the test is repeated here for
    // callers that come by another route.
    if (m_changeLevel <= kChangeNone && GetPrimaryOutputFieldID(false) != 0)
        return true;
    // A field deleted since the edit was loaded is not written again: its rows would go under a
    // new id, its inputs under the old one; nor is a field of a series or group deleted meanwhile.
    // Read inside the save's savepoint, so a deletion committed before it is seen and one after it
    // waits for the save.
    {
        // Two failures are kept apart: a read that throws returns false with m_storedFieldGone
        // still clear, while a successful read that finds nothing sets it. Callers can thus tell a
        // deleted field from a database problem.
        bool exists = false;
        if (!foundation::Guarded(
                [&] { exists = storedFieldExists(db, GetPrimaryOutputFieldID(false), m_dataID, m_groupID); }))
            return false;
        if (!exists) {
            m_storedFieldGone = true;
            return false;
        }
    }
    // Both flags are cleared only after the existence check, so a save turned away there leaves
    // them as they were.
    m_trainingSettingsChanged = false;
    m_settingsChanged = false;
    bool result = true;
    const bool hasInputs = m_currentOutput->HasInputs();
    const bool prediction = IsPrediction();
    // Completed on every path; failed unless the save was written.
    std::optional<foundation::TaskScope> subTaskEnd;
    foundation::TaskHandle subTask = 0;
    if (task != 0) {
        // Two steps for each output, one when it is written and one when its processing is
        // requested, plus a final one. Inputs and the settings rows add theirs: a prediction with
        // 2 outputs and 5 inputs gets 4 + 1 + 5 + 1 + 1 = 12. A new step in the save needs a
        // matching change here.
        int steps = 2 * static_cast<int>(m_outputs.size()) + 1;
        if (hasInputs) {
            steps += static_cast<int>(m_inputs.size());
            if (prediction || IsSignalSystem())
                ++steps;
            if (prediction)
                ++steps;
        }
        subTask =
            m_dataID != 0
                ? foundation::App().AddSeriesTask(task, kSaveTaskKind, m_dataID, steps, m_outputs.front()->m_name)
                : foundation::App().AddGroupTask(task, kSaveTaskKind, m_groupID, steps, m_outputs.front()->m_name);
        subTaskEnd.emplace(subTask);
    }
    if (hasInputs) {
        if (m_homeGroupID != 0)
            RebindToGroup(&db);
        const std::uint32_t origin = m_currentOutput->m_originFlags;
        // Only functions and committees that are neither entry/exit nor alert fields take their
        // offset from their inputs. This has to come before the outputs are saved, as it changes
        // the outputs in memory.
        if (m_changeLevel >= kChangeReprocess && (origin & (kOriginFunction | kOriginCommittee)) &&
            !(origin & (kOriginEntryExit | kOriginAlert)))
            UpdateIndexOffsetFromInputs(db);
    }
    long primaryId = GetPrimaryOutputFieldID(true);
    const bool isNew = primaryId == 0;
    // The inputs of an existing field are replaced as a whole: the old ones are deleted here and
    // the loop further down saves the current ones. Doing this after that loop would delete what
    // was just written.
    if (!isNew && hasInputs) {
        // Source fields of nested inputs that are still in use. They are handed to the deletion so
        // that it does not take them for orphans, since the edit goes on referring to them by
        // these ids.
        std::vector<long> keep;
        for (const auto& input : m_inputs)
            if (input->HasNestedField() && input->m_sourceFieldId > 0)
                keep.push_back(input->m_sourceFieldId);
        foundation::Guarded([&] { db.DeleteFieldInputsAndOrphans(primaryId, &keep); });
        if (prediction || (m_currentOutput->m_originFlags & kOriginOwnInputs))
            db.DeleteWhere(::tables::kFieldComponents, CUDBFieldComponentsSet::kFieldId,
                           foundation::DbValue(static_cast<long long>(primaryId)));
    }
    // For changes above plain reprocessing, a caller that wants new fields announced gets existing
    // ones announced as well. At kChangeReprocess itself the options stay as passed.
    if (m_changeLevel > kChangeReprocess && (options & kSaveAnnounceNew))
        options |= kSaveAnnounceExisting;
    // Outputs go first because inputs and settings are stored under the primary id. For a new
    // field primaryId is 0 here and is filled in by this call.
    if (outputWritesFailed(db, subTask, options, primaryId))
        result = false;
    if (result && primaryId != 0) {
        if (hasInputs) {
            // One failed input does not stop the loop, so progress still advances for each input.
            // The failure makes result false, which skips the settings below and rolls back the
            // whole save.
            for (auto& input : m_inputs) {
                if (!input->Save(db, primaryId))
                    result = false;
                advance(subTask);
            }
            if (result && prediction) {
                SaveTrainingSettings(db);
                advance(subTask);
            }
            if (result && (prediction || IsSignalSystem())) {
                SaveOptimizationSettings(db);
                advance(subTask);
            }
            if (result && m_currentOutput->IsSignalAnalysis())
                foundation::Guarded([&] {
                    CUDBTradingUsageSet usage(&db);
                    usage.SetFilterTwoIds(CUDBTradingUsageSet::kFieldId, primaryId, CUDBTradingUsageSet::kType, 0);
                    usage.Open();
                    // EditOrAddNew is true when a row had to be added, and only then are the key
                    // columns filled in. An existing row already has them, and just its trading
                    // style and dates are updated.
                    if (usage.EditOrAddNew()) {
                        usage.m_dataId = 0;
                        usage.m_groupId = 0;
                        usage.m_fieldId = static_cast<std::int32_t>(primaryId);
                        usage.m_type = 0;
                    }
                    const CUDBTradingStyleData* style = m_outputs.front()->PeekTradingStyle();
                    // The trading style is taken from the first output; 0 is stored when that
                    // output has none.
                    usage.m_tradingStyleId = style ? style->m_tradingStyleId : 0;
                    usage.StoreDateInfo(m_tradingUsageDates);
                    usage.Update();
                });
        }
        bool requestProcessing = result;
        if (m_dataID != 0) {
            // The field's own trading settings are used only if they are switched on and complete.
            // A partly filled set falls back entirely to the series settings; the two are not
            // mixed.
            const CUDBDataTradingData& settings = m_hasOwnTradingSettings && m_ownTradingSettings.IsComplete()
                                                      ? m_ownTradingSettings
                                                      : m_seriesTradingSettings;
            db.SetFieldDataTrading(m_outputs.front()->m_fieldId, settings, false);
            if (result)
                (void)db.RebuildFieldDependencies(primaryId, false);
            // Only a new field that is not fixed flags its series for a group update, and
            // kSaveNoGroupUpdate lets the caller suppress that.
            if (isNew && !m_currentOutput->IsFixed() && !(options & kSaveNoGroupUpdate)) {
                if (!result)
                    requestProcessing = false;
                else
                    db.FlagSeriesForGroupUpdate(m_dataID);
            }
        } else if (m_groupID != 0) {
            if (hasInputs && result)
                foundation::App().QueueFieldUpdate(primaryId);
        } else {
            // A field with neither a series nor a group has no owner. The save is failed on
            // purpose here, which also rolls back the output and input rows written above.
            result = false;
            requestProcessing = false;
        }
        // Comes after outputs, inputs and settings are all stored, and still inside the savepoint,
        // so a processing mark is not kept for a field whose save is undone.
        if (requestProcessing && result)
            RequestProcessing(db, subTask);
    } else if (primaryId == 0) {
        // The outputs were gone through and still no primary id exists, so there is no stored
        // field to call a success.
        result = false;
    }
    advance(subTask);
    if ((options & kSaveNoGroupUpdate) && prediction && !isRealPath(m_predictionDllPath) && !m_autosetComponents &&
        m_autosetAsLoaded)
        foundation::App().AddFieldMessage(primaryId,
                                          "Neural network setting updates have been disabled so that previous "
                                          "weights can be used with revised optimization range.",
                                          foundation::kMessageInfo);
    if (result) {
        ++m_savesWritten;
        const foundation::UpdateScope update(kUpdateName);
        for (const auto& output : m_outputs) {
            if (output->m_fieldId == 0)
                continue;
            // The flags add up: a new field with a changed name, saved at reprocess level, is sent
            // as edited, added, renamed and processing superseded. The level read here is the one
            // RequestProcessing left behind, which can differ from the level at the start of the
            // save.
            int change = CUDBDatabase::kChangeFieldEdited;
            if (isNew)
                change |= CUDBDatabase::kChangeFieldAdded;
            if (output->m_nameChanged)
                change |= CUDBDatabase::kChangeFieldRenamed;
            if (m_changeLevel >= kChangeReprocess)
                change |= CUDBDatabase::kChangeProcessingSuperseded;
            foundation::App().NotifyFieldChanged({.fieldId = output->m_fieldId,
                                                  .flags = static_cast<unsigned>(change),
                                                  .first = foundation::DateTime(0.0),
                                                  .last = foundation::DateTime(0.0)});
        }
        // Cleared only after the notifications, which read this flag to report a rename. After a
        // failed save it stays set, so the rename is reported by a later successful one.
        for (auto& output : m_outputs)
            output->m_nameChanged = false;
    }
    // The scope exists only when there was a task to report to. It would otherwise end the subtask
    // as completed, so a failed save has to say so before the scope closes.
    if (subTaskEnd && !result)
        subTaskEnd->Fail();
    return result;
}

// Prepares and saves the outputs in order and stops at the first failure. The result is inverted:
// true means that a write failed. primaryId goes in as the known id or 0, and comes back set once
// the first output of a new field has been stored.
bool CFieldEdit::outputWritesFailed(CUDBDatabase& database, foundation::TaskHandle task, int options, long& primaryId)
{
    const bool hasInputs = m_currentOutput && m_currentOutput->HasInputs();
    // Making names unique can switch the current output, so the index is remembered and put back
    // after the loop, whether or not a write failed.
    const int current = m_currentOutputIndex;
    bool failed = false;
    for (std::size_t i = 0; i < m_outputs.size() && !failed; ++i) {
        CFieldOutputEdit& output = *m_outputs[i];
        if (hasInputs) {
            output.m_networkOptimizationRequest = m_geneticTrainingOn ? 1 : 0;
            output.m_postprocessingRequest = m_postProcessingOn ? 1 : 0;
            // A prediction counts as using a DLL whatever its path. Another output does so only if
            // its function definition has a DLL row with a path; if the function database cannot
            // be opened or read, the value stays false and the flag is cleared.
            bool outside = output.IsPrediction();
            if (!outside && output.m_functionDefId != 0) {
                fieldmodel::FunctionScope functions(nullptr, kTagSaveDll);
                if (functions)
                    foundation::Guarded([&] {
                        CMDBFunctionDLLsSet dlls(functions.get());
                        dlls.SetFilterId(CMDBFunctionDLLsTable::kFunctionDefId, output.m_functionDefId);
                        dlls.Open(kDaoReadOnly | kDaoFirstRowOnly);
                        outside = !dlls.IsEOF() && !dlls.GetDllPathName().empty();
                    });
            }
            if (outside)
                output.m_originFlags |= kOriginDllUsage;
            else
                output.m_originFlags &= ~static_cast<std::uint32_t>(kOriginDllUsage);
        }
        // Retraining replaces supplied weights, so the field stops being marked as having them
        // unless this save also brings in a weight file. The flag has to change before the output
        // is written.
        if (m_changeLevel >= kChangeRetrain && m_weightFileToImport.empty())
            output.m_originFlags &= ~static_cast<std::uint32_t>(kOriginSuppliedWeights);
        // Must come before the save, which stores the name the output has at that moment.
        EnsureUniqueOutputName(database, output);
        // With a series present the group id is passed as 0, so an output is stored under one
        // owner and not both.
        if (!output.Save(database, m_dataID, m_dataID != 0 ? 0 : m_groupID, primaryId, task, options)) {
            failed = true;
        } else if (primaryId == 0) {
            // The first output stored for a new field becomes its primary. With three outputs, the
            // first is saved with primary id 0 and receives, say, 41; the other two are then saved
            // with 41.
            primaryId = output.m_fieldId;
        }
    }
    SetCurrentOutput(current);
    return failed;
}

void CFieldEdit::SaveTrainingSettings(CUDBDatabase& database)
{
    // Training settings belong to the field as a whole and are stored once, under the id of the
    // first output. The outputs must therefore have been saved already, or a new field would write
    // its settings under id 0.
    const long fieldId = m_outputs.front()->m_fieldId;
    foundation::Guarded([&] {
        CUDBFieldTrainingSet row(&database);
        row.SetFilterId(CUDBFieldTrainingTable::kFieldID, fieldId);
        row.Open();
        // The field id is set only when a row was added. The assignments after it apply to new and
        // existing rows alike, so each save overwrites the full set of settings.
        if (row.EditOrAddNew()) {
            row.m_fieldID = static_cast<std::int32_t>(fieldId);
        }
        row.m_topology = m_topologyCode;
        row.m_klvdllPathName = m_predictionDllPath;
        row.m_autosetComponents = m_autosetComponents;
        row.m_criterionFlags = m_criterionFlags;
        row.m_weightUpdateSamples = m_weightUpdateSamples;
        row.m_epochs = m_epochs;
        row.m_passes = static_cast<short>(m_passes);
        row.m_improvementEpochs = m_improvementEpochs;
        row.m_targetRatio = m_targetRatio;
        row.m_seedTraining = m_seedTraining;
        row.Update();
    });
    // Guarded apart from the training row, so an exception in one of the two writes does not keep
    // the other from being tried.
    foundation::Guarded([&] {
        CUDBFieldGeneticSet genetic(&database);
        genetic.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, fieldId, CUDBFieldGeneticTable::kType,
                                kGeneticTypeTraining);
        genetic.Open();
        if (genetic.EditOrAddNew()) {
            genetic.m_fieldID = static_cast<std::int32_t>(fieldId);
            genetic.m_type = kGeneticTypeTraining;
        }
        genetic.StoreData(m_trainingGenetic);
        genetic.Update();
    });
    // All stored components are removed before the current ones are saved, so a component dropped
    // in the edit disappears and a kept one is not stored twice.
    database.DeleteWhere(::tables::kFieldComponents, CUDBFieldComponentsSet::kFieldId,
                         foundation::DbValue(static_cast<long long>(fieldId)));
    for (const auto& component : m_components)
        component->Save(database, fieldId);
    // A weight file handed in (a quantiset's own, checked when it was read) or a field whose
    // trained weights the new field takes over becomes the field's weight file.
    std::string source = m_weightFileToImport;
    // An imported file takes precedence; the weights of a source field are used only when no file
    // was given. With neither, source stays empty and the field's weight file is left alone.
    if (source.empty() && m_weightSourceFieldID != 0)
        source = CUDBDatabase::GetNetworkFileName(m_weightSourceFieldID, false);
    const std::string target = CUDBDatabase::GetNetworkFileName(fieldId, false);
    // The two names are equal when a field is named as its own weight source, and then there is
    // nothing to copy. The error_code overloads below keep a file problem from throwing out of the
    // database write.
    if (!source.empty() && !target.empty() && source != target) {
        std::error_code error;
        if (std::filesystem::exists(source, error))
            std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
    }
}

// Keeps one row for the field under its first output's id, adding it if there is none and
// overwriting it otherwise. SaveToDatabase calls it for predictions and signal systems, after the
// outputs have their ids.
void CFieldEdit::SaveOptimizationSettings(CUDBDatabase& database)
{
    const long fieldId = m_outputs.front()->m_fieldId;
    foundation::Guarded([&] {
        CUDBFieldOptimizationSet row(&database);
        row.SetFilterId(CUDBFieldOptimizationTable::kFieldID, fieldId);
        row.Open();
        if (row.EditOrAddNew()) {
            row.m_fieldID = static_cast<std::int32_t>(fieldId);
        }
        row.m_start = m_optimizationStart;
        row.m_end = m_optimizationEnd;
        row.m_crossValPercent = m_crossValidationPercent;
        row.m_testingPercent = m_testingPercent;
        row.m_flags = m_optimizationFlags;
        row.Update();
    });
}

void CFieldEdit::RequestProcessing(CUDBDatabase& database, foundation::TaskHandle task)
{
    if (!m_currentOutput)
        return;
    // A fixed output is not recalculated, so a level that would ask for it is lowered to display.
    // The loop below then marks nothing for it.
    if (m_currentOutput->IsFixed() && m_changeLevel >= kChangeReprocess)
        m_changeLevel = kChangeDisplay;
    // Postprocessing without a single output postprocess bit has nothing to work on. It is
    // switched off before the levels are chosen, or it would raise them for no purpose.
    if (m_postProcessingOn && !(GetOutputGeneticFlags(false) & kOutputPostprocessBits))
        m_postProcessingOn = false;
    // Genetic training of a prediction comes first because it requires new training.
    // Postprocessing decides the level only when that does not apply.
    if (m_geneticTrainingOn && IsPrediction())
        SetChangeLevel(kChangeRetrain);
    else if (m_postProcessingOn)
        SetChangeLevel(kChangeReprocess);
    const foundation::DateTime zero(0.0);
    bool marked = false;
    // Remembers whether at least one mark was accepted. The code after the loop uses this to
    // decide whether the field still needs a task of its own.
    auto mark = [&](long fieldId, short code) {
        if (database.MarkFieldForProcessing(fieldId, code, zero, zero, 0))
            marked = true;
    };
    // A working copy: the adjustments in the loop steer the choice of process codes and do not
    // alter m_changeLevel, which the notifications in SaveToDatabase read afterwards.
    int level = m_changeLevel;
    const bool prediction = IsPrediction();
    for (auto& output : m_outputs) {
        const long id = output->m_fieldId;
        if (level == kChangeAnalyzeNow) {
            // Only the analysis changed: it runs now when the engine is there, else through
            // processing.
            if (output->IsSignal()) {
                // The direct analysis can be missing or decline. In both cases the field is marked
                // instead, so the analysis is still requested.
                auto* processing = fieldmodel::GetProcessingServices();
                if (!processing || !processing->AnalyzeSignalField(database, id, task))
                    mark(id, kProcessAnalyzeSignal);
            }
        } else if (level == kChangeAnalyze) {
            mark(id, output->IsSignal() ? kProcessAnalyzeSignal : kProcessNone);
        } else if (level >= kChangeReprocess) {
            if (output->m_originFlags & kOriginRawData) {
                // Raw data is not calculated from other fields, so its dependents are marked in
                // its place. This does not set marked, and for a series field the fallback after
                // the loop can therefore still apply.
                database.MarkDependentFieldsForProcessing(id, zero, zero, 0);
            } else if (!prediction) {
                // There is no training for a field that is not a prediction, so a retrain level
                // becomes a reprocess level. This must precede the postprocessing step: a retrain
                // request ends as kProcessRecalculate with postprocessing off and as
                // kProcessPostprocess with it on.
                if (level == kChangeRetrain)
                    level = kChangeReprocess;
                if (m_postProcessingOn)
                    level = std::max(level, static_cast<int>(kChangePostprocess));
                mark(id, level >= kChangePostprocess ? kProcessPostprocess : kProcessRecalculate);
            } else if ((output->m_originFlags & kOriginSkipPostprocessing) && level < kChangeRetrain) {
                // The existing training is reused only below retrain level; at that level or above
                // the choice goes on to the training test.
                mark(id, kProcessReuseTraining);
            } else if (NeedsTraining()) {
                mark(id, m_geneticTrainingOn ? kProcessOptimize : kProcessTrain);
            } else {
                // At this point the prediction keeps its training. At reprocess level with
                // postprocessing off it is only recalculated. With it on the level rises to
                // postprocess, where genetic flags of 0x900 contain 0x800 and select the
                // after-analysis code, while 0x100 selects plain postprocessing.
                if (m_postProcessingOn)
                    level = std::max(level, static_cast<int>(kChangePostprocess));
                if (level == kChangePostprocess)
                    mark(id, (GetOutputGeneticFlags(false) & kPostprocessAfterAnalysis)
                                 ? kProcessPostprocessAfterAnalysis
                                 : kProcessPostprocess);
                else if (level > kChangePostprocess)
                    mark(id, kProcessPostprocessAfterAnalysis);
                else
                    mark(id, kProcessRecalculate);
            }
        }
        // The second of the two steps that SaveToDatabase counted for each output, taken whether
        // or not this output was marked.
        advance(task);
    }
    // For a series field whose level calls for processing but for which no mark was accepted, a
    // processing task is added directly for the first output, so the request is not dropped.
    if (m_dataID != 0 && !marked && level >= kChangeReprocess && !m_outputs.empty())
        foundation::App().AddFieldProcessingTask(m_outputs.front()->m_fieldId, &database, false, false);
}

// Gives all outputs the largest index offset found among the stored source fields of the inputs.
// Offsets of 2 and 5 give 5; with no usable input, or only negative offsets, the result is 0.
void CFieldEdit::UpdateIndexOffsetFromInputs(CUDBDatabase& database)
{
    short largest = 0;
    for (const auto& input : m_inputs) {
        // An input without a stored source field has no row to read an offset from.
        if (input->m_sourceFieldId <= 0)
            continue;
        foundation::Guarded([&] {
            CUDBFieldsSet row(&database);
            row.SetFilterId(CUDBFieldsTable::kFieldID, input->m_sourceFieldId);
            row.Open(kDaoReadOnly | kDaoFirstRowOnly);
            // Missing rows and those waiting for deletion are left out, and a row that cannot be
            // read is passed over by the guard, so one bad input does not spoil the result of the
            // others.
            if (!row.IsEOF() && row.m_pendingUpdateType != kPendingDelete)
                largest = std::max(largest, row.m_indexOffset);
        });
    }
    for (auto& output : m_outputs)
        output->m_indexOffset = largest;
}

void CFieldEdit::EnsureUniqueOutputName(CUDBDatabase& database, CFieldOutputEdit& output)
{
    // The name only has to be unique within the series, or within the group when there is no
    // series.
    const long id = m_dataID != 0 ? database.FindSeriesFieldId(m_dataID, output.m_name, false)
                                  : database.FindGroupFieldId(m_groupID, output.m_name);
    // Finding the output's own row is not a clash; without this test, saving an existing field
    // again would rename it each time.
    if (id == 0 || id == output.m_fieldId)
        return;
    const int current = m_currentOutputIndex;
    // The default name is made for the current output, so the one being checked has to be made
    // current first, found by its address in the list.
    for (std::size_t i = 0; i < m_outputs.size(); ++i)
        if (m_outputs[i].get() == &output)
            SetCurrentOutput(static_cast<int>(i));
    // Holds the name already in use, so neither naming call below offers it again. Its first entry
    // also serves to see whether the default naming changed anything.
    CKStringPtrList avoid;
    avoid.AddTailCopy(output.m_name);
    UpdateDefaultOutputName(&avoid, true, false);
    // A name that is no default (a user's own) gets a free number instead.
    if (output.m_name == avoid.front())
        output.m_name = MakeUniqueName(&database, output.m_name, &avoid, true);
    SetCurrentOutput(current);
}
