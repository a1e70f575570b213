// The repair command: finds what interrupted operations, crashes and older versions leave behind in
// a portfolio and mends it in one pass, ending with a one-sentence report.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/functiondb/MDBUserQuestions.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/dao/DaoRecordset.h"

using foundation::App;
using foundation::DateTime;
using foundation::DbValue;
using foundation::TaskHandle;

namespace {

const DateTime kZeroDate(0.0);

// One step for each of the numbered parts 1 to 6; the report has none. A part that finds nothing
// to do makes no task of its own and advances the top task by one instead.
constexpr int kRepairSteps = 6;
constexpr int kStepTaskKind = kTaskFieldDependencies;
constexpr long kRootGroup = CUDBGroupsSet::kTopGroupId;
// The definition bits a field whose definition lives in a group copies from it.
constexpr std::uint32_t kOriginInheritedBits = kOriginNoDisabledInputs | kOriginOwnInputs;
// The built-in primitive that reads ahead of the current bar: its fields never lag behind.
constexpr long kReadAheadFunction = 66;

// What one run mended or found. Each count feeds one clause of the report, and a zero leaves its
// clause out.
struct RepairCounts {
    int correctedReferences = 0;
    int retried = 0;
    int stalled = 0;
    int missingColumns = 0;
    int strandedFields = 0;
    int strandedSeries = 0;
    int strandedGroups = 0;
    int dependencies = 0;
    int dates = 0;
};

bool sameDate(const DateTime& a, const DateTime& b)
{
    // The status is compared as well, so an invalid date differs from a valid one that holds the
    // same value.
    return a.GetStatus() == b.GetStatus() && a.Value() == b.Value();
}

} // namespace

// ---- verification and repair ----

