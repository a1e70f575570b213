#pragma once

#include "database/pool/DatabaseManagerOpener.h"
#include "foundation/dao/KDBDatabase.h"
#include "foundation/text/KStringPtrList.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CMDBDatabase;
class CTDBDatabase;
class CUDBDatabase;

namespace database {
class DatabaseManagerMessageBox;
} // namespace database

// The short tag under which a caller acquires and releases a database ("DM:SSV", "App:HCD").
using DatabaseOwnerTag = std::string;

// Option bits of an acquisition (one word, combined with the open options of the database
// objects, so plain constants). The same word goes to the object's open, where the portfolio and
// function databases read their own bits (0x2, 0x4, 0x8).
// 0x1: accept an object whose status is not "open and valid" (the caller checks it).
inline constexpr unsigned kAcquireAnyStatus = 0x1;
// 0x2: a new object, closed when its last user releases it.
inline constexpr unsigned kAcquirePrivate = 0x2;
// 0x8: a new object; while its kind is not validated, the open runs every check.
inline constexpr unsigned kAcquireValidate = 0x8;
// 0x10: a new object, never reused, closed on release.
inline constexpr unsigned kAcquireNotShareable = 0x10;
// 0x20: a new object that serves nested acquisitions and is closed on release.
inline constexpr unsigned kAcquireCloseOnRelease = 0x20;
// 0x1000: never show the failure box.
inline constexpr unsigned kAcquireNoMessageBox = 0x1000;

// The handle of a database object kept open between the uses of its holder (0: none).
using KeptDatabaseId = std::uint64_t;

// One pooled database object: the thread it belongs to, its current users and their tags, and
// how many acquisitions it has served.
class CDatabaseEntry {
public:
    CDatabaseEntry(std::unique_ptr<CKDBDatabase> database, std::thread::id thread, int kind);
    // Closes the database (a failure is reported) and deletes it.
    ~CDatabaseEntry();
    CDatabaseEntry(const CDatabaseEntry&) = delete;
    CDatabaseEntry& operator=(const CDatabaseEntry&) = delete;

    std::unique_ptr<CKDBDatabase> m_database;
    std::thread::id m_thread;
    long m_users = 1;
    long m_served = 1;
    bool m_shareable = true;
    bool m_private = false;
    bool m_closeOnRelease = false;
    int m_kind = 0;
    // Kept for a holder (no users, no thread) until taken again or closed as idle; 0 otherwise.
    KeptDatabaseId m_keptId = 0;
    CKStringPtrList m_ownerTags; // one per current user
};

using CDatabaseEntryPtrList = std::vector<std::unique_ptr<CDatabaseEntry>>;

// The only way any thread obtains a database object.
//
// A caller acquires a database of one kind under a short owner tag, uses it on its own thread
// and releases it under the same tag. Nested acquisitions of one thread share one object (at
// most 100 acquisitions per object); only the user-interface thread keeps idle objects open, the
// objects of every other thread are closed when their last user releases them. The manager can
// refuse new acquisitions and wait until every object is released (start-up, shut-down, change
// of work directory), and refuses them while the portfolio files are compacted, so that no object
// can be opened on a file that is about to be swapped.
//
// It also carries small services that each acquire and release a database: program-wide settings
// in the function database, compaction and repair of the portfolio files, and symbol look-ups.
class CDatabaseManager {
public:
    static constexpr long kMaxServed = 100;

    // opener null: the standard opener of the program's database objects.
    explicit CDatabaseManager(std::unique_ptr<database::DatabaseManagerOpener> opener = nullptr);
    ~CDatabaseManager();
    CDatabaseManager(const CDatabaseManager&) = delete;
    CDatabaseManager& operator=(const CDatabaseManager&) = delete;

    // ---- set by the application ----
    // The thread of the main window: the only one whose idle objects are kept.
    void SetUserInterfaceThread(std::thread::id thread);
    // The failure box (borrowed); without one nothing is shown.
    void SetMessageBox(database::DatabaseManagerMessageBox* messageBox);
    // The user chose to go on without the symbol database.
    void SetSymbolDatabaseWaived(bool waived);
    // How WaitForAllReleased waits between its checks; by default the calling thread sleeps.
    void SetWaitFunction(std::function<void(int milliseconds)> wait);
    database::DatabaseManagerOpener& GetOpener() { return *m_opener; }

    // ---- acquisition ----
    CKDBDatabase* AcquireDatabase(const DatabaseOwnerTag& tag, int kind, unsigned options = 0);
    // The same for one kind; null also when the object of that kind is not of the program's class.
    CUDBDatabase* AcquirePortfolioDatabase(const DatabaseOwnerTag& tag, unsigned options = 0);
    CMDBDatabase* AcquireFunctionDatabase(const DatabaseOwnerTag& tag, unsigned options = 0);
    CTDBDatabase* AcquireSymbolDatabase(const DatabaseOwnerTag& tag, unsigned options = 0);
    // Gives an acquisition back; nothing for null or for an object that the pool does not hold.
    void ReleaseDatabase(const DatabaseOwnerTag& tag, CKDBDatabase* database);
    // Moves an object with exactly one user to the calling thread; true when it is the caller's.
    bool ClaimForCurrentThread(CKDBDatabase* database);

