// The portfolio object's deletions of fields, series and groups, and of the rows that hang on a
// field. Each is a sequence of steps that commit as they go: a failing step is reported and the
// deletion goes on, so that an interrupted deletion leaves less behind, never a half-written row.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBGroupTree.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"

#include "foundation/AppServices.h"
#include "foundation/GlobalLocks.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSavepoint.h"

#include <algorithm>
#include <cctype>
#include <optional>

using foundation::App;
using foundation::DateTime;
using foundation::DbValue;
using foundation::TaskHandle;
namespace gt = database::grouptree;

namespace {

constexpr const char* kFieldId = "[Field ID]";
constexpr const char* kDataId = "[Data ID]";
constexpr const char* kGroupId = "[Group ID]";

// Stands in wherever an announcement or message below takes a date but has none to give.
const DateTime kZeroDate(0.0);

// Joins prefix, id and suffix without separators: field 12 with "_L" gives the prefix followed by
// "12_L". DeleteField drops the "_L" and "_T" tables of a prediction field, and its "_S" table too
// when the field is a signal field.
std::string progressTable(long fieldId, const char* suffix)
{
    return tables::kFieldProgressPrefix + std::to_string(fieldId) + suffix;
}

// Opens the one scope of a deletion; "" when it opened, else why not in words for the user (the
// caller tells it once): the refusal's own reason, who kept the portfolio included (another
// program, or this program's other writers); a failure without such words is reported as the
// database's.
std::string openWhole(std::optional<CDaoSavepoint>& whole, CDaoDatabase& database, const char* name)
{
    try {
        // Built inside the caller's optional, so the scope lives until the caller resets it or
        // leaves its own block. If the constructor throws, the optional stays empty and the reason
        // below is returned instead.
        whole.emplace(database, name);
        return {};
    } catch (const CDaoException& e) {
        std::string reason = foundation::WriteRefusalReason(e);
        if (reason.empty()) {
            App().ReportAnyException(e);
            reason = "the portfolio could not be written";
        }
        return reason;
    }
}

} // namespace

// ---- deletion ----

std::string CUDBDatabase::GetNetworkFileName(long fieldId, bool stateFile)
{
    // Ids start at 1, so a smaller one yields an empty name instead of a path to some other file.
    if (fieldId < 1)
        return {};
    // The work directory is used as it stands, with no separator added. For field 12 the names are
    // "PQ State 12.pqw" and "PQ Weights 12.pqw".
    return App().GetWorkDirectory() + (stateFile ? "PQ State " : "PQ Weights ") + std::to_string(fieldId) + ".pqw";
}

// Drops a table if it exists. True means that this call dropped it; an empty name, an absent table
// and a failed drop all give false, so callers that only want the table gone ignore the result.
bool CUDBDatabase::DeleteTableSafe(const std::string& table)
{
    if (table.empty())
        return false;
    // A database failure goes untold: a table that is not there is what the caller wants.
    bool deleted = false;
    foundation::GuardedQuietDao([&] {
        if (!TableExists(table))
            return;
        DeleteTableDef(table);
        // Set after the drop, so an exception from DeleteTableDef leaves the result false.
        deleted = true;
    });
    return deleted;
}

void CUDBDatabase::DeleteRowsById(const std::string& table, const std::string& column, long id)
{
    DeleteWhere(table, column, DbValue(id));
}

// Removes the view from the three tables that share its id. It opens no scope of its own;
// DeleteSeries calls it inside the scope of the whole series.
void CUDBDatabase::DeleteDataView(long dataViewId)
{
    DeleteRowsById(tables::kDataViews, "[Data View ID]", dataViewId);
    DeleteRowsById(tables::kDataViewFields, "[Data View ID]", dataViewId);
    DeleteRowsById(tables::kDataViewSubcharts, "[Data View ID]", dataViewId);
}

bool CUDBDatabase::IsFixedField(long fieldId)
{
    CUDBFieldTypeInfo info;
    info.originFlags = 0; // a missing row is not fixed
    GetFieldNameAndTypeInfo(fieldId, info, nullptr, nullptr, false, true);
    return (info.originFlags & kOriginFixed) != 0;
}

// Removes the input rows of a field, then deletes the fixed fields among those inputs that nothing
// else uses. The order matters: dependants are judged while the rows still exist, and the orphans
// are deleted once the rows are gone, so their deletion no longer finds this field among its
// users. Ids in keep are spared even when orphaned; null spares none.
void CUDBDatabase::DeleteFieldInputsAndOrphans(long fieldId, const std::vector<long>* keep)
{
    if (fieldId < 1)
        return;
    std::vector<long> orphans;
    // F with its instances in the series of its group: their own inputs do not keep an input alive.
    std::vector<long> exclude{fieldId};
    GetGroupFieldInstances(fieldId, exclude, true);
    foundation::Guarded([&] {
        // The ids are copied out and the recordset is closed by the inner block before the lookups
        // below open others.
        std::vector<long> inputs;
        {
            CUDBFieldInputsSet set(this);
            set.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, fieldId);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                inputs.push_back(set.m_inputFieldID);
        }
        for (long input : inputs) {
            // Candidates are fixed fields alone. An input of 0 names no field, one already listed
            // is not judged twice, and the caller's keep list is honoured here.
            if (input == 0 || ContainsId(orphans, input) || (keep && ContainsId(*keep, input)) || !IsFixedField(input))
                continue;
            // An input is judged together with everything that stands for the same field: its
            // definition and that definition's instances. If input 7 has definition 3 with
            // instances 7 and 9, the list is 3, 7, 9, and a field outside exclude that uses 9 is
            // enough to keep 7.
            std::vector<long> stands;
            if (const long definition = GetDefinitionFieldId(input, false, true)) {
                stands.push_back(definition);
                GetGroupFieldInstances(definition, stands, true);
            }
            AddUniqueId(stands, input);
            if (!gt::HasDependants(*this, stands, exclude))
                orphans.push_back(input);
        }
    });
    // Outside the guarded block, so the rows go even when the search for orphans failed part way;
    // the orphans found until then are still deleted.
    DeleteWhere(tables::kFieldInputs, CUDBFieldInputsTable::kPrimaryOutputFieldID, DbValue(fieldId));
    for (long orphan : orphans)
        DeleteField(orphan, true, 0);
}

