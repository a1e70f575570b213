/*
 * Pools open database objects of three kinds and lends them out under owner tags, with one lock
 * guarding the entries and state flags. Acquiring shares an open object of the calling thread or
 * opens a new one through the opener; releasing leaves it idle for the user interface thread or
 * erases its entry, which closes it. An object can also be parked under an id for another thread
 * to take. Shut-down refuses new acquisitions and waits for lent objects; compaction starts only
 * when none is out, then replaces each file by its compacted copy.
 */
#include "database/pool/DatabaseManager.h"

#include "database/common/CompactionFiles.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManagerMessageBox.h"
#include "database/pool/DatabaseManagerOpener.h"
#include "database/pool/DatabaseManagerStandardOpener.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/symboldb/TDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoWorkspace.h"
#include "foundation/text/StringHelpers.h"
#include "platform/CrashPoints.h"
#include "platform/DurableFiles.h"
#include "platform/SqliteConnection.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct KindWords {
    const char* lower;
    const char* upper;
};

// Indexed directly by the kind number, so the order has to follow the kind constants.
constexpr KindWords kKindWords[] = {
    {"portfolio database", "Portfolio database"},
    {"function database", "Function database"},
    {"symbol database", "Symbol database"},
};

std::string reasonOf(const CKDBDatabase& database)
{
    const std::string& reason = database.GetFailureReason();
    return reason.empty() ? std::string() : "\n\nReason: " + reason;
}

} // namespace

// ---- CDatabaseEntry ----

CDatabaseEntry::CDatabaseEntry(std::unique_ptr<CKDBDatabase> database, std::thread::id thread, int kind)
    : m_database(std::move(database)), m_thread(thread), m_kind(kind)
{
}

// Erasing an entry from the pool's lists ends here, so this is where a pooled database is closed
// and deleted.
CDatabaseEntry::~CDatabaseEntry()
{
    if (!m_database)
        return;
    // An exception leaving a destructor would end the process, so a failed close is only reported
    // and the object is deleted all the same.
    try {
        if (m_database->IsOpen())
            m_database->Close();
    } catch (const std::exception& e) {
        foundation::App().ReportAnyException(e, true);
    }
    m_database.reset();
}

// ---- CDatabaseManager ----

CDatabaseManager::CDatabaseManager(std::unique_ptr<database::DatabaseManagerOpener> opener)
    : m_opener(opener ? std::move(opener) : std::make_unique<database::DatabaseManagerStandardOpener>(this)),
      m_wait([](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); })
{
}

CDatabaseManager::~CDatabaseManager()
{
    // This call already drops the idle entries, so the code below runs only while some object is
    // still lent. Clearing the lists closes those objects too, and their holders' pointers end
    // with them.
    if (AreAllReleased())
        return;
    Guard guard(*this);
    for (auto& list : m_entries)
        list.clear();
}

void CDatabaseManager::SetUserInterfaceThread(std::thread::id thread)
{
    Guard guard(*this);
    m_userInterfaceThread = thread;
}

void CDatabaseManager::SetMessageBox(database::DatabaseManagerMessageBox* messageBox)
{
    Guard guard(*this);
    m_messageBox = messageBox;
}

void CDatabaseManager::SetSymbolDatabaseWaived(bool waived)
{
    Guard guard(*this);
    m_symbolDatabaseWaived = waived;
}

// Replaces the sleep between the checks of WaitForAllReleased. The function gets milliseconds, 0
// at the first call, and must not be empty, because it is called without a test.
void CDatabaseManager::SetWaitFunction(std::function<void(int)> wait)
{
    Guard guard(*this);
    m_wait = std::move(wait);
}

void CDatabaseManager::Lock()
{
    // Taken before the mutex, so that the reported time includes the wait for another thread.
    const double start = foundation::GetCurrentTimeSeconds();
    m_mutex.lock();
    const std::thread::id self = std::this_thread::get_id();
    if (m_lockOwner != std::thread::id() && m_lockOwner != self)
        m_lockDepth = 0;
    m_lockOwner = self;
    // One thread may lock again while it holds the lock, as CompactOrRepairPortfolio does when it
    // calls AreAllReleased under its guard. The depth counts these levels.
    ++m_lockDepth;
    foundation::App().ReportSlowProcessing(start, "DM-GLL");
}

