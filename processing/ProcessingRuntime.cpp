/*
 * Wires the application services, the task manager and the main thread's dispatcher together, and
 * starts and stops them in a fixed order. Build makes the timer, the host, the task manager and
 * the listener, then installs the services globally. The task manager reaches the rest of the
 * program through the host, and change notifications come back to it through the listener. The
 * task and data stops record whether threads are still live; the destructor reads that and either
 * destroys the parts in order or keeps them until the process ends.
 */
#include "processing/ProcessingRuntime.h"

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "processing/MainThreadDispatcher.h"
#include "processing/ProcessingServices.h"
#include "processing/data/DataManager.h"
#include "processing/messages/MessageManager.h"
#include "processing/services/GlobalLockSet.h"
#include "processing/services/NotificationCenter.h"
#include "processing/tasks/TaskHost.h"
#include "processing/tasks/TaskManager.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace processing {

namespace {

// The parts of a runtime whose task threads outlived its stop: kept until the process ends, so
// that those threads never reach freed memory.
template <typename Parts> void keepForever(Parts parts)
{
    static std::mutex mutex;
    static auto* kept = new std::vector<std::shared_ptr<void>>; // never freed on purpose
    std::lock_guard lock(mutex);
    // A shared pointer to void still remembers how to destroy Parts but hides the type, so the
    // list can hold whatever bundle is handed in.
    kept->push_back(std::make_shared<Parts>(std::move(parts)));
}

} // namespace

// Delayed posts without an event loop: one thread sleeps until the earliest is due and hands it
// to the dispatcher.
class ProcessingRuntime::Timer {
public:
    explicit Timer(MainThreadDispatcher& dispatcher) : m_dispatcher(dispatcher) {}
    // Work not yet due is discarded, not run early. The flag is set under the mutex so that the
    // thread cannot miss it between its check and its wait; the join then waits out a post in
    // progress.
    ~Timer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Work posted once the timer is ending is dropped. The thread is made by the first post, so a
    // runtime that never delays anything here has none.
    void PostAfter(int milliseconds, std::function<void()> work)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_ending)
                return;
            m_due.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds), std::move(work));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Run(); });
        }
        // Makes the thread look at the earliest entry again. If it sleeps for work due in 500 ms
        // and work due in 100 ms is added, it finds the new entry first and sleeps only until that
        // one.
        m_changed.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_ending) {
            if (m_due.empty()) {
                m_changed.wait(lock);
                continue;
            }
            // The map is sorted by due time, so its first entry is the earliest; entries with
            // equal times keep the order in which they were posted.
            const auto first = m_due.begin();
            if (first->first > std::chrono::steady_clock::now()) {
                // A wake-up for whatever reason goes back to the top, where the end flag and the
                // first entry are read afresh.
                m_changed.wait_until(lock, first->first);
                continue;
            }
            std::function<void()> work = std::move(first->second);
            m_due.erase(first);
            // Post runs without the mutex, so PostAfter can be called meanwhile, even from inside
            // Post, without a deadlock.
            lock.unlock();
            m_dispatcher.Post(std::move(work));
            lock.lock();
        }
    }

    MainThreadDispatcher& m_dispatcher;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_due;
    bool m_ending = false;
    std::thread m_thread;
};

// How often a worker waiting for the user's answer looks whether the managers stop.
constexpr std::chrono::milliseconds kAnswerWaitSlice{50};