// Clears the rows that configure a field, its inputs included. DeleteField calls it for series
// fields and group fields alike, before the field's own row is deleted or marked, because the
// origin flags are still read from that row here.
void CUDBDatabase::DeleteFieldSettingsRows(long fieldId)
{
    if (fieldId < 1)
        return;
    CUDBFieldTypeInfo info;
    // Preset so that a field without a row counts as no prediction, and the three prediction
    // tables are left alone.
    info.originFlags = 0;
    GetFieldNameAndTypeInfo(fieldId, info, nullptr, nullptr, false, true);
    DeleteFieldInputsAndOrphans(fieldId, nullptr);
    const DbValue id(fieldId);
    if (info.originFlags & kOriginPrediction) {
        DeleteWhere(tables::kFieldTraining, kFieldId, id);
        DeleteWhere(tables::kFieldGenetic, kFieldId, id);
        DeleteWhere(tables::kFieldComponents, kFieldId, id);
    }
    DeleteWhere(tables::kFieldPerfect, kFieldId, id);
    DeleteWhere(tables::kTradingUsage, kFieldId, id);
    // This table may be absent from a portfolio, so it is looked up before rows are deleted from
    // it.
    if (TableExists(tables::kTradingStyles))
        DeleteWhere(tables::kTradingStyles, "[Parent Field ID]", id);
    DeleteWhere(tables::kFieldOptimization, kFieldId, id);
}