void CDatabaseManager::Unlock()
{
    // Only the thread that holds the pool's lock releases it, once per Lock.
    assert(m_lockDepth > 0 && m_lockOwner == std::this_thread::get_id());
    if (--m_lockDepth <= 0) {
        m_lockDepth = 0;
        m_lockOwner = std::thread::id();
    }
    // Comes last: owner and depth are written only while the mutex is held, and the next thread
    // may set them as soon as it is free.
    m_mutex.unlock();
}

// Expects the lock to be held. After BeginExclusiveUse and before the hand-over m_compactingThread
// is the empty id, which no running thread has, so everyone is refused.
bool CDatabaseManager::IsRefusingFor(std::thread::id thread) const
{
    // The thread of an exclusive use goes on while a shut-down's wait waits for it to end.
    if (m_compacting)
        return thread != m_compactingThread;
    return m_refusing;
}

// The kind is an output that counts only with a found entry; after a miss it is one past the last
// list.
CDatabaseEntry* CDatabaseManager::FindEntry(const CKDBDatabase* database, int& kind)
{
    // Found by address alone: a pointer the pool does not hold may be stale and is never used.
    for (kind = 0; kind < static_cast<int>(m_entries.size()); ++kind)
        for (auto& entry : m_entries[kind])
            if (entry->m_database.get() == database)
                return entry.get();
    return nullptr;
}

// Each non-null result must be given back once, through ReleaseDatabase or KeepDatabase with the
// same tag. Null stands for an unknown kind, a refusal, a failed open or lack of memory; only the
// failed open is told to the user.
CKDBDatabase* CDatabaseManager::AcquireDatabase(const DatabaseOwnerTag& tag, int kind, unsigned options)
{
    if (kind < kPortfolioDatabase || kind > kSymbolDatabase)
        return nullptr;
    const std::thread::id self = std::this_thread::get_id();
    std::string failure;
    {
        Guard guard(*this);
        // Checked under the lock, so that no acquisition slips past the start of a refusal.
        if (IsRefusingFor(self))
            return nullptr;

        // Any of these four options asks for an object newly opened for this call, so the search
        // for one to share is skipped.
        if (!(options & (kAcquirePrivate | kAcquireValidate | kAcquireNotShareable | kAcquireCloseOnRelease))) {
            for (auto& entry : m_entries[kind]) {
                // Sharing stays within one thread. Parked entries carry the empty thread id and so
                // never match here. m_served counts how often the object was lent; at kMaxServed
                // it is no longer shared and goes with its last release.
                if (entry->m_thread == self && entry->m_database && entry->m_shareable &&
                    entry->m_served < kMaxServed &&
                    (entry->m_database->GetStatus() == kKDBOpen || (options & kAcquireAnyStatus))) {
                    ++entry->m_users;
                    ++entry->m_served;
                    entry->m_ownerTags.AddTailCopy(tag);
                    return entry->m_database.get();
                }
            }
        }

        // Opening runs under the lock: it serialises with every other acquisition and release.
        std::unique_ptr<CKDBDatabase> database = OpenDatabaseObject(kind, options, failure);
        if (database && (database->GetStatus() == kKDBOpen || (options & kAcquireAnyStatus))) {
            try {
                auto entry = std::make_unique<CDatabaseEntry>(std::move(database), self, kind);
                entry->m_shareable = !(options & kAcquireNotShareable);
                entry->m_closeOnRelease = (options & kAcquireCloseOnRelease) != 0;
                entry->m_private = (options & kAcquirePrivate) != 0;
                entry->m_ownerTags.AddTailCopy(tag);
                CKDBDatabase* result = entry->m_database.get();
                m_entries[kind].push_back(std::move(entry));
                return result;
            } catch (const std::bad_alloc&) {
                // The entry's destructor (or the object's, when the entry was never made) closes it.
            }
            // Must return before the message below: the failure text is already set to "Internal
            // error opening ..." even when the open succeeded.
            return nullptr;
        }
    }
    // The box may wait for the user: never while the pool is locked.
    if (!failure.empty())
        ShowOpenFailure(failure, tag, options);
    return nullptr;
}

CUDBDatabase* CDatabaseManager::AcquirePortfolioDatabase(const DatabaseOwnerTag& tag, unsigned options)
{
    CKDBDatabase* database = AcquireDatabase(tag, kPortfolioDatabase, options);
    auto* portfolio = dynamic_cast<CUDBDatabase*>(database);
    // The caller gets null for an object of another class and could not give it back, so it is
    // released here.
    if (database && !portfolio)
        ReleaseDatabase(tag, database);
    return portfolio;
}

