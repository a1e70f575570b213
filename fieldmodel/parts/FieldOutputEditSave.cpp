// Writing one output of a field edit into the portfolio database.

#include "fieldmodel/parts/FieldOutputEdit.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DaoRecordset.h"
#include "platform/SqliteConnection.h"

#include <optional>

namespace {

// Passed as the task kind for series and group saves alike; addSubTask picks between the two calls
// by whether there is a data id.
constexpr int kSaveTaskKind = 26;
constexpr int kShortFormSteps = 2;
// For a new field, the full form advances once after the field row, once after the groups are
// told, once after the dependent tables and once just before completion, which makes four.
constexpr int kFullFormSteps = 4;
// These four option values are separate bits of saveOptions, so a caller can combine them: 0x006
// announces new and existing fields alike.
constexpr int kOptionAnnounceNew = 0x002;
constexpr int kOptionAnnounceExisting = 0x004;
constexpr int kOptionNoOwnInputsOnSeries = 0x100;
constexpr int kOptionNoSeriesSignal = 0x200;
constexpr short kGeneticTypeOutput = 20;
// When this bit is set in the genetic flags, Save removes the field's own genetic row instead of
// writing one.
constexpr std::uint32_t kUseStoredDefaults = 0x10000000;
// The field-update kind that tells the data manager of a new alert.
constexpr long kAlertUpdateKind = 4;
constexpr long kSetBits = 1;

// A zero parent task means no progress is reported: the result is then 0 too, and advance ignores
// a zero handle, so Save needs no separate path for callers without a task.
foundation::TaskHandle addSubTask(foundation::TaskHandle task, long dataId, long groupId, int steps)
{
    if (task == 0)
        return 0;
    return dataId != 0 ? foundation::App().AddSeriesTask(task, kSaveTaskKind, dataId, steps, {})
                       : foundation::App().AddGroupTask(task, kSaveTaskKind, groupId, steps, {});
}

void advance(foundation::TaskHandle task)
{
    if (task != 0)
        foundation::App().AdvanceTaskProgress(task, 1);
}

} // namespace

