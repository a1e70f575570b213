#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

// How long one write of the program waits, in all, for its turn among the program's writers and
// for the file's write lock held by another program: a hold of a few seconds is waited out,
// a longer one refuses the write before anything of it is written. One setting for every kind of
// write (an outermost savepoint, BEGIN, an autocommit statement, the data-access retries).
inline constexpr std::chrono::milliseconds kDefaultWritePatience{10000};
std::chrono::milliseconds WritePatience();
// Process-wide; tests shorten it. Answers the patience it replaces.
std::chrono::milliseconds SetWritePatience(std::chrono::milliseconds patience);

// The end of the program waits for the lock once, not once per step: while one lives, every write
// of every thread has at most what is left of one patience counted from its making, and none once
// that is spent. Made as the program begins to end; a second one while the first lives changes
// nothing.
class ProgramEnd {
public:
    ProgramEnd();
    ~ProgramEnd();
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

private:
    bool m_began = false;
};
bool IsProgramEnding();
// patience, or what is left of the end's when the program is ending and that is less.
std::chrono::milliseconds CappedByProgramEnd(std::chrono::milliseconds patience);

// Shortens (or lengthens) the patience of the calling thread's writes while it lives: a report of
// a failed write must not wait again for the lock the write failed on.
class ScopedWritePatience {
public:
    explicit ScopedWritePatience(std::chrono::milliseconds patience);
    ~ScopedWritePatience();
    ScopedWritePatience(const ScopedWritePatience&) = delete;
    ScopedWritePatience& operator=(const ScopedWritePatience&) = delete;

private:
    std::optional<std::chrono::milliseconds> m_previous;
};

// The one turn that the program's own connections to a database file take before they write,
// first come, first served: SQLite's busy wait polls, and a writer that arrives while others
// write again and again may never get in. Taken by every outermost write scope and every
// autocommit write (SqliteConnection does it) and held until the scope ends, so that the busy wait
// serves only writers of other programs. A thread that holds the turn may take it again (a
// second connection of the thread to the same file); it is given back as often as taken.
class WriteGate {
public:
    using Clock = std::chrono::steady_clock;

    // The gate of the file (its path as SQLite names it); lives as long as the process.
    static WriteGate& ForFile(const std::string& path);

    // Waits in line until the turn is had (true) or the deadline passes (false: the place in line
    // is given up, nothing is held).
    bool Take(Clock::time_point deadline);
    // Gives one taking back; only by whoever took it (a connection that moved threads included).
    void Give();

    bool HeldByThisThread() const;
    // Writers waiting in line (not the holder).
    std::size_t Waiting() const;

    // Whether the calling thread holds the turn of any file.
    static bool ThisThreadHoldsATurn();

    WriteGate() = default;
    WriteGate(const WriteGate&) = delete;
    WriteGate& operator=(const WriteGate&) = delete;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread::id m_holder;
    int m_depth = 0;
    std::uint64_t m_nextTicket = 0;
    std::deque<std::uint64_t> m_line; // the waiting writers' tickets, first come first
};

// The moment the calling thread's current write gives up waiting for the file's write lock (the
// busy handler asks): set around the statement that takes the lock, so that the wait in line and
// the wait for the lock share one patience.
class WriteDeadline {
public:
    explicit WriteDeadline(std::optional<WriteGate::Clock::time_point> deadline);
    ~WriteDeadline();
    WriteDeadline(const WriteDeadline&) = delete;
    WriteDeadline& operator=(const WriteDeadline&) = delete;

    static std::optional<WriteGate::Clock::time_point> Current();

private:
    std::optional<WriteGate::Clock::time_point> m_previous;
};

} // namespace platform