CMDBDatabase* CDatabaseManager::AcquireFunctionDatabase(const DatabaseOwnerTag& tag, unsigned options)
{
    CKDBDatabase* database = AcquireDatabase(tag, kFunctionDatabase, options);
    auto* functions = dynamic_cast<CMDBDatabase*>(database);
    if (database && !functions)
        ReleaseDatabase(tag, database);
    return functions;
}

CTDBDatabase* CDatabaseManager::AcquireSymbolDatabase(const DatabaseOwnerTag& tag, unsigned options)
{
    CKDBDatabase* database = AcquireDatabase(tag, kSymbolDatabase, options);
    auto* symbols = dynamic_cast<CTDBDatabase*>(database);
    if (database && !symbols)
        ReleaseDatabase(tag, database);
    return symbols;
}

// Takes off one matching tag only, so an owner that acquired twice stays listed once. The user
// count drops even when the tag is not found. True means that nobody holds the object any more.
bool CDatabaseManager::ReleaseUser(CDatabaseEntry& entry, const DatabaseOwnerTag& tag)
{
    --entry.m_users;
    if (auto it = entry.m_ownerTags.FindExact(tag); it != entry.m_ownerTags.end())
        entry.m_ownerTags.erase(it);
    return entry.m_users <= 0;
}

// The entry must be in the list of this kind, since erasing at the end of a list is undefined. The
// entry is destroyed, so the caller's pointer to it is dead afterwards.
void CDatabaseManager::EraseEntry(int kind, const CDatabaseEntry* entry)
{
    auto& list = m_entries[static_cast<std::size_t>(kind)];
    list.erase(std::find_if(list.begin(), list.end(), [entry](const auto& e) { return e.get() == entry; }));
}

void CDatabaseManager::ReleaseDatabase(const DatabaseOwnerTag& tag, CKDBDatabase* database)
{
    if (!database)
        return;
    const std::thread::id self = std::this_thread::get_id();
    Guard guard(*this);
    int kind = 0;
    CDatabaseEntry* entry = FindEntry(database, kind);
    // An object the pool does not hold is not the pool's to close or delete: it may already be
    // gone (a second release of one acquisition).
    if (!entry)
        return;
    if (!ReleaseUser(*entry, tag))
        return;
    // An object without users stays open only when the user interface thread releases it and
    // nothing speaks against reuse; its next plain acquisition then finds it. If no user interface
    // thread was set, nothing is kept idle. During a refusal or an exclusive use everything
    // closes, so that the files become free.
    const bool keepIdle = !m_refusing && !m_compacting && m_userInterfaceThread != std::thread::id() &&
                          self == m_userInterfaceThread && entry->m_shareable && !entry->m_private &&
                          !entry->m_closeOnRelease && entry->m_served < kMaxServed;
    if (keepIdle)
        return;
    EraseEntry(kind, entry);
}

// Moves a lent object to the calling thread, for example when one thread opened it and another
// goes on with it. The user count stays as it is: the new thread takes over the existing
// acquisition and has to release it.
bool CDatabaseManager::ClaimForCurrentThread(CKDBDatabase* database)
{
    if (!database)
        return false;
    const std::thread::id self = std::this_thread::get_id();
    Guard guard(*this);
    int kind = 0;
    CDatabaseEntry* entry = FindEntry(database, kind);
    if (!entry)
        return false;
    if (entry->m_thread == self)
        return true;
    // With more than one user, others on the old thread may still be working with the object, so
    // it cannot move.
    if (entry->m_users != 1)
        return false;
    entry->m_thread = self;
    return true;
}

CDatabaseEntry* CDatabaseManager::FindKept(KeptDatabaseId id, int& kind)
{
    // Entries that are not parked carry the id 0, so a search for 0 would hit one that is lent or
    // idle.
    if (id == 0)
        return nullptr;
    for (kind = 0; kind < static_cast<int>(m_entries.size()); ++kind)
        for (auto& entry : m_entries[static_cast<std::size_t>(kind)])
            if (entry->m_keptId == id)
                return entry.get();
    return nullptr;
}