void CUDBDatabase::VerifyAndRepair(bool unattended, std::string& report)
{
    // The parts build on one another: groups go before series, so that a series held only by a
    // deleted group is found; rows are removed before dates are worked out; dependencies and
    // stalled fields come last because they are judged against the refreshed dates.
    auto& app = App();
    RepairCounts counts;
    bool cancelled = false;
    foundation::TaskScope top(app.AddTask(0, kTaskRepairPortfolio, "Portfolio Database", kRepairSteps));
    // A Cancel in the question below and a stop of the task itself count alike, so later parts
    // need only this one test.
    auto stopped = [&](TaskHandle task) { return cancelled || app.ShouldTaskStop(task, false); };
    auto step = [&](const std::string& name, int steps) { return app.AddTask(top, kStepTaskKind, name, steps); };

    // 1. System tables.
    {
        const foundation::TaskScope task(step("System Tables", 2));
        CreateDefaultSignalAnalysisSettings();
        app.AdvanceTaskProgress(task, 1);
        CreateDefaultDataSources(task);
    }

    // 2. Groups that hang in no tree, then series that belong to no existing group.
    {
        const foundation::TaskScope task(step("Data and Groups", 2));
        // The ids are read in one scan and worked on afterwards, so no rows are deleted while the
        // scan is open.
        CIDList groups, stranded;
        foundation::Guarded([&] {
            CUDBGroupsSet set(this);
            set.m_sort = "rowid";
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                if (set.m_groupID != kRootGroup)
                    groups.push_back(set.m_groupID);
        });
        for (long group : groups) {
            CIDList chain;
            AddAncestorGroupIds(group, chain);
            // A group is sound when its chain of ancestors reaches the root. If group 9 lies under
            // 8 and the parent of 8 is gone, neither chain reaches it and both are listed.
            if (!ContainsId(chain, kRootGroup))
                stranded.push_back(group);
        }
        for (long group : stranded)
            // A subgroup of an earlier stranded group has gone with it already.
            if (GroupExists(group) && DeleteGroup(group, 0, true))
                ++counts.strandedGroups;
        app.AdvanceTaskProgress(task, 1);

        CIDList series, strandedSeries;
        foundation::Guarded([&] {
            CUDBDataSet set(this);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                series.push_back(set.m_dataId);
        });
        for (long dataId : series) {
            CIDList holders;
            // The holders may name groups that no longer exist, so each is checked. A series held
            // by 4 and 9 stays if only 9 is gone; one with no holder left, or none at all, is
            // stranded.
            GetSeriesGroupIds(dataId, holders, false);
            bool held = false;
            for (long group : holders)
                held = held || GroupExists(group);
            if (!held)
                strandedSeries.push_back(dataId);
        }
        // Only deletions that succeed are counted, as with the groups above.
        for (long dataId : strandedSeries)
            if (DeleteSeries(dataId, 0, true))
                ++counts.strandedSeries;
        app.AdvanceTaskProgress(task, 1);
    }

    // 3. Field definitions.
    CIDList strandedFields, recreated;
    // Becomes true when at least one stranded field is not fixed; fixed ones alone are removed
    // without a question.
    bool askAboutStranded = false;
    {
        CIDList ids;
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            set.m_sort = "rowid";
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                ids.push_back(set.m_fieldID);
        });
        if (ids.empty()) {
            app.AdvanceTaskProgress(top, 1);
        } else {
            foundation::TaskScope task(step("Field Definitions", static_cast<int>(ids.size())));
            for (long id : ids) {
                if (stopped(task))
                    break;
                // The lookups here return 0 for "no field", so a row stored under that id cannot
                // be reached like the others and is deleted outright.
                if (id == 0) {
                    DeleteWhere(tables::kFields, CUDBFieldsTable::kFieldID, DbValue(0L));
                    app.AdvanceTaskProgress(task, 1);
                    continue;
                }
                // Each field has its own guard: an exception ends the work on that field and the
                // loop goes on with the next.
                foundation::Guarded([&] {
                    CUDBFieldsSet set(this);
                    set.SetFilterId(CUDBFieldsTable::kFieldID, id);
                    set.Open(kFirstRowEditable);
                    if (set.IsEOF())
                        return;
                    // From here on each way out either saves the row or cancels the edit.
                    set.Edit();
                    // A row with a data id belongs to a series, one with only a group id to a
                    // group. A row with neither has no place and is stranded unless it is raw data
                    // or holds its own definition.
                    const bool series = set.m_dataID != 0;
                    const bool group = !series && set.m_groupID != 0;
                    // A copy of the flags as stored. Later tests that read them from the row
                    // instead take in the changes made in between.
                    const std::uint32_t origin = set.m_originFlags;
                    bool stranded = false;

                    // Raw data, and primary outputs with inputs of their own, need no definition
                    // elsewhere and skip the search for one.
                    const bool ownPrimary = (origin & kOriginHasInputs) && (origin & kOriginPrimaryOutput);
                    if (!(origin & kOriginRawData) && !ownPrimary) {
                        if (series) {
                            const long definition = GetDefinitionFieldId(id, false, true);
                            if (definition == 0) {
                                stranded = true;
                            } else {
                                CUDBFieldTypeInfo info;
                                GetFieldNameAndTypeInfo(definition, info);
                                // The stored reference and the inherited bits are checked
                                // together: if either is out of step, both are set again and one
                                // correction is counted.
                                if (definition != set.m_definitionFieldID ||
                                    (info.originFlags & kOriginInheritedBits) != (origin & kOriginInheritedBits)) {
                                    set.m_definitionFieldID = static_cast<std::int32_t>(definition);
                                    // Clears just the inherited bits and takes them from the
                                    // definition; the field's other flags stay as they were.
                                    set.m_originFlags = (set.m_originFlags & ~kOriginInheritedBits) |
                                                        (info.originFlags & kOriginInheritedBits);
                                    ++counts.correctedReferences;
                                }
                            }
                        } else if (!group) {
                            stranded = true;
                        } else if (origin & kOriginHasInputs) {
                            const long primary = set.m_primaryOutputFieldID;
                            // A further output in a group is sound only while its primary output
                            // resolves to itself, that is, still holds the definition.
                            stranded = GetDefinitionFieldId(primary, false, true) != primary;
                        } else {
                            stranded = !RepairPlaceholderDefinition(set, counts.correctedReferences);
                        }
                    }
                    // The row is only listed here and its edit dropped; part 4 decides whether it
                    // is deleted.
                    if (stranded) {
                        strandedFields.push_back(id);
                        if (!(origin & kOriginFixed))
                            askAboutStranded = true;
                        set.CancelUpdate();
                        return;
                    }

                    // A held-back series field is tried again unless it is fixed or already has an
                    // update pending.
                    if (series && (set.m_originFlags & kOriginHeldBack) && set.m_pendingUpdateType == kPendingNone &&
                        !(set.m_originFlags & kOriginFixed)) {
                        CUDBSeriesTable table(this, set.m_dataID, 0);
                        // With the column in place a recalculation is enough. Without it the field
                        // is marked as added and queued, so that the column is made first.
                        if (table.HasField(set.m_name)) {
                            set.MarkForRecalculation(true, kZeroDate, kZeroDate, false);
                            ++counts.retried;
                        } else {
                            set.MarkAdded();
                            set.MarkForRecalculation(true, kZeroDate, kZeroDate, false);
                            app.QueueFieldUpdate(id);
                            ++counts.missingColumns;
                            recreated.push_back(id);
                        }
                    }
                    // A group row has no values to calculate, so its changes are saved and the
                    // work on it ends; a series field is marked for recalculation.
                    if (set.m_originFlags & kOriginInputErrors) {
                        if (group) {
                            set.Update();
                            return;
                        }
                        if (series) {
                            set.MarkForRecalculation(false, kZeroDate, kZeroDate, false);
                            ++counts.retried;
                        }
                    }
                    // Work due on a secondary output is requested from its primary. Once the
                    // primary is pending, its other outputs neither ask nor count again.
                    if (series && !(set.m_originFlags & kOriginPrimaryOutput) && set.m_processingType != 0) {
                        const long primary = GetDefinitionFieldId(id, true, false);
                        if (primary != id && !IsFieldPendingProcessing(primary, true, false)) {
                            (void)MarkFieldForProcessing(primary, kProcessRecalculate, kZeroDate, kZeroDate, 0);
                            ++counts.retried;
                        }
                    }
                    // A series field that holds its own definition has no use for the bit that
                    // marks own inputs under a definition kept elsewhere, so it is cleared.
                    if (series && (set.m_originFlags & kOriginHasInputs) && (set.m_originFlags & kOriginOwnInputs)) {
                        set.m_originFlags &= ~static_cast<std::uint32_t>(kOriginOwnInputs);
                        ++counts.correctedReferences;
                    }
                    set.Update();
                });
                app.AdvanceTaskProgress(task, 1);
            }
            // Ended here so that the pass over linked fields below does not run inside a task
            // whose steps are used up.
            task.Complete(false);
            // The outputs of a field whose column is made again are no longer failed either.
            for (long field : recreated) {
                CIDList linked;
                (void)GetLinkedFieldIds(field, linked);
                for (long other : linked) {
                    // A linked field that is itself in the list was already marked for its own new
                    // column, and its state must not be changed here.
                    if (ContainsId(recreated, other))
                        continue;
                    foundation::Guarded([&] {
                        CUDBFieldsSet set(this);
                        set.SetFilterId(CUDBFieldsTable::kFieldID, other);
                        set.Open(kFirstRowEditable);
                        // Tested before the edit begins, so leaving early has nothing to cancel.
                        if (set.IsEOF() || !(set.m_originFlags & kOriginHeldBack))
                            return;
                        set.Edit();
                        set.m_originFlags &= ~static_cast<std::uint32_t>(kOriginHeldBack);
                        set.Update();
                    });
                }
            }
        }
    }

    // 4. Stranded fields.
    bool strandedDeleted = false;
    if (strandedFields.empty() || stopped(top)) {
        app.AdvanceTaskProgress(top, 1);
    } else {
        // Removal is the default. The user is asked only when a field that is not fixed is
        // stranded, the run is attended, and the interface is there to answer; in all other cases
        // the fields are deleted without a question.
        bool remove = true;
        auto* questions = database::GetMDBUserQuestions();
        if (askAboutStranded && !unattended && questions && app.IsInterfaceReady() && !app.IsHiddenInTray()) {
            const auto answer = questions->AskYesNoCancel("Delete Stranded Fields?",
                                                          "The definitions associated with the following fields"
                                                          "\ncould not be found. This can occur when an error caused"
                                                          "\nthem not to be deleted when the definition is deleted.\n" +
                                                              DescribeFieldList(strandedFields, true, false) +
                                                              "\n\nIt is recommended that these fields be deleted."
                                                              "\n\nWould you like to delete them now?");
            if (answer == database::MDBUserQuestions::Answer::Cancel) {
                // Cancel ends the whole repair: parts 5 and 6 are skipped and the report says only
                // that it was cancelled. No skips just the deletion.
                cancelled = true;
                remove = false;
            } else if (answer == database::MDBUserQuestions::Answer::No) {
                app.AddMessage(foundation::kSourceDelete,
                               "Please delete the fields manually or re-run repair to delete them."
                               "\n\nIf it does not appear that these fields need to be deleted,"
                               "\ncontact Brelwick technical support for assistance.",
                               foundation::kMessageInfo, 0, kZeroDate);
                // No deletion task is made after this answer, so the step is taken on the top task
                // directly.
                app.AdvanceTaskProgress(top, 1);
                remove = false;
            }
        }
        if (remove) {
            {
                const foundation::TaskScope task(
                    app.AddTask(top, kTaskDeleting, "Stranded Fields", static_cast<int>(strandedFields.size())));
                for (long field : strandedFields) {
                    if (stopped(task))
                        break;
                    DeleteField(field, true, task);
                }
            }
            // Chooses the verb in the report: "deleted" after a removal, "located" when the user
            // kept the fields.
            strandedDeleted = true;
        }
        // Counts the fields found, whatever the answer was, so that kept fields are reported too.
        counts.strandedFields = static_cast<int>(strandedFields.size());
    }

    // 5. First and last dates.
    if (!stopped(top)) {
        CIDList series;
        GetGroupSeriesIds(kRootGroup, series, true);
        // One step for each series and one more for the group ranges: 3 series make 4 steps.
        const foundation::TaskScope task(step("First/Last Dates", static_cast<int>(series.size()) + 1));
        for (long dataId : series) {
            if (stopped(top))
                break;
            DateTime first, last, firstAfter, lastAfter;
            std::int32_t period = 0;
            // The range is read before and after the update, so that only series whose dates
            // really changed are counted.
            MergeSeriesDateRange(dataId, first, last, period, kMergeCommonSpan);
            UpdateSeriesDateRange(dataId, 1);
            MergeSeriesDateRange(dataId, firstAfter, lastAfter, period, kMergeCommonSpan);
            if (!sameDate(first, firstAfter) || !sameDate(last, lastAfter))
                ++counts.dates;
            app.AdvanceTaskProgress(task, 1);
        }
        // The group ranges follow only when all series have been gone through; after a stop some
        // series would still have their old dates.
        if (!stopped(top)) {
            UpdateAllGroupDateRanges(false);
            app.AdvanceTaskProgress(task, 1);
        }
    }

    // 6. Field dependencies and fields that stalled behind their data.
    if (!stopped(top)) {
        struct Row {
            long id;
            long dataId;
        };
        std::vector<Row> rows;
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            // Group id 0 selects the rows that belong to no group. Sorting by series keeps the
            // fields of one series together, which lets the dates below be read once for each
            // series.
            set.SetFilterId(CUDBFieldsTable::kGroupID, 0);
            set.SetSortOrder(CUDBFieldsTable::kDataID);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                rows.push_back({set.m_fieldID, set.m_dataID});
        });
        if (rows.empty()) {
            app.AdvanceTaskProgress(top, 1);
        } else {
            const foundation::TaskScope task(step("Field Dependencies", static_cast<int>(rows.size())));
            long cachedSeries = 0;
            DateTime lastDate, previousDate;
            for (const Row& row : rows) {
                if (stopped(task))
                    break;
                foundation::Guarded([&] {
                    CUDBFieldsSet set(this);
                    set.SetFilterId(CUDBFieldsTable::kFieldID, row.id);
                    set.Open(kFirstRowEditable);
                    // Only primary outputs are examined. Raw data has nothing to derive, and a row
                    // about to be deleted needs no repair.
                    if (set.IsEOF() || (set.m_originFlags & kOriginRawData) ||
                        !(set.m_originFlags & kOriginPrimaryOutput) || set.m_pendingUpdateType == kPendingDelete)
                        return;
                    // Comes before the next test on purpose: fixed fields and fields already due
                    // for processing get their dependencies rebuilt too, but are not tested for a
                    // stall.
                    if (RebuildFieldDependencies(row.id, true))
                        ++counts.dependencies;
                    if (set.m_processingType != 0 || (set.m_originFlags & kOriginFixed))
                        return;
                    if (cachedSeries != row.dataId) {
                        DateTime first;
                        std::int32_t period = 0;
                        // Emptied first, so that the date of the previous series cannot stand in
                        // for this one if the merge sets nothing.
                        lastDate = DateTime();
                        MergeSeriesDateRange(row.dataId, first, lastDate, period, kMergeCommonSpan);
                        // A valid date of zero means the series has no last date to lag behind.
                        // The cache is cleared, so the next field of the same series looks it up
                        // again.
                        if (lastDate.IsValid() && lastDate.Value() == 0.0) {
                            cachedSeries = 0;
                            return;
                        }
                        CUDBSeriesSet values(this, row.dataId, 0);
                        previousDate = values.GetDateAtIndex(1, DateTime(), true);
                        // Set last: if reading the dates throws, the next field of this series
                        // reads them again and does not use half-filled ones.
                        cachedSeries = row.dataId;
                    }
                    const std::uint32_t origin = set.m_originFlags;
                    // These fields are not expected to be processed up to the last bar, so lagging
                    // behind it is no sign of a stall.
                    if ((origin & kOriginOptimalSignal) || set.m_functionDefID == kReadAheadFunction)
                        return;
                    bool stalled = lastDate.IsValid() && set.m_lastProcessed < lastDate;
                    // A signal analysis field is measured against the earlier date. With a last
                    // date of the 10th and previousDate the 9th, an analysis field processed to
                    // the 9th is in order while another field would be stalled; at the 8th both
                    // are. Without a valid earlier date it does not count as stalled.
                    if (stalled && (origin & kOriginSignalAnalysis))
                        stalled = previousDate.IsValid() && set.m_lastProcessed < previousDate;
                    if (!stalled)
                        return;
                    ++counts.stalled;
                    // False only says the code was already so.
                    (void)SetRecordProcessingCode(set, kProcessRecalculate, true, kZeroDate, kZeroDate, 0, kZeroDate,
                                                  false);
                });
                app.AdvanceTaskProgress(task, 1);
            }
        }
    }

    // 7. The report.
    std::string text;
    // A cancelled run reports only that; the counts of what was already mended are left out.
    if (stopped(top)) {
        text = " cancelled";
    } else {
        // Each verb begins with a space, so clauses join without further care: counts of 2 and 3
        // give " corrected 2 group definition references and requested 3 stalled fields be
        // recalculated".
        auto clause = [&](int count, const std::string& verb, const std::string& what) {
            if (count == 0)
                return;
            if (!text.empty())
                text += " and";
            text += verb + std::to_string(count) + what;
        };
        clause(counts.correctedReferences, " corrected ", " group definition references");
        clause(counts.retried, " requested ", " fields with errors be automatically retried");
        clause(counts.stalled, " requested ", " stalled fields be recalculated");
        clause(counts.missingColumns, " requested ", " missing field columns");
        clause(counts.strandedFields, strandedDeleted ? " deleted " : " located ", " stranded fields");
        clause(counts.strandedSeries, " deleted ", " stranded data series");
        clause(counts.strandedGroups, " deleted ", " stranded groups");
        clause(counts.dependencies, " fixed ", " field dependencies");
        clause(counts.dates, " updated ", " first/last dates");
    }
    // An empty text means that all the counts were zero. The other cases, cancelled included,
    // still need their full stop.
    text = text.empty() ? " completed without locating any problems." : text + ".";
    report = "Repair" + text;
    top.Complete(false);
    // Repairs delete rows: say at once when the file is worth compacting.
    (void)CheckSizeAndRemindCompact(true, true);
}

