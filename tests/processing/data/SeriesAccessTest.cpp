/*
 * Exercises the per-series read/write gate from one and from several threads: who is granted, who
 * waits, who is refused, and what the gate keeps afterwards. A fixture builds the gate over hooks
 * that answer from its own members, so a test decides which series exist and what time it is.
 * Write announcements go through two of those hooks into one counter, which must be back at zero
 * when no write is held or waiting. Threaded tests poll that counter, the reader count or the swap
 * count before acting, so that the other thread has really reached the gate.
 */
#include "processing/data/SeriesAccess.h"

#include "platform/WriteGate.h"
#include "processing/services/GlobalLockSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

using processing::SeriesAccess;
using namespace std::chrono_literals;

// The hooks capture the fixture and the gate is built on its lock set, so the gate is declared
// last and destroyed first.
class SeriesGate : public ::testing::Test {
protected:
    SeriesGate()
    {
        SeriesAccess::Hooks hooks;
        hooks.seriesExists = [this](long id, bool& known) {
            known = true;
            return m_missing.count(id) == 0;
        };
        // Begin adds one and end takes one away, possibly on a writer's thread, hence the atomic.
        hooks.beginSeriesChange = [this](long, bool) { ++m_announced; };
        hooks.endSeriesChange = [this](long) { --m_announced; };
        hooks.isMainThread = [this] { return std::this_thread::get_id() == m_main; };
        m_gate = std::make_unique<SeriesAccess>(m_locks, hooks, 1ms);
        // This clock stands still until a test moves it; the waiting in the tests below is
        // measured on the real one.
        m_gate->SetClockForTesting([this] { return m_now; });
    }

    CGlobalLockSet m_locks;
    std::set<long> m_missing;
    std::atomic<int> m_announced{0};
    std::thread::id m_main = std::this_thread::get_id();
    std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::now();
    std::unique_ptr<SeriesAccess> m_gate;
};

// A writer waits by time, with the portfolio's write patience: readers that come and go (the
// first work of saved fields) wake it again and again without using its patience up. While they
// keep the series read for less than the patience it gets the series; for longer it is refused at
// the patience, before they stop.
TEST_F(SeriesGate, AWriterWaitsOutReadersThatComeAndGoForThePatienceNotForSomeWakes)
{
    const std::chrono::milliseconds patience(400);
    platform::SetWritePatience(patience);
    struct Case {
        std::chrono::milliseconds reading;
        int expected;
    };
    // With a patience of 400 ms, 150 ms of reading ends in time and the writer is granted; 1500 ms
    // outlasts it and the writer is refused.
    for (const Case& c : {Case{150ms, SeriesAccess::kGranted}, Case{1500ms, SeriesAccess::kBusy}}) {
        SCOPED_TRACE(std::to_string(c.reading.count()) + " ms of reading");
        ASSERT_EQ(m_gate->LockSeriesForRead(3, true), SeriesAccess::kGranted);
        std::atomic<bool> writerDone{false};
        std::atomic<int> swaps{0};
        // Two readers in turn, one of them always there: every swap changes the gate.
        std::thread readers([&] {
            const auto end = std::chrono::steady_clock::now() + c.reading;
            while (std::chrono::steady_clock::now() < end && !writerDone) {
                // The new read is taken before the previous one is given back, so the count goes
                // 1, 2, 1 and never touches 0. However the loop ends, exactly one read is left
                // over.
                if (m_gate->LockSeriesForRead(3, false) != SeriesAccess::kGranted)
                    break;
                m_gate->UnlockSeriesForRead(3);
                ++swaps;
                std::this_thread::sleep_for(1ms);
            }
        });
        // The writer starts only once the chain of readers is running.
        while (swaps == 0)
            std::this_thread::yield();
        std::atomic<int> result{-1};
        std::chrono::steady_clock::duration waited{};
        std::thread writer([&] {
            const auto start = std::chrono::steady_clock::now();
            result = m_gate->LockSeriesForWrite(3, true);
            waited = std::chrono::steady_clock::now() - start;
            writerDone = true;
        });
        // The readers' chain ends once their time is up; the first reader goes then too.
        readers.join();
        // Gives back the read the chain left over. It must come before the join of the writer,
        // which cannot be granted while this read is held.
        m_gate->UnlockSeriesForRead(3);
        writer.join();
        EXPECT_EQ(result, c.expected) << swaps << " changes of the gate";
        if (c.expected == SeriesAccess::kBusy) {
            // A tenth is allowed for timing: at least 360 ms of the 400 must have passed.
            EXPECT_GE(waited, patience * 9 / 10);
            EXPECT_LT(waited, c.reading) << "refused at the patience, not when the reading ended";
        } else {
            m_gate->UnlockSeriesForWrite(3, false);
        }
        EXPECT_GT(swaps, 21) << "the readers changed the gate more often than the old attempts";
    }
    // The patience is not part of the fixture, so it is put back for the tests that follow.
    platform::SetWritePatience(platform::kDefaultWritePatience);
}

TEST_F(SeriesGate, WriterWaitsForBothReadersThenGetsTheSeries)
{
    ASSERT_EQ(m_gate->LockSeriesForRead(3, true), SeriesAccess::kGranted);
    ASSERT_EQ(m_gate->LockSeriesForRead(3, true), SeriesAccess::kGranted);
    EXPECT_EQ(m_gate->LockSeriesForWrite(3, false), SeriesAccess::kBusy) << "one try while read";
    EXPECT_EQ(m_announced, 0) << "the announcement of a refused write is withdrawn";

    std::atomic<int> writeResult{-1};
    std::thread writer([&] { writeResult = m_gate->LockSeriesForWrite(3, true); });
    // A nonzero counter shows that the writer has announced itself while both reads are still
    // held.
    while (m_gate->GetSeriesReaderCount(3) != 2 || m_announced == 0)
        std::this_thread::yield();
    m_gate->UnlockSeriesForRead(3);
    std::this_thread::sleep_for(5ms);
    // The initial -1 means that the writer's call has not returned yet.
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
    // Asked without waiting, so a gate that held readers back would answer busy here instead of
    // blocking the test.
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
    // Series 5 does exist according to the hook, so the refusals that follow come from this mark
    // alone.
    EXPECT_EQ(m_gate->MarkSeriesDeleted(5), 0);
    EXPECT_EQ(m_gate->LockSeriesForRead(5, true), SeriesAccess::kDeleted);
    EXPECT_EQ(m_gate->LockSeriesForWrite(5, true), SeriesAccess::kDeleted);
    EXPECT_EQ(m_announced, 0) << "the write's announcement is withdrawn";
    // The hook would call series 0 existing as well; an id that is not positive is refused as
    // busy, not as deleted.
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
    // The stamp is 4.9 s old here and 5.1 s old after the next step, one on each side of the
    // limit.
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
                // Each side counts itself in before it looks at the other, so of two overlapping
                // holders at least one sees the other. A writer also objects to a second writer;
                // readers may share.
                if (writers.fetch_add(1) != 0 || readers != 0)
                    ++overlaps;
                ++granted;
                // Counted out while the lock is still held; after the unlock, the next holder
                // could see this count and report a false overlap.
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
    // Threads 0 and 2 write, 1 and 3 read.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, t % 2 == 0);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps, 0);
    // Refused attempts are skipped, so without this check a gate that refused everybody would
    // pass.
    EXPECT_GT(granted, 0);
    EXPECT_EQ(m_announced, 0);
    EXPECT_EQ(m_gate->EntryCount(), 0u);
}

} // namespace