// Ends the caller's acquisition and parks the object if it may be used again. The caller must not
// touch the pointer afterwards, whatever the answer. 0 means nothing was parked: the pool does not
// hold the object, others still use it, or it was unfit and has been closed.
KeptDatabaseId CDatabaseManager::KeepDatabase(const DatabaseOwnerTag& tag, CKDBDatabase* database)
{
    if (!database)
        return 0;
    Guard guard(*this);
    int kind = 0;
    CDatabaseEntry* entry = FindEntry(database, kind);
    if (!entry || !ReleaseUser(*entry, tag))
        return 0;
    // Only an idle connection: a statement left stepping would pin an old snapshot for the next
    // holder.
    const CKDBDatabase& kept = *entry->m_database;
    // With a null schema name SQLite reports the highest transaction state over all attached
    // databases, so a read still open on any of them counts as busy.
    const bool idle =
        kept.GetTransactionOwners().empty() &&
        (!kept.Connection() || sqlite3_txn_state(kept.Connection()->Handle(), nullptr) == SQLITE_TXN_NONE);
    const bool keep = !m_refusing && !m_compacting && entry->m_shareable && !entry->m_private &&
                      entry->m_served < kMaxServed && kept.GetStatus() == kKDBOpen && idle;
    if (!keep) {
        EraseEntry(kind, entry);
        return 0;
    }
    // No thread: a later thread that happens to get the same id must not share it.
    entry->m_thread = std::thread::id();
    // A fresh number for each parking: an id from an earlier one does not find the entry after it
    // was taken and parked again.
    entry->m_keptId = ++m_lastKeptId;
    return entry->m_keptId;
}

// An id works once, as taking the object resets it. Null also comes back when the parked entry was
// closed in the meantime, which CloseIdleEntries does. On a refusal the entry stays parked and the
// id remains good.
CKDBDatabase* CDatabaseManager::TakeKeptDatabase(const DatabaseOwnerTag& tag, KeptDatabaseId id)
{
    const std::thread::id self = std::this_thread::get_id();
    Guard guard(*this);
    int kind = 0;
    CDatabaseEntry* entry = FindKept(id, kind);
    if (!entry || IsRefusingFor(self))
        return nullptr;
    entry->m_keptId = 0;
    entry->m_thread = self;
    // A parked entry has no users, so the taker is the only one.
    entry->m_users = 1;
    ++entry->m_served;
    entry->m_ownerTags.AddTailCopy(tag);
    return entry->m_database.get();
}

void CDatabaseManager::DropKeptDatabase(KeptDatabaseId id)
{
    Guard guard(*this);
    int kind = 0;
    // An id that is 0, already taken or already dropped finds nothing and has no effect.
    if (CDatabaseEntry* entry = FindKept(id, kind))
        EraseEntry(kind, entry);
}

std::size_t CDatabaseManager::GetKeptCount()
{
    Guard guard(*this);
    std::size_t count = 0;
    for (const auto& list : m_entries)
        count += static_cast<std::size_t>(
            std::count_if(list.begin(), list.end(), [](const auto& entry) { return entry->m_keptId != 0; }));
    return count;
}

// Closes whatever has no users, on any thread's behalf. Parked objects count as idle too, so their
// ids stop working.
void CDatabaseManager::CloseIdleEntries()
{
    Guard guard(*this);
    for (auto& list : m_entries)
        std::erase_if(list, [](const auto& entry) { return entry->m_users <= 0; });
}

// Not a plain query: it closes the idle and parked objects first. The answer holds beyond the call
// only if the caller keeps the lock, as CompactOrRepairPortfolio does, or refuses new acquisitions
// beforehand, as WaitForAllReleased does.
bool CDatabaseManager::AreAllReleased()
{
    CloseIdleEntries();
    Guard guard(*this);
    return std::all_of(m_entries.begin(), m_entries.end(), [](const auto& list) { return list.empty(); });
}

// Refuses new acquisitions and then gives the holders time to finish. The refusal stays in force
// after the return, whatever the result, until ClearShutdownState.
bool CDatabaseManager::WaitForAllReleased()
{
    std::function<void(int)> wait;
    {
        Guard guard(*this);
        m_refusing = true;
        // Copied so that the waiting runs without the lock; a holder needs the lock to release its
        // object.
        wait = m_wait;
    }
    // An exclusive use under way holds the files between its steps too, when no object is out.
    const auto released = [this] { return AreAllReleased() && !IsInExclusiveUse(); };
    // At most 22 waits of 0, 100, 200 up to 2100 milliseconds, 23.1 seconds in all with the
    // default sleep. The check before each wait ends the loop early.
    for (int i = 0; i < 22 && !released(); ++i)
        wait(i * 100);
    return released();
}

bool CDatabaseManager::IsRefusing()
{
    Guard guard(*this);
    return m_refusing;
}

