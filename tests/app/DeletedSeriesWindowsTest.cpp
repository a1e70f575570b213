// The windows of a series that is deleted, in the real program: each window kind that shows the
// series (a chart and a spreadsheet of its default views, which hold the series' primary signal
// beside its fields) closes, whether the pane's Remove Data or an automation client deletes it,
// and no saved view row is written for the series afterwards; the windows of another series stay
// and keep their views.

#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/setup/AutomationSetup.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "userpath/UserPath.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace deletedwindows {
namespace {

using Answer = dialogs::DialogServices::Answer;
using Tree = views::CPortfolioTreeWindow;

std::string Bars(double base)
{
    std::string text = "Date,Close,Volume\n";
    for (int day = 1; day <= 20; ++day)
        text += "01/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2024," + std::to_string(base + day) +
                "," + std::to_string(1000 + day) + "\n";
    return text;
}

enum class Kind { kChart, kSpreadsheet };
enum class Deleter { kPane, kClient };

struct Case {
    const char* name;
    Kind kind;
    Deleter deleter;
};

class DeletedSeriesWindows : public userpath::UserPathTest, public testing::WithParamInterface<Case> {
protected:
    // A series whose primary signal is one of its fields, so that its default views show
    // "<Primary Signal>" beside the fields the deletion takes away.
    long SeriesWithSignal(const std::string& ticker, double base)
    {
        const long id = ImportTextSeries(ticker, Bars(base));
        EXPECT_NE(id, 0);
        CDatabaseManager& pool = *App().Pool();
        CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        EXPECT_NE(db, nullptr);
        if (db) {
            db->SetSeriesSignalField(
                kBuiltInPrimarySignal, id,
                ReadNumber("SELECT [Field ID] FROM [Fields] WHERE [Name] = 'Close' AND [Data ID] = ?",
                           std::to_string(id)));
            pool.ReleaseDatabase("TEST", db);
        }
        return id;
    }

    // The window of the series the pane opens with its default view, or null.
    QWidget* Open(long series, Kind kind)
    {
        const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>(
            [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); }, std::chrono::seconds(5));
        EXPECT_TRUE(ChoosePaneMenuItem(
            series, 1, kind == Kind::kChart ? Tree::kCmdDisplayChartDialog : Tree::kCmdDisplaySpreadsheet));
        EXPECT_TRUE(WaitUntilIdle());
        return WindowOf(series, kind);
    }

    QWidget* WindowOf(long series, Kind kind)
    {
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList()) {
            if (auto* chart = qobject_cast<app::ChartWindow*>(sub->widget());
                chart && kind == Kind::kChart && chart->View().GetDoc().GetDataId() == series)
                return chart;
            if (auto* sheet = qobject_cast<app::SpreadsheetWindow*>(sub->widget());
                sheet && kind == Kind::kSpreadsheet && sheet->View().Document().GetDataId() == series)
                return sheet;
        }
        return nullptr;
    }

    long Views(long series) const
    {
        return ReadNumber("SELECT COUNT(*) FROM [Data Views] WHERE [Data ID] = ?", std::to_string(series));
    }
};

TEST_P(DeletedSeriesWindows, EveryWindowOfTheSeriesClosesAndNoViewIsWrittenForIt)
{
    const Case c = GetParam();
    const long doomed = SeriesWithSignal("GONE", 50.0);
    const long kept = SeriesWithSignal("KEPT", 80.0);
    ASSERT_NE(doomed, 0);
    ASSERT_NE(kept, 0);
    QWidget* window = Open(doomed, c.kind);
    ASSERT_NE(window, nullptr);
    if (c.kind == Kind::kChart) {
        const std::vector<std::string> legend = static_cast<app::ChartWindow*>(window)->View().GetLegendNames();
        ASSERT_NE(std::find(legend.begin(), legend.end(), "<Primary Signal>"), legend.end())
            << "the chart shows the series' signal";
    }
    ASSERT_NE(Open(kept, c.kind), nullptr);

    std::unique_ptr<app::AutomationSetup> automation;
    if (c.deleter == Deleter::kPane) {
        Dialogs().QueueAnswer(Answer::Yes);
        ASSERT_TRUE(ChoosePaneMenuItem(doomed, 1, Tree::kCmdRemoveData));
    } else {
        automation = std::make_unique<app::AutomationSetup>(App());
        automation::CAutoVQDataSeries client(automation->Host());
        ASSERT_EQ(client.SetID(doomed), automation::S_OK);
        ASSERT_EQ(client.Delete(), automation::S_OK);
    }
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(SeriesId("GONE"), 0) << "the series was deleted";
    EXPECT_TRUE(userpath::WaitFor([&] { return WindowOf(doomed, c.kind) == nullptr; }))
        << "the window of the deleted series stays open";
    EXPECT_NE(WindowOf(kept, c.kind), nullptr) << "the other series' window stays";
    EXPECT_EQ(Views(doomed), 0) << "the deletion leaves no view of the series";

    // Closing every window, as the end of the program does, writes the views of what is open.
    ASSERT_TRUE(Trigger(app::kCmdCloseAllWindows));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Views(doomed), 0) << "a view was written for a series that is gone";
    EXPECT_GT(Views(kept), 0) << "the living series' window keeps its last view";
}

INSTANTIATE_TEST_SUITE_P(WindowsAndDeleters, DeletedSeriesWindows,
                         testing::Values(Case{"ChartByThePane", Kind::kChart, Deleter::kPane},
                                         Case{"ChartByAClient", Kind::kChart, Deleter::kClient},
                                         Case{"SpreadsheetByThePane", Kind::kSpreadsheet, Deleter::kPane},
                                         Case{"SpreadsheetByAClient", Kind::kSpreadsheet, Deleter::kClient}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace deletedwindows
