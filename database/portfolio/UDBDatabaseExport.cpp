// Export of data series as comma-separated text: one line per bar with the series' ticker and the
// values of the chosen fields, for a series or every series of a group.

#include "database/portfolio/UDBDatabase.h"
#include "foundation/ScopedPairs.h"
#include "foundation/time/Period.h"

#include "database/common/CheckTreeNode.h"
#include "database/portfolio/DataExportTree.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/TaskKinds.h"
#include "foundation/text/FileRewrite.h"
#include "foundation/text/KStringPtrList.h"
#include "foundation/text/StringHelpers.h"

#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

using foundation::App;
using foundation::DateTime;
using foundation::TaskHandle;

namespace {

// Locale date format option: a 24-hour time of hours and minutes.
constexpr unsigned kTime24HourMinutes = 0x200;
// Lines end as the file format has always had them.
constexpr const char* kLineEnd = "\r\n";

// A start or end that is left open (a valid zero date) or lies outside the data.
bool isOpenOrBefore(const DateTime& date, const DateTime& bound)
{
    // A date equal to the bound is neither open nor before it, so the caller's value stays. With
    // data from day 100, a start of 0 or 90 gives true and a start of 100 or 120 gives false.
    return (date.IsValid() && date.Value() == 0) || date < bound;
}
bool isOpenOrAfter(const DateTime& date, const DateTime& bound)
{
    return (date.IsValid() && date.Value() == 0) || date > bound;
}

} // namespace

// Settles the date range, builds one checked tree of series and one of fields, and lets
// WriteExportData walk both into the file. A nonzero dataId exports that one series; otherwise the
// group decides which series are written.
bool CUDBDatabase::ExportData(long dataId, long groupId, const std::string& path, const CKStringPtrList& columns,
                              DateTime start, DateTime end)
{
    if ((dataId == 0 && groupId == 0) || path.empty())
        return false;
    // A single series may be asked for without a group; the tree builder then starts from the top
    // group.
    if (groupId == 0)
        groupId = CUDBGroupsSet::kTopGroupId;

    DateTime first;
    DateTime last;
    std::int32_t period = 0;
    // Fills first, last and period, which the date format and the two clamps below depend on.
    if (dataId != 0)
        MergeSeriesDateRange(dataId, first, last, period, kMergeCommonSpan);
    else
        MergeGroupDateRange(groupId, first, last, period, kMergeWholeSpan);
    // The time of day is part of the format only if the merged period has the intraday bit.
    const std::string dateFormat =
        App().GetDateTimeFormat((period & foundation::kPeriodIntradayBit) != 0, kTime24HourMinutes);
    if (isOpenOrBefore(start, first))
        start = first;
    if (isOpenOrAfter(end, last))
        end = last;

    auto seriesTree = std::make_unique<CExportDataTreeNode>(CExportDataTreeNode::kRoot, "Root");
    // release() gives the node up to the tree, which holds it from here on.
    seriesTree->AddChild(BuildExportDataNode(*this, groupId, dataId, false, false).release());
    seriesTree->PruneUnchecked();
    const CCheckTreeNode* top = seriesTree->GetFirstChild();
    // After the pruning a top node without children is worth exporting only if it is a series
    // itself, as it can be when one series was asked for.
    if (!top || (!top->GetFirstChild() && top->m_typeCode != CExportDataTreeNode::kSeries))
        return false;

    auto columnTree = std::make_unique<CExportDataTreeNode>(CExportDataTreeNode::kRoot, "Root");
    columnTree->AddChild(BuildExportDataNode(*this, groupId, dataId, true, false).release());
    // An empty column list keeps the checks the builder set. A filled one replaces them, so only
    // the named fields stay checked.
    if (!columns.empty()) {
        columnTree->ClearFieldChecks();
        for (const std::string& name : columns)
            columnTree->CheckFieldByName(name);
    }

    // A bare file name goes to the work directory. The two are joined as plain text, so the
    // directory has to end with its separator.
    std::string target = path;
    if (target.find('/') == std::string::npos)
        target = App().GetWorkDirectory() + target;
    // Written beside the file and put in its place only when whole: a failed export keeps the file
    // that was there.
    std::string reason;
    const foundation::FileRewriteResult result = foundation::WriteFileThroughTemporary(
        target, foundation::TemporaryPathBeside(target),
        [&](std::ostream& file) {
            // Task 0 means no progress display: the writers below then create no child tasks and
            // ask for no stop.
            return WriteExportData(0, seriesTree.get(), columnTree.get(), file, dateFormat, start, end);
        },
        reason);
    if (!reason.empty())
        App().ReportFileException(target, reason);
    return result == foundation::FileRewriteResult::kDone;
}