// Lets acquisitions in again and forgets the validations, so that the next open of the portfolio
// and function databases is a full one.
void CDatabaseManager::ClearShutdownState()
{
    Guard guard(*this);
    m_refusing = false;
    m_portfolioValidated = false;
    m_functionValidated = false;
}

// Only raises the flag: objects already lent stay out, and the caller has to wait for them. No
// thread can acquire until HandExclusiveUseTo names one. False means another exclusive use is
// under way.
bool CDatabaseManager::BeginExclusiveUse()
{
    Guard guard(*this);
    if (m_compacting)
        return false;
    m_compacting = true;
    m_compactingThread = std::thread::id();
    return true;
}

void CDatabaseManager::HandExclusiveUseTo(std::thread::id thread)
{
    Guard guard(*this);
    // Without an exclusive use under way, a hand-over changes nothing.
    if (m_compacting)
        m_compactingThread = thread;
}

void CDatabaseManager::EndExclusiveUse()
{
    Guard guard(*this);
    m_compacting = false;
    m_compactingThread = std::thread::id();
}

bool CDatabaseManager::IsInExclusiveUse()
{
    Guard guard(*this);
    return m_compacting;
}

bool CDatabaseManager::IsRefusingCurrentThread()
{
    Guard guard(*this);
    return IsRefusingFor(std::this_thread::get_id());
}

// ---- opening ----

std::unique_ptr<CKDBDatabase> CDatabaseManager::OpenDatabaseObject(int kind, unsigned options, std::string& message)
{
    // The kind is used as an index without a check, so callers must pass a valid one.
    const KindWords& words = kKindWords[kind];
    std::unique_ptr<CKDBDatabase> database;
    try {
        database = m_opener->CreateDatabase(kind);
    } catch (const std::bad_alloc&) {
    }
    if (!database) {
        message = std::string("Memory Error: ") + words.upper + " could not be allocated.";
        return nullptr;
    }
    // Set before the attempt, so that an exception on the way leaves a text. It also remains after
    // a success, which means the message counts only when null is returned.
    message = std::string("Internal error opening ") + words.lower + ".";

    // The symbol database has no such flag and therefore takes the full open each time.
    bool* validated = kind == kPortfolioDatabase  ? &m_portfolioValidated
                      : kind == kFunctionDatabase ? &m_functionValidated
                                                  : nullptr;
    // A database failure goes untold here: the object's status, reason and IsOpen tell it below.
    foundation::GuardedQuietDao([&] {
        // The flag rises only after a full open with kAcquireValidate that ended with the status
        // open. From then on this kind takes the quick open until ClearShutdownState.
        if (!validated || !*validated) {
            m_opener->OpenFull(*database, kind, options);
            if (validated && database->GetStatus() == kKDBOpen && (options & kAcquireValidate))
                *validated = true;
        } else {
            m_opener->OpenQuick(*database, kind, options);
        }
    });

    // The object goes back as it is, possibly not open at all, so whoever passes this option must
    // look at its state.
    if (options & kAcquireAnyStatus)
        return database;
    foundation::GuardedQuietDao([&] {
        // Tells a file that did not open from one that opened but has a bad status. The reason is
        // read before the reset, because it belongs to the object being deleted.
        if (!database->IsOpen()) {
            message = std::string(words.upper) + " could not be opened." + reasonOf(*database);
            database.reset();
        } else if (database->GetStatus() != kKDBOpen) {
            message = std::string(words.upper) + " could not be validated." + reasonOf(*database);
            database->Close();
            database.reset();
        }
    });
    return database;
}

// The lock is held only to read the pointer, since the box may stand for a long time. When the box
// is not allowed or the interface is not ready, the failure goes out as an event if app.HasAuto()
// is true, and otherwise goes untold.
void CDatabaseManager::ShowOpenFailure(const std::string& message, const DatabaseOwnerTag& tag, unsigned options)
{
    foundation::AppServices& app = foundation::App();
    database::DatabaseManagerMessageBox* box = nullptr;
    {
        Guard guard(*this);
        box = m_messageBox;
    }
    if (!(options & kAcquireNoMessageBox) && box && app.IsInterfaceReady() && app.HasDockingPanes() &&
        !app.IsHiddenInTray())
        box->ShowError(message + " (" + tag + ")", "Database Error");
    else if (app.HasAuto())
        app.FireMessageEvent("Suppressed Database Error: " + message);
}

