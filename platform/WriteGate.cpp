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

} // namespace

std::chrono::milliseconds WritePatience()
{
    if (t_patience)
        return *t_patience;
    return std::chrono::milliseconds(g_patienceMs.load(std::memory_order_relaxed));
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
