#include "processing/data/SeriesAccess.h"

#include "processing/services/GlobalLockSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

using processing::SeriesAccess;
using namespace std::chrono_literals;

class SeriesGate : public ::testing::Test {
protected:
    SeriesGate()
    {
        SeriesAccess::Hooks hooks;
        hooks.seriesExists = [this](long id, bool& known) {
            known = true;
            return m_missing.count(id) == 0;
        };
        hooks.beginSeriesChange = [this](long, bool) { ++m_announced; };
        hooks.endSeriesChange = [this](long) { --m_announced; };
        hooks.isMainThread = [this] { return std::this_thread::get_id() == m_main; };
        m_gate = std::make_unique<SeriesAccess>(m_locks, hooks, 1ms);
        m_gate->SetClockForTesting([this] { return m_now; });
    }

    CGlobalLockSet m_locks;
    std::set<long> m_missing;
    std::atomic<int> m_announced{0};
    std::thread::id m_main = std::this_thread::get_id();
    std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::now();
    std::unique_ptr<SeriesAccess> m_gate;
};

TEST_F(SeriesGate, WriterWaitsForBothReadersThenGetsTheSeries)
{
    ASSERT_EQ(m_gate->LockSeriesForRead(3, true), SeriesAccess::kGranted);
    ASSERT_EQ(m_gate->LockSeriesForRead(3, true), SeriesAccess::kGranted);
    EXPECT_EQ(m_gate->LockSeriesForWrite(3, false), SeriesAccess::kBusy) << "one try while read";
    EXPECT_EQ(m_announced, 0) << "the announcement of a refused write is withdrawn";

    std::atomic<int> writeResult{-1};
    std::thread writer([&] { writeResult = m_gate->LockSeriesForWrite(3, true); });
    while (m_gate->GetSeriesReaderCount(3) != 2 || m_announced == 0)
        std::this_thread::yield();
    m_gate->UnlockSeriesForRead(3);
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(writeResult, -1) << "one reader is still there";
    m_gate->UnlockSeriesForRead(3);
    writer.join();
    EXPECT_EQ(writeResult, SeriesAccess::kGranted);
    EXPECT_EQ(m_gate->LockSeriesForRead(3, false), SeriesAccess::kBusy) << "the writer holds it";
    EXPECT_EQ(m_gate->LockSeriesForWrite(3, false), SeriesAccess::kBusy) << "the gate is not re-entrant";
    m_gate->UnlockSeriesForWrite(3, false);
    EXPECT_EQ(m_announced, 0);
    EXPECT_EQ(m_gate->EntryCount(), 0u) << "an unused, unstamped entry is freed";
}

// A waiting writer holds new readers back only while nobody reads: with one reader present the
// next reader still gets the series.
TEST_F(SeriesGate, WaitingWriterDoesNotHoldBackReadersWhileOneReads)
{
    ASSERT_EQ(m_gate->LockSeriesForRead(4, true), SeriesAccess::kGranted);
    std::atomic<int> writeResult{-1};
    std::thread writer([&] { writeResult = m_gate->LockSeriesForWrite(4, true); });
    while (m_announced == 0)
        std::this_thread::yield();
    std::this_thread::sleep_for(5ms);
    int second = -1;
    std::thread([&] { second = m_gate->LockSeriesForRead(4, false); }).join();
    EXPECT_EQ(second, SeriesAccess::kGranted);
    m_gate->UnlockSeriesForRead(4);
    EXPECT_EQ(writeResult, -1);
    m_gate->UnlockSeriesForRead(4);
    writer.join();
    EXPECT_EQ(writeResult, SeriesAccess::kGranted);
    m_gate->UnlockSeriesForWrite(4, false);
    EXPECT_EQ(m_gate->EntryCount(), 0u);
}

TEST_F(SeriesGate, DeletedAndMissingSeriesAnswerTwo)
{
    m_missing.insert(9);
    EXPECT_EQ(m_gate->LockSeriesForRead(9, true), SeriesAccess::kDeleted) << "no row in the portfolio";
    EXPECT_EQ(m_gate->MarkSeriesDeleted(5), 0);
    EXPECT_EQ(m_gate->LockSeriesForRead(5, true), SeriesAccess::kDeleted);
    EXPECT_EQ(m_gate->LockSeriesForWrite(5, true), SeriesAccess::kDeleted);
    EXPECT_EQ(m_announced, 0) << "the write's announcement is withdrawn";
    EXPECT_EQ(m_gate->LockSeriesForRead(0, true), SeriesAccess::kBusy);
    EXPECT_EQ(m_gate->MarkSeriesDeleted(-1), SeriesAccess::kBusy);
}

TEST_F(SeriesGate, StampedWriteIsRecentForFiveSeconds)
{
    ASSERT_EQ(m_gate->LockSeriesForWrite(6, true), SeriesAccess::kGranted);
    m_gate->UnlockSeriesForWrite(6, false);
    EXPECT_FALSE(m_gate->IsSeriesRecentlyChanged(6));
    ASSERT_EQ(m_gate->LockSeriesForWrite(6, true), SeriesAccess::kGranted);
    m_gate->UnlockSeriesForWrite(6, true);
    m_now += 4900ms;
    EXPECT_TRUE(m_gate->IsSeriesRecentlyChanged(6));
    EXPECT_TRUE(m_gate->IsAnySeriesRecentlyChanged());
    m_now += 200ms;
    EXPECT_FALSE(m_gate->IsSeriesRecentlyChanged(6));
    EXPECT_FALSE(m_gate->IsAnySeriesRecentlyChanged());
}

// Readers and writers of one series never overlap, whatever the interleaving.
TEST_F(SeriesGate, ReadersAndWritersAreKeptApart)
{
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> granted{0};
    auto work = [&](bool write) {
        for (int i = 0; i < 200; ++i) {
            if (write) {
                if (m_gate->LockSeriesForWrite(7, true) != SeriesAccess::kGranted)
                    continue;
                if (writers.fetch_add(1) != 0 || readers != 0)
                    ++overlaps;
                ++granted;
                writers.fetch_sub(1);
                m_gate->UnlockSeriesForWrite(7, false);
            } else {
                if (m_gate->LockSeriesForRead(7, true) != SeriesAccess::kGranted)
                    continue;
                readers.fetch_add(1);
                if (writers != 0)
                    ++overlaps;
                ++granted;
                readers.fetch_sub(1);
                m_gate->UnlockSeriesForRead(7);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, t % 2 == 0);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_GT(granted, 0);
    EXPECT_EQ(m_announced, 0);
    EXPECT_EQ(m_gate->EntryCount(), 0u);
}

} // namespace
