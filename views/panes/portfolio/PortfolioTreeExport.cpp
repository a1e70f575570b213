// Export Data of the portfolio pane: the chosen data series and fields of the current series or
// group, written as comma-separated text.

#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/time/Period.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include "database/common/CheckTreeNode.h"
#include "database/common/FieldReferences.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/DataExportTree.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/FileRewrite.h"
#include "foundation/text/StringHelpers.h"
#include "views/panes/portfolio/PortfolioPaneHost.h"

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace views {

namespace {

constexpr int kSeriesDates = 18;
constexpr int kGroupDates = 33;
constexpr unsigned kExportDateOption = 512;
constexpr const char* kDataDirectory = "Data Directory";

std::string FolderOf(const std::string& path)
{
    // "data/a.csv" gives "data/", while a bare "a.csv" gives an empty string rather than "/",
    // which would mean the root.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? folder : folder + "/";
}

// The checked nodes of the type, in tree order.
void CheckedOfType(const CCheckTreeNode* node, std::int32_t type, std::vector<const CCheckTreeNode*>& found)
{
    // The walk covers the starting node's siblings too, and goes into the children of unchecked
    // nodes. The pointers collected belong to the tree and are valid only while its nodes exist.
    for (; node; node = node->GetNextSibling()) {
        if (node->m_typeCode == type && node->IsSelected())
            found.push_back(node);
        CheckedOfType(node->GetFirstChild(), type, found);
    }
}

// The first checked field that none of the checked series has any more (deleted since the list
// was made, by a client or another window); empty when each is there.
std::string DeletedChosenField(CUDBDatabase& database, const CCheckTreeNode& data, const CCheckTreeNode& fields)
{
    std::vector<const CCheckTreeNode*> series, columns;
    CheckedOfType(&data, CExportDataTreeNode::kSeries, series);
    CheckedOfType(&fields, CExportDataTreeNode::kField, columns);
    // Without this return, any_of over an empty list would be false and the first checked field
    // would be reported as deleted.
    if (series.empty())
        return {};
    for (const CCheckTreeNode* column : columns) {
        const std::string name = column->GetNameOrText();
        // One series that still has the field is enough: with two series checked, a field found in
        // just one of them passes, and a field found in neither is returned.
        const bool there = std::any_of(series.begin(), series.end(), [&](const CCheckTreeNode* s) {
            const long id = s->IsExportDataNode() ? static_cast<const CExportDataTreeNode*>(s)->m_seriesId : 0;
            return id != 0 &&
                   foundation::GuardedAllOr(true, [&] { return database.FindSeriesFieldId(id, name, true) != 0; });
        });
        if (!there)
            return name;
    }
    return {};
}

} // namespace

// Runs as a chain of steps joined by proceed: date range, choice of data, choice of fields, file
// name, checks for deletions, then writing. A step that is cancelled or finds nothing clears the
// flag, and the later steps are passed over without an early return.
void CPortfolioTreeWindow::OnExportData()
{
    // The hold lasts until the method returns, so it spans the dialogs as well as the writing; the
    // raw pointer taken from it must not be kept any longer.
    database::PortfolioHold held(m_host, "PTW:E");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // With no group selected, the export starts from the top group. A selected series takes
    // precedence over the group when the date range is read.
    const long group = m_selectedGroup != 0 ? m_selectedGroup : database::GroupRow::kTopGroupId;
    const long series = m_selectedSeries;
    foundation::DateTime first = foundation::DateTime::Null(), last = foundation::DateTime::Null();
    std::int32_t periods = 0;
    foundation::Guarded([&] {
        if (series != 0)
            database->MergeSeriesDateRange(series, first, last, periods, kSeriesDates);
        else
            database->MergeGroupDateRange(group, first, last, periods, kGroupDates);
    });
    // Moves the top byte of periods to bits 8 to 15 and bit 16 to bit 0: 0x81010000 becomes
    // 0x8101, and 0x8301 once the export option is added. The cast to unsigned comes first because
    // shifting a negative value right would fill in ones from the sign.
    const unsigned flags = ((static_cast<unsigned>(periods) >> 24) << 8) | ((static_cast<unsigned>(periods) >> 16) & 1);
    const std::string dateFormat =
        m_host.GetDateTimeFormat((periods & foundation::kPeriodIntradayBit) != 0, flags | kExportDateOption);
    // Both selection dialogs are given these same two variables, so when the first dialog is
    // skipped they are still null on reaching the second.
    foundation::DateTime start = foundation::DateTime::Null(), end = foundation::DateTime::Null();

    // The data: for a group the user chooses its series and the range.
    auto data = std::make_unique<CExportDataTreeNode>(CExportDataTreeNode::kRoot, "Root");
    // release() gives the node up to the tree, so it is reached through GetFirstChild() from here
    // on.
    data->AddChild(BuildExportDataNode(*database, group, series, false, true).release());
    const CCheckTreeNode* top = data->GetFirstChild();
    bool proceed = true;
    // A top node without children leaves nothing to choose between, so the dialog is skipped and
    // the export goes on.
    if (top && top->GetFirstChild())
        proceed = m_host.ChooseExportSelection(this, *data, false, first, last, periods, start, end);
    if (proceed) {
        data->PruneUnchecked();
        // Fetched again because pruning may have removed the node that top pointed to.
        top = data->GetFirstChild();
        // A childless top node is acceptable only if it is itself a series; a group left without
        // children has nothing to write.
        if (!top || (!top->GetFirstChild() && top->m_typeCode != CExportDataTreeNode::kSeries)) {
            m_host.Dialogs().Warn(this, "No Data", "No data was found to export or none was selected.");
            proceed = false;
        }
    }
    // The fields.
    auto fields = std::make_unique<CExportDataTreeNode>(CExportDataTreeNode::kRoot, "Root");
    if (proceed) {
        // The fourth argument, false for the data tree above, is true here to build the tree of
        // fields, and the dialog call below is switched in the same way.
        fields->AddChild(BuildExportDataNode(*database, group, series, true, true).release());
        proceed = m_host.ChooseExportSelection(this, *fields, true, first, last, periods, start, end);
    }
    // The file: proposed after the ticker, or the series' or group's name.
    std::string path;
    if (proceed) {
        std::string name = foundation::GuardedOr(std::string(), [&] { return database->GetSeriesTicker(series); });
        if (name.empty())
            name = foundation::GuardedOr(std::string(), [&] {
                return database->GetSeriesOrGroupName(series, series != 0 ? 0 : group, true, false);
            });
        // Cleaning comes after both lookups and before the last test for an empty name, so a name
        // that cleaning leaves empty also falls back to "Export".
        foundation::MakeFileNameSafeKeepCommas(name);
        if (name.empty())
            name = "Export";
        const std::string folder =
            m_host.GetSetting(kDataDirectory, foundation::App().GetInstallDirectory() + "Sample Data/");
        // A slash is added only where it is missing: "data" becomes "data/", "data/" stays as it
        // is, and an empty folder stays empty rather than becoming the root.
        path = m_host.ChooseExportFile(this, folder.empty() || folder.back() == '/' ? folder : folder + "/",
                                       name + ".csv");
        // An empty path means that no file was chosen, and the export ends without a message.
        proceed = !path.empty();
    }
    // The number of checked series becomes the step total of the task created for each attempt.
    const int steps = data->CountCheckedById(CExportDataTreeNode::kSeries);
    // The series may have been deleted elsewhere while the user chose: nothing is left to export.
    if (proceed && series != 0 && !foundation::GuardedAllOr(true, [&] { return database->SeriesExists(series); })) {
        m_host.Dialogs().Warn(this, "Data Series Deleted",
                              "This data series was deleted while it was being exported.\n\nNothing was exported.");
        // Clearing the flag also skips the field check below, so a deleted series brings up one
        // warning and not two.
        proceed = false;
    }
    if (proceed) {
        if (const std::string gone = DeletedChosenField(*database, *data, *fields); !gone.empty()) {
            m_host.Dialogs().Warn(this, database::kFieldDeletedTitle,
                                  "The field " + foundation::QuoteText(gone) +
                                      " was deleted while it was being exported (in another window or by an "
                                      "automation client).\n\nNothing was exported.");
            proceed = false;
        }
    }
    // Goes round again only when the file could not be opened and another path was chosen; success
    // and other failures leave by break.
    while (proceed) {
        // Declared inside the loop so that each attempt has a task of its own, completed before a
        // warning is shown.
        foundation::TaskScope task(foundation::App().AddTask(0, kTaskExporting, "Selected Data", steps));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Written beside the target and put in its place only when whole: a failed export keeps
        // the file that was there.
        std::string reason;
        const foundation::FileRewriteResult result = foundation::WriteFileThroughTemporary(
            path, foundation::TemporaryPathBeside(path),
            [&](std::ostream& file) {
                return database->WriteExportData(task, data.get(), fields.get(), file, dateFormat, start, end);
            },
            reason);
        // Qt stacks override cursors, so each set needs its restore, and it comes before the
        // dialogs so that they do not appear under the wait cursor.
        QApplication::restoreOverrideCursor();
        const bool written = result == foundation::FileRewriteResult::kDone;
        task.Complete(!written);
        if (written) {
            // The folder is remembered only after a successful export, so a path that failed does
            // not become the next proposal.
            m_host.SetSetting(kDataDirectory, FolderOf(path));
            break;
        }
        if (result == foundation::FileRewriteResult::kNotOpened) {
            // Another name or folder is asked for.
            m_host.Dialogs().Warn(this, "Error Creating File",
                                  "There was an error creating the file " + path + "\nTry another name or path.");
            // Offers the failed path again as a starting point: "data/a.csv" opens on "data/" with
            // "a.csv" filled in.
            path = m_host.ChooseExportFile(this, FolderOf(path), std::filesystem::path(path).filename().string());
            proceed = !path.empty();
            continue;
        }
        m_host.Dialogs().Warn(this, "Export Failed",
                              "The data could not be exported to " + path + ":\n" +
                                  (reason.empty() ? std::string("no field was chosen, a data series could not be "
                                                                "read, or the export was cancelled")
                                                  : reason) +
                                  "\n\nAny file that was there is unchanged.");
        break;
    }
}

} // namespace views