// Deletes one field and, by calling itself, the fields tied to it: same-named fields in member
// series, subgroups and parent groups, fields that use it as an input, and its further outputs.
// The recursion ends because a field's own row is deleted or marked before its relatives are
// visited, and a call for such a field returns early. Forced skips the placeholder test. Each
// early return advances the parent task by one, so a caller counts one step per field whatever
// happens to it.
void CUDBDatabase::DeleteField(long fieldId, bool forced, TaskHandle parentTask, bool keepGroupDefinitions)
{
    auto& app = App();
    if (fieldId < 1) {
        app.AdvanceTaskProgress(parentTask, 1);
        return;
    }
    // The field and every row that names it (its dependency rows, settings, inputs, the fields that
    // go with it) go together or not at all: the scope takes the file's write lock before the first
    // read, so no statement after it waits for the lock or is refused half way. A scope that cannot
    // open throws before anything is deleted.
    CDaoSavepoint whole(*this, "delete_field");

    // The values are copied out of the row because the steps below delete or mark it and still
    // need its name, owner and flags.
    bool found = false;
    std::string name;
    long dataId = 0, groupId = 0;
    std::uint32_t priority = 0;
    std::uint32_t origin = 0;
    short type = 0;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kFirstRowReadOnly);
        // A row already marked for deletion counts as not found. This is what stops two fields
        // that refer to each other from deleting each other without end.
        if (!set.IsEOF() && set.m_pendingUpdateType != kPendingDelete) {
            found = true;
            name = set.m_name;
            dataId = set.m_dataID;
            groupId = set.m_groupID;
            priority = set.m_priorityFlags;
            origin = set.m_originFlags;
            type = set.m_type;
        }
    });
    if (!found) {
        app.AdvanceTaskProgress(parentTask, 1);
        return;
    }

    // A placeholder stays while data below its group still carries its name.
    if (!forced && (origin & kOriginPlaceholder)) {
        // Any field found below the group under this name is reason enough to keep the
        // placeholder; the inputs are looked at only when there is none.
        bool keep = gt::GroupHasFieldInstance(*this, groupId, name);
        if (!keep && (origin & kOriginHasInputs)) {
            std::vector<long> inputs;
            gt::FieldInputIdsInGroup(*this, fieldId, groupId, inputs);
            // With inputs of its own, the placeholder also stays when none of them resolves to a
            // real field in the group. An empty list or {0} keeps it; {0, 14} lets it go.
            keep = std::none_of(inputs.begin(), inputs.end(), [](long id) { return id > 0; });
        }
        if (keep) {
            app.AdvanceTaskProgress(parentTask, 1);
            return;
        }
    }

    // A group field with a definition of its own is more than a reference to this field.
    auto IsGroupDefinition = [&](long groupField) {
        // Having inputs is the mark of a definition of its own; a plain reference has none.
        CUDBFieldTypeInfo info;
        GetFieldNameAndTypeInfo(groupField, info);
        return (info.originFlags & kOriginHasInputs) != 0;
    };
    // Both kinds of field use up the four steps. A group field takes one for its settings rows,
    // then one each for member series, subgroups and parent. A series field takes one for its
    // settings, two for its row and what belongs to it, and one for its groups.
    foundation::TaskScope task(gt::SubTask(parentTask, kTaskDeleting, name, 4));
    // The same-named field of each group goes too, counted as one step of this task.
    auto deleteInGroups = [&](const std::vector<long>& groups, const char* title, bool forceEach) {
        // An empty list still uses up its one step of the task, otherwise the four steps would not
        // add up.
        if (groups.empty()) {
            app.AdvanceTaskProgress(task, 1);
            return;
        }
        const foundation::TaskScope sub(gt::SubTask(task, kTaskDeleting, title, static_cast<int>(groups.size())));
        for (long group : groups) {
            const long groupField = FindGroupFieldId(group, name);
            // A group without a field of this name, or with a definition that is to be kept, still
            // counts as done. The keep flag is tested for the groups listed here and is not passed
            // on to the nested call.
            if (groupField != 0 && !(keepGroupDefinitions && IsGroupDefinition(groupField)))
                DeleteField(groupField, forceEach, sub);
            else
                app.AdvanceTaskProgress(sub, 1);
        }
    };
    const foundation::UpdateScope update("DField");
    AnnounceField({fieldId, kChangeFieldDeleted, kZeroDate, kZeroDate, 0});

    // Queued priority changes of the field are cancelled.
    for (std::uint32_t bit : {0x4u, 0x10u, 0x40u, 0x400000u})
        if (priority & bit)
            gt::AddFieldUpdate(*this, fieldId, bit, kPriorityReleaseAll);

    // A data id makes it a series field even if a group id is set too; the group steps below are
    // for fields without one.
    const bool seriesField = dataId != 0;
    const bool fixed = (origin & kOriginFixed) != 0;
    const bool prediction = (origin & kOriginPrediction) != 0;
    if (seriesField) {
        // Done first, so that the series does not go on naming this field as its signal field.
        ClearSeriesSignalField(dataId, fieldId);
    } else if (groupId != 0) {
        foundation::Guarded([&] {
            // The order of the deleted column is carried out of the inner block, which closes that
            // recordset before the remaining columns are renumbered.
            short removedOrder = 0;
            {
                CUDBFieldDisplaySet display(this);
                display.SetFilterId(CUDBFieldDisplayTable::kFieldID, fieldId);
                display.Open(kFirstRowEditable);
                if (!display.IsEOF()) {
                    removedOrder = display.m_order;
                    display.Delete();
                }
            }
            // Zero means there was no display row or it had no position, so there is no gap to
            // close.
            if (removedOrder != 0) {
                CUDBFieldDisplaySet columns(this);
                columns.SetFilterId(CUDBFieldDisplayTable::kGroupID, groupId);
                columns.Open(kDaoForwardOnly);
                // Columns behind the removed one move up by one to keep the numbering without
                // gaps: with orders 1, 2, 3, 4 and column 2 removed, 3 becomes 2 and 4 becomes 3.
                for (; !columns.IsEOF(); columns.MoveNext())
                    if (columns.m_order > removedOrder) {
                        columns.Edit();
                        --columns.m_order;
                        columns.Update();
                    }
                columns.Close();
                CUDBGroupsSet group(this);
                group.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
                group.Open(kFirstRowEditable);
                // The parent's place among the columns moves as well, and here an equal order
                // counts too: after removing column 2, a value of 3 becomes 2 and a value of 2
                // becomes 1, while 1 stays.
                if (!group.IsEOF() && group.m_parentDisplayOrder >= removedOrder) {
                    group.Edit();
                    --group.m_parentDisplayOrder;
                    group.Update();
                }
            }
        });
        // Trading styles name fields of group 1; a style keeps the name of the field it lost.
        if (groupId == 1) {
            foundation::Guarded([&] {
                CUDBTradingFieldsSet trading(this);
                trading.SetFilterId(CUDBTradingFieldsSet::kFieldId, fieldId);
                trading.Open(kDaoForwardOnly);
                for (; !trading.IsEOF(); trading.MoveNext()) {
                    trading.Edit();
                    trading.m_fieldId = 0;
                    trading.Update();
                }
            });
        }
    }

    const DbValue id(fieldId);
    // These rows exist per series field, so a group field skips them. The function state is told
    // whether the field was a prediction, which was read before the row changed.
    if (seriesField) {
        gt::ClearFieldFunctionState(*this, fieldId, prediction);
        gt::DeleteFieldDependencies(*this, fieldId);
        DeleteWhere(tables::kDataViewFields, kFieldId, id);
        DeleteWhere(tables::kFieldSignalAnalysis, kFieldId, id);
        DeleteWhere(tables::kDataTrading, kFieldId, id);
    }

    // May delete further fields, namely fixed inputs that only this field used. Its own row is
    // still in place at this point.
    DeleteFieldSettingsRows(fieldId);
    DeleteWhere(tables::kFieldCorrelation, kFieldId, id);
    // A field can stand on either side of a correlation, as the one that defines it or as the one
    // it is compared with, so both columns are cleared.
    DeleteWhere(tables::kFieldCorrelationFields, "[Def Field ID]", id);
    DeleteWhere(tables::kFieldCorrelationFields, "[Corr Field ID]", id);
    DeleteWhere(tables::kFieldCorrelationData, kFieldId, id);
    DeleteWhere(tables::kFieldCorrelationData, "[Corr Field ID]", id);
    app.AdvanceTaskProgress(task, 1);

    // Placeholders take the group path even when they carry a data id: the row is removed outright
    // and the deletion spreads through the group's series, subgroups and parent.
    if (!seriesField || (origin & kOriginPlaceholder)) {
        if (groupId != 0) {
            // Gone before the relatives are visited. Deleting the parent's field below leads back
            // to this group through its list of children, and must then find no field of this name
            // here.
            DeleteWhere(tables::kFields, kFieldId, id);

            std::vector<long> series;
            GetGroupSeriesIds(groupId, series, false);
            if (!series.empty()) {
                const foundation::TaskScope sub(
                    gt::SubTask(task, kTaskDeleting, "Underlying Data Fields", static_cast<int>(series.size())));
                for (long member : series) {
                    // The instance in a member series is deleted by force, and the series is
                    // flagged for a group update only if it had one.
                    if (const long instance = FindSeriesFieldId(member, name, true)) {
                        DeleteField(instance, true, sub);
                        gt::FlagSeriesForGroupUpdate(*this, member);
                    } else {
                        app.AdvanceTaskProgress(sub, 1);
                    }
                }
            } else {
                app.AdvanceTaskProgress(task, 1);
            }

            std::vector<long> children;
            GetChildGroupIds(groupId, children, false);
            // Forced, so that placeholders in the subgroups go as well instead of being kept for
            // data further down.
            deleteInGroups(children, "Underlying Subgroup Fields", true);

            // The parent's field is asked to go without force: if it is a placeholder, it stays
            // while other data below the parent still carries the name. Otherwise the deletion
            // climbs on from there, group by group.
            const long parent = GetParentGroupId(groupId);
            if (const long parentField = FindGroupFieldId(parent, name))
                DeleteField(parentField, false, task);
            else
                app.AdvanceTaskProgress(task, 1);
        } else {
            task.Fail();
        }
    } else {
        if (fixed) {
            // A fixed field loses its row at once, with no pending mark and no queued update, and
            // takes both row steps of the task together.
            DeleteWhere(tables::kFields, kFieldId, id);
            app.AdvanceTaskProgress(task, 2);
        } else {
            // Other series fields are only marked here. The row stays until the update queued
            // further down deals with it, and until then the test for pending deletion makes it
            // count as gone.
            foundation::Guarded([&] {
                CUDBFieldsSet set(this);
                set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
                set.Open(kFirstRowEditable);
                if (!set.IsEOF() && set.m_pendingUpdateType != kPendingDelete) {
                    set.Edit();
                    set.MarkDeleted();
                    set.Update();
                }
            });
            app.AdvanceTaskProgress(task, 1);
            if (prediction) {
                // The network files are shared under this lock. If it cannot be had, the files
                // stay where they are and the deletion of the rows goes on.
                if (app.AcquireGlobalLock(kLockNetworkFiles)) {
                    app.DeleteFileIfExists(GetNetworkFileName(fieldId, false));
                    app.DeleteFileIfExists(GetNetworkFileName(fieldId, true));
                    app.ReleaseGlobalLock(kLockNetworkFiles);
                }
                DeleteWhere(tables::kFieldAnalysis, kFieldId, id);
                // A table that is not there is as good as dropped.
                (void)DeleteTableSafe(progressTable(fieldId, "_L"));
                (void)DeleteTableSafe(progressTable(fieldId, "_T"));
                // The "_S" table and the postprocessing rows belong to signal predictions alone.
                if (type == kFieldTypeSignal) {
                    (void)DeleteTableSafe(progressTable(fieldId, "_S"));
                    DeleteWhere(tables::kFieldPostprocessing, kFieldId, id);
                }
            }
            DeleteWhere(tables::kFieldOptimizationRange, kFieldId, id);
            app.AdvanceTaskProgress(task, 1);
        }

        // The same-named fields of the series' groups are tried without force, so a group's
        // placeholder stays while another series below it still has the field.
        std::vector<long> groups;
        GetSeriesGroupIds(dataId, groups, false);
        deleteInGroups(groups, "Group References", false);
        // A fixed field has no row left to update; the others were marked above and are queued by
        // id.
        if (!fixed)
            app.QueueFieldUpdate(fieldId);
    }

    // Fields that take this one as an input either go with it or only lose that input.
    std::vector<long> toDelete, toDetach;
    foundation::Guarded([&] {
        struct InputRow {
            long user;
            std::int32_t processing;
        };
        // The rows are collected first and judged after the recordset is closed, since judging
        // them opens other recordsets.
        std::vector<InputRow> rows;
        {
            CUDBFieldInputsSet set(this);
            set.SetFilterId(CUDBFieldInputsTable::kInputFieldID, fieldId);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                rows.push_back({set.m_primaryOutputFieldID, set.m_processing});
        }
        // Decides for each use whether the user goes or only loses this input. A user with several
        // rows can end in both lists; it is then deleted first, and the detaching that follows
        // merely removes its remaining input rows.
        for (const auto& row : rows) {
            bool detach = false;
            // Losing a fixed input never costs the user its existence, whatever the processing
            // flags of the row say.
            if (fixed) {
                detach = true;
            } else if (row.processing & kInputDisabled) {
                // For a disabled input the user's own flag decides: one that does not hold
                // disabled inputs just loses the row, any other is deleted.
                CUDBFieldTypeInfo info;
                GetFieldNameAndTypeInfo(row.user, info);
                detach = (info.originFlags & kOriginNoDisabledInputs) != 0;
            } else if (row.processing & kInputMarked) {
                CUDBFieldsSet user(this);
                user.SetFilterId(CUDBFieldsTable::kFieldID, row.user);
                user.Open(kFirstRowReadOnly);
                // A marked input is only detached when the user's row is missing, or when the user
                // is a series field with inputs of its own whose processing type is
                // kProcessOptimize or higher. Every other user of a marked input is deleted.
                detach = user.IsEOF() || (user.m_dataID != 0 && (user.m_originFlags & kOriginOwnInputs) &&
                                          user.m_processingType >= kProcessOptimize);
            }
            // An input that is neither disabled nor marked, on a field that is not fixed, arrives
            // here with detach still false, so its user is deleted.
            AddUniqueId(detach ? toDetach : toDelete, row.user);
        }
    });

    // A field with inputs can have further outputs, which name it as their primary output. They
    // cannot stand without it and are deleted too; the field itself is left out because it may
    // name itself.
    if (origin & kOriginHasInputs) {
        foundation::Guarded([&] {
            CUDBFieldsSet outputs(this);
            outputs.SetFilterId(CUDBFieldsTable::kPrimaryOutputFieldID, fieldId);
            outputs.Open(kScan);
            for (; !outputs.IsEOF(); outputs.MoveNext())
                if (outputs.m_fieldID != fieldId && outputs.m_pendingUpdateType != kPendingDelete)
                    AddUniqueId(toDelete, outputs.m_fieldID);
        });
    }

    // Both lists are complete before the first deletion, so nothing here runs under an open
    // recordset. A dependant that an earlier one already took along returns early. Task 0 keeps
    // these extra deletions out of the step count.
    for (long dependant : toDelete)
        DeleteField(dependant, true, 0);
    // Every input row of the field that names the deleted field goes: one left behind would
    // name a field that no longer exists.
    for (long user : toDetach)
        DeleteWhere(tables::kFieldInputs, CUDBFieldInputsTable::kPrimaryOutputFieldID, DbValue(user),
                    CUDBFieldInputsTable::kInputFieldID, id);

    // Reached only when no exception passed through. DeleteSeries and DeleteGroup hold a scope
    // around this one, so undoing theirs takes back these changes as well.
    whole.Finish(true);
}

