#include "platform/SqliteChangeJournal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// SQLite's own automatic checkpoint threshold, used when the connection's cannot be read.
constexpr int kDefaultAutoCheckpointPages = 1000;
constexpr const char* kMainDatabase = "main";

std::string folded(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct TableState {
    std::uint64_t generation = 0;
    int pendingWriters = 0;
};

struct FileState {
    std::uint64_t epoch = 0;
    int connections = 0;
    std::unordered_map<std::string, TableState> tables; // by folded name
};

// One watched connection; used by the connection's thread only, apart from the file's figures.
struct Watch {
    std::string path;
    FileState* file = nullptr; // stays in the registry while this watch does
    int autoCheckpointPages = kDefaultAutoCheckpointPages;
    std::vector<std::string> touched; // folded names marked by the open transaction
    std::string last;                 // the name, as SQLite passed it, of the last row written
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, FileState> files; // by the file's full path
    std::unordered_map<sqlite3*, std::unique_ptr<Watch>> watches;
    std::uint64_t lastEpoch = 0;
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
    if (watch.touched.empty())
        return;
    Registry& r = registry();
    {
        const std::lock_guard lock(r.mutex);
        for (const std::string& name : watch.touched) {
            TableState& table = watch.file->tables[name];
            ++table.generation;
            --table.pendingWriters;
        }
    }
    watch.touched.clear();
    watch.last.clear();
}

void onRowChange(void* context, int, const char* database, const char* table, sqlite3_int64)
{
    auto& watch = *static_cast<Watch*>(context);
    if (std::strcmp(database, kMainDatabase) != 0)
        return;
    // Rows come in runs of one table: the common case costs one comparison.
    if (!watch.touched.empty() && watch.last == table)
        return;
    watch.last = table;
    std::string name = folded(table);
    if (std::find(watch.touched.begin(), watch.touched.end(), name) != watch.touched.end())
        return;
    Registry& r = registry();
    {
        const std::lock_guard lock(r.mutex);
        TableState& state = watch.file->tables[name];
        ++state.generation;
        ++state.pendingWriters;
    }
    watch.touched.push_back(std::move(name));
}

int onCommitted(void* context, sqlite3* db, const char* database, int frames)
{
    auto& watch = *static_cast<Watch*>(context);
    if (std::strcmp(database, kMainDatabase) == 0)
        finish(watch);
    // What SQLite's automatic checkpoint does, which this hook replaces.
    if (watch.autoCheckpointPages > 0 && frames >= watch.autoCheckpointPages)
        sqlite3_wal_checkpoint(db, database);
    return SQLITE_OK;
}

void onRolledBack(void* context)
{
    finish(*static_cast<Watch*>(context));
}

} // namespace

void SqliteChangeJournal::Attach(sqlite3* db)
{
    const std::string file = fileOf(db);
    if (file.empty())
        return;
    auto watch = std::make_unique<Watch>();
    watch->path = file;
    watch->autoCheckpointPages = autoCheckpointPages(db);
    Registry& r = registry();
    {
        const std::lock_guard lock(r.mutex);
        if (r.watches.count(db) != 0)
            return;
        FileState& state = r.files[file];
        if (state.connections++ == 0)
            state.epoch = ++r.lastEpoch;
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
    finish(*watch);
    const std::lock_guard lock(r.mutex);
    // Nothing watches the file then: another process may change it before it opens here again.
    if (--watch->file->connections == 0)
        r.files.erase(watch->path);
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
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto found = r.files.find(file);
    if (found == r.files.end())
        return answer;
    answer.epoch = found->second.epoch;
    const auto state = found->second.tables.find(folded(table));
    if (state != found->second.tables.end()) {
        answer.generation = state->second.generation;
        answer.pendingWriters = state->second.pendingWriters;
    }
    return answer;
}

} // namespace platform