// Decides whether a group's placeholder still has a definition behind it and mends its reference.
// False means stranded, with the row unchanged. The caller must have the row in edit and save it
// afterwards, since only the fields of the set are changed here.
bool CUDBDatabase::RepairPlaceholderDefinition(CUDBFieldsSet& set, int& corrections)
{
    const std::string name = set.m_name;
    CIDList children;
    // A child group that holds a real definition is enough to keep the placeholder, and its
    // reference is then left as it is.
    GetChildGroupIds(set.m_groupID, children, true);
    for (long child : children) {
        const long field = FindGroupFieldId(child, name);
        if (field <= 0)
            continue;
        CUDBFieldTypeInfo info;
        GetFieldNameAndTypeInfo(field, info);
        // A child's field without inputs is only a placeholder itself and proves nothing, so the
        // search goes on.
        if (info.originFlags & kOriginHasInputs)
            return true;
    }
    CIDList series;
    GetGroupSeriesIds(set.m_groupID, series, true);
    int found = 0;
    long candidate = 0;
    for (long dataId : series) {
        const long instance = FindSeriesFieldId(dataId, name, true);
        if (instance == 0)
            continue;
        CUDBFieldTypeInfo info;
        GetFieldNameAndTypeInfo(instance, info);
        // An instance with inputs is its own definition; otherwise the definition it refers to is
        // taken.
        const long definition = (info.originFlags & kOriginHasInputs) ? instance : info.definitionFieldID;
        // The first instance proposes a definition and the second confirms or rejects it: 31 and
        // 31 give 31, while 31 and 45 give 0, meaning no common one. The loop ends at the second
        // instance.
        if (++found == 1) {
            candidate = definition;
        } else {
            if (definition != candidate)
                candidate = 0;
            break;
        }
    }
    // Neither a child group nor a series has the field any more, so the placeholder stands for
    // nothing.
    if (found == 0)
        return false;
    if (set.m_definitionFieldID != candidate) {
        // Only a reference that was set and turned out different is counted: 31 becoming 0 is a
        // correction, while filling an empty one with 31 is not.
        if (set.m_definitionFieldID != 0)
            ++corrections;
        set.m_definitionFieldID = static_cast<std::int32_t>(candidate);
    }
    return true;
}
