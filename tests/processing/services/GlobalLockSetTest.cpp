/*
 * Exercises CGlobalLockSet, a set of numbered locks that a thread must take in ascending order,
 * with real threads competing for them. Violations do not throw: they go as text to the sink given
 * to the constructor, which the fixture collects in m_reports. Helper threads probe a lock from
 * outside, because ownership belongs to the thread that acquired it. Later tests build their own
 * lock set, with a fake clock to simulate long waits or with a sink that itself asks for locks.
 */
#include "processing/services/GlobalLockSet.h"

#include "foundation/AppServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Report {
    int source;
    std::string text;
    int type;
};

class GlobalLocks : public ::testing::Test {
protected:
    GlobalLocks()
        : m_locks([this](int source, const std::string& text, int type) {
              // The sink runs on whichever thread caused the report, for example a foreign thread
              // that releases a lock, so the list needs its own mutex.
              std::lock_guard lock(m_mutex);
              m_reports.push_back({source, text, type});
          })
    {
    }

    std::vector<std::string> Texts()
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (const auto& r : m_reports)
            texts.push_back(r.text);
        return texts;
    }

    // Whether another thread can take the lock right now (it gives it back at once).
    bool FreeForOthers(int lockNumber)
    {
        bool taken = false;
        // The attempt needs a second thread, since the calling thread could simply re-enter a lock
        // it holds. Acquiring waits for a holder, so use this where the lock should be free, and
        // Contender where it should be held.
        std::thread([&] {
            taken = m_locks.AcquireGlobalLock(lockNumber);
            if (taken)
                m_locks.ReleaseGlobalLock(lockNumber);
        }).join();
        return taken;
    }

    // Another thread that takes the lock and gives it back; Join waits for it.
    class Contender {
    public:
        Contender(CGlobalLockSet& locks, int lockNumber)
            : m_thread([&locks, lockNumber, this] {
                  if (locks.AcquireGlobalLock(lockNumber)) {
                      m_got = true;
                      locks.ReleaseGlobalLock(lockNumber);
                  }
              })
        {
        }
        // Destroying a std::thread that is still joinable ends the program, so the destructor
        // joins. The lock must have been released by then, or the join waits for good.
        ~Contender() { Join(); }
        // Whether it got the lock within a short while.
        bool GotSoon()
        {
            // Polls up to 50 times for 2 ms, about 100 ms in all, and stops early on success. A
            // false result means only that the lock was not obtained in that time.
            for (int i = 0; i < 50 && !m_got; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return m_got;
        }
        void Join()
        {
            // The check lets a test call Join itself and the destructor call it again.
            if (m_thread.joinable())
                m_thread.join();
        }

    private:
        // Must stay ahead of m_thread: the thread starts as soon as that member is initialised and
        // may write this flag at once.
        std::atomic<bool> m_got{false};
        std::thread m_thread;
    };

    std::mutex m_mutex;
    std::vector<Report> m_reports;
    CGlobalLockSet m_locks;
};

TEST_F(GlobalLocks, OrderingViolationIsRefusedAndNamesTheLowestHigherLock)
{
    struct Case {
        std::vector<int> held;
        int wanted;
        const char* text;
    };
    // In the second case both 7 and 12 are above 5, and the report names 7, the lower of the two.
    // The held numbers are listed in ascending order because the loop takes them in that order and
    // each must succeed.
    const Case cases[] = {
        {{12}, 5, "Internal error. Global lock #5 requested under #12."},
        {{7, 12}, 5, "Internal error. Global lock #5 requested under #7."},
    };
    for (const Case& c : cases) {
        m_reports.clear();
        for (int n : c.held)
            ASSERT_TRUE(m_locks.AcquireGlobalLock(n));
        EXPECT_FALSE(m_locks.AcquireGlobalLock(c.wanted));
        EXPECT_FALSE(m_locks.HoldsGlobalLock(c.wanted));
        EXPECT_TRUE(FreeForOthers(c.wanted)) << "a refused lock is not held";
        ASSERT_EQ(Texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(m_reports[0].source, foundation::kSourceException);
        EXPECT_EQ(m_reports[0].type, foundation::kMessageError);
        // Gives the locks back in reverse order, so the next case starts with none held.
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it)
            m_locks.ReleaseGlobalLock(*it);
    }
    EXPECT_EQ(m_locks.GetHeldGlobalLock(), CGlobalLockSet::kNoLockHeld);
}