// Deletes a series with its fields, memberships, data table and views. It first marks the series,
// then opens the scope, and returns true only after the scope was finished. If the mark or the
// scope is refused, no row is touched and the user is told when report is set.
bool CUDBDatabase::DeleteSeries(long dataId, TaskHandle parentTask, bool report)
{
    if (dataId < 1)
        return false;
    auto& app = App();
    // Read up front, because the row that holds the name is gone by the time the result is
    // reported.
    const std::string name = report ? GetSeriesOrGroupName(dataId, 0, true, false) : std::string();
    // Held in an optional so that it can be ended before the closing message, not at the end of
    // the method.
    std::optional<foundation::UpdateScope> update(std::in_place, "DData");
    // Told only when this call takes the row away: another caller may have deleted it meanwhile.
    const bool existed = report && foundation::GuardedOr(false, [&] { return SeriesExists(dataId); });
    Announce({.dataId = dataId, .flags = kChangeRemoved});

    // Collected before the membership rows are deleted; afterwards there would be no telling which
    // groups need a new date range.
    std::vector<long> groups;
    GetSeriesGroupIds(dataId, groups, false);
    std::vector<long> fields;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete)
                fields.push_back(set.m_fieldID);
    });

    bool deleted = false;
    // The series and every row of it go together or not at all (see DeleteField); opened once no
    // task uses the series, so that the scope never holds the write lock while it waits for a
    // reader whose own writes need it.
    foundation::SeriesDeletionMark mark(dataId);
    // Declared after the mark and so destroyed before it: on an exception the scope is closed
    // first, and only then is the mark given back.
    std::optional<CDaoSavepoint> whole;
    if (!mark.Marked()) {
        if (report)
            app.AddMessage(foundation::kSourceDelete,
                           "The \"" + name +
                               "\" data series could not be accessed to be deleted. Please wait and try again.",
                           foundation::kMessageWarning, 0, kZeroDate);
    } else if (const std::string refusal = openWhole(whole, *this, "delete_series"); !refusal.empty()) {
        if (report)
            app.AddMessage(foundation::kSourceDelete,
                           "The \"" + name + "\" data series could not be deleted: " + refusal + ". Please try again.",
                           foundation::kMessageWarning, 0, kZeroDate);
    } else {
        // One step per field plus two: with 5 fields the task has 7, the last two being the group
        // memberships and the remaining tables.
        const foundation::TaskScope task(
            parentTask ? app.AddSeriesTask(parentTask, kTaskDeleting, dataId, static_cast<int>(fields.size()) + 2, {})
                       : 0);
        // The last field read goes first. Some may already be gone as dependants of an earlier
        // one; those calls return at once but still count their step.
        for (auto it = fields.rbegin(); it != fields.rend(); ++it)
            DeleteField(*it, true, task);
        // The memberships go before the groups are updated, so that each group's date range is
        // worked out without this series.
        DeleteWhere(tables::kDataGroups, kDataId, DbValue(dataId));
        for (long group : groups) {
            gt::UpdateGroupDateRange(*this, group);
            Announce({.groupId = group, .flags = kChangeMembership});
        }
        app.AdvanceTaskProgress(task, 1);
        (void)DeleteTableSafe(tables::kDataSeriesPrefix + std::to_string(dataId));
        // Clears the remaining tables that are keyed by the data id, kData last.
        for (const char* table :
             {tables::kTradingUsage, tables::kNotes, tables::kServiceDates, tables::kDataTrading, tables::kData})
            DeleteWhere(table, kDataId, DbValue(dataId));
        // The views are listed first and deleted after the recordset on their table is closed.
        std::vector<long> views;
        foundation::Guarded([&] {
            CUDBDataViewsSet set(this);
            set.SetFilterId(CUDBDataViewsSet::kDataId, dataId);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                views.push_back(set.m_dataViewId);
        });
        for (long view : views)
            DeleteDataView(view);
        app.AdvanceTaskProgress(task, 1);
        // Finished before the mark is kept. An exception on the way here undoes the rows and gives
        // the mark back, so the series can be used again.
        whole->Finish(true);
        mark.Keep();
        deleted = true;
    }

    // Ends the update scope before the user is told.
    update.reset();
    if (report && deleted && existed)
        app.AddMessage(foundation::kSourceDelete, "The \"" + name + "\" data series has been deleted.",
                       foundation::kMessageInfo, 0, kZeroDate);
    return deleted;
}

