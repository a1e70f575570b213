#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

// What this process knows of the changes to one table of a database file: enough for a cache of
// the table's rows to tell whether rows it read are still the table's committed rows.
struct TableChanges {
    // Which run of open connections the figures belong to: a new number each time the file is
    // opened by this process while no connection of it had the file open. 0: no connection of this
    // process has the file open, and nothing is known of its changes.
    std::uint64_t epoch = 0;
    // Moves on when a write to the table begins and again when it has been committed (or rolled
    // back): equal figures before and after a read mean no commit could have come in between.
    std::uint64_t generation = 0;
    // Connections holding uncommitted writes to the table: while any does, what a reader sees may
    // be about to change (or is the writer's own uncommitted state).
    int pendingWriters = 0;
    // Moves on when a commit that this process did not make is seen in the file (another program
    // writing it, such as a tool filling a portfolio while this one runs). File-wide: such a
    // commit may have changed any table.
    std::uint64_t otherWriters = 0;
};

// The row changes made through every connection of this process, by database file and table, from
// SQLite's own hooks: the update hook marks a table at the first row written in a transaction, the
// WAL hook (called once a commit is visible to other connections) and the rollback hook end the
// mark. Every connection is watched from its opening to its closing (SqliteConnection does it), so
// a write through any code path is seen. Schema changes and the emptying of a whole table by a
// bare DELETE are not row changes to the update hook: a cache compares the schema version and the
// table's emptiness itself. Only files are watched (no in-memory databases).
//
// Commits of other processes are seen through the WAL index, whose header counts every commit to
// the file: each commit of this process is counted from the first row it writes (when it holds the
// file's write lock, so the count it finds is the latest) to its WAL hook, and a count that moved
// otherwise moves otherWriters on. A file that is not in WAL mode has no such count: nothing is
// known of it (epoch 0), so that no cache serves rows another process may have changed.
//
// The WAL hook takes over the connection's automatic checkpoint, which it makes itself at the same
// threshold; a connection watched here must not set PRAGMA wal_autocheckpoint afterwards. A commit
// that calls no WAL hook (one whose rows were rewritten with the bytes they had, so that no page
// changed, or one outside WAL mode) leaves its mark until the connection rolls back, commits again,
// is settled (Settle) or closes: meanwhile caches read from the file, never from memory.
class SqliteChangeJournal {
public:
    // Watches the connection until Detach (both from the thread that uses the connection).
    static void Attach(sqlite3* db);
    // Ends the watch; writes still uncommitted end with it (closing rolls them back).
    static void Detach(sqlite3* db);
    // How long the connection waits for the file's write lock (0: not at all; negative: the write
    // patience, read at each wait, ending no later than the thread's WriteDeadline). A watched
    // connection waits for the end of a transaction of this process's connections to the file,
    // which wakes it at once, instead of sleeping SQLite's steps of up to 100 ms.
    static void SetBusyTimeout(sqlite3* db, int milliseconds);
    // While deferred (the calls nest), an automatic checkpoint that comes due waits, and runs when
    // the last deferral ends: a writer that holds a turn of its own around its transactions ends
    // the deferral after giving the turn up, so that the checkpoint's syncs do not hold up the next
    // writer in line.
    static void DeferCheckpoints(sqlite3* db, bool defer);
    // Ends the marks of a connection (from its own thread) that has no transaction and no
    // statement open: whatever it wrote is committed and visible by now, or changed nothing.
    static void Settle(sqlite3* db);
    // The table's figures in the main database of the connection's file (the name compared as
    // SQLite compares names, ignoring ASCII case).
    static TableChanges Look(sqlite3* db, const std::string& table);
    // The rowids of the table's rows written (inserted, changed or deleted) by the transactions
    // that ended after generation since, up to the figures of now (which Look gave with no writer
    // pending), sorted and each once; false when the journal no longer knows them all (a
    // transaction wrote too many rows to note, or ended too long ago). A cache patches the rows
    // named rather than reading the table again. The rows of a whole table emptied by a bare
    // DELETE are not among them (no row change, see above).
    static bool RowsWrittenSince(sqlite3* db, const std::string& table, std::uint64_t since, const TableChanges& now,
                                 std::vector<std::int64_t>& rowids);
};

} // namespace platform