    // ---- objects kept between uses on different threads (a worker slot's connection) ----
    // Gives the acquisition back like ReleaseDatabase, but an object whose last user this was
    // stays open, belonging to no thread (no acquisition shares it), so that the holder can take
    // it again on another thread with its page cache still filled. Answers its id; 0 when it was
    // closed or released as usual instead (shut-down or compaction under way, a private or not
    // shareable object, one that has served its acquisitions, or other users still hold it).
    // A kept object is idle: CloseIdleEntries, and so AreAllReleased and WaitForAllReleased, close
    // it; its id then takes nothing.
    KeptDatabaseId KeepDatabase(const DatabaseOwnerTag& tag, CKDBDatabase* database);
    // The kept object as an acquisition of the calling thread under tag (it serves the thread's
    // nested acquisitions as before); null when the pool has closed it or refuses acquisitions.
    CKDBDatabase* TakeKeptDatabase(const DatabaseOwnerTag& tag, KeptDatabaseId id);
    // Closes a kept object nobody took; nothing for an id the pool no longer keeps.
    void DropKeptDatabase(KeptDatabaseId id);
    // Objects kept and not taken.
    std::size_t GetKeptCount();

    // ---- shut-down ----
    // Refuses new acquisitions and waits up to about 23 s for every object to be released.
    bool WaitForAllReleased();
    bool AreAllReleased();
    // New acquisitions are refused: a WaitForAllReleased has begun, until ClearShutdownState.
    bool IsRefusing();
    void CloseIdleEntries();
    // Accepts acquisitions again; the next open of each kind is a full open.
    void ClearShutdownState();

    // ---- the portfolio files to one operation (compaction, repair) ----
    // From here on every new acquisition is refused, but those of the thread the use is handed
    // to, until EndExclusiveUse: the operation then waits for the present holders, and nothing can
    // take the files between that wait and its work. False when another such use is under way.
    // WaitForAllReleased waits for the use to end.
    bool BeginExclusiveUse();
    // The thread that does the operation's work (a worker of the operation's own). That thread
    // ends the use before it ends itself: a thread made later may be given the same id.
    void HandExclusiveUseTo(std::thread::id thread);
    void EndExclusiveUse();
    bool IsInExclusiveUse();
    // Whether an acquisition of the calling thread is refused now: an exclusive use or a wait for
    // every holder is under way, so that what failed may be tried again once it ends.
    bool IsRefusingCurrentThread();

    void Lock();
    void Unlock();

    // ---- services ----
    std::string GetSetting(const std::string& key, const std::string& defaultValue);
    void SetSetting(const std::string& key, const std::string& value);
    bool ValidateDatabases(unsigned options);
    // Not a pure question: with post the reminder message may be added and its date stored.
    bool IsCompactRecommended(bool post, bool skipReminder);
    bool IsPortfolioTooLargeForImport();
    std::string GetForexCurrency(const std::string& symbol, const std::string& fallbackPair, long dataSource,
                                 bool base);
    std::string GetSecurityName(const std::string& symbol, short& marketType, long exchangeId, long dataSource);
    bool CompactOrRepairPortfolio(std::string& message, bool repair);
    bool CompactPortfolioFiles(int kind, double& sizeBefore, double& sizeAfter, std::string& message, bool repair);

    // Create and open a new object of each kind (null on failure, the failure box shown).
    std::unique_ptr<CKDBDatabase> OpenPortfolioDatabase(const DatabaseOwnerTag& tag, unsigned options);
    std::unique_ptr<CKDBDatabase> OpenFunctionDatabase(const DatabaseOwnerTag& tag, unsigned options);
    std::unique_ptr<CKDBDatabase> OpenSymbolDatabase(const DatabaseOwnerTag& tag, unsigned options);

private:
    class Guard {
    public:
        explicit Guard(CDatabaseManager& manager) : m_manager(manager) { m_manager.Lock(); }
        ~Guard() { m_manager.Unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        CDatabaseManager& m_manager;
    };

    // Opens a new object; on failure returns null with the failure text in message.
    std::unique_ptr<CKDBDatabase> OpenDatabaseObject(int kind, unsigned options, std::string& message);
    void ShowOpenFailure(const std::string& message, const DatabaseOwnerTag& tag, unsigned options);
    CDatabaseEntry* FindEntry(const CKDBDatabase* database, int& kind);
    CDatabaseEntry* FindKept(KeptDatabaseId id, int& kind);
    // Gives one acquisition of entry back; true when it has no user left.
    static bool ReleaseUser(CDatabaseEntry& entry, const DatabaseOwnerTag& tag);
    void EraseEntry(int kind, const CDatabaseEntry* entry);
    bool IsRefusingFor(std::thread::id thread) const;

    std::array<CDatabaseEntryPtrList, 3> m_entries;
    bool m_portfolioValidated = false;
    bool m_functionValidated = false;
    std::recursive_mutex m_mutex;
    std::thread::id m_lockOwner;
    int m_lockDepth = 0;
    bool m_symbolDatabaseWaived = false;
    bool m_refusing = false;
    // While the portfolio files are one operation's (compaction, repair), only the thread it is
    // handed to may acquire (none before it is handed).
    bool m_compacting = false;
    std::thread::id m_compactingThread;
    // CompactOrRepairPortfolio is under way (a second call is refused, also on its own thread).
    bool m_compactionRunning = false;
    std::thread::id m_userInterfaceThread;
    KeptDatabaseId m_lastKeptId = 0;
    std::unique_ptr<database::DatabaseManagerOpener> m_opener;
    database::DatabaseManagerMessageBox* m_messageBox = nullptr;
    std::function<void(int)> m_wait;
};
