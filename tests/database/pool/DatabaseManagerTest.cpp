/*
 * Drives the database pool through acquiring, releasing, keeping, claiming, shut-down and
 * compaction, mostly with an opener that hands out counted fakes. A test scripts what the next
 * open of a kind does, calls the pool, and then reads the opener's counters, the recorded error
 * boxes and the automation events. Ownership goes by thread, so the other side of a test runs on a
 * worker. The compaction tests give the same fakes two real files, which makes row counts, sizes
 * and the file swap real. Two tests use the standard opener instead, and the last one kills a
 * compaction at one crash point after another.
 */
#include "CrashPointChild.h"
#include "TDBTestSupport.h"
#include "database/common/CompactionFiles.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/DatabaseManagerMessageBox.h"
#include "database/pool/DatabaseManagerOpener.h"
#include "database/pool/DatabaseManagerStandardOpener.h"
#include "database/symboldb/TDBDatabase.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoTableDef.h"
#include "foundation/dao/KDBTable.h"
#include "platform/SqliteConnection.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <numeric>

namespace {

namespace fs = std::filesystem;

// What the fake opener makes of the next opens of one kind.
struct Script {
    // status and open are set apart because the error text depends on both: failed but open reads
    // "could not be validated", failed and not open reads "could not be opened".
    int status = kKDBOpen;
    bool open = true;
    std::string reason;
    // The exception comes after the status is set, so an open can fail by throwing even while the
    // status says kKDBOpen.
    bool throwOnOpen = false;
    // CreateDatabase then returns null, which stands for an allocation that failed, and counts
    // nothing as created.
    bool failCreate = false;
};

// A database object that only pretends, or (with a file) opens a real file.
class FakeDatabase : public CKDBDatabase {
public:
    // The counter is shared with the opener, so the destructor can still lower it if the opener
    // has gone first.
    FakeDatabase(int kind, std::shared_ptr<std::atomic<int>> alive) : m_kind(kind), m_alive(std::move(alive))
    {
        ++*m_alive;
    }
    // An object that is already closed is not closed again, so its hook does not run a second time
    // from here. Inside the destructor the call reaches this class's Close, while the hook and the
    // other members still exist.
    ~FakeDatabase() override
    {
        if (m_status != kKDBClosed || m_open)
            Close();
        --*m_alive;
    }
    int GetDatabaseKind() const override { return m_kind; }
    // Without a file the script decides whether the object counts as open; with one the real
    // connection does.
    bool IsOpen() const override { return m_file.empty() ? m_open : CKDBDatabase::IsOpen(); }
    void Close() override
    {
        // The hook runs before the base closes anything, so a watcher sees the pool at the moment
        // when this object still has its file open.
        if (m_onClose)
            m_onClose();
        m_open = false;
        CKDBDatabase::Close();
    }
    // Opens the file first and sets the scripted values afterwards, so that the script has the
    // last word over the status the real open left behind.
    void Apply(const Script& script, const std::string& file)
    {
        m_file = file;
        if (!file.empty()) {
            // The first acquisition of a kind creates its file, and later ones open the file that
            // is there.
            if (fs::exists(file))
                CDaoDatabase::Open(file);
            else
                Create(file);
        }
        m_open = script.open;
        m_status = script.status;
        m_failureReason = script.reason;
        if (script.throwOnOpen)
            throw CDaoException(foundation::jet::kNotADatabase, "Unrecognized database format.");
    }

    std::function<void()> m_onClose;
    // How the pool asked for the open: fully or quickly, and with which options. Tests read both
    // back while they still hold the object.
    bool m_fullOpen = false;
    unsigned m_options = 0;

private:
    int m_kind;
    std::shared_ptr<std::atomic<int>> m_alive;
    bool m_open = false;
    std::string m_file;
};

// The pool calls this on whichever thread is acquiring, so the counters are atomic and the
// settings are locked. The scripts, file names and hook are plain members: change them only while
// no other thread is acquiring.
class FakeOpener : public database::DatabaseManagerOpener {
public:
    std::unique_ptr<CKDBDatabase> CreateDatabase(int kind) override
    {
        if (m_script[kind].failCreate)
            return nullptr;
        // Counted after the scripted failure, so m_created holds the number of objects really
        // made.
        ++m_created[kind];
        // A real symbol database appears in m_created but not in m_alive, and m_onCreate is not
        // called for it.
        if (kind == kSymbolDatabase && m_realSymbols)
            return std::make_unique<CTDBDatabase>();
        auto database = std::make_unique<FakeDatabase>(kind, m_alive[kind]);
        // Runs on the acquiring thread before the object is opened or returned to the pool, which
        // lets a test attach a close hook or call the pool again at that point.
        if (m_onCreate)
            m_onCreate(*database);
        return database;
    }
    void OpenFull(CKDBDatabase& database, int kind, unsigned options) override { Open(database, kind, options, true); }
    void OpenQuick(CKDBDatabase& database, int kind, unsigned options) override
    {
        Open(database, kind, options, false);
    }
    // Settings live in the opener and not in the database passed in, so they outlast the object
    // they were written through. Whether a write arrives depends only on the pool having found a
    // database for it.
    std::string GetSettingValue(CKDBDatabase&, const std::string& key, const std::string& defaultValue) override
    {
        std::lock_guard lock(m_mutex);
        auto it = m_settings.find(key);
        return it == m_settings.end() ? defaultValue : it->second;
    }
    void SetSettingValue(CKDBDatabase&, const std::string& key, const std::string& value) override
    {
        std::lock_guard lock(m_mutex);
        m_settings[key] = value;
    }
    // Exchange 7 alone has a symbol source group, 64. For any other id groupId is left as it was.
    bool GetExchangeSymbolSourceGroup(CKDBDatabase&, long exchangeId, long& groupId) override
    {
        if (exchangeId != 7)
            return false;
        groupId = 64;
        return true;
    }
    // Says yes for every portfolio, so the pool's import check depends only on whether it could
    // get a portfolio at all.
    bool IsNearSizeLimit(CKDBDatabase&) override { return true; }

    int Alive(int kind) const { return *m_alive[kind]; }

    std::array<Script, 3> m_script;
    std::array<std::atomic<int>, 3> m_created{};
    std::atomic<int> m_fullOpens{0}, m_quickOpens{0};
    // Each kind needs a counter of its own, so three are made; copies of one shared pointer would
    // add the kinds together.
    std::array<std::shared_ptr<std::atomic<int>>, 3> m_alive = {std::make_shared<std::atomic<int>>(0),
                                                                std::make_shared<std::atomic<int>>(0),
                                                                std::make_shared<std::atomic<int>>(0)};
    std::array<std::string, 3> m_files; // real files to open, by kind
    bool m_realSymbols = false;
    std::function<void(FakeDatabase&)> m_onCreate;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_settings;

private:
    void Open(CKDBDatabase& database, int kind, unsigned options, bool full)
    {
        // The condition picks one of the two atomic counters, and the increment applies to that
        // one.
        ++(full ? m_fullOpens : m_quickOpens);
        // A real symbol database opens itself and ignores the script. Everything else that reaches
        // the cast below was made as a FakeDatabase by CreateDatabase, which is what makes the
        // static cast valid.
        if (auto* symbols = dynamic_cast<CTDBDatabase*>(&database)) {
            symbols->Open();
            return;
        }
        auto& fake = static_cast<FakeDatabase&>(database);
        fake.m_fullOpen = full;
        fake.m_options = options;
        fake.Apply(m_script[kind], m_files[kind]);
    }
};

// Application services with a main window and automation clients to taste.
class Services : public testsupport::InstalledFakeServices {
public:
    // The panes are docked once the window is up.
    bool HasDockingPanes() const override { return interfaceReady; }
    bool IsHiddenInTray() const override { return m_hidden; }
    bool HasAuto() const override { return m_automation; }
    // Records the event for the test to compare. The lock is there because a failed acquisition on
    // a worker thread reports here too.
    void FireMessageEvent(const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(text);
    }