// The task manager's view of the program: the dispatcher, the lock set, the pool and the services.
class ProcessingRuntime::Host : public TaskHost,
                                public DiagnosticModeOfServices,
                                public MessagesOfServices,
                                public FieldMessagesOfServices {
public:
    Host(const Options& options, ProcessingServices& services, Timer& timer)
        : DiagnosticModeOfServices(services), MessagesOfServices(services), FieldMessagesOfServices(services),
          m_options(options), m_services(services), m_timer(timer), m_mainThread(std::this_thread::get_id())
    {
    }

    // Set by the runtime's task and data stops and cleared by Start. It is atomic because workers
    // waiting in Ask read it while another thread sets it.
    std::atomic<bool> m_stopping{false};

    bool IsMainThread() const override
    {
        // m_mainThread is the thread that built the host, so without a caller's test the runtime
        // has to be made on the main thread.
        return m_options.isMainThread ? m_options.isMainThread() : std::this_thread::get_id() == m_mainThread;
    }
    // Messages are posted to the main thread's dispatcher whether or not a frame shows them.
    bool HasMainFrame() const override { return true; }
    void PostToMainThread(std::function<void()> work) override { m_options.dispatcher->Post(std::move(work)); }
    void PostToMainThreadAfter(int milliseconds, std::function<void()> work) override
    {
        if (m_options.postAfter)
            m_options.postAfter(milliseconds, std::move(work));
        else
            m_timer.PostAfter(milliseconds, std::move(work));
    }
    void PumpMainThread() override
    {
        // Without this function the call does nothing, and posted work stays where it is.
        if (m_options.pumpMainThread)
            m_options.pumpMainThread();
    }
    bool IsStoppingManagers() const override { return m_stopping.load(); }

    // A worker's question waits for the main thread's answer; a stop of the managers gives up on
    // it with the answer that changes nothing.
    int Ask(const std::string& text, const std::string& caption, int buttons) override
    {
        if (!m_options.askUser)
            return TaskHost::Ask(text, caption, buttons);
        // The main thread is asked directly: waiting for work posted to itself would block the
        // very thread that has to run it.
        if (IsMainThread())
            return m_options.askUser(text, caption, buttons);
        // The answer used on a stop: Cancel for a Yes/No/Cancel question, No for the other button
        // sets.
        const int unchanged = buttons == kButtonsYesNoCancel ? kAnswerCancel : kAnswerNo;
        // The promise and the flag are shared with the posted work, which may run after this call
        // has given up and returned; locals on the worker's stack would be gone by then.
        auto answer = std::make_shared<std::promise<int>>();
        std::future<int> future = answer->get_future();
        auto abandoned = std::make_shared<std::atomic<bool>>(false);
        PostToMainThread([ask = m_options.askUser, answer, abandoned, text, caption, buttons, unchanged] {
            // Once the worker has given up, the user is not asked any more. If the question is
            // already showing at that moment, its answer is set but nobody reads it.
            answer->set_value(*abandoned ? unchanged : ask(text, caption, buttons));
        });
        // The answer is tested before the stop flag, so one that has arrived is used even during a
        // stop. Otherwise a stop is noticed after about one 50 ms slice.
        while (future.wait_for(kAnswerWaitSlice) != std::future_status::ready)
            if (m_stopping.load()) {
                *abandoned = true;
                return unchanged;
            }
        return future.get();
    }

    bool AcquireGlobalLock(int lockNumber) override { return m_services.AcquireGlobalLock(lockNumber); }
    void ReleaseGlobalLock(int lockNumber) override { m_services.ReleaseGlobalLock(lockNumber); }
    bool HoldsAnyGlobalLock() const override { return m_services.Locks().HoldsAnyGlobalLock(); }
    int GetHeldGlobalLock() const override { return m_services.Locks().GetHeldGlobalLock(); }

    CUDBDatabase* AcquirePortfolioWithOptions(const std::string& tag, unsigned options) override
    {
        // The caller's function replaces the pool entirely, so its null is final and the pool is
        // not tried afterwards.
        if (m_options.acquirePortfolio)
            return m_options.acquirePortfolio(tag, options);
        return m_options.pool ? m_options.pool->AcquirePortfolioDatabase(tag, options) : nullptr;
    }
    void ReleasePortfolio(const std::string& tag, CUDBDatabase* database) override
    {
        if (!database)
            return;
        if (m_options.releasePortfolio)
            m_options.releasePortfolio(tag, database);
        else if (m_options.pool)
            m_options.pool->ReleaseDatabase(tag, database);
    }
    // The pool keeps a worker slot's connection between its tasks (not with a caller's own access).
    std::uint64_t KeepPortfolioDatabase(const std::string& tag, CUDBDatabase* database) override
    {
        // Either access function alone rules out the pool, since the object may then have been
        // acquired, or must be released, outside it.
        if (!database || m_options.acquirePortfolio || m_options.releasePortfolio || !m_options.pool)
            return TaskHost::KeepPortfolioDatabase(tag, database);
        return m_options.pool->KeepDatabase(tag, database);
    }
    CUDBDatabase* TakeKeptPortfolioDatabase(const std::string& tag, std::uint64_t id) override
    {
        if (m_options.acquirePortfolio || m_options.releasePortfolio || !m_options.pool)
            return nullptr;
        CKDBDatabase* database = m_options.pool->TakeKeptDatabase(tag, id);
        // The pool hands back the general database type. An object that is not a portfolio
        // database goes back to the pool at once, or nobody would release it, and the caller gets
        // null.
        auto* portfolio = dynamic_cast<CUDBDatabase*>(database);
        if (database && !portfolio)
            m_options.pool->ReleaseDatabase(tag, database);
        return portfolio;
    }
    void DropKeptPortfolioDatabase(std::uint64_t id) override
    {
        if (m_options.pool)
            m_options.pool->DropKeptDatabase(id);
    }
    std::string GetFunctionLibraryPath(long definitionId) override
    {
        return m_options.functionLibraryPath ? m_options.functionLibraryPath(definitionId) : std::string();
    }
    void PublishSetting(const std::string& key, const std::string& value) override
    {
        // With neither a function nor a pool the setting is not stored.
        if (m_options.publishSetting)
            m_options.publishSetting(key, value);
        else if (m_options.pool)
            m_options.pool->SetSetting(key, value);
    }
    std::string GetUpdateStackText() const override { return m_services.Notifications().GetUpdateStackText(); }

    bool IsStreaming() const override { return m_services.IsStreaming(); }
    bool IsSeriesStreaming(long seriesId) const override { return m_services.IsSeriesStreaming(seriesId); }
    int GetDataManagerSuspendCount() const override { return m_services.DataManager()->GetSuspendCount(); }
    bool IsAnySeriesRecentlyChanged() const override { return m_services.DataManager()->IsAnySeriesRecentlyChanged(); }
    int RecentSeriesChangeLeftMs(long seriesId) const override
    {
        return static_cast<int>(m_services.DataManager()->RecentChangeLeft(seriesId).count());
    }
    void QueueFieldUpdate(long fieldId) override { m_services.QueueFieldUpdate(fieldId); }
    bool IsFieldUpdateHeld(long fieldId) const override { return m_services.DataManager()->HoldsFieldUpdate(fieldId); }
    void RequestDataUpdate(unsigned bits) override { m_services.RequestDataUpdate(bits); }
    void SetProcessingState(int state) override { m_services.SetProcessingState(state); }

private:
    const Options m_options; // a copy: the host may outlive the runtime
    // Held by reference, so the services and the timer must outlast the last call into the host,
    // services that the runtime only borrows included.
    ProcessingServices& m_services;
    Timer& m_timer;
    std::thread::id m_mainThread;
};

