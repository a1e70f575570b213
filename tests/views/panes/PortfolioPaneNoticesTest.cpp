// The Portfolio View of the program while a streaming feed announces value changes from its own
// thread, as the feeds send them.

#include "database/common/ChangeFlags.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "foundation/AppServices.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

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

// A feed's thread announces new values of two series and a field 30 times a second: the pane
// finishes its pass between the notices (the stream does not keep it loading), and once the
// stream ends it is idle with the last values shown.
TEST_F(PortfolioPaneUnderNotices, ThePaneFinishesItsPassWhileValueNoticesKeepComing)
{
    views::CPortfolioTreeWindow& tree = PortfolioTree();
    ASSERT_GE(PortfolioRow(m_aaa, m_tech), 0);
    std::atomic<bool> streaming{true};
    std::atomic<int> sent{0};
    std::thread feed([&] {
        auto next = std::chrono::steady_clock::now();
        while (streaming) {
            foundation::App().NotifySeriesChanged({.dataId = m_aaa, .flags = kChangeValues});
            foundation::App().NotifySeriesChanged({.dataId = m_bbb, .flags = kChangeValues});
            foundation::App().NotifyFieldChanged({.fieldId = m_close, .flags = CUDBDatabase::kChangeFieldValues});
            ++sent;
            // The feed's pace: a notice every 33 ms.
            next += 33ms;
            std::this_thread::sleep_until(next);
        }
    });
    // A second of the stream, then a pass done between two notices while they keep coming.
    const bool finished = userpath::WaitFor([&] { return sent.load() >= 30 && !tree.IsLoading(); }, 30s);
    const int duringIdle = sent.load();
    streaming = false;
    feed.join();
    EXPECT_TRUE(finished) << "the pane stayed loading through " << duringIdle << " rounds of notices";
    EXPECT_TRUE(WaitUntilIdle()) << "idle once the stream has ended";
}

} // namespace