    bool m_hidden = false;
    bool m_automation = false;
    std::vector<std::string> m_events;
};

// Takes the place of the error window and keeps the texts in the order shown. The caption is
// checked on every call, so tests need to compare only the texts.
class RecordingBox : public database::DatabaseManagerMessageBox {
public:
    void ShowError(const std::string& text, const std::string& caption) override
    {
        m_shown.push_back(text);
        EXPECT_EQ(caption, "Database Error");
    }
    std::vector<std::string> m_shown;
};

class Pool : public ::testing::Test {
protected:
    // The manager takes ownership of the opener, so the plain pointer is fetched before the move.
    // It is valid only as long as m_manager lives.
    Pool()
    {
        auto fake = std::make_unique<FakeOpener>();
        m_opener = fake.get();
        m_manager = std::make_unique<CDatabaseManager>(std::move(fake));
        m_manager->SetMessageBox(&m_box);
    }
    ~Pool() override
    {
        // The pool goes first, while the services and directories it was used with are still set.
        // The directories are then emptied so that the next test does not inherit a folder this
        // one deleted.
        m_manager.reset();
        foundation::App().SetInstallDirectory({});
        foundation::App().SetWorkDirectory({});
    }
    // Until this is called no thread counts as the user-interface thread, and every object is
    // closed on its last release.
    void BeUserInterfaceThread() { m_manager->SetUserInterfaceThread(std::this_thread::get_id()); }
    // Runs on a thread of its own and waits for it.
    template <class F> auto OnWorker(F f)
    {
        // The async policy matters: a deferred task would run inside get() on the calling thread,
        // and the pool would take it for the same owner. get() also passes on an exception thrown
        // by f.
        auto task = std::async(std::launch::async, f);
        return task.get();
    }

    // The services and the box come before m_manager, so they outlive it. The manager was given a
    // pointer to m_box.
    Services m_services;
    RecordingBox m_box;
    FakeOpener* m_opener = nullptr;
    std::unique_ptr<CDatabaseManager> m_manager;
};

// The valid kinds are 0 to 2, so the values just outside are tried on both sides. They must be
// turned away before the opener is asked for an object.
TEST_F(Pool, KindsOutsideTheThreeGiveNothing)
{
    EXPECT_EQ(m_manager->AcquireDatabase("T", 3), nullptr);
    EXPECT_EQ(m_manager->AcquireDatabase("T", -1), nullptr);
    EXPECT_EQ(m_opener->m_created[0] + m_opener->m_created[1] + m_opener->m_created[2], 0);
}

// The worker acquires while both outer acquisitions are held, so the number alive goes from 1 to 2
// and back to 1, and reaches 0 only after the second release on this thread.
TEST_F(Pool, NestedAcquisitionsOfOneThreadShareOneObjectAndTwoThreadsGetTwo)
{
    CKDBDatabase* outer = m_manager->AcquireDatabase("T:outer", kFunctionDatabase);
    ASSERT_NE(outer, nullptr);
    CKDBDatabase* inner = m_manager->AcquireDatabase("T:inner", kFunctionDatabase);
    EXPECT_EQ(inner, outer);
    CKDBDatabase* other = OnWorker([&] {
        CKDBDatabase* mine = m_manager->AcquireDatabase("W", kFunctionDatabase);
        EXPECT_NE(mine, nullptr);
        EXPECT_EQ(m_opener->Alive(kFunctionDatabase), 2);
        m_manager->ReleaseDatabase("W", mine);
        EXPECT_EQ(m_opener->Alive(kFunctionDatabase), 1) << "a worker's object is closed on its last release";
        return mine;
    });
    // The worker's object is deleted by now, so only the two addresses are compared. They must
    // differ because both objects existed at the same time.
    EXPECT_NE(other, outer);
    EXPECT_EQ(m_opener->m_created[kFunctionDatabase], 2);
    m_manager->ReleaseDatabase("T:inner", inner);
    EXPECT_EQ(m_opener->Alive(kFunctionDatabase), 1) << "the outer acquisition still holds it";
    m_manager->ReleaseDatabase("T:outer", outer);
    EXPECT_EQ(m_opener->Alive(kFunctionDatabase), 0) << "no user-interface thread: nothing is kept idle";
    EXPECT_TRUE(m_manager->AreAllReleased());
}

TEST_F(Pool, OnlyTheUserInterfaceThreadKeepsIdleObjects)
{
    BeUserInterfaceThread();
    CKDBDatabase* first = m_manager->AcquireDatabase("T", kPortfolioDatabase);
    m_manager->ReleaseDatabase("T", first);
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 1);
    EXPECT_EQ(m_manager->AcquireDatabase("T", kPortfolioDatabase), first) << "the idle object is reused";
    m_manager->ReleaseDatabase("T", first);
    EXPECT_EQ(m_opener->m_created[kPortfolioDatabase], 1);

    OnWorker([&] {
        CKDBDatabase* mine = m_manager->AcquireDatabase("W", kPortfolioDatabase);
        EXPECT_NE(mine, first) << "an object is never handed to another thread";
        m_manager->ReleaseDatabase("W", mine);
    });
    // The worker's object closed on its release, so the one still alive is the idle object of the
    // user-interface thread.
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 1);
    EXPECT_TRUE(m_manager->AreAllReleased());
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 0) << "AreAllReleased closes idle objects";
}

// The limit counts acquisitions served over an object's life, whether they overlap or follow one
// another. The first half holds 100 at once, the second takes and returns one object 100 times.
TEST_F(Pool, AnObjectServesAHundredAcquisitions)
{
    BeUserInterfaceThread();
    std::vector<CKDBDatabase*> held;
    for (int i = 0; i < 100; ++i)
        held.push_back(m_manager->AcquireDatabase("T", kFunctionDatabase));
    EXPECT_EQ(std::count(held.begin(), held.end(), held.front()), 100);
    CKDBDatabase* next = m_manager->AcquireDatabase("T", kFunctionDatabase);
    EXPECT_NE(next, held.front()) << "the 101st acquisition opens a new object";
    for (CKDBDatabase* database : held)
        m_manager->ReleaseDatabase("T", database);
    EXPECT_EQ(m_opener->Alive(kFunctionDatabase), 1) << "the old object is closed by its last release";
    m_manager->ReleaseDatabase("T", next);
    EXPECT_EQ(m_opener->Alive(kFunctionDatabase), 1) << "the new one stays idle";

    // The idle object has already served one acquisition. Without closing it here the loop would
    // reach the limit one round early and get another object at i equal to 99.
    m_manager->CloseIdleEntries();
    CKDBDatabase* cycled = nullptr;
    for (int i = 0; i < 100; ++i) {
        CKDBDatabase* database = m_manager->AcquireDatabase("T", kFunctionDatabase);
        if (i == 0)
            cycled = database;
        EXPECT_EQ(database, cycled) << i;
        m_manager->ReleaseDatabase("T", database);
    }
    // An object on this thread would normally stay idle after its release. This one has used up
    // its 100 acquisitions, so the last release closes it.
    EXPECT_EQ(m_opener->Alive(kFunctionDatabase), 0) << "replaced after serving 100 acquisitions";
}

