// The Portfolio View of the program while a streaming feed announces value changes from its own
// thread, as the feeds send them.

#include "database/common/ChangeFlags.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "foundation/AppServices.h"
#include "userpath/UserPath.h"
#include "app/frame/MainFrame.h"
#include "views/panes/portfolio/PortfolioTreeModel.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class PortfolioPaneUnderNotices : public userpath::UserPathTest {
protected:
    void SetUp() override
    {
        UserPathTest::SetUp();
        // The stream's notices are gathered at the program's own pace.
        views::CPortfolioTreeWindow::SetValueRefreshPace(views::CPortfolioTreeWindow::kValueRefreshPace);
        m_tech = AddGroup("Tech");
        ASSERT_GT(m_tech, 1);
        m_aaa = ImportTextSeries("AAA", "Date,Close\n03/03/2025,11\n03/04/2025,12\n03/05/2025,13\n", m_tech);
        m_bbb = ImportTextSeries("BBB", "Date,Close\n03/03/2025,21.5\n03/04/2025,22.5\n03/05/2025,23.5\n", m_tech);
        ASSERT_GT(m_aaa, 0);
        ASSERT_GT(m_bbb, 0);
        // The rest of the portfolio, whose rows the stream leaves alone.
        m_energy = AddGroup("Energy");
        ASSERT_GT(m_energy, 1);
        for (int n = 1; n <= kOtherSeries; ++n)
            ASSERT_GT(ImportTextSeries("E" + std::to_string(n), "Date,Close\n03/03/2025,5\n03/04/2025,6\n", m_energy),
                      0);
        m_close = ReadNumber("SELECT [Field ID] FROM [Fields] WHERE [Data ID] = ? AND [Name] = 'Close'",
                             std::to_string(m_aaa));
        ASSERT_GT(m_close, 0);
        ASSERT_TRUE(WaitUntilIdle());
    }

    static constexpr int kOtherSeries = 40;
    long m_tech = 0, m_energy = 0, m_aaa = 0, m_bbb = 0, m_close = 0;
};

// A feed's thread announces new values of two series and a field 25 times a second, with a chart
// and a spreadsheet of the series open: the pane settles between its passes (it is loading only
// while a pass really runs, never for the whole stream), it still shows the stream's values while
// the stream lasts, and once the stream ends it is idle with the last values shown.
TEST_F(PortfolioPaneUnderNotices, ThePaneSettlesWhileValueNoticesKeepComing)
{
    views::CPortfolioTreeWindow& tree = PortfolioTree();
    ASSERT_GE(PortfolioRow(m_aaa, m_tech), 0);
    ASSERT_TRUE(Frame().OpenChartView(0, m_aaa, 0, viewmodel::kDefaultViewId));
    ASSERT_TRUE(Frame().OpenSpreadsheetView(0, m_aaa, 0, viewmodel::kDefaultViewId));
    ASSERT_TRUE(WaitUntilIdle());
    std::atomic<bool> streaming{true};
    std::atomic<int> sent{0};
    std::thread feed([&] {
        auto next = std::chrono::steady_clock::now();
        while (streaming) {
            foundation::App().NotifySeriesChanged({.dataId = m_aaa, .flags = kChangeValues});
            foundation::App().NotifySeriesChanged({.dataId = m_bbb, .flags = kChangeValues});
            foundation::App().NotifyFieldChanged({.fieldId = m_close, .flags = CUDBDatabase::kChangeFieldValues});
            ++sent;
            // The feed's pace: 25 rounds a second.
            next += 40ms;
            std::this_thread::sleep_until(next);
        }
    });
    // Four seconds of the stream (100 rounds), watched as the event loop runs: the longest
    // stretch the pane spends loading, and how many passes it starts (each pass first shows the
    // changed rows' cells as "*", a flicker the user sees).
    using Clock = std::chrono::steady_clock;
    Clock::duration longestLoading{};
    Clock::time_point loadingSince{};
    bool loading = false;
    int passes = 0;
    views::PortfolioTreeModel& model = tree.Model();
    const int row = PortfolioRow(m_aaa, m_tech);
    const QMetaObject::Connection marks = QObject::connect(
        &model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& first, const QModelIndex& last) {
            if (row >= first.row() && row <= last.row() && model.ColumnCount() > views::kFirstDisplayColumn &&
                model.Cell(row, views::kFirstDisplayColumn)->text == "*")
                ++passes;
        });
    userpath::WaitFor(
        [&] {
            const auto now = Clock::now();
            if (tree.IsLoading() && !loading) {
                loading = true;
                loadingSince = now;
            } else if (!tree.IsLoading() && loading) {
                loading = false;
            }
            if (loading)
                longestLoading = std::max(longestLoading, now - loadingSince);
            return sent.load() >= 100;
        },
        30s);
    const int rounds = sent.load();
    streaming = false;
    feed.join();
    QObject::disconnect(marks);
    const auto longestMs = std::chrono::duration_cast<std::chrono::milliseconds>(longestLoading).count();
    EXPECT_GE(rounds, 100);
    EXPECT_LT(longestMs, 1000) << "the pane stayed loading for " << longestMs << " ms of the stream (" << passes
                               << " passes in " << rounds << " rounds of notices)";
    EXPECT_GE(passes, 1) << "the stream's values were never shown while it lasted";
    EXPECT_LE(passes, rounds / 5) << "the refreshes are not gathered: " << passes << " passes in " << rounds
                                  << " rounds of notices";
    EXPECT_TRUE(WaitUntilIdle()) << "idle once the stream has ended";
    EXPECT_FALSE(tree.IsLoading());
}

} // namespace