// The task manager as the first listener of the change notifications.
class ProcessingRuntime::Listener : public ChangeListener {
public:
    explicit Listener(TaskForwarders& tasks) : m_tasks(tasks) {}
    void OnSeriesChanged(const foundation::SeriesNotice& notice) override { m_tasks.ForwardSeriesChanged(notice); }
    void OnFieldChanged(const foundation::FieldNotice& notice) override { m_tasks.ForwardFieldChanged(notice); }
    // The argument is ignored: pending updates are forwarded either way.
    void OnApplyPendingUpdates(bool) override { m_tasks.ForwardPendingUpdates(); }

private:
    TaskForwarders& m_tasks;
};

namespace {

// Picks out what the services need. The first constructor calls it in its initialiser, before the
// options are moved into Build.
ProcessingServices::Parts partsOf(const ProcessingRuntime::Options& options)
{
    ProcessingServices::Parts parts;
    parts.pool = options.pool;
    parts.dispatcher = options.dispatcher;
    parts.messageHost = options.messageHost;
    parts.sound = options.sound;
    parts.pauseStep = options.pauseStep;
    return parts;
}

} // namespace

ProcessingRuntime::ProcessingRuntime(Options options)
    : m_ownServices(std::make_unique<ProcessingServices>(partsOf(options)))
{
    m_services = m_ownServices.get();
    Build(std::move(options));
}

ProcessingRuntime::ProcessingRuntime(Options options, ProcessingServices& services) : m_services(&services)
{
    Build(std::move(options));
}

