#include "ProcessingPortfolio.h"

#include "database/portfolio/tables/UDBSeriesTable.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/dao/DaoSchema.h"
#include "processing/data/DataManager.h"
#include "processing/data/DataManagerHost.h"
#include "processing/services/GlobalLockSet.h"
#include "support/RecordingDiagnosticModeCheck.h"
#include "support/RecordingFieldMessageSink.h"
#include "support/RecordingMainThreadCheck.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Never on the main thread: read locks wait behind a waiting writer.
class TestHost : public processing::DataManagerHost,
                 public testsupport::RecordingMainThreadCheck,
                 public testsupport::RecordingDiagnosticModeCheck,
                 public testsupport::RecordingMessageSink,
                 public testsupport::RecordingFieldMessageSink {
public:
    TestHost() { answer = false; }
    bool ApplyGroupFieldToSeries(CUDBDatabase*, long fieldId) override
    {
        std::unique_lock lock(m_mutex);
        m_applied.push_back(fieldId);
        m_blockedNow = m_block;
        m_released.wait(lock, [&] { return !m_block; });
        m_blockedNow = false;
        return true;
    }
    void Unblock()
    {
        std::lock_guard lock(m_mutex);
        m_block = false;
        m_released.notify_all();
    }
    // The messages and then the field messages.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> all;
        for (const testsupport::PostedMessage& m : PostedMessages())
            all.push_back(std::to_string(m.source) + "/" + std::to_string(m.type) + " " + m.text);
        const std::vector<std::string> fields = FieldMessages();
        all.insert(all.end(), fields.begin(), fields.end());
        return all;
    }

    void BeginSeriesChange(long, long, bool) override { ++m_changesBegun; }
    void EndSeriesChange(long, long) override { ++m_changesEnded; }

    std::atomic<int> m_changesBegun{0};
    std::atomic<int> m_changesEnded{0};
    bool m_block = false;
    std::atomic<bool> m_blockedNow{false};
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<long> m_applied;
};

class DataManagerTest : public proctest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_manager = std::make_unique<CDataManager>(m_locks, m_pool.get(), &m_host, 1ms);
        m_series = AddSeries("ABC");
        CUDBSeriesTable table(m_db, m_series, 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        table.Close();
    }
    void TearDown() override
    {
        m_host.Unblock();
        m_manager.reset();
        PortfolioFixture::TearDown();
    }
    bool HasColumn(const std::string& name)
    {
        CUDBSeriesTable table(m_db, m_series, 0);
        return table.HasField(name);
    }
    // Waits until the manager's threads have nothing left (bounded).
    bool WaitIdle()
    {
        for (int i = 0; i < 2000; ++i) {
            if (m_manager->QueuedEntryCount(CDataManager::kUpdateThread) == 0 &&
                m_manager->QueuedEntryCount(CDataManager::kSeriesThread) == 0 && !m_manager->HasLiveThreads())
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    long PendingType(long fieldId)
    {
        return static_cast<long>(
            Scalar("SELECT [Pending Update Type] FROM [Fields] WHERE [Field ID] = " + std::to_string(fieldId)));
    }

    CGlobalLockSet m_locks;
    TestHost m_host;
    std::unique_ptr<CDataManager> m_manager;
    long m_series = 0;
};

TEST_F(DataManagerTest, FieldsOfASeriesShareOneEntryInQueuingOrderUntilStarted)
{
    const long a = AddFieldAwaitingColumn(m_series, "Alpha");
    const long b = AddFieldAwaitingColumn(m_series, "Beta");
    EXPECT_TRUE(m_manager->QueueFieldUpdate(b));
    EXPECT_TRUE(m_manager->QueueFieldUpdate(a));
    EXPECT_TRUE(m_manager->QueueFieldUpdate(b));
    EXPECT_FALSE(m_manager->QueueFieldUpdate(0));
    EXPECT_EQ(m_manager->QueuedFields(m_series, 0), (std::vector<long>{b, a}));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_manager->QueuedEntryCount(CDataManager::kUpdateThread), 1u) << "nothing runs before the start";

    ASSERT_TRUE(m_manager->StartQueuedWork());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(HasColumn("Alpha"));
    EXPECT_TRUE(HasColumn("Beta"));
    EXPECT_EQ(PendingType(a), 0);
    EXPECT_EQ(PendingType(b), 0);
}