// Takes one series out of one group: first the membership row, then the group fields it supplied,
// in one scope. Ids below 1 give a default outcome and change nothing. A refused scope is reported
// to the user here and also returned with its reason.
foundation::WriteOutcome CUDBDatabase::RemoveSeriesFromGroup(long dataId, long groupId, bool moving,
                                                             TaskHandle parentTask, bool report)
{
    (void)moving;
    (void)report;
    if (dataId < 1 || groupId < 1)
        return {};
    auto& app = App();
    // Four steps: the membership row, the group fields, the flag for the group update, and the
    // closing one after the scope has ended.
    foundation::TaskScope task(parentTask ? app.AddSeriesTask(parentTask, kTaskRemovingFromGroup, dataId, 4, {}) : 0);
    std::string refusal;
    {
        const foundation::UpdateScope update("DDataC");
        // The membership and every group field the series supplied go together, or nothing does.
        std::optional<CDaoSavepoint> whole;
        refusal = openWhole(whole, *this, "remove_from_group");
        if (refusal.empty()) {
            foundation::Guarded([&] {
                CUDBDataGroupsSet set(this);
                set.SetFilterTwoIds(CUDBDataGroupsSet::kGroupId, groupId, CUDBDataGroupsSet::kDataId, dataId);
                set.Open(kFirstRowEditable);
                // The row must go before the group fields are tried, since a placeholder would
                // otherwise stay for the sake of the series that is leaving. A missing row is no
                // error; the remaining steps still run.
                if (!set.IsEOF())
                    set.Delete();
            });
            app.AdvanceTaskProgress(task, 1);
            gt::UpdateGroupDateRange(*this, groupId);
            DeleteGroupFieldInstances(dataId, 0, groupId, task);
            gt::FlagSeriesForGroupUpdate(*this, dataId);
            app.AdvanceTaskProgress(task, 1);
            // Leaving a group with active solutions also takes the service flag from the series
            // and resets the signal field entry that is set below.
            if (gt::GroupFlags(*this, groupId) & CUDBGroupsSet::kFlagActiveSolutions) {
                foundation::Guarded([&] {
                    CUDBDataSet data(this);
                    data.SetFilterId(CUDBDataSet::kDataId, dataId);
                    data.Open(kFirstRowEditable);
                    if (!data.IsEOF()) {
                        data.Edit();
                        data.m_flags &= ~CUDBDataSet::kFlagServiceSeries;
                        data.Update();
                    }
                });
                gt::SetSeriesSignalField(*this, 12, dataId, 0);
            }
            Announce({.groupId = groupId, .flags = kChangeMembership});
            whole->Finish(true);
        }
    }
    // Told after the update scope is closed; the task is failed rather than advanced.
    if (!refusal.empty()) {
        task.Fail();
        app.AddMessage(foundation::kSourceDelete,
                       "The \"" + GetSeriesOrGroupName(dataId, 0, true, false) +
                           "\" data series could not be removed from the \"" +
                           GetSeriesOrGroupName(0, groupId, false, false) + "\" group: " + refusal +
                           ". Nothing was removed.",
                       foundation::kMessageWarning, 0, kZeroDate);
        return {false, refusal};
    }
    app.AdvanceTaskProgress(task, 1);
    return {true, {}};
}

