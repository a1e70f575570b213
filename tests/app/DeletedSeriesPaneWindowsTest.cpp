// The dialogs the user opens on one series from the pane or the spreadsheet (the split wizard, the
// spreadsheet's Remove Data... and Insert Dates, Export Data...), each open while an automation
// client deletes the series: the dialog closes by itself as its Cancel, the user is told once, no
// "failed" box comes, and no row is left for the deleted series.

#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "dialogs/common/checktree/CheckTreeDialogs.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/data/series/SplitAdjustValuePage.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QDBusMessage>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

namespace deletedpanewindows {
namespace {

using Answer = dialogs::DialogServices::Answer;
using Tree = views::CPortfolioTreeWindow;

std::string Bars()
{
    std::string text = "Date,Close,Volume\n";
    for (int day = 1; day <= 20; ++day)
        text += "01/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2024," + std::to_string(50 + day) +
                "," + std::to_string(1000 + day) + "\n";
    return text;
}

enum class Window { kSplitFromThePane, kSplitFromTheSpreadsheet, kRemoveData, kInsertDates, kExport };

struct Case {
    const char* name;
    Window window;
};

// Titles of the boxes that say an operation failed or found nothing: none may come.
constexpr const char* kFailureTitles[] = {"Split Adjustment Failed", "Nothing To Adjust", "Export Failed", "No Data",
                                          "Error Creating File",     "Invalid Date"};

class DeletedSeriesPaneWindows : public userpath::UserPathTest, public testing::WithParamInterface<Case> {
protected:
    app::SpreadsheetWindow* OpenSpreadsheet(long series)
    {
        const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>(
            [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); }, std::chrono::seconds(5));
        EXPECT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdDisplaySpreadsheet));
        EXPECT_TRUE(WaitUntilIdle());
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* sheet = qobject_cast<app::SpreadsheetWindow*>(sub->widget());
                sheet && sheet->View().Document().GetDataId() == series)
                return sheet;
        return nullptr;
    }

    // The spreadsheet's menu command on its fourth row, as its context menu gives it.
    static bool RunOnARow(app::SpreadsheetWindow& sheet, int command)
    {
        CSeriesGridView& grid = sheet.View();
        if (!userpath::WaitFor([&] { return !grid.IsLoading(); }))
            return false;
        grid.setCurrentIndex(grid.Model().index(3, 0));
        grid.BuildContextMenu(3, 0);
        grid.RunCommand(command);
        return true;
    }

    int Failures()
    {
        int count = 0;
        for (const char* title : kFailureTitles)
            count += Dialogs().CountTitled(title);
        return count;
    }

    long Rows(const std::string& query, long series) const { return ReadNumber(query, std::to_string(series)); }
};