// Writes the field row first, because the id it yields is the key for the inputs, optimal,
// genetic, postprocessing and style records that follow. A non-zero dataId saves a series field,
// and zero saves a field of the group groupId. The call also changes the edit itself: the field
// id, origin flags, index offset, loaded type and styles can differ afterwards. The return value
// goes false for a placeholder on a series, a row pending deletion, a missing field id or a failed
// rename.
bool CFieldOutputEdit::Save(CUDBDatabase& database, long dataId, long groupId, long primaryOutputFieldId,
                            foundation::TaskHandle task, int saveOptions)
{
    bool result = true;
    // A placeholder can't be stored on a series. The false result also forces the short form
    // below, so at most the flags and format of an existing row are written.
    if (dataId != 0 && (m_originFlags & kOriginPlaceholder))
        result = false;
    // Keeps the signal bit in step with the current type, since these flags are later stored as
    // the input's processing value.
    if (m_type == kTypeSignal)
        m_definitionProcessingFlags |= kDefinitionFlagSignalBit;
    else
        m_definitionProcessingFlags &= ~kDefinitionFlagSignalBit;

    foundation::TaskHandle subTask = 0;
    // Stays empty when no sub task is started. In that case subTask is still 0, and the test at
    // the end keeps the empty optional from being dereferenced.
    std::optional<foundation::TaskScope> subTaskEnd; // completes `subTask`
    bool isNew = false;
    bool newName = false;
    // An output with neither raw data nor inputs has nothing to store beyond its flags and format,
    // so it takes the same short path as a refused one.
    const bool shortForm = !result || !(m_originFlags & (kOriginRawData | kOriginHasInputs));
    if (shortForm) {
        if (m_fieldId != 0) {
            subTask = subTaskEnd.emplace(addSubTask(task, dataId, groupId, kShortFormSteps));
            foundation::Guarded([&] {
                CUDBFieldsSet row(&database);
                row.SetFilterId(CUDBFieldsTable::kFieldID, m_fieldId);
                row.Open(kDaoFirstRowOnly);
                // A row that has disappeared is not recreated here; only the full form inserts.
                if (row.IsEOF())
                    return;
                row.Edit();
                row.m_originFlags = m_originFlags;
                row.m_formatID = static_cast<std::int32_t>(m_formatId);
                row.Update();
            });
            advance(subTask);
        }
    } else {
        subTask = subTaskEnd.emplace(addSubTask(task, dataId, groupId, kFullFormSteps));
        foundation::Guarded([&] {
            CUDBFieldsSet row(&database);
            row.SetFilterId(CUDBFieldsTable::kFieldID, m_fieldId);
            row.Open(kDaoFirstRowOnly);
            // A stale id is handled like no id: if field 57 no longer has a row, a new one is
            // inserted and m_fieldId takes the new id further down.
            if (m_fieldId == 0 || row.IsEOF()) {
                row.AddNew();
                row.m_name = m_name;
                isNew = true;
            } else {
                row.Edit();
                // The stored name is only compared, not overwritten. RenameField makes the change
                // later, once this row has been updated.
                newName = row.m_name != m_name;
                // The row is still updated, but the false result skips the inputs, optimal,
                // genetic and postprocessing records below.
                if (row.m_pendingUpdateType == kPendingDelete)
                    result = false;
            }
            row.m_dataID = static_cast<std::int32_t>(dataId);
            // A row belongs either to a group or to a series. The series branch zeroes the group
            // id so that an edited row can't keep an earlier group.
            if (dataId == 0) {
                row.m_groupID = static_cast<std::int32_t>(groupId);
                row.MarkGroupUpdate();
            } else {
                row.m_groupID = 0;
                if (isNew && !IsFixed())
                    row.MarkAdded();
            }
            // A prediction's offset always equals its samples in advance, so it is derived again
            // here in case the samples changed after the kind was set.
            if (IsPrediction())
                m_indexOffset = m_samplesInAdvance;
            // The announce flag applies only to predictions and signals on a series. It is set
            // here and never cleared in this method, so it stays on the edit for later saves.
            if ((((saveOptions & kOptionAnnounceNew) && isNew) ||
                 ((saveOptions & kOptionAnnounceExisting) && !isNew)) &&
                (IsPrediction() || IsSignal()) && dataId != 0)
                m_originFlags |= kOriginAnnounceAnalysis;
            // A primary output is stored with primary id 0 and order 1, not with its own id.
            // Saving field 57 with primary 57 writes 0, while field 58 with primary 57 writes 57
            // and its own output order.
            if (primaryOutputFieldId == 0 || primaryOutputFieldId == m_fieldId) {
                row.m_primaryOutputFieldID = 0;
                row.m_outputFieldOrder = 1;
                m_originFlags |= kOriginPrimaryOutput;
            } else {
                row.m_primaryOutputFieldID = static_cast<std::int32_t>(primaryOutputFieldId);
                row.m_outputFieldOrder = m_outputOrder;
                m_originFlags &= ~static_cast<std::uint32_t>(kOriginPrimaryOutput);
            }
            // On a group, a pending optimization or a non-prediction postprocessing request turns
            // own inputs on. On a series they can only be turned off, and only by the option.
            if (dataId == 0) {
                if (m_networkOptimizationRequest || (m_postprocessingRequest && !IsPrediction()))
                    m_originFlags |= kOriginOwnInputs;
            } else if (saveOptions & kOptionNoOwnInputsOnSeries) {
                m_originFlags &= ~static_cast<std::uint32_t>(kOriginOwnInputs);
            }
            CUDBFieldTypeInfo info;
            // The type info is gathered after the index offset and origin flags have been settled
            // above; moving it earlier would gather it from values that are still due to change.
            GetTypeInfo(info);
            row.SetTypeInfo(info, true);
            row.m_functionDefID = static_cast<std::int32_t>(m_functionDefId);
            row.m_definitionFieldID = static_cast<std::int32_t>(m_fieldId);
            if (dataId != 0) {
                // Without a matching request, a series field drops to a lesser processing type.
                // The order of the two tests is harmless to the first result: kProcessTrain lies
                // outside the second range, which ends just below it.
                if (!m_networkOptimizationRequest && row.m_processingType >= kProcessOptimize)
                    row.m_processingType = kProcessTrain;
                if (!m_postprocessingRequest && row.m_processingType >= kProcessPostprocess &&
                    row.m_processingType < kProcessTrain)
                    row.m_processingType = kProcessRecalculate;
            }
            row.Update();
            if (isNew) {
                // The row just inserted, by the id the database gave it: a field pending deletion
                // may still hold the same name.
                m_fieldId = static_cast<long>(database.Connection()->LastInsertRowid());
                // A new output without a primary is its own primary. With a new id of 57 this
                // becomes 57, which lets the inputs record below be written.
                if (primaryOutputFieldId == 0)
                    primaryOutputFieldId = m_fieldId;
            }
        });
        advance(subTask);
        // The id is still zero only if the insert did not go through. Everything below keys on
        // that id, so the save counts as failed.
        if (m_fieldId == 0) {
            result = false;
        } else {
            if (isNew) {
                // Groups holding the series learn of the field; a new signal may become the series'.
                foundation::Guarded(
                    [&] { database.ShareFieldWithGroups(m_fieldId, !(saveOptions & kOptionNoSeriesSignal)); });
                advance(subTask);
            } else if (newName) {
                // Starts false so that a rename cut short inside the guard counts as failed, just
                // like one that returns false.
                bool renamed = false;
                foundation::Guarded([&] { renamed = database.RenameField(m_fieldId, m_name, subTask); });
                if (!renamed)
                    result = false;
            } else {
                advance(subTask);
            }
            if (result) {
                if ((IsPrediction() || IsSignalAnalysis()) && m_definitionFieldId != 0 && primaryOutputFieldId != 0)
                    foundation::Guarded([&] {
                        CUDBFieldInputsSet input(&database);
                        // The definition field is stored as an input under the negated output
                        // order, so output 2 of primary 57 uses the key pair 57 and -2. Saving
                        // again finds that row and edits it instead of adding another.
                        input.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, primaryOutputFieldId,
                                              CUDBFieldInputsTable::kOrder, -m_outputOrder);
                        input.Open();
                        if (input.IsEOF())
                            input.AddNew();
                        else
                            input.Edit();
                        input.m_primaryOutputFieldID = static_cast<std::int32_t>(primaryOutputFieldId);
                        input.m_order = static_cast<short>(-m_outputOrder);
                        input.m_inputFieldID = static_cast<std::int32_t>(m_definitionFieldId);
                        input.m_processing = static_cast<std::int32_t>(m_definitionProcessingFlags);
                        input.m_leadSize = 0;
                        input.m_processingSize = m_samplesInAdvance;
                        input.m_samples = 1;
                        input.Update();
                    });
                if (IsOptimalSignal())
                    foundation::Guarded([&] {
                        CUDBFieldOptimalSet perfect(&database);
                        perfect.SetFilterId(CUDBFieldOptimalTable::kFieldID, m_fieldId);
                        perfect.Open();
                        // The key is filled in only when EditOrAddNew returns true; the settings
                        // after it are written in both cases.
                        if (perfect.EditOrAddNew()) {
                            perfect.m_fieldID = static_cast<std::int32_t>(m_fieldId);
                        }
                        perfect.m_leadSize = m_optimalLeadSize;
                        perfect.m_minimumProfit = m_optimalMinimumProfit;
                        perfect.m_maximumDrawdown = m_optimalMaximumDrawdown;
                        perfect.m_type = m_optimalType;
                        perfect.m_noise = m_optimalNoise;
                        perfect.Update();
                    });
                // Genetic settings are kept for ordinary signals only; optimal signals have their
                // own table above, and signal analyses store none.
                if (IsSignal() && !IsOptimalSignal() && !IsSignalAnalysis())
                    foundation::Guarded([&] {
                        CUDBFieldGeneticSet genetic(&database);
                        genetic.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, m_fieldId,
                                                CUDBFieldGeneticTable::kType, kGeneticTypeOutput);
                        genetic.Open();
                        if (!(m_genetic.m_flags & kUseStoredDefaults)) {
                            if (genetic.EditOrAddNew()) {
                                genetic.m_fieldID = static_cast<std::int32_t>(m_fieldId);
                                genetic.m_type = kGeneticTypeOutput;
                            }
                            genetic.StoreData(m_genetic);
                            genetic.Update();
                        } else if (!genetic.IsEOF()) {
                            // Falling back to the defaults means having no row, so an existing one
                            // is deleted and a missing one needs no work.
                            genetic.Delete();
                        }
                    });
                if (dataId == 0 && m_groupDisplayMark != 0)
                    // False also when the field is a column already; the display is no part of the result.
                    (void)database.AddFieldToGroupDisplay(groupId, m_fieldId, IsSignal());
            }
        }
    }
    if (!shortForm || m_fieldId != 0)
        advance(subTask);
    // Only an output that is both a prediction and a signal has postprocessing values. This sits
    // outside the two forms, so a successful short save of an existing field writes them as well.
    if (result && IsPrediction() && IsSignal() && m_fieldId != 0)
        foundation::Guarded([&] {
            CUDBFieldPostprocessingSet post(&database);
            post.SetFilterId(CUDBFieldPostprocessingTable::kFieldID, m_fieldId);
            post.Open();
            if (post.EditOrAddNew()) {
                post.m_fieldID = static_cast<std::int32_t>(m_fieldId);
            }
            for (int i = 0; i < kPostprocessingValues; ++i)
                post.m_values[i] = m_postprocessing[i];
            post.Update();
        });
    if (m_fieldId != 0) {
        if (m_type != m_typeAsLoaded) {
            // Same-named fields above and below follow, and a series field turned into values
            // loses its analysis and signal references.
            foundation::Guarded([&] { database.SetFieldSignalType(m_fieldId, m_type, true, true); });
            // Remembering the stored type keeps the next save from applying the same type change
            // again.
            m_typeAsLoaded = m_type;
        }
        // Among signal analyses only the primary output carries a trading style, while every other
        // signal carries its own. The origin flag tested here was refreshed when the row was
        // written in the full form.
        if ((IsSignalAnalysis() && (m_originFlags & kOriginPrimaryOutput)) || (!IsSignalAnalysis() && IsSignal())) {
            if (!m_tradingStyle) {
                CUDBTradingStyleData style;
                (void)database.SetFieldTradingStyle(m_fieldId, 0, style, true, true);
            } else {
                // A parent of -1 marks a style made private before the field had an id. The id is
                // known by now, so the mark is replaced before the style is stored.
                if (m_tradingStyle->m_parentFieldId == -1)
                    m_tradingStyle->m_parentFieldId = static_cast<std::int32_t>(m_fieldId);
                if (m_tradingStyle->m_parentFieldId == m_fieldId && !(m_tradingStyle->m_flags & kAnalysisStyle) &&
                    m_nameChanged)
                    m_tradingStyle->MakePrivateToField(static_cast<std::int32_t>(m_fieldId), false, m_name, false);
                // Storing can give the style another id. An analysis style that is merely this
                // field's copy of the trading style, without the analysis flag, must then be
                // assigned again or it would keep the old id.
                const std::int32_t before = m_tradingStyle->m_tradingStyleId;
                (void)database.SetFieldTradingStyle(m_fieldId, 0, *m_tradingStyle, true, true);
                if (m_tradingStyle->m_tradingStyleId != before && m_analysisStyle &&
                    (m_analysisStyle->m_parentFieldId == m_fieldId || m_analysisStyle->m_parentFieldId == -1) &&
                    !(m_analysisStyle->m_flags & kAnalysisStyle))
                    m_analysisStyle->Assign(*m_tradingStyle, true);
            }
        }
        // Usage 1 is the analysis style, next to usage 0 for the trading style above. It is stored
        // only for signals that already existed on a series.
        if (!isNew && dataId != 0 && IsSignal()) {
            if (!m_analysisStyle) {
                CUDBTradingStyleData style;
                (void)database.SetFieldTradingStyle(m_fieldId, 1, style, true, true);
            } else {
                if (m_analysisStyle->m_parentFieldId == m_fieldId && (m_analysisStyle->m_flags & kAnalysisStyle) &&
                    m_nameChanged)
                    m_analysisStyle->MakePrivateToField(static_cast<std::int32_t>(m_fieldId), true, m_name, false);
                (void)database.SetFieldTradingStyle(m_fieldId, 1, *m_analysisStyle, true, true);
            }
        }
    }
    // Same condition as for marking the row as added, plus a valid id, so a failed insert queues
    // nothing.
    if (isNew && dataId != 0 && !IsFixed() && m_fieldId != 0) {
        foundation::App().QueueFieldUpdate(m_fieldId);
        if (IsAlert())
            database.AddFieldUpdate(m_fieldId, kAlertUpdateKind, kSetBits, false);
    }
    if (subTask != 0) {
        advance(subTask);
        // Complete receives the failure state, which is the opposite of this method's return
        // value.
        subTaskEnd->Complete(!result);
    }
    return result;
}