// A field renamed and then deleted before the rename was applied still has its column under the
// old name: that column goes with the field.
TEST_F(DataManagerTest, RenamedThenDeletedFieldTakesItsOldColumnWithIt)
{
    {
        CUDBSeriesTable table(m_db, m_series, 0);
        ASSERT_TRUE(table.AddFieldColumn("Old Name", 30));
        ASSERT_TRUE(table.AddFieldColumn("Kept", 30));
    }
    const long gone = AddPendingFieldRow(m_series, 0, "New Name", kPendingDelete, "Old Name");
    const long renamed = AddPendingFieldRow(m_series, 0, "Renamed", kPendingRename, "Kept");
    m_manager->StartQueuedWork();
    m_manager->QueueFieldUpdate(gone);
    m_manager->QueueFieldUpdate(renamed);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(HasColumn("Old Name"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [Fields] WHERE [Field ID] = " + std::to_string(gone)), 0)
        << "the deleted field's row goes once its column is gone";
    EXPECT_FALSE(HasColumn("Kept"));
    EXPECT_TRUE(HasColumn("Renamed"));
    EXPECT_TRUE(m_manager->IsSeriesRecentlyChanged(m_series)) << "a rename or drop stamps the series";
}

// The fields of one entry that are deleted lose their columns in one drop (a long table's rows
// are copied once for all of them), the renamed-then-deleted one its old column; a field added
// in the same entry gets its column, and every pending update is cleared.
TEST_F(DataManagerTest, TheDeletedFieldsOfAnEntryLoseTheirColumnsInOneDrop)
{
    {
        CUDBSeriesTable table(m_db, m_series, 0);
        for (const char* column : {"First", "Second", "Old Third", "Stays"})
            ASSERT_TRUE(table.AddFieldColumn(column, 30));
    }
    const long first = AddPendingFieldRow(m_series, 0, "First", kPendingDelete);
    const long second = AddPendingFieldRow(m_series, 0, "Second", kPendingDelete);
    const long third = AddPendingFieldRow(m_series, 0, "Third", kPendingDelete, "Old Third");
    const long added = AddFieldAwaitingColumn(m_series, "Added");
    int drops = 0;
    foundation::daoschema::SetColumnDropStepHook([&](foundation::daoschema::ColumnDropStage stage) {
        if (stage == foundation::daoschema::ColumnDropStage::Prepared)
            ++drops;
    });
    for (const long field : {first, added, second, third})
        m_manager->QueueFieldUpdate(field);
    m_manager->StartQueuedWork();
    ASSERT_TRUE(WaitIdle());
    foundation::daoschema::SetColumnDropStepHook(nullptr);
    EXPECT_EQ(drops, 1);
    for (const char* gone : {"First", "Second", "Old Third", "Third"})
        EXPECT_FALSE(HasColumn(gone)) << gone;
    EXPECT_TRUE(HasColumn("Stays"));
    EXPECT_TRUE(HasColumn("Added"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [Fields] WHERE [Pending Update Type] <> 0"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [Fields] WHERE [Field ID] IN (" + std::to_string(first) + ", " +
                     std::to_string(second) + ", " + std::to_string(third) + ")"),
              0);
}

TEST_F(DataManagerTest, EntryOfAReadSeriesWaitsAndLoopsInDiagnosticMode)
{
    m_host.diagnostic = true;
    ASSERT_EQ(m_manager->LockSeriesForRead(m_series, true), 0);
    const long f = AddFieldAwaitingColumn(m_series, "Gamma");
    m_manager->StartQueuedWork();
    m_manager->QueueFieldUpdate(f);
    const std::string expected = "-2/5 BWMode: Data Manager looping on ABC (25), Use Count = 1";
    bool seen = false;
    for (int i = 0; i < 3000 && !seen; ++i) {
        const auto messages = m_host.Messages();
        seen = std::find(messages.begin(), messages.end(), expected) != messages.end();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(HasColumn("Gamma"));
    m_manager->UnlockSeriesForRead(m_series);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(HasColumn("Gamma"));
    for (const std::string& m : m_host.Messages())
        EXPECT_EQ(m.rfind("field", 0), std::string::npos) << "a busy series is no failure: " << m;
}

// The column of a field saved while a worker reads its series is added once the reader gives the
// series back, not after the retry pause (here ten minutes) is over.
TEST_F(DataManagerTest, EntryOfAReadSeriesIsAppliedWhenTheReaderLeaves)
{
    m_manager = std::make_unique<CDataManager>(m_locks, m_pool.get(), &m_host, 1min);
    ASSERT_EQ(m_manager->LockSeriesForRead(m_series, true), 0);
    const long f = AddFieldAwaitingColumn(m_series, "Delta");
    m_manager->StartQueuedWork();
    m_manager->QueueFieldUpdate(f);
    // Long enough for the first attempt to find the series busy and pause.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(HasColumn("Delta"));
    m_manager->UnlockSeriesForRead(m_series);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(HasColumn("Delta"));
    EXPECT_EQ(PendingType(f), 0);
}

// A worker computing a field reads the series for a while (here 80 pause steps) while the column
// of a field just saved waits for the data manager, and another series' readers come and go all
// the while. Each attempt at the write announces a change of the series to the task manager: the
// attempts are a few waits for this series' readers, not a spin of one per turn (the task
// manager's main thread matched the millions of announcements a spin made).
TEST_F(DataManagerTest, AReaderThatStaysCostsAFewAttemptsNotASpin)
{
    m_manager = std::make_unique<CDataManager>(m_locks, m_pool.get(), &m_host, 5ms);
    const long other = AddSeries("XYZ");
    ASSERT_EQ(m_manager->LockSeriesForRead(m_series, true), 0);
    const long f = AddFieldAwaitingColumn(m_series, "Epsilon");
    m_manager->StartQueuedWork();
    m_manager->QueueFieldUpdate(f);
    std::atomic<bool> done{false};
    std::thread churn([&] {
        while (!done) {
            if (m_manager->LockSeriesForRead(other, true) == 0)
                m_manager->UnlockSeriesForRead(other);
            std::this_thread::sleep_for(1ms);
        }
    });
    std::this_thread::sleep_for(400ms);
    done = true;
    churn.join();
    const int attempts = m_host.m_changesBegun.load();
    EXPECT_GE(attempts, 1);
    EXPECT_LE(attempts, 20) << "the write was tried " << attempts << " times while the reader stayed";
    EXPECT_FALSE(HasColumn("Epsilon"));
    m_manager->UnlockSeriesForRead(m_series);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(HasColumn("Epsilon"));
    EXPECT_EQ(PendingType(f), 0);
    EXPECT_EQ(m_host.m_changesEnded.load(), m_host.m_changesBegun.load()) << "every announced change ended";
}

TEST_F(DataManagerTest, PermanentFailureBecomesOneErrorNamingTheField)
{
    const long bad = AddPendingFieldRow(m_series, 0, "Broken", 77); // an update type nobody knows
    m_manager->StartQueuedWork();
    m_manager->QueueFieldUpdate(bad);
    const std::string expected = "field " + std::to_string(bad) +
                                 "/0 The change of its column could not be applied after 25 attempts; it is tried "
                                 "again in the background.";
    bool seen = false;
    for (int i = 0; i < 3000 && !seen; ++i) {
        const auto messages = m_host.Messages();
        seen = std::find(messages.begin(), messages.end(), expected) != messages.end();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(seen);
    std::this_thread::sleep_for(100ms);
    const auto messages = m_host.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), expected), 1) << "reported once";
    EXPECT_TRUE(m_manager->HasLiveThreads()) << "the entry is still retried";
    EXPECT_TRUE(m_manager->Shutdown(0));
    EXPECT_EQ(m_manager->QueuedEntryCount(CDataManager::kUpdateThread), 0u) << "a shut-down frees the queues";
}

TEST_F(DataManagerTest, SuspendedManagerStartsNothingUntilResumed)
{
    m_manager->StartQueuedWork();
    m_manager->Suspend();
    m_manager->Suspend();
    const long f = AddFieldAwaitingColumn(m_series, "Delta");
    m_manager->QueueFieldUpdate(f);
    m_manager->Resume();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_manager->QueuedEntryCount(CDataManager::kUpdateThread), 1u);
    EXPECT_FALSE(m_manager->HasLiveThreads());
    m_manager->Resume();
    m_manager->Resume();
    EXPECT_EQ(m_manager->GetSuspendCount(), 0) << "never below 0";
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(HasColumn("Delta"));
}