// The object does not enter the pool: the caller owns it, AreAllReleased does not count it, and a
// refusal does not stop it. The function and symbol variants work the same way.
std::unique_ptr<CKDBDatabase> CDatabaseManager::OpenPortfolioDatabase(const DatabaseOwnerTag& tag, unsigned options)
{
    std::string message;
    auto database = OpenDatabaseObject(kPortfolioDatabase, options, message);
    if (!database)
        ShowOpenFailure(message, tag, options);
    return database;
}

std::unique_ptr<CKDBDatabase> CDatabaseManager::OpenFunctionDatabase(const DatabaseOwnerTag& tag, unsigned options)
{
    std::string message;
    auto database = OpenDatabaseObject(kFunctionDatabase, options, message);
    if (!database)
        ShowOpenFailure(message, tag, options);
    return database;
}

std::unique_ptr<CKDBDatabase> CDatabaseManager::OpenSymbolDatabase(const DatabaseOwnerTag& tag, unsigned options)
{
    std::string message;
    auto database = OpenDatabaseObject(kSymbolDatabase, options, message);
    if (!database)
        ShowOpenFailure(message, tag, options);
    return database;
}

// ---- services ----

std::string CDatabaseManager::GetSetting(const std::string& key, const std::string& defaultValue)
{
    CKDBDatabase* database = AcquireDatabase("DM:GSV", kFunctionDatabase, 0);
    if (!database)
        return defaultValue;
    // Starts from the default, so that an exception inside the guarded read still leaves a usable
    // answer and the release below is reached.
    std::string value = defaultValue;
    foundation::Guarded([&] { value = m_opener->GetSettingValue(*database, key, defaultValue); });
    ReleaseDatabase("DM:GSV", database);
    return value;
}

void CDatabaseManager::SetSetting(const std::string& key, const std::string& value)
{
    CKDBDatabase* database = AcquireDatabase("DM:SSV", kFunctionDatabase, 0);
    if (!database)
        return;
    foundation::Guarded([&] { m_opener->SetSettingValue(*database, key, value); });
    ReleaseDatabase("DM:SSV", database);
}

bool CDatabaseManager::ValidateDatabases(unsigned options)
{
    CKDBDatabase* symbols = AcquireDatabase("DM:VD", kSymbolDatabase, 0);
    CKDBDatabase* functions = AcquireDatabase("DM:VD", kFunctionDatabase, options);
    // Once the function database has failed the result is settled, so the portfolio is not opened
    // and cannot raise a second message.
    CKDBDatabase* portfolio = functions ? AcquireDatabase("DM:VD", kPortfolioDatabase, options) : nullptr;
    bool waived = false;
    {
        Guard guard(*this);
        waived = m_symbolDatabaseWaived;
    }
    const bool valid = functions && portfolio && (symbols || waived);
    // Each release accepts null, so whichever of the three failed to open needs no test.
    ReleaseDatabase("DM:VD", symbols);
    ReleaseDatabase("DM:VD", functions);
    ReleaseDatabase("DM:VD", portfolio);
    return valid;
}

bool CDatabaseManager::IsCompactRecommended(bool post, bool skipReminder)
{
    CKDBDatabase* portfolio = AcquireDatabase("DM:ICR", kPortfolioDatabase, 0);
    if (!portfolio)
        return false;
    // False also stands for a portfolio that could not be acquired or a check that threw.
    bool recommended = false;
    foundation::Guarded([&] { recommended = m_opener->CheckSizeAndRemindCompact(*portfolio, post, skipReminder); });
    ReleaseDatabase("DM:ICR", portfolio);
    return recommended;
}

bool CDatabaseManager::IsPortfolioTooLargeForImport()
{
    CKDBDatabase* portfolio = AcquireDatabase("DM:IDTLFI", kPortfolioDatabase, 0);
    if (!portfolio)
        return false;
    bool tooLarge = false;
    foundation::Guarded([&] { tooLarge = m_opener->IsNearSizeLimit(*portfolio); });
    ReleaseDatabase("DM:IDTLFI", portfolio);
    return tooLarge;
}

std::string CDatabaseManager::GetForexCurrency(const std::string& symbol, const std::string& fallbackPair,
                                               long dataSource, bool base)
{
    CTDBDatabase* symbols = AcquireSymbolDatabase("DM:FCNFSON", 0);
    if (!symbols)
        return {};
    std::string currency = symbols->GetForexCurrency(symbol, fallbackPair, dataSource, base);
    ReleaseDatabase("DM:FCNFSON", symbols);
    return currency;
}

