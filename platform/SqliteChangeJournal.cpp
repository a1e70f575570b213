#include "platform/SqliteChangeJournal.h"

#include "platform/WaitTally.h"
#include "platform/WriteGate.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

// SQLite's own automatic checkpoint threshold, used when the connection's cannot be read.
constexpr int kDefaultAutoCheckpointPages = 1000;
constexpr const char* kMainDatabase = "main";
// A connection that finds the write lock taken looks again after this long at the latest (a
// writer of another process, or a transaction whose end no hook reports).
constexpr auto kBusyRecheck = std::chrono::milliseconds(1);

// The header of a WAL index (the file's "-shm"): two copies of 48 bytes in the machine's byte
// order at the start of its first region; the commit counter is the third word, the initialised
// flag the byte after it.
constexpr int kWalIndexRegionBytes = 32768;
constexpr std::size_t kWalIndexHeaderBytes = 48;
constexpr std::size_t kCommitCounterOffset = 8;
constexpr std::size_t kInitialisedOffset = 12;
// A writer between the two copies is waited out by reading again.
constexpr int kHeaderReadAttempts = 8;
// The rows a transaction notes per table; beyond, it is known only to have written many (a cache
// then reads the table again, which costs less than patching that many rows).
constexpr std::size_t kMaxNotedRowsPerWrite = 4096;
// What a table keeps of its ended writes: the newest, up to this many rows and writes; and what a
// file keeps over all its tables, the oldest writes going first.
constexpr std::size_t kMaxKeptRows = 16384;
constexpr std::size_t kMaxKeptWrites = 256;
constexpr std::size_t kMaxKeptBytesPerFile = std::size_t{4} << 20;
constexpr std::size_t kMaxKeptWritesPerFile = 4096;
// What one kept write costs besides its rows.
constexpr std::size_t kEndedWriteBytes = 64;

// The commit counter of the WAL index as the connection has it mapped; false when the file has no
// WAL index (it is not in WAL mode). The index is reached through the connection's own file
// object: opening and closing the "-shm" file here would drop the locks SQLite holds on it. A
// writer changes the second copy of the header first, so reading the first, then the second, and
// finding them equal gives a whole header.
bool readCommitCounter(sqlite3* db, const std::string& path, std::uint32_t& counter)
{
    struct stat info {};
    if (::stat((path + "-shm").c_str(), &info) != 0)
        return false;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, kMainDatabase, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return false;
    void volatile* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kWalIndexRegionBytes, 0, &region) != SQLITE_OK || !region)
        return false;
    const auto* shared = static_cast<const volatile unsigned char*>(region);
    unsigned char first[kWalIndexHeaderBytes];
    unsigned char second[kWalIndexHeaderBytes];
    for (int attempt = 0; attempt < kHeaderReadAttempts; ++attempt) {
        for (std::size_t i = 0; i < kWalIndexHeaderBytes; ++i)
            first[i] = shared[i];
        std::atomic_thread_fence(std::memory_order_acquire);
        for (std::size_t i = 0; i < kWalIndexHeaderBytes; ++i)
            second[i] = shared[kWalIndexHeaderBytes + i];
        if (std::memcmp(first, second, kWalIndexHeaderBytes) != 0)
            continue;
        if (first[kInitialisedOffset] == 0)
            return false;
        std::memcpy(&counter, first + kCommitCounterOffset, sizeof counter);
        return true;
    }
    return false;
}