TEST_F(Pool, OptionsThatAskForANewObject)
{
    BeUserInterfaceThread();
    CKDBDatabase* shared = m_manager->AcquireDatabase("T", kPortfolioDatabase);
    m_manager->ReleaseDatabase("T", shared);

    // The idle object would be free to reuse, but this option and the two below each get an object
    // of their own, and none of them stays idle afterwards.
    CKDBDatabase* unshared = m_manager->AcquireDatabase("T", kPortfolioDatabase, kAcquireNotShareable);
    EXPECT_NE(unshared, shared);
    EXPECT_EQ(m_manager->AcquireDatabase("T", kPortfolioDatabase), shared) << "a not shareable object is not reused";
    m_manager->ReleaseDatabase("T", shared);
    m_manager->ReleaseDatabase("T", unshared);
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 1) << "closed on release";

    CKDBDatabase* closing = m_manager->AcquireDatabase("T", kPortfolioDatabase, kAcquireCloseOnRelease);
    EXPECT_NE(closing, shared);
    m_manager->ReleaseDatabase("T", closing);
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 1);

    CKDBDatabase* priv = m_manager->AcquireDatabase("T", kPortfolioDatabase, kAcquirePrivate);
    EXPECT_NE(priv, shared);
    m_manager->ReleaseDatabase("T", priv);
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 1);
    // One shared object plus one for each of the three options. The plain acquisition in between
    // reused the shared one.
    EXPECT_EQ(m_opener->m_created[kPortfolioDatabase], 4);
}

// The tag only labels a holder. A release is matched by the object's address, so a different tag
// still ends the acquisition.
TEST_F(Pool, AReleaseUnderAnotherTagStillCounts)
{
    CKDBDatabase* database = m_manager->AcquireDatabase("T:one", kSymbolDatabase);
    ASSERT_NE(database, nullptr);
    m_manager->ReleaseDatabase("T:other", database);
    EXPECT_EQ(m_opener->Alive(kSymbolDatabase), 0);
    // The object is already deleted, so the pool must look the address up among its entries and
    // not read through it.
    m_manager->ReleaseDatabase("T:one", database); // no longer held: left alone
    m_manager->ReleaseDatabase("T:one", nullptr);
    EXPECT_TRUE(m_manager->AreAllReleased());
}

// The worker ends without releasing, which leaves its object with one user and an owner thread
// that is gone. Claiming makes the current thread the owner, and both acquisitions are then
// released from here.
TEST_F(Pool, ClaimMovesAnObjectWithOneUser)
{
    CKDBDatabase* database = OnWorker([&] { return m_manager->AcquireDatabase("W", kFunctionDatabase); });
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(m_manager->ClaimForCurrentThread(database));
    EXPECT_EQ(m_manager->AcquireDatabase("T", kFunctionDatabase), database) << "now this thread's";
    // The acquisition above made this thread a second user, and an object with two users cannot
    // change threads.
    EXPECT_FALSE(OnWorker([&] { return m_manager->ClaimForCurrentThread(database); })) << "two users";
    m_manager->ReleaseDatabase("T", database);
    m_manager->ReleaseDatabase("W", database);
    // An object that the pool did not hand out. It has a counter of its own, so it does not
    // disturb what Alive reports.
    FakeDatabase stranger(kFunctionDatabase, std::make_shared<std::atomic<int>>(0));
    EXPECT_FALSE(m_manager->ClaimForCurrentThread(&stranger));
    EXPECT_TRUE(m_manager->AreAllReleased());
}

// A worker slot's object is kept between its tasks, each on a thread of its own: kept, it belongs
// to no thread (the keeper's next acquisition, or any other thread's, gets a new object), the next
// thread takes it (with its nested acquisitions), and an id serves one take only.
TEST_F(Pool, AKeptObjectIsTakenOnAnotherThreadAndSharedWithNoOther)
{
    const auto [kept, id] = OnWorker([&] {
        CKDBDatabase* mine = m_manager->AcquireDatabase("W", kPortfolioDatabase, kAcquireCloseOnRelease);
        // Keeping ends the worker's acquisition as a release would, but leaves the object open and
        // returns the id by which it can be taken.
        const KeptDatabaseId keptId = m_manager->KeepDatabase("W", mine);
        CKDBDatabase* again = m_manager->AcquireDatabase("W2", kPortfolioDatabase);
        EXPECT_NE(again, mine) << "a kept object is nobody's";
        m_manager->ReleaseDatabase("W2", again);
        return std::make_pair(mine, keptId);
    });
    // Id 0 means that the object was not kept but released.
    ASSERT_NE(id, 0u);
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 1) << "kept open";
    EXPECT_EQ(m_manager->GetKeptCount(), 1u);
    CKDBDatabase* mine = m_manager->AcquireDatabase("T", kPortfolioDatabase);
    EXPECT_NE(mine, kept) << "another thread does not get it either";
    m_manager->ReleaseDatabase("T", mine);

    // kept and id are structured bindings, so they are captured by copies with their own names;
    // plain capture of such bindings is not allowed before C++20.
    const KeptDatabaseId next = OnWorker([&, kept = kept, id = id] {
        CKDBDatabase* taken = m_manager->TakeKeptDatabase("W", id);
        EXPECT_EQ(taken, kept);
        EXPECT_EQ(m_manager->AcquireDatabase("nested", kPortfolioDatabase), kept) << "nested acquisitions share it";
        m_manager->ReleaseDatabase("nested", kept);
        EXPECT_EQ(m_manager->GetKeptCount(), 0u);
        // Keeping the same object again gives a new id, so a holder of the earlier id can no
        // longer reach it.
        return m_manager->KeepDatabase("W", taken);
    });
    EXPECT_NE(next, 0u);
    EXPECT_NE(next, id);
    EXPECT_EQ(OnWorker([&, id = id] { return m_manager->TakeKeptDatabase("W", id); }), nullptr) << "taken once";
    // The kept object, the worker's second one and this thread's one make three. Taking a kept
    // object creates nothing.
    EXPECT_EQ(m_opener->m_created[kPortfolioDatabase], 3);
    // Closes the kept object directly, without any thread having to take it first.
    m_manager->DropKeptDatabase(next);
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 0);
    EXPECT_EQ(m_manager->TakeKeptDatabase("W", next), nullptr);
    EXPECT_TRUE(m_manager->AreAllReleased());
}

// What is not kept is released as usual: a private or not shareable object, one that has served its
// acquisitions, one that others still hold, and anything while the pool refuses acquisitions.
TEST_F(Pool, OnlyAShareableObjectWithoutOtherUsersIsKept)
{
    // The refusing case goes through the whole series of waits, and an empty wait function lets it
    // do so without sleeping.
    m_manager->SetWaitFunction([](int) {});
    struct Case {
        const char* what;
        unsigned options;
        int extraUsers;
        bool served;
        bool refusing;
    };
    for (const Case c : {Case{"private", kAcquirePrivate, 0, false, false},
                         Case{"not shareable", kAcquireNotShareable, 0, false, false},
                         Case{"served", kAcquireCloseOnRelease, 0, true, false},
                         Case{"other users", kAcquireCloseOnRelease, 1, false, false},
                         Case{"refusing", kAcquireCloseOnRelease, 0, false, true}}) {
        SCOPED_TRACE(c.what);
        OnWorker([&] {
            CKDBDatabase* database = m_manager->AcquireDatabase("W", kPortfolioDatabase, c.options);
            ASSERT_NE(database, nullptr);
            for (int i = 0; i < c.extraUsers; ++i)
                m_manager->AcquireDatabase("other", kPortfolioDatabase);
            // The acquisition above already counts as one, so the loop starts at 1: with a limit
            // of 100 it adds 99. The releases inside it close nothing because the outer
            // acquisition still holds the object.
            if (c.served)
                for (int i = 1; i < CDatabaseManager::kMaxServed; ++i)
                    m_manager->ReleaseDatabase("n", m_manager->AcquireDatabase("n", kPortfolioDatabase));
            // The worker waits while it holds an object itself, so the wait gives up and leaves
            // the pool refusing. That state is what this case needs.
            if (c.refusing)
                m_manager->WaitForAllReleased();
            EXPECT_EQ(m_manager->KeepDatabase("W", database), 0u);
            // KeepDatabase has ended the caller's acquisition even though it returned 0. Only the
            // case with another user still has an object alive, so the expected number equals
            // extraUsers.
            EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), c.extraUsers);
            for (int i = 0; i < c.extraUsers; ++i)
                m_manager->ReleaseDatabase("other", database);
        });
        // Ends the refusal that the last case sets up. Without it the pool would go on turning
        // acquisitions away.
        m_manager->ClearShutdownState();
        EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 0);
        EXPECT_EQ(m_manager->GetKeptCount(), 0u);
    }
}

