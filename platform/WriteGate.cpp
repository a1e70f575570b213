#include "platform/WriteGate.h"

#include "platform/WaitTally.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

namespace platform {

namespace {

std::atomic<long long> g_patienceMs{kDefaultWritePatience.count()};
thread_local std::optional<std::chrono::milliseconds> t_patience;
thread_local std::optional<WriteGate::Clock::time_point> t_deadline;
thread_local int t_turnsHeld = 0;
// When the end's one patience runs out, in steady-clock ticks; 0 while the program is not ending.
std::atomic<WriteGate::Clock::rep> g_endDeadline{0};

} // namespace

ProgramEnd::ProgramEnd()
{
    auto deadline = (WriteGate::Clock::now() + WritePatience()).time_since_epoch().count();
    if (deadline == 0)
        deadline = 1;
    WriteGate::Clock::rep none = 0;
    m_began = g_endDeadline.compare_exchange_strong(none, deadline);
}

ProgramEnd::~ProgramEnd()
{
    if (m_began)
        g_endDeadline.store(0);
}

bool IsProgramEnding()
{
    return g_endDeadline.load() != 0;
}

std::chrono::milliseconds CappedByProgramEnd(std::chrono::milliseconds patience)
{
    const auto end = g_endDeadline.load();
    if (end == 0)
        return patience;
    const auto left = WriteGate::Clock::time_point(WriteGate::Clock::duration(end)) - WriteGate::Clock::now();
    const auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(left);
    return std::clamp(leftMs, std::chrono::milliseconds(0), patience);
}

std::chrono::milliseconds WritePatience()
{
    if (t_patience)
        return CappedByProgramEnd(*t_patience);
    return CappedByProgramEnd(std::chrono::milliseconds(g_patienceMs.load(std::memory_order_relaxed)));
}

std::chrono::milliseconds SetWritePatience(std::chrono::milliseconds patience)
{
    return std::chrono::milliseconds(
        g_patienceMs.exchange(std::max<long long>(0, patience.count()), std::memory_order_relaxed));
}

ScopedWritePatience::ScopedWritePatience(std::chrono::milliseconds patience) : m_previous(t_patience)
{
    t_patience = std::max(std::chrono::milliseconds(0), patience);
}

ScopedWritePatience::~ScopedWritePatience()
{
    t_patience = m_previous;
}

WriteGate& WriteGate::ForFile(const std::string& path)
{
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<WriteGate>> gates;
    const std::lock_guard lock(guard);
    auto& gate = gates[path];
    if (!gate)
        gate = std::make_unique<WriteGate>();
    return *gate;
}

bool WriteGate::Take(Clock::time_point deadline)
{
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (m_depth > 0 && m_holder == me) {
        ++m_depth;
        ++t_turnsHeld;
        return true;
    }
    if (m_depth == 0 && m_line.empty()) {
        m_holder = me;
        m_depth = 1;
        ++t_turnsHeld;
        return true;
    }
    const std::uint64_t ticket = m_nextTicket++;
    m_line.push_back(ticket);
    const WaitTimer waited(WaitKind::kWriteTurn);
    const bool had = m_changed.wait_until(lock, deadline, [&] { return m_depth == 0 && m_line.front() == ticket; });
    if (!had) {
        m_line.erase(std::find(m_line.begin(), m_line.end(), ticket));
        // The writer behind may be first now.
        m_changed.notify_all();
        return false;
    }
    m_line.pop_front();
    m_holder = me;
    m_depth = 1;
    ++t_turnsHeld;
    return true;
}

void WriteGate::Give()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_depth == 0)
            return;
        // A connection that moved to another thread gives back the turn it took: a turn left
        // behind would refuse every later writer.
        if (m_holder == std::this_thread::get_id())
            --t_turnsHeld;
        if (--m_depth > 0)
            return;
        m_holder = {};
    }
    m_changed.notify_all();
}

bool WriteGate::HeldByThisThread() const
{
    const std::lock_guard lock(m_mutex);
    return m_depth > 0 && m_holder == std::this_thread::get_id();
}

std::size_t WriteGate::Waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_line.size();
}

bool WriteGate::ThisThreadHoldsATurn()
{
    return t_turnsHeld > 0;
}

WriteDeadline::WriteDeadline(std::optional<WriteGate::Clock::time_point> deadline) : m_previous(t_deadline)
{
    if (deadline)
        t_deadline = deadline;
}

WriteDeadline::~WriteDeadline()
{
    t_deadline = m_previous;
}

std::optional<WriteGate::Clock::time_point> WriteDeadline::Current()
{
    return t_deadline;
}

} // namespace platform