// Deletes from groupLeft the fields that share a name with those of a series or, when dataId is 0,
// of another group. A series id wins if both are given. Calls with neither id, a negative id or no
// group to clean do nothing.
void CUDBDatabase::DeleteGroupFieldInstances(long dataId, long groupId, long groupLeft, TaskHandle parentTask)
{
    if (dataId < 0 || groupId < 0 || (dataId == 0 && groupId == 0) || groupLeft < 1)
        return;
    auto& app = App();
    std::vector<std::string> names;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        if (dataId > 0)
            set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        else
            set.SetFilterId(CUDBFieldsTable::kGroupID, groupId);
        // Fields marked for deletion are passed over for a series, while a group's fields are all
        // taken.
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (dataId == 0 || set.m_pendingUpdateType != kPendingDelete)
                names.push_back(set.m_name);
    });
    const int steps = static_cast<int>(names.size());
    const foundation::TaskScope task(!parentTask  ? 0
                                     : dataId > 0 ? app.AddSeriesTask(parentTask, kTaskDeleting, dataId, steps, {})
                                                  : app.AddGroupTask(parentTask, kTaskDeleting, groupId, steps, {}));
    // Works on the copied names, matching by name because a group field and its instances have
    // different ids. Without force, a placeholder stays while other data in the group still needs
    // it.
    for (const auto& name : names) {
        if (const long groupField = FindGroupFieldId(groupLeft, name))
            DeleteField(groupField, false, task);
        else
            app.AdvanceTaskProgress(task, 1);
    }
}