// Kept objects are idle: closing the idle objects, and so shut-down and the end of the portfolio,
// close them without waiting for their holder, whose id then takes nothing.
TEST_F(Pool, KeptObjectsCloseAtShutdownWithoutWaiting)
{
    int waits = 0;
    m_manager->SetWaitFunction([&](int) { ++waits; });
    const KeptDatabaseId id = OnWorker([&] {
        return m_manager->KeepDatabase("W",
                                       m_manager->AcquireDatabase("W", kPortfolioDatabase, kAcquireCloseOnRelease));
    });
    ASSERT_NE(id, 0u);
    // The kept object counts as idle and is closed before the pool looks for holders, so the wait
    // succeeds without calling the wait function once.
    EXPECT_TRUE(m_manager->WaitForAllReleased());
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 0);
    EXPECT_EQ(m_manager->GetKeptCount(), 0u);
    // Acquisitions are accepted again before the take, so the null below comes from the id having
    // no object and not from a refusal.
    m_manager->ClearShutdownState();
    EXPECT_EQ(OnWorker([&] { return m_manager->TakeKeptDatabase("W", id); }), nullptr);
    m_manager->DropKeptDatabase(id); // nothing left to drop
    EXPECT_TRUE(m_manager->AreAllReleased());
}

// The worker signals when it holds its object and then blocks, so the wait here is certain to find
// one object out and to give up.
TEST_F(Pool, WaitingForAllReleasedRefusesUntilCleared)
{
    std::promise<void> release;
    std::promise<CKDBDatabase*> acquired;
    std::thread worker([&] {
        CKDBDatabase* database = m_manager->AcquireDatabase("W", kPortfolioDatabase);
        acquired.set_value(database);
        release.get_future().wait();
        m_manager->ReleaseDatabase("W", database);
    });
    ASSERT_NE(acquired.get_future().get(), nullptr);

    std::vector<int> waits;
    m_manager->SetWaitFunction([&](int ms) { waits.push_back(ms); });
    EXPECT_FALSE(m_manager->WaitForAllReleased());
    // The waits grow by 100 ms, from 0 to 2100, which makes 22 of them. Their sum is 100 times the
    // sum of 0 to 21, that is 100 * 231 = 23100.
    ASSERT_EQ(waits.size(), 22u);
    EXPECT_EQ(waits.front(), 0);
    EXPECT_EQ(waits.back(), 2100);
    EXPECT_EQ(std::accumulate(waits.begin(), waits.end(), 0), 23100);

    // The refusal comes before the opener is asked, hence the count of 0 created.
    EXPECT_EQ(m_manager->AcquireDatabase("T", kFunctionDatabase), nullptr);
    EXPECT_EQ(m_opener->m_created[kFunctionDatabase], 0);
    EXPECT_TRUE(m_box.m_shown.empty()) << "a refusal shows nothing";

    // A refusing pool still accepts releases, and the worker's object closes. That alone does not
    // end the refusal: only ClearShutdownState does.
    release.set_value();
    worker.join();
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 0);
    EXPECT_EQ(m_manager->AcquireDatabase("T", kFunctionDatabase), nullptr) << "still refusing";
    m_manager->ClearShutdownState();
    CKDBDatabase* database = m_manager->AcquireDatabase("T", kFunctionDatabase);
    EXPECT_NE(database, nullptr);
    m_manager->ReleaseDatabase("T", database);
}

TEST_F(Pool, WaitingEndsWhenTheLastObjectIsReleased)
{
    std::promise<void> release;
    std::promise<void> acquired;
    std::thread worker([&] {
        CKDBDatabase* database = m_manager->AcquireDatabase("W", kPortfolioDatabase);
        acquired.set_value();
        release.get_future().wait();
        m_manager->ReleaseDatabase("W", database);
    });
    acquired.get_future().wait();
    std::vector<int> waits;
    m_manager->SetWaitFunction([&](int ms) {
        waits.push_back(ms);
        // The third wait frees the worker and joins it, so its release is complete before the pool
        // looks again. This makes the list of waits exactly 0, 100 and 200.
        if (waits.size() == 3) {
            release.set_value();
            worker.join();
        }
    });
    EXPECT_TRUE(m_manager->WaitForAllReleased());
    EXPECT_EQ(waits, (std::vector<int>{0, 100, 200}));
    m_manager->SetWaitFunction([](int) { ADD_FAILURE() << "nothing to wait for"; });
    EXPECT_TRUE(m_manager->WaitForAllReleased());
}

// Covers four ways to fail: a bad status with the file open, a bad status without it, no object at
// all, and an exception. A reason is added only where the script gives one, and the caller's tag
// closes each text.
TEST_F(Pool, FailedOpensShowTheirReasonOnce)
{
    // The error box is used only when the main window is up; otherwise the texts would not reach
    // m_box.
    m_services.interfaceReady = true;
    m_opener->m_script[kFunctionDatabase] = {kKDBFailed, true, "bad version"};
    EXPECT_EQ(m_manager->AcquireDatabase("T:1", kFunctionDatabase), nullptr);
    EXPECT_EQ(m_opener->Alive(kFunctionDatabase), 0) << "the failed object is closed and deleted";

    m_opener->m_script[kPortfolioDatabase] = {kKDBFailed, false, ""};
    EXPECT_EQ(m_manager->AcquireDatabase("T:2", kPortfolioDatabase), nullptr);

    m_opener->m_script[kSymbolDatabase].failCreate = true;
    EXPECT_EQ(m_manager->AcquireDatabase("T:3", kSymbolDatabase), nullptr);

    // The status says open, yet the thrown exception makes this a failed open. Its text reaches
    // neither the box nor the message list.
    m_opener->m_script[kPortfolioDatabase] = {kKDBOpen, false, "", true};
    EXPECT_EQ(m_manager->AcquireDatabase("T:4", kPortfolioDatabase), nullptr);

    EXPECT_EQ(m_box.m_shown, (std::vector<std::string>{
                                 "Function database could not be validated.\n\nReason: bad version (T:1)",
                                 "Portfolio database could not be opened. (T:2)",
                                 "Memory Error: Symbol database could not be allocated. (T:3)",
                                 "Portfolio database could not be opened. (T:4)",
                             }));
    EXPECT_TRUE(m_services.m_events.empty());
    EXPECT_TRUE(m_services.Messages().empty()) << "the open's database error is dropped";
}

