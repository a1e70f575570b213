// Charts in the running program: opened by the frame's command, closed into the most recent
// view, and reopened with the workspace.

#include "app/frame/ChartWindow.h"
#include "AppTestFixture.h"
#include "app/frame/FrameCommands.h"
#include "database/PortfolioRows.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace apptest {
namespace {

// Each test starts with the program running and one daily series, AAA, stored in the TEST
// portfolio; the tests open charts on it through the frame.
class ChartWindows : public StartedProgram {
protected:
    void SetUp() override
    {
        // The base start comes first, because the pool used below belongs to the running program.
        StartedProgram::SetUp();
        CDatabaseManager& pool = *m_program->App().Pool();
        CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        ASSERT_NE(db, nullptr);
        m_series = portfoliorows::AddSeries(*db, "AAA", foundation::kPeriodDaily);
        // 30 rows, with closes from 10.0 (i = 0) to 39.0 (i = 29); the bar count expected of the
        // chart depends on this number.
        for (int i = 0; i < 30; ++i)
            db->Execute("INSERT INTO [" + CUDBSeriesTable::TableNameFor(m_series, 0) +
                            "] ([Date], [Close]) VALUES (?, ?)",
                        {foundation::DbValue(foundation::DateTime(2024, 1, 2) + i), foundation::DbValue(10.0 + i)});
        pool.ReleaseDatabase("TEST", db);
    }
    // Collected anew from the frame at each call, so the pointers hold only while those windows
    // are open; subwindows with other content are skipped by the cast.
    std::vector<app::ChartWindow*> Charts()
    {
        std::vector<app::ChartWindow*> charts;
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* chart = qobject_cast<app::ChartWindow*>(sub->widget()))
                charts.push_back(chart);
        return charts;
    }

    long m_series = 0;
};

TEST_F(ChartWindows, FrameOpensTheDefaultChartAndTheWorkspaceReopensIt)
{
    Frame().OpenChartView(0, m_series, 0, viewmodel::kDefaultViewId);
    // Fatal on a mismatch, since the lines below index the first chart.
    ASSERT_EQ(Charts().size(), 1u);
    CSeriesChartView& view = Charts()[0]->View();
    EXPECT_EQ(view.GetLegendNames(), (std::vector<std::string>{"Close"}));
    EXPECT_EQ(view.GetDoc().GetBarCount(), 30);
    app::CCurrentSelection selection;
    Charts()[0]->GetSelectionInfo(selection);
    EXPECT_EQ(selection.dataId, m_series);
    EXPECT_EQ(selection.viewKind, app::CCurrentSelection::kChart);

    // Views are recorded at close and reopened by the next start.
    m_program->App().Pool()->SetSetting("Restore Option", "Always");
    Frame().CloseApplication();
    // The old program is stopped by hand, because make_unique builds the new one before the
    // assignment destroys the old. The view reference taken above must not be used from here on.
    m_program->Stop();
    // The same scratch and work folders let the second start find what the first one stored.
    m_program = std::make_unique<TestProgram>(m_scratch, std::vector<std::string>{"--work-dir", m_work.string()});
    ASSERT_TRUE(m_program->App().InitInstance());
    ASSERT_EQ(Charts().size(), 1u);
    EXPECT_EQ(Charts()[0]->View().GetDoc().GetDataId(), m_series);
    EXPECT_EQ(Charts()[0]->View().GetLegendNames(), (std::vector<std::string>{"Close"}));
}

TEST_F(ChartWindows, NothingOpensForASeriesWithoutData)
{
    Frame().OpenChartView(0, 0, 0, viewmodel::kDefaultViewId);
    Frame().OpenChartView(0, 9999, 0, viewmodel::kDefaultViewId);
    EXPECT_TRUE(Charts().empty());
}

} // namespace
} // namespace apptest