bool CUDBDatabase::WriteExportData(TaskHandle task, CCheckTreeNode* seriesTree, CCheckTreeNode* columnTree,
                                   std::ostream& file, const std::string& dateFormat, const DateTime& start,
                                   const DateTime& end)
{
    if (!seriesTree || !columnTree)
        return false;
    // The checked fields are gathered under a root of their own, because the header and the series
    // writer walk one flat row of siblings and do not descend.
    auto columns = std::make_unique<CExportDataTreeNode>(CExportDataTreeNode::kRoot, "Root");
    columnTree->ExtractNodesWithType(columns.get(), CExportDataTreeNode::kField);
    columns->PruneUnchecked();
    if (!columns->GetFirstChild())
        return false;

    // Each column closes the quote of the one before it and opens its own, and the last quote is
    // added after the loop. Fields Open and Close give "Ticker","Open","Close".
    file << "\"Ticker";
    for (const CCheckTreeNode* column = columns->GetFirstChild(); column; column = column->GetNextSibling())
        file << "\",\"" << column->m_name;
    file << "\"" << kLineEnd;
    // The header is written without a check of its own, so the stream state is asked for at the
    // end.
    return WriteExportDataNode(task, seriesTree, columns.get(), file, dateFormat, start, end) && file.good();
}

bool CUDBDatabase::WriteExportDataNode(TaskHandle task, CCheckTreeNode* node, CCheckTreeNode* columns,
                                       std::ostream& file, const std::string& dateFormat, const DateTime& start,
                                       const DateTime& end)
{
    if (!node || !columns)
        return false;
    auto& app = App();
    // Siblings in a loop, children by recursion: a group of many series does not nest deeply.
    for (; node; node = node->GetNextSibling()) {
        if (task && app.ShouldTaskStop(task, true))
            return false;
        // IsExportDataNode has to hold before the cast below; a group node falls through to its
        // children.
        if (node->m_typeCode == CExportDataTreeNode::kSeries && node->IsSelected() && node->IsExportDataNode()) {
            auto& series = static_cast<CExportDataTreeNode&>(*node);
            const long dataId = series.m_seriesId;
            foundation::TaskScope child(task ? app.AddSeriesTask(task, kTaskExporting, dataId, 0, {}) : 0);
            // A stop of the child task ends this one series early without counting as a failure.
            // Whether the whole export ends is asked of the parent task at the next node.
            auto stopped = [&] { return child && app.ShouldTaskStop(child, true); };
            CUDBSeriesSet set(this, dataId, series.m_groupId);
            set.SetDateFilter(start, end);
            bool failed = false;
            // A series whose read lock is not granted is left out: the export goes on without it.
            if (set.OpenLocked(0, child) == CUDBSeriesSet::kOpened) {
                failed = !foundation::Guarded([&] {
                    if (set.IsEOF())
                        return;
                    // The rows are counted by walking the set once and going back to the first, a
                    // cost paid only if there is a progress display to feed.
                    if (child) {
                        long rows = 0;
                        for (; !set.IsEOF(); set.MoveNext())
                            ++rows;
                        set.MoveFirst();
                        long count = 0;
                        for (const CCheckTreeNode* c = columns->GetFirstChild(); c; c = c->GetNextSibling())
                            ++count;
                        // One step for each row and one for each column, matching the two places
                        // that advance the task: 250 bars with 4 fields make 254 steps.
                        app.SetTaskStepCount(child, rows + count);
                    }
                    const std::string ticker = GetSeriesTicker(dataId);
                    std::vector<std::string> columnNames;
                    for (CCheckTreeNode* column = columns->GetFirstChild(); column && !stopped();
                         column = column->GetNextSibling()) {
                        std::string name = column->GetNameOrText();
                        // A field this series lacks keeps its place with an empty name, so later
                        // values stay under their headings. With the second of three fields
                        // missing, a line reads ticker,1,,3.
                        if (FindSeriesFieldId(dataId, name, true) == 0)
                            name.clear();
                        else
                            foundation::DotToTilde(name);
                        // The column nodes are shared by the whole export, so this holds the name
                        // for the series written last. It must be set before the name is moved
                        // into the list.
                        if (column->IsExportDataNode())
                            static_cast<CExportDataTreeNode*>(column)->m_columnName = name;
                        columnNames.push_back(std::move(name));
                        if (child)
                            app.AdvanceTaskProgress(child, 1);
                    }
                    foundation::DbValue value;
                    std::string line;
                    for (; !set.IsEOF() && !stopped(); set.MoveNext()) {
                        line = ticker;
                        for (const std::string& name : columnNames) {
                            line += ',';
                            if (name.empty())
                                continue;
                            set.GetFieldValueByName(name, value);
                            line += FormatStoredValue(value, dateFormat);
                        }
                        file << line << kLineEnd;
                        // The exception leaves the guarded block and sets failed, which ends the
                        // export instead of writing on to a broken stream.
                        if (!file)
                            throw std::runtime_error("The export file could not be written.");
                        if (child)
                            app.AdvanceTaskProgress(child, 1);
                    }
                });
                // Closed outside the guarded block, so that a series that failed halfway is closed
                // as well.
                set.Close();
            }
            child.Complete(failed);
            if (failed)
                return false;
        }
        if (node->GetFirstChild() &&
            !WriteExportDataNode(task, node->GetFirstChild(), columns, file, dateFormat, start, end))
            return false;
    }
    // The loop asks only before each node, so a stop that came during the last one is noticed
    // here.
    return !(task && app.ShouldTaskStop(task, true));
}