TEST_F(Pool, WithoutAWindowToShowItTheFailureGoesToAutomationClients)
{
    m_opener->m_script[kFunctionDatabase] = {kKDBFailed, true, "bad version"};
    // The event text has no tag, unlike the text of the box, which ends with the tag in
    // parentheses.
    const std::string suppressed = "Suppressed Database Error: Function database could not be validated.\n\n"
                                   "Reason: bad version";
    struct Case {
        bool ready, hidden, automation;
        unsigned options;
        bool boxShown, eventSent;
    };
    // The fields are ready, hidden, automation, options, and then what is expected. The box needs
    // a ready window that is not in the tray and no kAcquireNoMessageBox. If one of these is
    // missing the text becomes an event, provided an automation client is there; if not, it goes
    // nowhere.
    for (const Case& c : {Case{true, false, true, kAcquireNoMessageBox, false, true},
                          Case{false, false, true, 0, false, true}, Case{true, true, true, 0, false, true},
                          Case{false, false, false, 0, false, false}, Case{true, false, true, 0, true, false}}) {
        m_services.interfaceReady = c.ready;
        m_services.m_hidden = c.hidden;
        m_services.m_automation = c.automation;
        m_box.m_shown.clear();
        m_services.m_events.clear();
        EXPECT_EQ(m_manager->AcquireDatabase("T", kFunctionDatabase, c.options), nullptr);
        EXPECT_EQ(m_box.m_shown.size(), c.boxShown ? 1u : 0u) << c.ready << c.hidden << c.automation << c.options;
        EXPECT_EQ(m_services.m_events, c.eventSent ? std::vector<std::string>{suppressed} : std::vector<std::string>{})
            << c.ready << c.hidden << c.automation << c.options;
    }
}

TEST_F(Pool, AcceptingAnyStatusKeepsTheFailedObject)
{
    m_services.interfaceReady = true;
    m_opener->m_script[kFunctionDatabase] = {kKDBFailed, false, "gone"};
    // With this option the caller receives the object although the open failed, so it must look at
    // GetStatus itself. No error is shown.
    CKDBDatabase* database = m_manager->AcquireDatabase("T", kFunctionDatabase, kAcquireAnyStatus);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->GetStatus(), kKDBFailed);
    EXPECT_TRUE(m_box.m_shown.empty());
    // A failed object is shared by nested acquisitions like any other, which is why two releases
    // follow.
    EXPECT_EQ(m_manager->AcquireDatabase("T", kFunctionDatabase, kAcquireAnyStatus), database);
    m_manager->ReleaseDatabase("T", database);
    m_manager->ReleaseDatabase("T", database);
    EXPECT_TRUE(m_manager->AreAllReleased());
}

TEST_F(Pool, AKindIsOpenedFullyUntilAValidatingOpenSucceeds)
{
    auto openOnce = [&](unsigned options) {
        CKDBDatabase* database = m_manager->AcquireDatabase("T", kFunctionDatabase, options);
        EXPECT_NE(database, nullptr);
        // Read before the release: no user-interface thread is set, so the release deletes the
        // object.
        const bool full = static_cast<FakeDatabase*>(database)->m_fullOpen;
        EXPECT_EQ(static_cast<FakeDatabase*>(database)->m_options, options);
        m_manager->ReleaseDatabase("T", database);
        return full;
    };
    EXPECT_TRUE(openOnce(0));
    EXPECT_TRUE(openOnce(0)) << "not validated yet";
    // This open is still a full one, and its success marks the kind. From then on opens are quick,
    // even those that ask for validation again.
    EXPECT_TRUE(openOnce(kAcquireValidate));
    EXPECT_FALSE(openOnce(0));
    EXPECT_FALSE(openOnce(kAcquireValidate));
    EXPECT_FALSE(openOnce(kAcquireAnyStatus));
    // Clearing the shut-down state also forgets which kinds have been validated, not just the
    // refusal.
    m_manager->ClearShutdownState();
    EXPECT_TRUE(openOnce(0)) << "after a shut-down the next open is full again";

    // A validating open that fails does not mark the kind.
    m_manager->ClearShutdownState();
    m_opener->m_script[kFunctionDatabase] = {kKDBFailed, true, "x"};
    EXPECT_EQ(m_manager->AcquireDatabase("T", kFunctionDatabase, kAcquireValidate | kAcquireNoMessageBox), nullptr);
    m_opener->m_script[kFunctionDatabase] = {};
    EXPECT_TRUE(openOnce(0));
}

// Each call acquires the function database and releases it again, and nothing stays idle here, so
// a changed script takes effect on the very next call.
TEST_F(Pool, SettingsGoThroughTheFunctionDatabase)
{
    EXPECT_EQ(m_manager->GetSetting("Restore Option", "Never"), "Never");
    m_manager->SetSetting("Restore Option", "Always");
    EXPECT_EQ(m_manager->GetSetting("Restore Option", "Never"), "Always");

    m_opener->m_script[kFunctionDatabase] = {kKDBFailed, false, "gone"};
    EXPECT_EQ(m_manager->GetSetting("Restore Option", "Never"), "Never") << "no function database: the default";
    m_manager->SetSetting("Restore Option", "Sometimes");
    m_opener->m_script[kFunctionDatabase] = {};
    // Had the write got through, the answer would be "Sometimes". The older value shows that it
    // never reached the settings.
    EXPECT_EQ(m_manager->GetSetting("Restore Option", "Never"), "Always") << "a write without a database is dropped";
    EXPECT_TRUE(m_manager->AreAllReleased());
}

TEST_F(Pool, ValidationNeedsTheSymbolDatabaseUnlessWaived)
{
    EXPECT_TRUE(m_manager->ValidateDatabases(kAcquireValidate));
    m_opener->m_script[kSymbolDatabase] = {kKDBFailed, false, "missing"};
    EXPECT_FALSE(m_manager->ValidateDatabases(0));
    // Waiving lets validation succeed although the symbol database still cannot be opened. It does
    // not cover the function database, as the next check shows.
    m_manager->SetSymbolDatabaseWaived(true);
    EXPECT_TRUE(m_manager->ValidateDatabases(0));
    m_opener->m_script[kFunctionDatabase] = {kKDBFailed, false, "missing"};
    // Taken before the call, so that only a portfolio opened by this last validation would change
    // the number.
    const int portfolios = m_opener->m_created[kPortfolioDatabase];
    EXPECT_FALSE(m_manager->ValidateDatabases(0));
    EXPECT_EQ(m_opener->m_created[kPortfolioDatabase], portfolios) << "no portfolio without the function database";
    EXPECT_TRUE(m_manager->AreAllReleased());
}

TEST_F(Pool, SymbolLookUpsThroughThePool)
{
    BeUserInterfaceThread();
    foundation::App().SetInstallDirectory(tdbtest::BuildDataFolder());
    m_opener->m_realSymbols = true;
    short type = 0;
    EXPECT_EQ(m_manager->GetSecurityName("SAP", type, 0, 0), "SAP SE ADR");
    // type is passed by reference, so it is set back to give the second look-up the same input as
    // the first.
    type = 0;
    // Exchange 7 leads through the portfolio to source group 64, which gives the local name in
    // place of the ADR.
    EXPECT_EQ(m_manager->GetSecurityName("SAP", type, 7, 0), "SAP SE") << "the exchange's symbol source group";
    EXPECT_EQ(type, 1);
    EXPECT_EQ(m_opener->Alive(kPortfolioDatabase), 0) << "the portfolio is closed again at once";
    EXPECT_EQ(m_manager->GetForexCurrency("EURJPY", "", 0, false), "JPY");
    // Two name look-ups and one currency look-up share this object, which stays idle between them.
    EXPECT_EQ(m_opener->m_created[kSymbolDatabase], 1) << "the user-interface thread reuses its symbol database";
    EXPECT_TRUE(m_manager->IsPortfolioTooLargeForImport());
    EXPECT_FALSE(m_manager->IsCompactRecommended(false, true));

    // An idle portfolio would be handed out again without an open. Closing it first makes the
    // scripted failure take effect.
    m_manager->CloseIdleEntries();
    m_opener->m_script[kPortfolioDatabase] = {kKDBFailed, false, ""};
    // The opener still says that the size is near the limit, but without a portfolio to ask about
    // the pool answers no.
    EXPECT_FALSE(m_manager->IsPortfolioTooLargeForImport());
}