TEST_F(GlobalLocks, LockTwentyIsNeverRefusedAndHeldLockIsTheHighest)
{
    // 21 is the value for a thread that holds nothing, the same state that the test above compares
    // with kNoLockHeld.
    EXPECT_EQ(m_locks.GetHeldGlobalLock(), 21);
    EXPECT_FALSE(m_locks.HoldsAnyGlobalLock());
    ASSERT_TRUE(m_locks.AcquireGlobalLock(3));
    ASSERT_TRUE(m_locks.AcquireGlobalLock(9));
    EXPECT_EQ(m_locks.GetHeldGlobalLock(), 9);
    EXPECT_TRUE(m_locks.AcquireGlobalLock(20));
    m_locks.ReleaseGlobalLock(20);
    m_locks.ReleaseGlobalLock(9);
    m_locks.ReleaseGlobalLock(3);
    EXPECT_FALSE(m_locks.HoldsAnyGlobalLock());
    EXPECT_TRUE(Texts().empty());
}

// A re-entered lock keeps its owner until the last level is given back: a lower lock asked for
// in between is still checked against it, and the lock stays closed to other threads.
TEST_F(GlobalLocks, ReenteredLockIsGottenTwiceAndKeepsItsOwnerUntilTheLastRelease)
{
    ASSERT_TRUE(m_locks.AcquireGlobalLock(5));
    // Taking the lock again succeeds but is reported. It adds a level, so two releases are needed.
    ASSERT_TRUE(m_locks.AcquireGlobalLock(5));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Internal error. Global lock #5: Gotten twice."});

    m_locks.ReleaseGlobalLock(5);
    EXPECT_TRUE(m_locks.HoldsGlobalLock(5)) << "one level is still held";
    EXPECT_FALSE(m_locks.AcquireGlobalLock(4)) << "the ordering rule still sees lock 5";
    Contender other(m_locks, 5);
    EXPECT_FALSE(other.GotSoon());

    // Drops the "Gotten twice" report and the one for the refused lock 4, so the checks below see
    // only what the later releases cause.
    m_reports.clear();
    m_locks.ReleaseGlobalLock(5);
    // Waits until the contender has taken lock 5 and given it back, which it can do only after the
    // second release.
    other.Join();
    EXPECT_TRUE(Texts().empty()) << "the second release gives back the second level";
    EXPECT_FALSE(m_locks.HoldsGlobalLock(5));
    EXPECT_TRUE(FreeForOthers(5));

    m_locks.ReleaseGlobalLock(5);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Internal error. Global lock #5:  Released twice."});
    EXPECT_TRUE(FreeForOthers(5)) << "a release without a level disturbs nothing";
}

TEST_F(GlobalLocks, ReleaseByAnotherThreadIsReportedAndLeavesTheHolderAlone)
{
    ASSERT_TRUE(m_locks.AcquireGlobalLock(8));
    // The foreign release is reported and changes nothing: this thread still holds lock 8 and the
    // contender below stays shut out.
    std::thread([&] { m_locks.ReleaseGlobalLock(8); }).join();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Internal error. Global lock #8:  Released by different thread."});
    EXPECT_TRUE(m_locks.HoldsGlobalLock(8));
    Contender other(m_locks, 8);
    EXPECT_FALSE(other.GotSoon());
    m_locks.ReleaseGlobalLock(8);
    other.Join();
    EXPECT_TRUE(FreeForOthers(8));
}

TEST_F(GlobalLocks, LockedDecrementStopsAtZero)
{
    std::int32_t counter = 0;
    // Decrementing at 0 leaves 0 instead of going to -1. The steps after it give 0 + 1 + 1 - 1 =
    // 1.
    m_locks.LockedDecrement(counter);
    EXPECT_EQ(counter, 0);
    m_locks.LockedIncrement(counter);
    m_locks.LockedIncrement(counter);
    m_locks.LockedDecrement(counter);
    EXPECT_EQ(counter, 1);
}