// A save suspends the manager, writes its field inside a transaction of its own and announces
// the field from inside it, then commits and resumes. The manager reads rows on a connection of
// its own, which sees nothing of the write before the commit: the announcement must still lead
// to the column once the writer resumes.
TEST_F(DataManagerTest, FieldAnnouncedFromInsideASuspendedWritersTransactionGetsItsColumnAfterResume)
{
    m_manager->StartQueuedWork();
    m_manager->Suspend();
    long f = 0;
    {
        CDaoSavepoint write(*m_db, "test_write");
        f = AddFieldAwaitingColumn(m_series, "Epsilon");
        EXPECT_TRUE(m_manager->QueueFieldUpdate(f));
        write.Finish(true);
    }
    m_manager->Resume();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(HasColumn("Epsilon")) << "the announcement made before the commit was lost";
    EXPECT_EQ(PendingType(f), 0);
}

// A thread stuck in a long call makes the shut-down answer false within its bound; the queues
// stay, and the manager outlives the thread.
TEST_F(DataManagerTest, ShutdownWithAStuckThreadAnswersFalseAndKeepsTheWork)
{
    const long group = 5;
    const long groupField = AddPendingFieldRow(0, group, "Group Sum", kPendingGroupUpdate);
    m_host.m_block = true;
    m_manager->StartQueuedWork();
    m_manager->QueueFieldUpdate(groupField);
    for (int i = 0; i < 1000 && !m_host.m_blockedNow; ++i)
        std::this_thread::sleep_for(1ms);
    {
        std::lock_guard lock(m_host.m_mutex);
        ASSERT_TRUE(m_host.m_blockedNow);
    }
    EXPECT_TRUE(m_manager->IsFieldNamePending(nullptr, "Group Sum")) << "the entry being applied counts";
    EXPECT_FALSE(m_manager->IsFieldNamePending(nullptr, "Other"));
    EXPECT_FALSE(m_manager->Shutdown(0));
    EXPECT_TRUE(m_manager->HasLiveThreads());
    m_host.Unblock();
    for (int i = 0; i < 1000 && m_manager->HasLiveThreads(); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(m_manager->HasLiveThreads());
    EXPECT_TRUE(m_manager->Shutdown(0));
}

// Both sides of an entry being applied: the task manager asks whether a field's update is still
// held (the queues and the entries in the threads' hands) while the update and series threads
// apply entries and free them. Run under scripts/tsan, this shows an entry freed while it is still
// in a thread's hand, where the question reads it.
TEST_F(DataManagerTest, HeldUpdatesAreAskedForWhileTheThreadsApplyAndFreeTheirEntries)
{
    std::vector<long> seriesFields;
    for (const char* ticker : {"DEF", "GHI", "JKL", "MNO"}) {
        const long series = AddSeries(ticker);
        CUDBSeriesTable table(m_db, series, 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        table.Close();
        seriesFields.push_back(AddFieldAwaitingColumn(series, std::string("Field ") + ticker));
    }
    seriesFields.push_back(AddFieldAwaitingColumn(m_series, "Field ABC"));
    const long groupField = AddPendingFieldRow(0, 5, "Group Sum", kPendingGroupUpdate);
    std::vector<long> fields = seriesFields;
    fields.push_back(groupField);

    std::atomic<bool> done{false};
    std::atomic<int> heldSeen{0};
    std::thread asker([&] {
        while (!done)
            for (long field : fields)
                if (m_manager->HoldsFieldUpdate(field))
                    ++heldSeen;
    });
    // The group entry stays in the series thread's hand until the asker has seen it there.
    m_host.m_block = true;
    m_manager->StartQueuedWork();
    m_manager->QueueFieldUpdate(groupField);
    for (long field : seriesFields)
        m_manager->QueueFieldUpdate(field);
    for (int i = 0; i < 2000 && !m_host.m_blockedNow; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(m_host.m_blockedNow);
    EXPECT_TRUE(m_manager->HoldsFieldUpdate(groupField)) << "the entry in hand is held";
    const int seenBefore = heldSeen;
    for (int i = 0; i < 2000 && heldSeen == seenBefore; ++i)
        std::this_thread::sleep_for(1ms);
    m_host.Unblock();
    const bool idle = WaitIdle();
    done = true;
    asker.join();
    ASSERT_TRUE(idle);
    for (long field : fields)
        EXPECT_FALSE(m_manager->HoldsFieldUpdate(field)) << "field " << field;
    EXPECT_TRUE(HasColumn("Field ABC")) << "the columns are there";
    for (long field : seriesFields)
        EXPECT_EQ(PendingType(field), 0) << "field " << field;
    std::lock_guard lock(m_host.m_mutex);
    EXPECT_EQ(m_host.m_applied, (std::vector<long>{groupField}));
}

} // namespace