TEST_F(Pool, TheStandardOpenerOpensTheSymbolDatabase)
{
    foundation::App().SetInstallDirectory(tdbtest::BuildDataFolder());
    // Built without an opener argument, so this pool opens real databases. The fixture's own pool
    // is not used here.
    CDatabaseManager standard;
    CTDBDatabase* symbols = standard.AcquireSymbolDatabase("T");
    ASSERT_NE(symbols, nullptr);
    EXPECT_TRUE(symbols->IsOpen());
    standard.ReleaseDatabase("T", symbols);
    EXPECT_EQ(standard.GetForexCurrency("GBP A0-FX", "", 3, true), "GBP");

    // The events are the only way to see why an open failed here, and they are sent only when a
    // client is present.
    m_services.m_automation = true;
    const fs::path work = tdbtest::UniqueTempFolder("orvanta-dm-");
    foundation::App().SetWorkDirectory(work.string() + "/");
    EXPECT_EQ(standard.AcquireDatabase("T", kPortfolioDatabase), nullptr) << "no file, and no leave to create one";
    ASSERT_EQ(m_services.m_events.size(), 1u);
    // rfind with position 0 tests whether the text starts with this prefix. The rest of the reason
    // is left open.
    EXPECT_EQ(m_services.m_events[0].rfind("Suppressed Database Error: Portfolio database could not be opened.\n\n"
                                           "Reason: ",
                                           0),
              0u)
        << m_services.m_events[0];
    fs::remove_all(work);
    // This check tries to open the portfolio as well, so its failure adds the second event.
    EXPECT_FALSE(standard.IsPortfolioTooLargeForImport());
    EXPECT_EQ(m_services.m_events.size(), 2u);

    // A new folder without a symbol database makes the open fail. kAcquireNoMessageBox keeps the
    // box away, and the event is still sent.
    foundation::App().SetInstallDirectory(tdbtest::UniqueTempFolder("orvanta-dm-").string());
    EXPECT_EQ(standard.AcquireSymbolDatabase("T", kAcquireNoMessageBox), nullptr);
    ASSERT_EQ(m_services.m_events.size(), 3u);
    EXPECT_EQ(m_services.m_events[2].rfind("Suppressed Database Error: Symbol database could not be opened.\n\n"
                                           "Reason: The symbol database could not be opened.\n",
                                           0),
              0u);
    // The install directory now names the temporary folder made above, so this removes that folder
    // and not the one with the symbol data.
    fs::remove_all(foundation::App().GetInstallDirectory());
}

TEST_F(Pool, TheStandardOpenerOpensTheFunctionDatabaseFullyOnceAndThenQuickly)
{
    const fs::path work = tdbtest::UniqueTempFolder("orvanta-dm-");
    foundation::App().SetInstallDirectory(tdbtest::BuildDataFolder());
    foundation::App().SetWorkDirectory(work.string());
    {
        // The inner block ends the pool's life before the folder is removed, so no connection is
        // left on a file that is being deleted.
        CDatabaseManager standard;
        m_services.m_automation = true;
        EXPECT_EQ(standard.AcquireFunctionDatabase("T"), nullptr) << "no file, and no leave to create one";
        ASSERT_EQ(m_services.m_events.size(), 1u);
        EXPECT_EQ(m_services.m_events[0].rfind("Suppressed Database Error: Function database could not be opened.", 0),
                  0u)
            << m_services.m_events[0];

        // kMDBOpenCreate gives the leave that the attempt above lacked. kAcquireValidate makes
        // this the open that marks the kind as validated, so later ones may be quick.
        CMDBDatabase* functions = standard.AcquireFunctionDatabase("T", kMDBOpenCreate | kAcquireValidate);
        ASSERT_NE(functions, nullptr);
        EXPECT_EQ(functions->GetStatus(), kKDBOpen);
        standard.SetSetting("Restore Option", "Always"); // nested acquisition of the same object
        standard.ReleaseDatabase("T", functions);
        // The worker gets a connection of its own, so reading "Always" there shows that the value
        // was stored in the file and not just in the first object.
        const std::string seen = OnWorker([&] {
            CMDBDatabase* mine = standard.AcquireFunctionDatabase("W");
            EXPECT_NE(mine, nullptr);
            std::string value = mine ? mine->GetSettingValue("Restore Option", "Never") : "";
            standard.ReleaseDatabase("W", mine);
            return value;
        });
        EXPECT_EQ(seen, "Always");
        EXPECT_EQ(standard.GetSetting("Restore Option", "Never"), "Always");
        EXPECT_TRUE(standard.AreAllReleased());
    }
    fs::remove_all(work);
}

// ---- compaction of the portfolio files ----

class Compaction : public Pool {
protected:
    // The file names must be set before the first Fill, because the fakes open real files only
    // when they have a name. The portfolio keeps 100 of 2000 rows and so has much to give back,
    // while the function database loses none of its 10.
    void SetUp() override
    {
        m_work = tdbtest::UniqueTempFolder("orvanta-dm-");
        foundation::App().SetWorkDirectory(m_work.string());
        m_opener->m_files[kPortfolioDatabase] = (m_work / "BWVQPort.mdb").string();
        m_opener->m_files[kFunctionDatabase] = (m_work / "BWVQMain.mdb").string();
        Fill(kPortfolioDatabase, 2000, 1900);
        Fill(kFunctionDatabase, 10, 0);
    }
    void TearDown() override { fs::remove_all(m_work); }

    // rows rows of some size, then the first deleted of them removed again.
    void Fill(int kind, int rows, int deleted)
    {
        CKDBDatabase* database = m_manager->AcquireDatabase("T", kind);
        ASSERT_NE(database, nullptr);
        CDaoTableDef table(database);
        table.Create("Rows");
        table.CreateField("N", kColumnLong, 0);
        table.CreateField("Text", kColumnText, 255);
        table.Append();
        table.Close();
        // Inserting and deleting share one transaction, so the file gets the finished table in one
        // commit.
        database->BeginTrans("T");
        for (int i = 0; i < rows; ++i)
            database->Execute("INSERT INTO [Rows] ([N], [Text]) VALUES (?, ?)",
                              {foundation::DbValue(i), foundation::DbValue(std::string(200, 'x'))});
        // N runs from 0, so with 2000 rows and 1900 deleted the rows 1900 to 1999 remain. The
        // space of the others stays in the file until a compaction.
        database->Execute("DELETE FROM [Rows] WHERE [N] < ?", {foundation::DbValue(deleted)});
        database->CommitTrans("T");
        m_manager->ReleaseDatabase("T", database);
    }
    // Both files together, since the success message gives one percentage for the two.
    double FileSizes()
    {
        return static_cast<double>(fs::file_size(m_work / "BWVQPort.mdb") + fs::file_size(m_work / "BWVQMain.mdb"));
    }
    // Acquires anew each time and so reads whatever file now stands under the name, which after a
    // compaction is the swapped-in copy.
    long long Count(int kind)
    {
        CKDBDatabase* database = m_manager->AcquireDatabase("T", kind);
        CDaoRecordset set(database);
        set.Open(kDaoReadOnly, "SELECT Count(*) AS N FROM [Rows]");
        const long long n = set.GetFieldVariantByName("N").AsInt();
        set.Close();
        m_manager->ReleaseDatabase("T", database);
        return n;
    }

    fs::path m_work;
};

