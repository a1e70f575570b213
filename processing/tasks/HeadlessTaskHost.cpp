/*
 * Lets tasks run without a window by standing in for the message loop, the lock functions and the
 * pool of portfolio databases. Posted work gathers in m_posted until the pumping thread takes what
 * is due, and PumpUntil repeats this until its condition holds or time runs out. Locks go through
 * the application services, while per-thread counts in t_held tell which were taken here. Kept
 * databases wait in m_kept under an id until they are taken, dropped or closed by the destructor.
 * m_mutex guards posts and kept entries but is not held while work or the closer runs.
 */
#include "processing/tasks/HeadlessTaskHost.h"

#include "foundation/AppServices.h"

#include <array>

namespace processing {

namespace {

// Sizes the per-thread counts and serves as the answer of GetHeldGlobalLock when none is held.
constexpr int kLockCount = 21;

// How often the calling thread holds each lock through this host.
thread_local std::array<int, kLockCount> t_held{};

} // namespace

HeadlessTaskHost::HeadlessTaskHost() : m_mainThread(std::this_thread::get_id()) {}

HeadlessTaskHost::~HeadlessTaskHost()
{
    std::map<std::uint64_t, Kept> kept;
    {
        std::lock_guard guard(m_mutex);
        kept.swap(m_kept);
    }
    for (auto& [id, entry] : kept)
        ReleasePortfolio(entry.tag, entry.database);
}

void HeadlessTaskHost::SetKeepWorkerConnections(bool keep)
{
    std::lock_guard guard(m_mutex);
    m_keep = keep;
}

std::size_t HeadlessTaskHost::KeptCount() const
{
    std::lock_guard guard(m_mutex);
    return m_kept.size();
}

void HeadlessTaskHost::SetDatabaseAccess(DatabaseOpener open, DatabaseCloser close)
{
    m_open = std::move(open);
    m_close = std::move(close);
}

void HeadlessTaskHost::PostToMainThread(std::function<void()> work)
{
    PostToMainThreadAfter(0, std::move(work));
}

void HeadlessTaskHost::PostToMainThreadAfter(int milliseconds, std::function<void()> work)
{
    {
        std::lock_guard guard(m_mutex);
        m_posted.push_back(
            {std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds), std::move(work)});
        ++m_postCount;
    }
    m_postedWake.notify_all();
}

void HeadlessTaskHost::PumpMainThread()
{
    std::vector<Posted> due;
    {
        std::lock_guard guard(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        std::vector<Posted> later;
        // Work runs in the order it was posted, even if a later item fell due earlier. What it
        // posts itself lands in m_posted and waits for the next pump.
        for (auto& p : m_posted)
            (p.due <= now ? due : later).push_back(std::move(p));
        m_posted = std::move(later);
    }
    for (auto& p : due)
        p.work();
}

bool HeadlessTaskHost::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    constexpr auto kLongestSleep = std::chrono::milliseconds(1);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // The count is read before pumping, so a post that arrives during the pump already differs
        // from seen and the wait below returns at once.
        std::uint64_t seen = 0;
        {
            std::lock_guard guard(m_mutex);
            seen = m_postCount;
        }
        PumpMainThread();
        // A worker's post (its task ended) is served at once, as by the program's message loop;
        // otherwise the condition is checked again after a short sleep.
        std::unique_lock lock(m_mutex);
        m_postedWake.wait_for(lock, kLongestSleep, [&] { return m_postCount != seen; });
    }
    return true;
}

std::size_t HeadlessTaskHost::PostedCount() const
{
    std::lock_guard guard(m_mutex);
    return m_posted.size();
}

bool HeadlessTaskHost::AcquireGlobalLock(int lockNumber)
{
    if (!foundation::App().AcquireGlobalLock(lockNumber))
        return false;
    ++t_held[static_cast<std::size_t>(lockNumber)];
    return true;
}

void HeadlessTaskHost::ReleaseGlobalLock(int lockNumber)
{
    auto& depth = t_held[static_cast<std::size_t>(lockNumber)];
    // A release without a matching acquisition through this class is ignored and does not reach
    // the application services.
    if (depth == 0)
        return;
    --depth;
    foundation::App().ReleaseGlobalLock(lockNumber);
}

bool HeadlessTaskHost::HoldsAnyGlobalLock() const
{
    for (int n : t_held)
        if (n > 0)
            return true;
    return false;
}

int HeadlessTaskHost::GetHeldGlobalLock() const
{
    int highest = kLockCount;
    for (int i = 0; i < kLockCount; ++i)
        if (t_held[static_cast<std::size_t>(i)] > 0)
            highest = i;
    return highest;
}

CUDBDatabase* HeadlessTaskHost::AcquirePortfolioWithOptions(const std::string& tag, unsigned)
{
    return m_open ? m_open(tag) : nullptr;
}

void HeadlessTaskHost::ReleasePortfolio(const std::string& tag, CUDBDatabase* database)
{
    if (m_close && database)
        m_close(tag, database);
}

std::uint64_t HeadlessTaskHost::KeepPortfolioDatabase(const std::string& tag, CUDBDatabase* database)
{
    {
        std::lock_guard guard(m_mutex);
        if (m_keep && database) {
            // Ids start at 1, which leaves 0 to tell the caller that the database was not kept.
            m_kept[++m_lastKeptId] = Kept{tag, database};
            return m_lastKeptId;
        }
    }
    ReleasePortfolio(tag, database);
    return 0;
}

CUDBDatabase* HeadlessTaskHost::TakeKeptPortfolioDatabase(const std::string&, std::uint64_t id)
{
    std::lock_guard guard(m_mutex);
    const auto found = m_kept.find(id);
    if (found == m_kept.end())
        return nullptr;
    // The caller now owns the connection; a second call with the same id finds nothing and gets
    // null.
    CUDBDatabase* database = found->second.database;
    m_kept.erase(found);
    return database;
}

void HeadlessTaskHost::DropKeptPortfolioDatabase(std::uint64_t id)
{
    Kept kept;
    {
        std::lock_guard guard(m_mutex);
        const auto found = m_kept.find(id);
        if (found == m_kept.end())
            return;
        // Copied out so that the closer runs after m_mutex is released.
        kept = found->second;
        m_kept.erase(found);
    }
    ReleasePortfolio(kept.tag, kept.database);
}

void HeadlessTaskHost::AddMessage(int source, const std::string& text, int type, int flags)
{
    foundation::App().AddMessage(source, text, type, flags);
}

void HeadlessTaskHost::AddFieldMessage(long fieldId, const std::string& text, int type, int flags)
{
    foundation::App().AddFieldMessage(fieldId, text, type, flags);
}

} // namespace processing
