// The program's change notices while the user opens and closes windows: a worker that announces
// series and field changes never reaches a sheet that has closed, and an open chart that hears a
// burst of notices of its series reloads once.

#include "userpath/UserPath.h"

#include "app/OrvantaApp.h"
#include "app/frame/ChartWindow.h"
#include "app/frame/FieldCommands.h"
#include "app/frame/FrameCommands.h"
#include "app/services/ShellServices.h"
#include "database/common/ChangeFlags.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "processing/services/NotificationCenter.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <atomic>
#include <thread>

namespace apptest {
namespace {

using foundation::DateTime;

std::string DailyBars()
{
    std::string text = "Date,Open,High,Low,Close,Volume\n";
    for (int day = 6; day <= 31; ++day)
        text += "01/" + std::to_string(day) + "/2025,10,11,9," + std::to_string(10 + day * 0.1) + "," +
                std::to_string(1000 + day) + "\n";
    return text;
}

class NoticesAmongClosingWindows : public userpath::UserPathTest {
protected:
    void SetUp() override
    {
        UserPathTest::SetUp();
        m_acme = ImportTextSeries("ACME", DailyBars());
        ASSERT_GT(m_acme, 0);
        m_close = FieldId("Close");
        ASSERT_GT(m_close, 0);
        ASSERT_TRUE(WaitUntilIdle());
    }
    processing::NotificationCenter& Notices() { return App().Services().Notifications(); }

    long m_acme = 0;
    long m_close = 0;
};

// A worker announces changes of the series and of its field while the user opens and closes
// Modify Data Series and the field's sheet, forty times each: every sheet hears the notices
// while it is open, and none is reached once it has closed (ThreadSanitizer sees the worker's
// accesses against the sheet's freeing otherwise).
TEST_F(NoticesAmongClosingWindows, AWorkerNeverReachesASheetThatClosed)
{
    std::atomic<bool> stop{false};
    std::atomic<long> announced{0};
    // The worker announces as fast as it can: mostly that the field's processing code moved on
    // while another was pending, now and then that a data source changed the series' settings.
    // The sheets record both; the panes leave them alone, so the main thread keeps up.
    std::thread worker([&] {
        for (long n = 0; !stop.load(std::memory_order_relaxed); ++n) {
            if (n % 8 == 0)
                Notices().NotifySeriesChanged(
                    {.dataId = m_acme, .flags = kChangeSettings, .first = DateTime::Null(), .last = DateTime::Null()});
            Notices().NotifyFieldChanged({.fieldId = m_close,
                                          .flags = database::kChangeProcessingSuperseded,
                                          .first = DateTime::Null(),
                                          .last = DateTime::Null()});
            // Relaxed, here and where the sheets read it: the count must not order the worker's
            // calls before the closing of a sheet, only the program's own means may.
            announced.fetch_add(1, std::memory_order_relaxed);
        }
    });
    constexpr int kRounds = 40;
    int seriesSheets = 0, fieldSheets = 0;
    for (int round = 0; round < kRounds; ++round) {
        QApplication::setActiveWindow(&Frame());
        // Each sheet stays open until the worker has announced more while it was there.
        const userpath::DialogWatch series = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
            const long seen = announced.load(std::memory_order_relaxed);
            userpath::WaitFor([&] { return announced.load(std::memory_order_relaxed) > seen + 1; });
            ++seriesSheets;
            dialog.EndWithCancel();
        });
        ASSERT_TRUE(ChoosePaneMenuItem(m_acme, 1, views::CPortfolioTreeWindow::kCmdProperties));
        ASSERT_TRUE(series.Ran()) << round;

        const userpath::DialogWatch field = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& sheet) {
            const long seen = announced.load(std::memory_order_relaxed);
            userpath::WaitFor([&] { return announced.load(std::memory_order_relaxed) > seen + 1; });
            ++fieldSheets;
            static_cast<QDialog&>(sheet).reject();
        });
        Frame().Fields().ModifyField(m_close, m_acme, 1, dialogs::kEditPageFirst, &Frame());
        ASSERT_TRUE(field.Ran()) << round;
    }
    stop = true;
    worker.join();
    EXPECT_EQ(seriesSheets, kRounds);
    EXPECT_EQ(fieldSheets, kRounds);
    EXPECT_TRUE(WaitUntilIdle());
}

// A burst of notices of the series of an open chart, all come before the main thread gets to them,
// costs the chart one reading of its dates and one reload, not one per notice.
TEST_F(NoticesAmongClosingWindows, ABurstOfNoticesOfOneSeriesIsOneReloadOfItsChart)
{
    QApplication::setActiveWindow(&Frame());
    ASSERT_TRUE(ClickPortfolioRow(m_acme, 1));
    ASSERT_TRUE(Trigger(app::kCmdNewChart));
    const QList<QMdiSubWindow*> windows = Frame().MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    auto* chart = qobject_cast<app::ChartWindow*>(windows.front()->widget());
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(WaitUntilIdle());
    CSeriesChartDoc& doc = chart->View().GetDoc();
    ASSERT_EQ(doc.GetDataId(), m_acme);
    const long before = doc.DateLimitReads();

    constexpr int kBurst = 200;
    std::thread worker([&] {
        for (int i = 0; i < kBurst; ++i)
            Notices().NotifySeriesChanged(
                {.dataId = m_acme, .flags = kChangeValues, .first = DateTime::Null(), .last = DateTime::Null()});
    });
    worker.join();
    ASSERT_TRUE(WaitUntilIdle());
    // One for the notice, one for the reload it asks for.
    EXPECT_EQ(doc.DateLimitReads() - before, 2);
    EXPECT_FALSE(doc.IsUpdatePending()) << "the chart reloaded";
}

} // namespace
} // namespace apptest