std::string CDatabaseManager::GetSecurityName(const std::string& symbol, short& marketType, long exchangeId,
                                              long dataSource)
{
    long group = 0;
    if (exchangeId != 0) {
        // This option gives the lookup a connection of its own that closes at the release, even on
        // the user interface thread.
        if (CKDBDatabase* portfolio = AcquireDatabase("DM:NFTS", kPortfolioDatabase, kAcquireCloseOnRelease)) {
            const bool read = foundation::Guarded([&] {
                if (!m_opener->GetExchangeSymbolSourceGroup(*portfolio, exchangeId, group))
                    group = 0;
            });
            // A read that broke off may have left a partial value; the name is then looked up with
            // group 0, as without an exchange.
            if (!read)
                group = 0;
            ReleaseDatabase("DM:NFTS", portfolio);
        }
    }
    CTDBDatabase* symbols = AcquireSymbolDatabase("DM:NFTS", 0);
    if (!symbols)
        return {};
    std::string name = symbols->LookupSymbolName(symbol, marketType, group, dataSource);
    ReleaseDatabase("DM:NFTS", symbols);
    return name;
}

// ---- compaction ----

bool CDatabaseManager::CompactOrRepairPortfolio(std::string& message, bool repair)
{
    bool started = false;
    // Begun here, or handed to this thread by the operation that began it before its wait.
    bool ownUse = false;
    {
        Guard guard(*this);
        const bool handed = m_compacting && m_compactingThread == std::this_thread::get_id();
        // Test and flags share one guard, so no thread can acquire an object between the check
        // that all are back and the start of the exclusive use. m_compactionRunning also keeps out
        // a second run while the use was handed over.
        if (m_compactionRunning || (m_compacting && !handed) || !AreAllReleased()) {
            message = "The compact operation could not be started. The database is still in use. Please try "
                      "again in a few moments.";
        } else {
            // Until both files are swapped, no other thread may open an object on them.
            if (!handed) {
                m_compacting = true;
                m_compactingThread = std::this_thread::get_id();
                ownUse = true;
            }
            started = true;
            m_compactionRunning = true;
        }
    }

    bool succeeded = false;
    double before = 0.0, after = 0.0;
    if (started) {
        foundation::AppServices& app = foundation::App();
        {
            foundation::TaskScope task(app.AddTask(0, kTaskCompactFiles, "Portfolio Files", 2));
            app.DisableTaskCancel(task);
            // The function file goes first, and its failure leaves the portfolio file untouched.
            // If the portfolio fails, the function file stays compacted. Both calls add to the
            // same two size totals.
            succeeded = CompactPortfolioFiles(kFunctionDatabase, before, after, message, repair) &&
                        CompactPortfolioFiles(kPortfolioDatabase, before, after, message, repair);
            if (!succeeded)
                task.Fail();
        }
        Guard guard(*this);
        m_compactionRunning = false;
        // A use that was handed over belongs to the operation that began it and is ended there.
        if (ownUse)
            EndExclusiveUse();
    }

    if (!succeeded) {
        // A refused start comes through here too, so its text also gets this prefix.
        message = std::string(repair ? "The repair" : "The compact") +
                  " operation failed, reporting the following error: " + message;
        return false;
    }
    if (repair) {
        message = "The repair operation completed successfully.";
    } else {
        // Sizes are the sums over both files: 100 MB before and 75 MB after give 0.75 and "75%". A
        // ratio of 0.994 gives "99%", while 0.995 and above, growth included, counts as already
        // minimal. An empty total counts as 1.
        const double ratio = before > 0.0 ? after / before : 1.0;
        message = "The compact operation completed successfully. The portfolio files ";
        if (ratio >= 0.995)
            message += "were already at their minimum size.";
        else
            message += "have been compacted to " +
                       foundation::FormatInteger(static_cast<long long>(std::floor(ratio * 100.0 + 0.5))) +
                       "% of their previous size.";
    }
    return true;
}