std::string folded(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The rows one ended transaction wrote to a table.
struct EndedWrite {
    std::uint64_t generation = 0;   // the table's generation the transaction's end moved it to
    std::vector<std::int64_t> rows; // empty when too many to note
    bool tooMany = false;
};

struct TableState {
    std::uint64_t generation = 0;
    int pendingWriters = 0;
    std::vector<EndedWrite> ended;   // oldest first
    std::size_t endedRows = 0;       // the rows noted in ended
    std::uint64_t forgottenUpTo = 0; // the newest generation of an ended write no longer kept
};

struct FileState {
    std::uint64_t epoch = 0;
    int connections = 0;
    std::unordered_map<std::string, TableState> tables;          // by folded name
    bool commitsKnown = false;                                   // the WAL index's commit counter has been read
    std::uint32_t knownCommits = 0;                              // that counter as far as this process accounts for it
    std::uint64_t otherWriters = 0;                              // commits of other processes seen so far
    std::uint64_t endings = 0;                                   // transactions of this process ended on it
    std::deque<std::pair<std::string, std::uint64_t>> keptOrder; // the ended writes kept, oldest first
    std::size_t keptBytes = 0;                                   // what they cost
};

std::size_t costOf(const EndedWrite& write)
{
    return kEndedWriteBytes + write.rows.size() * sizeof(std::int64_t);
}

void forgetOldest(FileState& file, TableState& table)
{
    const EndedWrite& oldest = table.ended.front();
    file.keptBytes -= costOf(oldest);
    table.endedRows -= oldest.rows.size();
    table.forgottenUpTo = oldest.generation;
    table.ended.erase(table.ended.begin());
}

// Keeps the write that ended the table's current generation, forgetting the oldest beyond the
// table's and the file's bounds. Under the registry's mutex.
void keepEndedWrite(FileState& file, const std::string& name, TableState& table, std::vector<std::int64_t>&& rows,
                    bool tooMany)
{
    table.endedRows += rows.size();
    table.ended.push_back({table.generation, std::move(rows), tooMany});
    file.keptBytes += costOf(table.ended.back());
    file.keptOrder.emplace_back(name, table.generation);
    while (!table.ended.empty() && (table.endedRows > kMaxKeptRows || table.ended.size() > kMaxKeptWrites))
        forgetOldest(file, table);
    // A write the table forgot already stays in the order until its turn comes: it is passed over.
    while (!file.keptOrder.empty() &&
           (file.keptBytes > kMaxKeptBytesPerFile || file.keptOrder.size() > kMaxKeptWritesPerFile)) {
        const auto [oldestName, generation] = file.keptOrder.front();
        file.keptOrder.pop_front();
        const auto found = file.tables.find(oldestName);
        if (found != file.tables.end() && !found->second.ended.empty() &&
            found->second.ended.front().generation == generation)
            forgetOldest(file, found->second);
    }
}

// A commit counter read from the file: a move this process cannot account for is another
// process's commit. Under the registry's mutex.
void reconcile(FileState& file, std::uint32_t counter)
{
    if (file.commitsKnown && counter == file.knownCommits)
        return;
    if (file.commitsKnown)
        ++file.otherWriters;
    file.commitsKnown = true;
    file.knownCommits = counter;
}

// One watched connection; used by the connection's thread only, apart from the file's figures.
struct Watch {
    sqlite3* db = nullptr;
    std::string path;
    FileState* file = nullptr; // stays in the registry while this watch does
    int autoCheckpointPages = kDefaultAutoCheckpointPages;
    std::vector<std::string> touched;                // folded names marked by the open transaction
    std::vector<std::vector<std::int64_t>> rows;     // per touched name, the rowids it wrote
    std::vector<char> tooMany;                       // per touched name, more rows than noted
    std::string last;                                // the name, as SQLite passed it, of the last row written
    std::size_t lastIndex = 0;                       // its place in touched
    bool counting = false;                           // the open transaction's commit will be this process's own
    std::uint32_t commitsAtBegin = 0;                // the commit counter when its first row was written
    int busyTimeoutMs = 0;                           // how long a busy write lock is waited for (< 0: the patience)
    int deferred = 0;                                // checkpoints wait until DeferCheckpoints(false) (nesting)
    bool checkpointDue = false;                      // one came due meanwhile
    std::chrono::steady_clock::time_point busySince; // the start of the current wait
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, FileState> files; // by the file's full path
    std::unordered_map<sqlite3*, std::unique_ptr<Watch>> watches;
    std::uint64_t lastEpoch = 0;
    // Signalled when a transaction of this process ends.
    std::condition_variable ended;
};

// Never destroyed: connections may close during the program's static destruction.
Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

std::string fileOf(sqlite3* db)
{
    const char* name = db ? sqlite3_db_filename(db, kMainDatabase) : nullptr;
    return name ? std::string(name) : std::string();
}

int autoCheckpointPages(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    int pages = kDefaultAutoCheckpointPages;
    if (sqlite3_prepare_v2(db, "PRAGMA wal_autocheckpoint", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        pages = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return pages;
}

// The end of the open transaction's marks: committed and visible, or rolled back.
void finish(Watch& watch)
{
    watch.counting = false;
    if (watch.touched.empty())
        return;
    Registry& r = registry();
    {
        const std::lock_guard lock(r.mutex);
        for (std::size_t i = 0; i < watch.touched.size(); ++i) {
            TableState& table = watch.file->tables[watch.touched[i]];
            ++table.generation;
            --table.pendingWriters;
            keepEndedWrite(*watch.file, watch.touched[i], table, std::move(watch.rows[i]), watch.tooMany[i] != 0);
        }
    }
    watch.touched.clear();
    watch.rows.clear();
    watch.tooMany.clear();
    watch.last.clear();
}

// Notes a row the open transaction wrote to the table at index of touched.
void noteRow(Watch& watch, std::size_t index, sqlite3_int64 rowid)
{
    std::vector<std::int64_t>& rows = watch.rows[index];
    if (watch.tooMany[index])
        return;
    if (rows.size() < kMaxNotedRowsPerWrite) {
        rows.push_back(rowid);
        return;
    }
    watch.tooMany[index] = 1;
    std::vector<std::int64_t>().swap(rows);
}

// The file's write lock may be free again: the connections waiting for it look at once.
void wake(Watch& watch)
{
    Registry& r = registry();
    {
        const std::lock_guard lock(r.mutex);
        ++watch.file->endings;
    }
    r.ended.notify_all();
}

// The busy handler: instead of SQLite's sleeps of growing length (1 ms up to 100 ms a time, most
// of them slept after the writer had long finished), the connection waits for the end of a
// transaction of this process on the file, up to its busy timeout.
int onBusy(void* context, int count)
{
    auto& watch = *static_cast<Watch*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        watch.busySince = now;
    const auto limit =
        watch.busyTimeoutMs < 0 ? WritePatience() : CappedByProgramEnd(std::chrono::milliseconds(watch.busyTimeoutMs));
    if (now - watch.busySince >= limit)
        return 0;
    // The wait in line for the turn came out of the same patience.
    if (const auto deadline = WriteDeadline::Current(); deadline && now >= *deadline)
        return 0;
    const WaitTimer timer(WaitKind::kWriterLock);
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    const std::uint64_t seen = watch.file->endings;
    r.ended.wait_for(lock, kBusyRecheck, [&] { return watch.file->endings != seen; });
    return 1;
}

void onRowChange(void* context, int, const char* database, const char* table, sqlite3_int64 rowid)
{
    auto& watch = *static_cast<Watch*>(context);
    if (std::strcmp(database, kMainDatabase) != 0)
        return;
    // Rows come in runs of one table: the common case costs one comparison.
    if (!watch.touched.empty() && watch.last == table) {
        noteRow(watch, watch.lastIndex, rowid);
        return;
    }
    watch.last = table;
    std::string name = folded(table);
    const auto known = std::find(watch.touched.begin(), watch.touched.end(), name);
    if (known != watch.touched.end()) {
        watch.lastIndex = static_cast<std::size_t>(known - watch.touched.begin());
        noteRow(watch, watch.lastIndex, rowid);
        return;
    }
    // The transaction's first row: it holds the file's write lock, so no other process commits
    // until it ends and the counter read now is the latest.
    std::uint32_t counter = 0;
    const bool counted = watch.touched.empty() && readCommitCounter(watch.db, watch.path, counter);
    Registry& r = registry();
    {
        const std::lock_guard lock(r.mutex);
        TableState& state = watch.file->tables[name];
        ++state.generation;
        ++state.pendingWriters;
        if (counted) {
            reconcile(*watch.file, counter);
            watch.counting = true;
            watch.commitsAtBegin = counter;
        }
    }
    watch.touched.push_back(std::move(name));
    watch.rows.emplace_back();
    watch.tooMany.push_back(0);
    watch.lastIndex = watch.touched.size() - 1;
    noteRow(watch, watch.lastIndex, rowid);
}

// The commit of a transaction that counted its beginning moved the counter by one.
void countOwnCommit(Watch& watch)
{
    if (!watch.counting)
        return;
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    FileState& file = *watch.file;
    if (file.commitsKnown && file.knownCommits == watch.commitsAtBegin)
        file.knownCommits = watch.commitsAtBegin + 1;
    watch.counting = false;
}

int onCommitted(void* context, sqlite3* db, const char* database, int frames)
{
    auto& watch = *static_cast<Watch*>(context);
    const bool main = std::strcmp(database, kMainDatabase) == 0;
    if (main) {
        countOwnCommit(watch);
        finish(watch);
        wake(watch);
    }
    // What SQLite's automatic checkpoint does, which this hook replaces.
    if (watch.autoCheckpointPages > 0 && frames >= watch.autoCheckpointPages) {
        if (main && watch.deferred > 0) {
            watch.checkpointDue = true;
        } else {
            const WaitTimer timer(WaitKind::kCheckpoint);
            sqlite3_wal_checkpoint(db, database);
        }
    }
    return SQLITE_OK;
}

void onRolledBack(void* context)
{
    auto& watch = *static_cast<Watch*>(context);
    finish(watch);
    wake(watch);
}

} // namespace

void SqliteChangeJournal::Attach(sqlite3* db)
{
    const std::string file = fileOf(db);
    if (file.empty())
        return;
    auto watch = std::make_unique<Watch>();
    watch->db = db;
    watch->path = file;
    watch->autoCheckpointPages = autoCheckpointPages(db);
    Registry& r = registry();
    {
        const std::lock_guard lock(r.mutex);
        if (r.watches.count(db) != 0)
            return;
        FileState& state = r.files[file];
        if (state.connections++ == 0) {
            state.epoch = ++r.lastEpoch;
            // What the file holds now is the start: the counter is read at the first look.
            state.commitsKnown = false;
        }
        watch->file = &state;
    }
    Watch* raw = watch.get();
    sqlite3_update_hook(db, onRowChange, raw);
    sqlite3_wal_hook(db, onCommitted, raw);
    sqlite3_rollback_hook(db, onRolledBack, raw);
    const std::lock_guard lock(r.mutex);
    r.watches.emplace(db, std::move(watch));
}

void SqliteChangeJournal::Detach(sqlite3* db)
{
    Registry& r = registry();
    std::unique_ptr<Watch> watch;
    {
        const std::lock_guard lock(r.mutex);
        const auto found = r.watches.find(db);
        if (found == r.watches.end())
            return;
        watch = std::move(found->second);
        r.watches.erase(found);
    }
    sqlite3_update_hook(db, nullptr, nullptr);
    sqlite3_wal_hook(db, nullptr, nullptr);
    sqlite3_rollback_hook(db, nullptr, nullptr);
    sqlite3_busy_handler(db, nullptr, nullptr);
    sqlite3_busy_timeout(db,
                         watch->busyTimeoutMs < 0 ? static_cast<int>(WritePatience().count()) : watch->busyTimeoutMs);
    finish(*watch);
    const std::lock_guard lock(r.mutex);
    // Nothing watches the file then: another process may change it before it opens here again.
    if (--watch->file->connections == 0)
        r.files.erase(watch->path);
}

void SqliteChangeJournal::DeferCheckpoints(sqlite3* db, bool defer)
{
    Watch* watch = nullptr;
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        const auto found = r.watches.find(db);
        if (found != r.watches.end())
            watch = found->second.get();
    }
    if (!watch)
        return;
    if (defer) {
        ++watch->deferred;
        return;
    }
    if (watch->deferred > 0 && --watch->deferred > 0)
        return;
    if (std::exchange(watch->checkpointDue, false)) {
        const WaitTimer timer(WaitKind::kCheckpoint);
        sqlite3_wal_checkpoint(db, kMainDatabase);
    }
}

void SqliteChangeJournal::SetBusyTimeout(sqlite3* db, int milliseconds)
{
    Watch* watch = nullptr;
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        const auto found = r.watches.find(db);
        if (found != r.watches.end())
            watch = found->second.get();
    }
    if (!watch) {
        sqlite3_busy_timeout(db, milliseconds < 0 ? static_cast<int>(WritePatience().count()) : milliseconds);
        return;
    }
    if (milliseconds == 0) {
        sqlite3_busy_timeout(db, 0);
        watch->busyTimeoutMs = 0;
        return;
    }
    watch->busyTimeoutMs = milliseconds;
    sqlite3_busy_handler(db, onBusy, watch);
}