// Deletes a group with its subgroups and the series that belong nowhere else. It works out which
// series will go, marks them all, opens one scope, lets DeleteGroupRows do the work, and finishes
// the scope only if that reports success.
bool CUDBDatabase::DeleteGroup(long groupId, TaskHandle parentTask, bool report)
{
    if (groupId < 1)
        return false;
    auto& app = App();
    std::string name;
    // Told only when this call takes the row away: another caller may have deleted it meanwhile.
    bool existed = false;
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kFirstRowReadOnly);
        if (!set.IsEOF()) {
            existed = true;
            name = set.m_name;
        }
    });

    // The series that go with the group: every one whose groups all lie in the group's tree.
    std::vector<long> tree{groupId};
    // The list already holds the group itself, and the whole tree below it is added.
    GetChildGroupIds(groupId, tree, true);
    std::vector<long> members, going;
    GetGroupSeriesIds(groupId, members, true);
    for (long member : members) {
        std::vector<long> holders;
        GetSeriesGroupIds(member, holders, false);
        // With a tree of 4 and 5, a series in both goes, while one in 5 and 9 stays because 9 lies
        // outside.
        if (std::all_of(holders.begin(), holders.end(), [&](long g) { return ContainsId(tree, g); }))
            going.push_back(member);
    }

    std::string refusal;
    bool deleted = false;
    {
        const foundation::UpdateScope update("DGroup");
        // The group and every row of it go together or not at all (see DeleteSeries): each series
        // is marked first, while no scope is open, so that the scope never holds the write lock
        // while it waits for a series' readers whose own writes need it. A refused deletion gives
        // every mark back.
        std::vector<foundation::SeriesDeletionMark> marks;
        // Room for every mark is made in advance, so that adding one does not move the marks
        // already held.
        marks.reserve(going.size());
        for (long member : going) {
            marks.emplace_back(member);
            // One series in use refuses the whole deletion. The marks taken so far are given back
            // when the list leaves its block.
            if (!marks.back().Marked()) {
                refusal = "Please try again in a minute.";
                break;
            }
        }
        if (refusal.empty()) {
            std::optional<CDaoSavepoint> whole;
            if (std::string why = openWhole(whole, *this, "delete_group"); !why.empty()) {
                // The reason starts a sentence of its own in the message, so its first letter is
                // raised: "the portfolio could not be written" becomes "The portfolio could not be
                // written. Please try again." The cast is needed because toupper is undefined for
                // negative char values.
                why.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(why.front())));
                refusal = why + ". Please try again.";
            } else if (!foundation::GuardedOr(false, [&] { return DeleteGroupRows(groupId, parentTask); })) {
                refusal = "Please try again in a minute.";
            } else {
                // The marks are kept only after the scope is finished; before that, a failure must
                // still be able to give them back.
                whole->Finish(true);
                deleted = true;
                for (auto& mark : marks)
                    mark.Keep();
            }
            // A refused deletion leaves every row of the group as it was.
            whole.reset();
        }
    }

    if (report && !deleted)
        app.AddMessage(foundation::kSourceDelete, "The \"" + name + "\" group could not be deleted. " + refusal,
                       foundation::kMessageError, 0, kZeroDate);
    if (report && deleted && existed)
        app.AddMessage(foundation::kSourceDelete, "The \"" + name + "\" group has been deleted.",
                       foundation::kMessageInfo, 0, kZeroDate);
    return deleted;
}