bool CDatabaseManager::CompactPortfolioFiles(int kind, double& sizeBefore, double& sizeAfter, std::string& message,
                                             bool repair)
{
    // Any status is accepted, so that a damaged database can be repaired. The acquisition gets
    // through because the exclusive use names this thread.
    CKDBDatabase* database = AcquireDatabase("DM:CD", kind, kAcquireAnyStatus);
    if (!database) {
        message = "Could not allocate database to compact it.";
        return false;
    }
    foundation::AppServices& app = foundation::App();
    bool succeeded = false;
    std::string path;
    bool closed = false;
    // A database failure is told by the message the caller gets.
    foundation::GuardedQuietDao([&] {
        // Each text is set before its step, so that the one left after an exception names the step
        // that failed.
        message = "Could not retrieve database path.";
        path = database->GetName();
        message = "Could not access database.";
        if (database->IsOpen())
            database->Close();
        closed = true;
    });

    std::error_code ec;
    const auto fileSize = [&](const std::string& file, double& size) {
        const auto bytes = fs::file_size(file, ec);
        if (ec) {
            app.ReportFileException(file, ec.message());
            return false;
        }
        // Adds to the caller's running total, which is why the totals must start at 0.
        size += static_cast<double>(bytes);
        return true;
    };
    // A backup left by an earlier run has to go, because link fails when the new name exists.
    const auto removeStale = [&](const std::string& file) {
        if (!fs::exists(file, ec) || (fs::remove(file, ec) && !ec))
            return true;
        app.ReportFileException(file, ec.message() + " (for delete)");
        message = "Could not remove previous temporary files.";
        return false;
    };
    const auto discard = [](const std::string& file) {
        std::error_code ignored;
        fs::remove(file, ignored);
    };
    // The backup is a second name of the original (a copy where the file system has no hard
    // links), on disk before anything replaces the original.
    const auto keepBackup = [&](const std::string& original, const std::string& copy) {
        // Renaming the compacted file over the original later replaces only that name; the backup
        // name still leads to the old content. A real copy has content of its own and must be
        // synced as well.
        if (::link(original.c_str(), copy.c_str()) != 0) {
            std::error_code copyError;
            if (!fs::copy_file(original, copy, copyError) || !platform::SyncFile(copy)) {
                discard(copy);
                return false;
            }
        }
        return platform::SyncParentFolder(copy);
    };
    if (closed && fileSize(path, sizeBefore)) {
        const std::string name = fs::path(path).filename().string();
        const std::string compacted = app.GetWorkDirectory() + name + database::kCompactedSuffix;
        const std::string backup = app.GetWorkDirectory() + name + database::kBackupSuffix;
        // The original stays in place until the compacted copy replaces it in one rename, so that a
        // kill at any step leaves a complete file under the database's name.
        if (removeStale(compacted) && removeStale(backup)) {
            bool compactedOk = false;
            foundation::GuardedQuietDao([&] {
                const std::string connect = CMDBDatabase::GetConnectText();
                // The object is closed but still held, since it supplies the workspace.
                database->GetWorkspace()->CompactDatabase(path, compacted, connect, 0, connect);
                compactedOk = true;
            });
            platform::CrashPoint("compact:copied");
            if (!compactedOk || !fs::exists(compacted, ec)) {
                message = std::string(repair ? "Repair" : "Compact") + " operation did not complete successfully.";
            } else if (!keepBackup(path, backup)) {
                app.ReportFileException(path, "could not keep a backup");
                message = "Could not rename existing database. The original database will be restored.";
                discard(compacted);
            } else if (platform::CrashPoint("compact:backup"); !platform::SyncFile(compacted)) {
                // Renaming a copy that is not known to be on disk could leave an incomplete file
                // under the database's name after a power loss. The original has not been touched,
                // so removing the two extra files is enough.
                app.ReportFileException(compacted, std::strerror(errno) + std::string(" (for sync)"));
                message = "Could not rename compacted database. The original database will be restored.";
                discard(compacted);
                discard(backup);
            } else if (platform::CrashPoint("compact:synced"); std::rename(compacted.c_str(), path.c_str()) != 0) {
                // The rename works only within one file system, so a work directory on another one
                // than the database ends here, with the original still in place.
                app.ReportFileException(compacted, std::strerror(errno) + std::string(" (for rename)"));
                message = "Could not rename compacted database. The original database will be restored.";
                discard(compacted);
                discard(backup);
            } else {
                platform::CrashPoint("compact:renamed");
                // The backup goes only once the new file's name is on disk.
                if (platform::SyncParentFolder(path)) {
                    platform::CrashPoint("compact:durable");
                    // A backup that cannot be deleted is reported but does not fail the run; the
                    // next one tries to remove it first.
                    if (fs::remove(backup, ec); ec)
                        app.ReportFileException(backup, ec.message() + " (for delete)");
                    platform::SyncParentFolder(path);
                }
                // After the swap, success depends only on reading the new file's size.
                succeeded = fileSize(path, sizeAfter);
            }
        }
    }
    // During the exclusive use nothing stays idle, so this also deletes the object, and the next
    // acquisition opens the new file.
    ReleaseDatabase("DM:CD", database);
    return succeeded;
}