// A kept connection reads what other connections committed while it was kept, and one left inside
// a transaction or a statement still stepping (which would pin an old snapshot for the next holder)
// is closed rather than kept.
TEST_F(Compaction, AKeptConnectionSeesLaterCommitsAndOnlyAnIdleOneIsKept)
{
    // Counts through the given connection and not through the pool, because the question is what
    // this very connection can see.
    auto count = [](CKDBDatabase* database) {
        return database->Connection()->QueryInt64("SELECT count(*) FROM \"Rows\"");
    };
    const KeptDatabaseId id = OnWorker([&] {
        CKDBDatabase* database = m_manager->AcquireDatabase("W", kPortfolioDatabase, kAcquireCloseOnRelease);
        EXPECT_EQ(count(database), 100);
        return m_manager->KeepDatabase("W", database);
    });
    ASSERT_NE(id, 0u);
    CKDBDatabase* writer = m_manager->AcquireDatabase("T", kPortfolioDatabase);
    // Rows 1900 to 1999 were left by the set-up. Deleting those below 1950 leaves 50, committed by
    // another connection while the first one is kept.
    writer->Execute("DELETE FROM [Rows] WHERE [N] < ?", {foundation::DbValue(1950)});
    m_manager->ReleaseDatabase("T", writer);
    OnWorker([&] {
        CKDBDatabase* database = m_manager->TakeKeptDatabase("W", id);
        ASSERT_NE(database, nullptr);
        EXPECT_EQ(count(database), 50) << "the commit made while it was kept";

        database->BeginTrans("open");
        EXPECT_EQ(m_manager->KeepDatabase("W", database), 0u) << "inside a transaction";
    });
    OnWorker([&] {
        CKDBDatabase* database = m_manager->AcquireDatabase("W", kPortfolioDatabase, kAcquireCloseOnRelease);
        // One step into a table of 50 rows leaves the statement with rows still to return. The
        // local holds on to it until after KeepDatabase, so it is still active when the pool
        // looks.
        auto stepping = database->Connection()->Prepare("SELECT \"N\" FROM \"Rows\"");
        EXPECT_TRUE(stepping->Step());
        EXPECT_EQ(m_manager->KeepDatabase("W", database), 0u) << "a statement still stepping";
        stepping.reset();
    });
    EXPECT_EQ(m_manager->GetKeptCount(), 0u);
    EXPECT_TRUE(m_manager->AreAllReleased());
}

TEST_F(Compaction, ShrinksTheFilesAndKeepsTheirRows)
{
    const double before = FileSizes();
    std::string message;
    ASSERT_TRUE(m_manager->CompactOrRepairPortfolio(message, false)) << message;
    const double after = FileSizes();
    // Below 0.995 the percentage rounds to 99 or less, so the message cannot say 100%. A ratio of
    // 0.425, for example, gives floor(43.0), that is 43%.
    ASSERT_LT(after, before * 0.995);
    const long long percent = static_cast<long long>(std::floor(after / before * 100.0 + 0.5));
    EXPECT_EQ(message, "The compact operation completed successfully. The portfolio files have been compacted to " +
                           std::to_string(percent) + "% of their previous size.");
    EXPECT_EQ(Count(kPortfolioDatabase), 100);
    EXPECT_EQ(Count(kFunctionDatabase), 10);
    EXPECT_FALSE(fs::exists(m_work / "BWVQPort.mdb_backup"));
    EXPECT_FALSE(fs::exists(m_work / "BWVQPort.mdb_compacted"));

    // The first run has already taken out the free space, so the second finds nothing to shrink
    // and says so. It still counts as a success.
    ASSERT_TRUE(m_manager->CompactOrRepairPortfolio(message, false)) << message;
    EXPECT_EQ(message, "The compact operation completed successfully. The portfolio files were already at their "
                       "minimum size.");
    // A repair reports only that it succeeded and says nothing about the size.
    ASSERT_TRUE(m_manager->CompactOrRepairPortfolio(message, true)) << message;
    EXPECT_EQ(message, "The repair operation completed successfully.");
}

TEST_F(Compaction, DoesNotStartWhileADatabaseIsInUse)
{
    // The held database is of a kind that compaction does not touch. Any object still out, of
    // whatever kind, stops it from starting.
    CKDBDatabase* held = OnWorker([&] { return m_manager->AcquireDatabase("W", kSymbolDatabase); });
    std::string message;
    EXPECT_FALSE(m_manager->CompactOrRepairPortfolio(message, false));
    const std::string notStarted = "The compact operation could not be started. The database is still in use. "
                                   "Please try again in a few moments.";
    EXPECT_EQ(message, "The compact operation failed, reporting the following error: " + notStarted);
    EXPECT_FALSE(m_manager->CompactOrRepairPortfolio(message, true));
    EXPECT_EQ(message, "The repair operation failed, reporting the following error: " + notStarted);
    OnWorker([&] { m_manager->ReleaseDatabase("W", held); });
    // The two failed attempts must leave the pool accepting work, or this one would be refused as
    // well.
    EXPECT_TRUE(m_manager->CompactOrRepairPortfolio(message, false)) << message;
}

// A compaction asked for while one runs (here from within it, before it holds any database) is
// refused: it would swap the files under the first one.
TEST_F(Compaction, ASecondCompactionIsRefusedWhileOneRuns)
{
    std::string message;
    std::string second;
    bool asked = false;
    bool secondRan = false;
    // The hook runs while the first compaction is creating its first object. The second request
    // comes on the same thread with nothing held yet, so only a note that a compaction is running
    // can turn it away.
    m_opener->m_onCreate = [&](FakeDatabase&) {
        if (asked)
            return;
        // Set before the nested call, so a further object created inside it would not start a
        // third compaction.
        asked = true;
        secondRan = m_manager->CompactOrRepairPortfolio(second, false);
    };
    ASSERT_TRUE(m_manager->CompactOrRepairPortfolio(message, false)) << message;
    // The hook refers to this test's locals, and the counting below creates objects too.
    m_opener->m_onCreate = nullptr;
    ASSERT_TRUE(asked);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(second, "The compact operation failed, reporting the following error: The compact operation could not "
                      "be started. The database is still in use. Please try again in a few moments.");
    EXPECT_EQ(Count(kPortfolioDatabase), 100);
}

// Other threads must not open the files while they are swapped: their writes would go to the
// file that the compacted copy replaces.
TEST_F(Compaction, RefusesOtherThreadsUntilTheFilesAreSwapped)
{
    std::vector<bool> refused;
    std::string message;
    // Only the compaction's own objects (made on this thread) watch: they are closed just before
    // their file is swapped.
    const std::thread::id compacting = std::this_thread::get_id();
    m_opener->m_onCreate = [&](FakeDatabase& database) {
        // Objects of the probing worker must not get the hook: closing one would start another
        // probe from within the first.
        if (std::this_thread::get_id() != compacting)
            return;
        database.m_onClose = [&] {
            // The compaction waits here inside Close until the worker has tried, so each attempt
            // falls before the swap of that file. A refused attempt releases null, which the pool
            // ignores.
            refused.push_back(OnWorker([&] {
                CKDBDatabase* other = m_manager->AcquireDatabase("W", kPortfolioDatabase);
                m_manager->ReleaseDatabase("W", other);
                return other == nullptr;
            }));
        };
    };
    ASSERT_TRUE(m_manager->CompactOrRepairPortfolio(message, false)) << message;
    m_opener->m_onCreate = nullptr;
    // At least one close for each of the two files. More closes are allowed, so the number is not
    // fixed.
    ASSERT_GE(refused.size(), 2u);
    EXPECT_TRUE(std::all_of(refused.begin(), refused.end(), [](bool r) { return r; }));

    // The worker has already released the object, so the returned address is only checked for
    // null.
    CKDBDatabase* after = OnWorker([&] {
        CKDBDatabase* database = m_manager->AcquireDatabase("W", kPortfolioDatabase);
        m_manager->ReleaseDatabase("W", database);
        return database;
    });
    EXPECT_NE(after, nullptr) << "acquisitions are accepted again";
}