// Common part of both constructors; m_services must be set already. Each part takes references to
// earlier ones: the timer to the dispatcher, the host to the services and the timer, the task
// manager to the host. The dispatcher is dereferenced here, so it must not be null.
void ProcessingRuntime::Build(Options options)
{
    m_options = std::move(options);
    m_timer = std::make_unique<Timer>(*m_options.dispatcher);
    m_host = std::make_unique<Host>(m_options, *m_services, *m_timer);
    m_taskManager = std::make_unique<CTaskManager>(*m_host);
    // Both values are passed in milliseconds: with the defaults the stop checks every 100 ms and
    // gives up after 2100 ms.
    m_taskManager->SetCancelWait(static_cast<int>(m_options.cancelStep.count()),
                                 static_cast<int>(m_options.cancelLimit.count()));
    m_listener = std::make_unique<Listener>(*m_services);
    // The center is given a plain pointer, so the destructor has to remove the listener before
    // freeing it.
    m_services->Notifications().AddListener(m_listener.get(), NotificationCenter::kOrderTaskManager);
    // The services installed before are remembered for the destructor to put back, so runtimes
    // that overlap should end in reverse order.
    m_previousServices = foundation::InstallAppServices(m_services);
}

ProcessingRuntime::~ProcessingRuntime()
{
    if (m_started)
        Stop();
    // Asked after the stop above, because the stop is what sets the flags behind it.
    if (HasLiveThreads()) {
        // Threads still reach these parts (and the installed services): keep them all.
        struct Kept {
            std::unique_ptr<ProcessingServices> services;
            std::unique_ptr<Timer> timer;
            std::unique_ptr<Host> host;
            std::unique_ptr<Listener> listener;
            std::unique_ptr<CTaskManager> manager;
        };
        // The first pointer is null when the services were borrowed; their owner must then keep
        // them alive for these threads. The previous services are not put back on this path.
        keepForever(Kept{std::move(m_ownServices), std::move(m_timer), std::move(m_host), std::move(m_listener),
                         std::move(m_taskManager)});
        return;
    }
    // The order matters. The services let go of the task manager and the listener is removed while
    // both objects still exist. The manager goes before the timer, which it reaches through the
    // host. The previous services are installed before the own ones are freed, so the global
    // pointer does not refer to a destroyed object.
    m_services->Detach();
    m_services->Notifications().RemoveListener(m_listener.get());
    m_taskManager.reset();
    m_timer.reset();
    foundation::InstallAppServices(m_previousServices);
    m_ownServices.reset();
}

CDataManager& ProcessingRuntime::DataManager()
{
    return *m_services->DataManager();
}

CMessageManager& ProcessingRuntime::MessageManager()
{
    return *m_services->MessageManager();
}

// The stop flag is cleared first, or a worker's question would be given up at once. The data
// manager's queued work starts last, when the task manager is already attached.
void ProcessingRuntime::Start(bool processingStopped)
{
    m_host->m_stopping = false;
    m_services->Attach(m_taskManager.get());
    m_taskManager->AttachWindow(processingStopped);
    m_taskStopped = false;
    m_services->StartManagers();
    m_started = true;
}

bool ProcessingRuntime::StopTaskManager(bool temporary)
{
    // Not started, or already stopped: nothing is left to end. Since m_taskStopped begins as true,
    // stopping a runtime that was never started succeeds without touching the task manager.
    if (m_taskStopped)
        return !m_taskThreadsLive;
    // Raised before the wait, so that workers waiting in Ask for the user give up and their
    // threads can end.
    m_host->m_stopping = true;
    const bool ended = m_taskManager->DeleteAllThreads(0, temporary, false);
    if (!ended) {
        // The services stay attached, because the remaining threads may still use them.
        // m_taskStopped stays false, so another call tries again.
        m_taskThreadsLive = true;
        return false;
    }
    m_services->Detach();
    m_taskStopped = true;
    return true;
}

bool ProcessingRuntime::StopDataManager()
{
    // Set here too, since this stop can be called without the task manager's.
    m_host->m_stopping = true;
    const bool stopped = m_services->ShutdownDataManager(0);
    // A failed shut-down alone does not count as live threads; the data manager is asked whether
    // it really has some.
    m_dataThreadsLive = !stopped && m_services->DataManager()->HasLiveThreads();
    return stopped;
}

bool ProcessingRuntime::StopMessageManager()
{
    const bool stopped = m_services->ShutdownMessageManager();
    m_messagesLive = !stopped;
    return stopped;
}

bool ProcessingRuntime::Stop()
{
    // The results go into locals so that each stop runs even when an earlier one failed; chaining
    // the calls with && would skip the rest.
    const bool tasks = StopTaskManager(false);
    const bool data = StopDataManager();
    const bool messages = StopMessageManager();
    m_started = false;
    return tasks && data && messages;
}

bool ProcessingRuntime::HasLiveThreads() const
{
    return m_taskThreadsLive || m_dataThreadsLive;
}

} // namespace processing