void SqliteChangeJournal::Settle(sqlite3* db)
{
    if (!db || sqlite3_get_autocommit(db) == 0)
        return;
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement))
        if (sqlite3_stmt_busy(statement))
            return;
    Watch* watch = nullptr;
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        const auto found = r.watches.find(db);
        if (found != r.watches.end())
            watch = found->second.get();
    }
    // Only this thread detaches the connection: the watch stays valid here.
    if (watch)
        finish(*watch);
}

TableChanges SqliteChangeJournal::Look(sqlite3* db, const std::string& table)
{
    const std::string file = fileOf(db);
    TableChanges answer;
    if (file.empty())
        return answer;
    std::uint32_t counter = 0;
    const bool counted = readCommitCounter(db, file, counter);
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto found = r.files.find(file);
    if (found == r.files.end())
        return answer;
    if (!counted) {
        // Another process could change the file unseen: nothing is known of it, and what was
        // known before no longer holds.
        ++found->second.otherWriters;
        return answer;
    }
    reconcile(found->second, counter);
    answer.epoch = found->second.epoch;
    answer.otherWriters = found->second.otherWriters;
    const auto state = found->second.tables.find(folded(table));
    if (state != found->second.tables.end()) {
        answer.generation = state->second.generation;
        answer.pendingWriters = state->second.pendingWriters;
    }
    return answer;
}

bool SqliteChangeJournal::RowsWrittenSince(sqlite3* db, const std::string& table, std::uint64_t since,
                                           const TableChanges& now, std::vector<std::int64_t>& rowids)
{
    rowids.clear();
    const std::string file = fileOf(db);
    if (file.empty() || now.epoch == 0 || now.pendingWriters != 0 || now.generation < since)
        return false;
    Registry& r = registry();
    {
        const std::lock_guard lock(r.mutex);
        const auto found = r.files.find(file);
        if (found == r.files.end() || found->second.epoch != now.epoch)
            return false;
        const auto state = found->second.tables.find(folded(table));
        if (state == found->second.tables.end())
            return now.generation == since;
        const TableState& t = state->second;
        if (t.forgottenUpTo > since)
            return false;
        // Every write between the two figures began after since and has ended by now.
        for (const EndedWrite& write : t.ended) {
            if (write.generation <= since || write.generation > now.generation)
                continue;
            if (write.tooMany)
                return false;
            rowids.insert(rowids.end(), write.rows.begin(), write.rows.end());
        }
    }
    std::sort(rowids.begin(), rowids.end());
    rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
    return true;
}

} // namespace platform