// An operation that needs the files to itself refuses new holders from before its wait: a holder
// that comes between the wait and the work is refused (the thread that began the use too), the
// worker the use is handed to compacts, and a second such use is refused meanwhile.
TEST_F(Compaction, AnExclusiveUseRefusesNewHoldersFromBeforeItsWaitUntilItEnds)
{
    // Tells whether an acquisition is accepted, on a worker or on the calling thread. The object
    // goes back at once, so a probe leaves nothing out that could block the compaction.
    const auto acquiredBy = [&](bool onWorker) {
        const auto take = [&] {
            CKDBDatabase* database = m_manager->AcquireDatabase("W", kPortfolioDatabase);
            m_manager->ReleaseDatabase("W", database);
            return database != nullptr;
        };
        return onWorker ? OnWorker(take) : take();
    };
    ASSERT_TRUE(m_manager->BeginExclusiveUse());
    EXPECT_FALSE(m_manager->BeginExclusiveUse()) << "one at a time";
    EXPECT_FALSE(acquiredBy(false)) << "the beginning thread waits for its worker like everyone";
    EXPECT_FALSE(acquiredBy(true));
    std::string message;
    EXPECT_FALSE(m_manager->CompactOrRepairPortfolio(message, false)) << "not the thread it was handed to";
    EXPECT_NE(message.find("The database is still in use."), std::string::npos) << message;

    std::vector<bool> refusedDuringSwap;
    const bool compacted = OnWorker([&] {
        // From here on the use belongs to this worker, so the pool lets its acquisitions through
        // while it refuses the rest.
        m_manager->HandExclusiveUseTo(std::this_thread::get_id());
        const std::thread::id worker = std::this_thread::get_id();
        m_opener->m_onCreate = [&](FakeDatabase& database) {
            // Attached only to objects made by the compacting worker, which close just before
            // their file is swapped.
            if (std::this_thread::get_id() == worker)
                database.m_onClose = [&] { refusedDuringSwap.push_back(!acquiredBy(true)); };
        };
        std::string text;
        const bool ok = m_manager->CompactOrRepairPortfolio(text, false);
        // The hook refers to worker, a local of this lambda, so it is removed before the lambda
        // returns.
        m_opener->m_onCreate = nullptr;
        EXPECT_TRUE(ok) << text;
        EXPECT_FALSE(acquiredBy(true)) << "still the operation's until it ends";
        // Ended by its worker: a thread made later may get the same id.
        m_manager->EndExclusiveUse();
        return ok;
    });
    EXPECT_TRUE(compacted);
    ASSERT_GE(refusedDuringSwap.size(), 2u);
    EXPECT_TRUE(std::all_of(refusedDuringSwap.begin(), refusedDuringSwap.end(), [](bool r) { return r; }));
    EXPECT_TRUE(acquiredBy(true));
    EXPECT_TRUE(acquiredBy(false));
    EXPECT_EQ(Count(kPortfolioDatabase), 100);
}

// A change of work directory's wait during an exclusive use waits for its end, also between the
// two files when no object is out; the operation's worker goes on under the wait's refusal.
TEST_F(Compaction, WaitingForAllReleasedWaitsForAnExclusiveUseToEnd)
{
    ASSERT_TRUE(m_manager->BeginExclusiveUse());
    std::promise<void> handed;
    std::promise<void> finish;
    std::promise<bool> acquiredUnderTheWait;
    std::thread worker([&] {
        m_manager->HandExclusiveUseTo(std::this_thread::get_id());
        handed.set_value();
        finish.get_future().wait();
        // The main thread's wait has the pool refusing by now. This acquisition still succeeds
        // because the thread holds the exclusive use; turning it away would leave the operation
        // half done and the wait without an end.
        CKDBDatabase* database = m_manager->AcquireDatabase("W", kPortfolioDatabase);
        acquiredUnderTheWait.set_value(database != nullptr);
        m_manager->ReleaseDatabase("W", database);
        m_manager->EndExclusiveUse();
    });
    // The wait must not start before the use has been handed over, or the worker would not yet be
    // its holder.
    handed.get_future().wait();
    std::vector<int> waits;
    m_manager->SetWaitFunction([&](int ms) {
        waits.push_back(ms);
        // The second wait lets the worker finish and joins it, so EndExclusiveUse has run before
        // the pool looks again. The waits are then 0 and 100.
        if (waits.size() == 2) {
            finish.set_value();
            worker.join();
        }
    });
    EXPECT_TRUE(m_manager->WaitForAllReleased());
    EXPECT_EQ(waits, (std::vector<int>{0, 100})) << "nothing was out, yet it waited for the use";
    EXPECT_TRUE(acquiredUnderTheWait.get_future().get());
    EXPECT_EQ(OnWorker([&] { return m_manager->AcquireDatabase("W", kPortfolioDatabase); }), nullptr)
        << "the wait's refusal stays";
    m_manager->ClearShutdownState();
}

} // namespace

// A kill at any step of the swap leaves both files under their names with every committed row,
// and the next compaction runs over what the kill left behind.
TEST_F(Compaction, KilledAtAnyStepOfTheSwapKeepsEveryCommittedRow)
{
    const fs::path files[] = {m_work / "BWVQPort.mdb", m_work / "BWVQMain.mdb"};
    // Stays 0 until a run gets to its end without being killed, which also stops the loop. The
    // limit of 30 keeps it finite if no run ever does.
    int finishedAt = 0;
    for (int step = 1; step < 30 && !finishedAt; ++step) {
        SCOPED_TRACE("killed at crash point " + std::to_string(step));
        // One more committed row before every kill.
        CKDBDatabase* portfolio = m_manager->AcquireDatabase("T", kPortfolioDatabase);
        ASSERT_NE(portfolio, nullptr);
        // N starts above the 1999 of the set-up, so the new rows stand apart from the old. One is
        // added per round and none may be lost, so round 1 expects 101 rows and round 11 expects
        // 111.
        portfolio->Execute("INSERT INTO [Rows] ([N], [Text]) VALUES (?, ?)",
                           {foundation::DbValue(5000 + step), foundation::DbValue(std::string("new"))});
        m_manager->ReleaseDatabase("T", portfolio);
        const auto outcome = crashtest::RunKilledAtStep(step, [&] {
            std::string message;
            m_manager->CompactOrRepairPortfolio(message, false);
        });
        ASSERT_NE(outcome, crashtest::Outcome::Failed);
        if (outcome == crashtest::Outcome::Finished)
            finishedAt = step;
        for (const auto& file : files) {
            ASSERT_TRUE(fs::exists(file)) << file;
            // False means that there was nothing to restore: a whole file already stands under its
            // name, wherever the kill fell.
            EXPECT_FALSE(database::RestoreAfterInterruptedCompaction(file.string()));
        }
        EXPECT_EQ(Count(kPortfolioDatabase), 100 + step);
        EXPECT_EQ(Count(kFunctionDatabase), 10);
        std::string message;
        // Runs without a kill over whatever the interrupted swap left in the folder. The count
        // after it shows that no leftover was taken for the current file.
        EXPECT_TRUE(m_manager->CompactOrRepairPortfolio(message, false)) << message;
        EXPECT_EQ(Count(kPortfolioDatabase), 100 + step);
    }
    // Ten crash points mean that rounds 1 to 10 are killed and round 11 is the first to finish. A
    // step added to the swap or taken from it changes this number.
    EXPECT_EQ(finishedAt, 11) << "five crash points for each of the two files, then a run to the end";
}
