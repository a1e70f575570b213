// The user path waits for the program to be idle before it reads what an import stored: an import
// that has left the import queue but is still ending (its file's report, the queue's task, the
// last event) is not idle yet.

#include "userpath/UserPath.h"

#include "app/frame/PortfolioPane.h"
#include "app/setup/AutomationSetup.h"
#include "automation/AutoResult.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "import/ImportServices.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

// Holds the import's worker in the event that the queue ran empty, from its install until it is
// released or destroyed; every other event passes on to the program's listener.
class QueueEndHold : public import::ImportEventSink {
public:
    QueueEndHold() : m_previous(import::InstallImportEventSink(this)) {}
    ~QueueEndHold() override
    {
        Release();
        import::InstallImportEventSink(m_previous);
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_inside == 0; });
    }
    QueueEndHold(const QueueEndHold&) = delete;
    QueueEndHold& operator=(const QueueEndHold&) = delete;

    void FireImportEvent(int code, long dataId, double date) override
    {
        if (m_previous)
            m_previous->FireImportEvent(code, dataId, date);
        if (code != import::kEventImportOver)
            return;
        std::unique_lock lock(m_lock);
        ++m_inside;
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released; });
        --m_inside;
        m_changed.notify_all();
    }
    bool Reached()
    {
        std::lock_guard lock(m_lock);
        return m_reached;
    }
    void Release()
    {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    import::ImportEventSink* m_previous;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_released = false;
    int m_inside = 0;
};

using ImportsAndTheIdleCheck = userpath::UserPathTest;

TEST_F(ImportsAndTheIdleCheck, AnImportOutOfTheQueueThatHasNotEndedIsNotIdle)
{
    const long series = ImportTextSeries("QQA", "Date,Close\n01/05/2004,10\n01/06/2004,11\n");
    ASSERT_NE(series, 0);
    ASSERT_TRUE(WaitUntilIdle());
    // A client's import of the same bars, held where it has left the queue and is ending: it
    // brings no new bar, so nothing else of the program has work while it is held.
    const std::filesystem::path file = Scratch() / "client" / "QQA.csv";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "Date,Close\n01/05/2004,10\n01/06/2004,11\n";
    QueueEndHold hold;
    app::AutomationSetup automation(App());
    automation::CAutoVQGroup portfolio(automation.Host());
    ASSERT_EQ(portfolio.SetID(1), automation::S_OK);
    ASSERT_EQ(portfolio.ImportDataFromFile(file.string(), false), automation::S_OK);
    ASSERT_TRUE(userpath::WaitFor([&] { return hold.Reached(); }));
    // The pane reloads for the import meanwhile; once it has, nothing but the held import is left.
    ASSERT_TRUE(userpath::WaitFor([&] {
        app::PortfolioPane* pane = Frame().PortfolioPaneWindow();
        return pane && !pane->Tree().IsLoading() && !pane->Tree().IsRefreshPending();
    }));
    EXPECT_FALSE(IsIdle()) << "idle while the import is ending";
    hold.Release();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(IsIdle());
    EXPECT_EQ(ReadRow("SELECT count(*) FROM [Data] WHERE [Ticker] = ?", "QQA"), "1");
    EXPECT_EQ(ReadRow("SELECT group_concat(CAST(\"Close\" AS INTEGER), ',') FROM (SELECT \"Close\" FROM \"" +
                          CUDBSeriesTable::TableNameFor(series, 0) + "\" ORDER BY \"Date\")",
                      ""),
              "10,11");
}

} // namespace