TEST_F(GlobalLocks, SlowWaitIsReportedFromSixtySeconds)
{
    struct Case {
        double waited;
        bool reported;
    };
    for (const Case c : {Case{59.9, false}, Case{60.0, true}, Case{125.7, true}}) {
        std::vector<std::string> texts;
        std::atomic<int> calls{0};
        // Even-numbered clock reads give 1000 and odd ones 1000 plus the wait, so the reads at the
        // start and end of one wait differ by exactly c.waited without any real delay.
        CGlobalLockSet locks([&](int, const std::string& text, int) { texts.push_back(text); },
                             [&] { return 1000.0 + (calls++ % 2 == 0 ? 0.0 : c.waited); });
        // Another thread holds the lock until this acquisition has started to wait (the clock is
        // read only for a lock that is not free), so that it always waits.
        std::atomic<bool> held{false};
        std::thread holder([&] {
            locks.AcquireGlobalLock(7);
            held = true;
            while (calls.load() == 0)
                std::this_thread::yield();
            locks.ReleaseGlobalLock(7);
        });
        // Without this wait the main thread could find the lock free and leave the clock unread,
        // and the holder would then spin forever on calls being 0.
        while (!held)
            std::this_thread::yield();
        ASSERT_TRUE(locks.AcquireGlobalLock(7));
        locks.ReleaseGlobalLock(7);
        holder.join();
        if (c.reported) {
            ASSERT_EQ(texts.size(), 1u) << c.waited;
            EXPECT_EQ(texts[0], "Compacting the portfolio files may resolve processing delays (GL#7:" +
                                    std::to_string(static_cast<int>(c.waited)) + ").");
        } else {
            EXPECT_TRUE(texts.empty()) << c.waited;
        }
    }
}

// The sink of the program adds a message under lock 18. A violation made while lock 19 is held
// would be refused there and reported again without end; it waits instead and is delivered once
// the thread has left the locks above 18.
TEST_F(GlobalLocks, ReportUnderALockAboveEighteenWaitsAndCannotRecurse)
{
    int deliveries = 0;
    // The sink needs the lock set it is being passed to, so it goes through a pointer that is
    // filled in once the object exists.
    CGlobalLockSet* self = nullptr;
    std::vector<std::string> delivered;
    CGlobalLockSet locks([&](int, const std::string& text, int) {
        ++deliveries;
        delivered.push_back(text);
        // What adding a message does: lock 18 unless held.
        if (!self->HoldsGlobalLock(18) && self->AcquireGlobalLock(18))
            self->ReleaseGlobalLock(18);
    });
    self = &locks;

    ASSERT_TRUE(locks.AcquireGlobalLock(19));
    EXPECT_FALSE(locks.AcquireGlobalLock(3));
    EXPECT_EQ(deliveries, 0);
    // The refusal is immediate, but its report stays queued as long as this thread holds lock 19.
    EXPECT_EQ(locks.QueuedReportCount(), 1u);
    locks.ReleaseGlobalLock(19);
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(delivered, std::vector<std::string>{"Internal error. Global lock #3 requested under #19."});
    EXPECT_EQ(locks.QueuedReportCount(), 0u);
}

TEST_F(GlobalLocks, ReportFromInsideAReportIsQueuedNotRecursive)
{
    int depth = 0;
    int maxDepth = 0;
    std::vector<std::string> delivered;
    CGlobalLockSet* self = nullptr;
    CGlobalLockSet locks([&](int, const std::string& text, int) {
        // Tracks how deeply sink calls nest; a maximum of 1 shows that the second report was
        // delivered after the first call had returned.
        maxDepth = std::max(maxDepth, ++depth);
        delivered.push_back(text);
        // Only the first delivery asks for lock 2. Asking on every delivery would produce a new
        // refusal, and so a new report, each time.
        if (delivered.size() == 1 && self->AcquireGlobalLock(2)) // refused under 4: a report inside a report
            self->ReleaseGlobalLock(2);
        --depth;
    });
    self = &locks;
    ASSERT_TRUE(locks.AcquireGlobalLock(4));
    EXPECT_FALSE(locks.AcquireGlobalLock(1));
    locks.ReleaseGlobalLock(4);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(delivered, (std::vector<std::string>{"Internal error. Global lock #1 requested under #4.",
                                                   "Internal error. Global lock #2 requested under #4."}));
}

TEST_F(GlobalLocks, ExcludesOtherThreads)
{
    std::int64_t total = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                // Takes lock 11 for one round and gives it back at the end of the scope.
                processing::GlobalLockHold hold(m_locks, 11);
                ASSERT_TRUE(hold.held());
                // A plain integer on purpose of the check: lock 11 alone keeps the increments
                // apart, and a lost one would leave the total below 4 * 2000 = 8000.
                ++total;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(total, kThreads * kRounds);
    EXPECT_TRUE(Texts().empty());
}

} // namespace