// The recursive part of DeleteGroup, which holds the marks and the scope around it. It works from
// the bottom up: subgroups, then series, then the group's own fields and rows. After a failure it
// still tries the other subgroups and series but leaves its own rows alone and returns false,
// which makes DeleteGroup undo everything.
bool CUDBDatabase::DeleteGroupRows(long groupId, TaskHandle parentTask)
{
    auto& app = App();
    Announce({.groupId = groupId, .flags = kChangeRemoved});

    long parent = 0;
    short order = 0;
    std::string name;
    bool activeSolutions = false;
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kGroupID, groupId);
        set.Open(kFirstRowReadOnly);
        if (!set.IsEOF()) {
            // A group that names itself as parent is treated as having none, so no siblings are
            // renumbered and no parent is updated.
            parent = set.m_parentID == groupId ? 0 : set.m_parentID;
            order = set.m_order;
            name = set.m_name;
            activeSolutions = (set.m_flags & CUDBGroupsSet::kFlagActiveSolutions) != 0;
        }
    });

    std::vector<long> children, series;
    GetChildGroupIds(groupId, children, false);
    GetGroupSeriesIds(groupId, series, false);
    // With 2 subgroups and 4 series the task has 9 steps: one for each of them, then one for the
    // series copies, one for the fields and the closing one.
    foundation::TaskScope task(
        gt::SubTask(parentTask, kTaskDeleting, name, static_cast<int>(children.size() + series.size()) + 3));

    bool failed = false;
    for (long child : children)
        if (!DeleteGroupRows(child, task))
            failed = true;

    bool survivors = false;
    // Memberships are counted now, after the subgroups are gone. A series in group 4 and its
    // subgroup 5 has two memberships while 5 is deleted and is kept there, but the row for 5 goes;
    // back in 4 it counts one and is deleted.
    for (long member : series) {
        int memberships = 0;
        const bool counted = foundation::Guarded([&] {
            CUDBDataGroupsSet set(this);
            set.SetFilterId(CUDBDataGroupsSet::kDataId, member);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                ++memberships;
        });
        // Unknown memberships: a series that may belong elsewhere is kept, not deleted.
        if (!counted)
            memberships = 2;
        if (memberships < 2) {
            // Without a message for each series; DeleteGroup tells the user the result once.
            if (!DeleteSeries(member, task, false))
                failed = true;
        } else {
            survivors = true;
            app.AdvanceTaskProgress(task, 1);
        }
    }

    if (!failed) {
        // If no series survived, DeleteSeries has already removed every membership row, and there
        // are no copies to take back.
        if (survivors)
            RemoveGroupSeriesCopies(groupId, activeSolutions, task);
        else
            app.AdvanceTaskProgress(task, 1);

        // Read after the copies were removed, which may already have deleted the group's
        // definitions.
        std::vector<long> fields;
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kGroupID, groupId);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                if (set.m_pendingUpdateType != kPendingDelete)
                    fields.push_back(set.m_fieldID);
        });
        if (!fields.empty()) {
            const foundation::TaskScope sub(
                gt::SubTask(task, kTaskDeleting, "Underlying Fields", static_cast<int>(fields.size())));
            for (auto it = fields.rbegin(); it != fields.rend(); ++it)
                DeleteField(*it, true, sub);
        } else {
            app.AdvanceTaskProgress(task, 1);
        }

        const DbValue id(groupId);
        // Removes what is keyed by the group id, now that no field or series of the group depends
        // on it.
        DeleteWhere(tables::kFieldDisplay, kGroupId, id);
        DeleteWhere(tables::kNotes, kGroupId, id);
        DeleteWhere(tables::kServiceDates, kGroupId, id);
        DeleteWhere(tables::kGroupsAndPortfolios, kGroupId, id);

        if (parent != 0) {
            foundation::Guarded([&] {
                CUDBGroupsSet siblings(this);
                siblings.SetFilterId(CUDBGroupsTable::kParentID, parent);
                // Read in ascending order, so each sibling moves into a number that has just
                // become free: with 2 removed, 3 becomes 2 before 4 becomes 3.
                siblings.SetSortOrder(CUDBGroupsTable::kOrder);
                siblings.Open(kDaoForwardOnly);
                for (; !siblings.IsEOF(); siblings.MoveNext())
                    if (siblings.m_order > order) {
                        siblings.Edit();
                        --siblings.m_order;
                        siblings.Update();
                    }
            });
            // After the group's rows are gone, so that the parent's range no longer includes it.
            gt::UpdateGroupDateRange(*this, parent);
        }
    }

    if (parent != 0)
        Announce({.groupId = parent, .flags = kChangeGroupAdded});
    app.AdvanceTaskProgress(task, 1);
    if (failed)
        task.Fail();
    return !failed;
}

// For series that outlive their group: takes away what the group gave them. The group's
// definitions go first, then the memberships, then the function fields left without a definition.
// DeleteGroupRows calls it before it deletes the group's remaining fields.
void CUDBDatabase::RemoveGroupSeriesCopies(long groupId, bool clearSeriesFlag, TaskHandle parentTask)
{
    auto& app = App();
    std::vector<long> definitions;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kGroupID, groupId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if ((set.m_originFlags & kOriginHasInputs) && set.m_pendingUpdateType != kPendingDelete &&
                set.m_dataID == 0)
                definitions.push_back(set.m_fieldID);
    });
    std::vector<long> series;
    // Must be read before the membership rows are deleted below; afterwards the group would have
    // no series.
    GetGroupSeriesIds(groupId, series, false);
    const foundation::TaskScope task(gt::SubTask(parentTask, kTaskDeleting, "Data Copies",
                                                 static_cast<int>(definitions.size() + series.size()) + 1));

    // Done while the memberships still exist, because DeleteField uses them to find the instances
    // in the member series.
    for (long field : definitions)
        DeleteField(field, true, task);
    DeleteWhere(tables::kDataGroups, kGroupId, DbValue(groupId));

    std::vector<long> stranded;
    for (long member : series) {
        if (clearSeriesFlag) {
            foundation::Guarded([&] {
                CUDBDataSet data(this);
                data.SetFilterId(CUDBDataSet::kDataId, member);
                data.Open(kFirstRowEditable);
                if (!data.IsEOF()) {
                    data.Edit();
                    data.m_flags &= ~CUDBDataSet::kFlagServiceSeries;
                    data.Update();
                }
            });
        }
        // Instances whose only definition lived in the deleted group.
        std::vector<long> candidates;
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kDataID, member);
            set.Open(kScan);
            // Function fields without inputs of their own depend on a definition elsewhere. They
            // are looked up one by one now that this group's definitions and memberships are gone,
            // and those for which no definition is found (0) are stranded.
            for (; !set.IsEOF(); set.MoveNext())
                if ((set.m_originFlags & kOriginFunction) && !(set.m_originFlags & kOriginHasInputs) &&
                    set.m_pendingUpdateType != kPendingDelete)
                    candidates.push_back(set.m_fieldID);
        });
        for (long field : candidates)
            if (GetDefinitionFieldId(field, false, true) == 0)
                AddUniqueId(stranded, field);
        // The series no longer shows the deleted group's display columns.
        QueueUpdatesForChangedData(member, 0, 0, nullptr, 0);
        app.AdvanceTaskProgress(task, 1);
    }

    // Deleted after the loop over all the series, each id once, and by force.
    if (!stranded.empty()) {
        const foundation::TaskScope sub(
            gt::SubTask(task, kTaskDeleting, "Remove Fields", static_cast<int>(stranded.size())));
        for (long field : stranded)
            DeleteField(field, true, sub);
    } else {
        app.AdvanceTaskProgress(task, 1);
    }
}