TEST_P(DeletedSeriesPaneWindows, TheDialogClosesAsItsCancelAndNothingIsWrittenForTheSeries)
{
    const Case c = GetParam();
    const long series = ImportTextSeries("GONE", Bars());
    ASSERT_NE(series, 0);
    ASSERT_GT(Rows("SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = ?", series), 0);

    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString seriesPath =
        userpath::BusClient::PathOf(bus.Call("/com/brelwick/Orvanta/Application", "FindDataSeries", {QString("GONE")}));
    ASSERT_FALSE(seriesPath.isEmpty());

    const int told = Dialogs().CountTitled("Data Series Deleted");
    const int failures = Failures();
    bool opened = false;
    bool closedByItself = false;
    // The dialog open when the client deletes; when it stays, the user goes on in it (what
    // follows shows the fault) and at last cancels it.
    const auto deleteAndWait = [&](QDialog& dialog, const std::function<void()>& goOn) {
        opened = true;
        bool closed = false;
        QObject::connect(&dialog, &QDialog::finished, [&] { closed = true; });
        const QDBusMessage reply = bus.Call(seriesPath, "Delete");
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        closedByItself = userpath::WaitFor([&] { return closed; }, std::chrono::seconds(20));
        if (closedByItself)
            return;
        Dialogs().QueueAnswer(Answer::Ok);
        goOn();
        if (!closed)
            dialog.reject();
    };

    app::SpreadsheetWindow* sheet = nullptr;
    if (c.window == Window::kSplitFromTheSpreadsheet || c.window == Window::kRemoveData ||
        c.window == Window::kInsertDates) {
        sheet = OpenSpreadsheet(series);
        ASSERT_NE(sheet, nullptr);
    }
    switch (c.window) {
    case Window::kSplitFromThePane:
    case Window::kSplitFromTheSpreadsheet: {
        const auto wizard = WhenOpens<dialogs::CSplitAdjustSheet>([&](dialogs::CSplitAdjustSheet& split) {
            deleteAndWait(split, [&] {
                userpath::Click(split.NextButton());
                userpath::Click(split.FinishButton());
            });
        });
        if (sheet)
            ASSERT_TRUE(RunOnARow(*sheet, CSeriesGridView::kCmdSplitAdjust));
        else
            ASSERT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdSplitAdjust));
        EXPECT_TRUE(wizard.Ran());
        break;
    }
    case Window::kRemoveData: {
        const auto remove = WhenOpens<dialogs::CRemoveDateRangeDialog>([&](dialogs::CRemoveDateRangeDialog& dialog) {
            deleteAndWait(dialog, [&] { userpath::Click(userpath::ButtonNamed(dialog, "OK")); });
        });
        ASSERT_TRUE(RunOnARow(*sheet, CSeriesGridView::kCmdRemoveData));
        EXPECT_TRUE(remove.Ran());
        break;
    }
    case Window::kInsertDates: {
        const auto insert = WhenOpens<dialogs::CInsertDateRangeDialog>([&](dialogs::CInsertDateRangeDialog& dialog) {
            deleteAndWait(dialog, [&] { userpath::Click(userpath::ButtonNamed(dialog, "OK")); });
        });
        ASSERT_TRUE(RunOnARow(*sheet, CSeriesGridView::kCmdInsertDates));
        EXPECT_TRUE(insert.Ran());
        break;
    }
    case Window::kExport: {
        const auto choose = WhenOpens<dialogs::CExportDataTreeDialog>([&](dialogs::CExportDataTreeDialog& dialog) {
            deleteAndWait(dialog, [&] { userpath::Click(userpath::ButtonNamed(dialog, "OK")); });
        });
        ASSERT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdExportData));
        EXPECT_TRUE(choose.Ran());
        break;
    }
    }
    ASSERT_TRUE(opened) << "the dialog did not open";
    EXPECT_TRUE(closedByItself) << "the dialog stayed open on a deleted series";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(SeriesId("GONE"), 0) << "the series was deleted";
    EXPECT_EQ(Dialogs().CountTitled("Data Series Deleted"), told + 1) << "the user is told once";
    EXPECT_EQ(Failures(), failures) << "a failure or nothing-done box came";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Data] WHERE [Data ID] = ?", series), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = ?", series), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Data Views] WHERE [Data ID] = ?", series), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Data Series:' || ?", series), 0)
        << "the series' bars are left";
    // The spreadsheet of the series went with it, after its dialog.
    if (sheet)
        EXPECT_TRUE(userpath::WaitFor([&] {
            for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
                if (qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                    return false;
            return true;
        })) << "the spreadsheet of the deleted series stays";
}

INSTANTIATE_TEST_SUITE_P(PaneAndSpreadsheetDialogs, DeletedSeriesPaneWindows,
                         testing::Values(Case{"SplitWizardFromThePane", Window::kSplitFromThePane},
                                         Case{"SplitWizardFromTheSpreadsheet", Window::kSplitFromTheSpreadsheet},
                                         Case{"RemoveDataInTheSpreadsheet", Window::kRemoveData},
                                         Case{"InsertDatesInTheSpreadsheet", Window::kInsertDates},
                                         Case{"ExportFromThePane", Window::kExport}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace deletedpanewindows
