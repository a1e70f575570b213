/*
 * Turns file, data-source, group-update and wizard imports into requests and runs them in order on
 * one worker thread. The entry points build a request and hand it to AddRequest, which splits it,
 * attaches its data source and queues it. The worker takes the front request, and RemoveRequest
 * ends it and sets off the next; a request still waiting after its run stays in front and is ended
 * from the timer tick. Whoever gets a request from GetActiveRequest must give it back through
 * RemoveRequest. Where both locks are needed, m_workerLock is taken before m_queueLock.
 */
#include "import/manager/ImportManager.h"

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "import/ImportServices.h"
#include "import/request/ImportRequest.h"
#include "import/source/DataSource.h"
#include "import/tree/ImportDataTreeNode.h"

#include <algorithm>
#include <chrono>

namespace {

using foundation::App;

using foundation::kSourceImport;
constexpr long kSolutionService = 1;
constexpr int kTaskKindImport = 12;
constexpr int kTaskKindManager = 30;
// One step for each advance() call in Shutdown; the two must change together.
constexpr int kShutdownSteps = 6;
constexpr int kWaitRounds = 21;
constexpr int kWorkerWaitStepMs = 100;
constexpr int kCallbackWaitStepMs = 50;
// Counted down by one on each timer tick, so it is in seconds only while the timer ticks once a
// second.
constexpr int kRestartSeconds = 30;
// Source types whose client software can be installed (the others have no source class).
constexpr long kInstallableTypes[] = {2, 3, 4, 5, 7, 9};

} // namespace

CImportManager::CImportManager(CDatabaseManager* pool, CUDBDatabase* database, ImportManagerHost* host)
    : m_pool(pool), m_database(database), m_host(host ? host : &m_ownHost),
      m_sleeper([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

CImportManager::~CImportManager()
{
    // A manager already shut down is not shut down again, which would repeat the waits.
    if (!m_shutdown)
        Shutdown(0, false);
    // Shutdown gives up after a while, but this join has no limit: the worker uses the members,
    // and destroying a joinable std::thread would terminate the program.
    WaitForWorker();
}

long CImportManager::TargetGroup(long groupId)
{
    // An id of 1 or more is taken as it is; 0 or less means the selected group, and group 1 when
    // nothing is selected.
    if (groupId >= 1)
        return groupId;
    const long selected = m_host->GetSelectedGroup();
    return selected > 0 ? selected : 1;
}

bool CImportManager::ImportDataFromFile(long groupId, const std::vector<std::string>& fileNames, bool overwrite,
                                        long targetSeriesId, std::string* refusal)
{
    if (m_shutdown)
        return false;
    // Names the phase under way, so that the diagnostic message in the handler below can say where
    // an exception came from.
    std::string step = "new request";
    bool result = false;
    std::unique_ptr<CImportRequest> request;
    try {
        request = std::make_unique<CImportRequest>(TargetGroup(groupId), m_database, m_pool);
        request->SetTickerQuestion(m_host->GetTickerQuestion());
        step = "default exchange";
        request->SetExchangeId(GetDefaultExchange());
        step = "create for files";
        result = request->CreateForFiles(fileNames, overwrite, targetSeriesId);
        if (result) {
            step = "add request";
            AddRequest(std::move(request), true, false);
        } else {
            // The reason the wizard would show in its box: a script's caller and the message list
            // get it instead of a bare failure.
            step = "delete request";
            // Copied before the reset, because the text is needed after the request is gone.
            const std::string reason = request->GetRefusalText();
            request.reset();
            if (!reason.empty()) {
                App().AddMessage(kSourceImport, reason, foundation::kMessageError);
                if (refusal)
                    *refusal = reason;
            }
        }
    } catch (const std::exception& e) {
        App().ReportException(&e);
        if (App().IsDiagnosticMode())
            App().AddMessage(foundation::kSourceException, "Exception in Import_DataFromFile during " + step,
                             foundation::kMessageError);
    }
    return result;
}

bool CImportManager::ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols,
                                          std::int32_t periodicity, foundation::DateTime start,
                                          foundation::DateTime end)
{
    if (m_shutdown)
        return false;
    auto request = std::make_unique<CImportRequest>(TargetGroup(groupId), m_database, m_pool);
    request->SetExchangeId(GetDefaultExchange());
    request->InitializeTree();
    if (!request->CreateForDataSource(sourceType, symbols, periodicity, start, end))
        return false;
    AddRequest(std::move(request), true, false);
    return true;
}

bool CImportManager::UpdateGroupData(long groupId, bool updateAll, int barsBack)
{
    if (m_shutdown)
        return false;
    auto request = std::make_unique<CImportRequest>(TargetGroup(groupId), m_database, m_pool);
    request->SetTickerQuestion(m_host->GetTickerQuestion());
    if (!request->CreateForGroupUpdate(updateAll, barsBack))
        return false;
    AddRequest(std::move(request), true, false);
    return true;
}

bool CImportManager::RunImportWizard(long groupId)
{
    if (m_shutdown)
        return false;
    auto request = std::make_unique<CImportRequest>(TargetGroup(groupId), m_database, m_pool);
    request->SetTickerQuestion(m_host->GetTickerQuestion());
    request->SetExchangeId(GetDefaultExchange());
    request->InitializeTree();
    const int answer = m_host->RunImportWizard(*request);
    // Both a missing main frame (-1) and Cancel (2) discard the request here; other answers from 0
    // up queue it.
    if (answer < 0 || answer == 2)
        return false;
    AddRequest(std::move(request), false, false);
    return true;
}

void CImportManager::AddRequest(std::unique_ptr<CImportRequest> request, bool quiet, bool isPart)
{
    if (m_shutdown || !request)
        return;
    if (request->NeedsSplit()) {
        if (!isPart && !quiet)
            App().AddMessage(kSourceImport, "Import separated into multiple tasks.", foundation::kMessageInfo);
        while (request->NeedsSplit()) {
            // Parts are queued before what remains: a request that splits twice is queued as first
            // part, second part, rest. An empty part ends the loop, which could otherwise go on
            // for ever.
            std::unique_ptr<CImportRequest> part = request->SplitOff();
            if (!part)
                break;
            AddRequest(std::move(part), quiet, true);
        }
    }
    // Only the first child of the tree decides the source for the whole request; without a tree or
    // a child the source is 0 and none is attached.
    const CImportDataTreeNode* first = request->GetTree() ? request->GetTree()->GetFirstChild() : nullptr;
    const long source = first ? first->data().sourceId : 0;
    bool dropped = false;
    if (source == kSolutionService) {
        if (!quiet)
            App().AddMessage(kSourceImport,
                             "The Solution Service is being updated to obtain data for stocks with Solution Service "
                             "listed as their data source.",
                             foundation::kMessageInfo);
        // While this is set, a request that empties the queue does not report the import as over.
        // It is cleared before the check below, so that this call can report it instead.
        m_serviceUpdateRunning = true;
        m_host->RunServiceUpdate(1);
        m_serviceUpdateRunning = false;
        dropped = true;
    } else if (source != 0) {
        bool failed = false;
        if (CDataSource* found = GetDataSource(source, true, &failed, false)) {
            // When no source comes back but no failure is flagged either, the request is still
            // queued, just without a source.
            request->SetDataSource(found);
        } else if (failed) {
            request->Cancel();
            dropped = true;
        }
    }
    if (dropped) {
        request.reset();
        // A dropped part leaves the event to the call that split it, which still has the rest of
        // the request to add.
        if (!isPart && QueueLength() == 0 && !m_serviceUpdateRunning)
            import::FireImportEvent(import::kEventImportOver, 0, 0.0);
        return;
    }
    // Parts that the request's whole pass splits off on the worker run behind it, in order.
    request->SetPartSink([this, added = std::make_shared<size_t>(0)](std::unique_ptr<CImportRequest> part) {
        // The counter is held by pointer, so copies of this callback go on with the same
        // numbering: the first part gets index 0, the next 1.
        queuePart(std::move(part), (*added)++);
    });
    bool wasEmpty = false;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Decides who starts the worker: with requests already queued, the removal of the one in
        // front starts the next.
        wasEmpty = m_queue.empty();
        request->SetState(kRequestReady);
        m_queue.push_back(std::move(request));
        ++m_unended;
        // One task stands for the whole queue. Three requests queued in a row raise its step count
        // from 1 to 2 to 3.
        if (m_importTask != 0) {
            App().SetTaskStepCount(m_importTask, ++m_importTaskSteps);
        } else {
            m_importTask = foundation::HeldTask(App().AddTask(0, kTaskKindImport, "Selected Data", 1));
            m_importTaskSteps = 1;
        }
    }
    // Called after m_queueLock is released: workerMain takes m_queueLock while holding
    // m_workerLock, so the opposite order here could deadlock.
    if (wasEmpty)
        startWorker();
}

void CImportManager::queuePart(std::unique_ptr<CImportRequest> part, size_t index)
{
    if (!part)
        return;
    std::lock_guard<std::mutex> lock(m_queueLock);
    part->SetState(kRequestReady);
    // Behind the running request (the queue's front) and the parts it handed on before.
    const size_t position = std::min(m_queue.size(), index + 1);
    // With the queue R, X and R running, parts 0 and 1 go to positions 1 and 2, giving R, p0, p1,
    // X. Only the owning pointers move, so the worker's raw pointer to R stays valid. No worker is
    // started, since the end of R does that.
    m_queue.insert(m_queue.begin() + static_cast<std::ptrdiff_t>(position), std::move(part));
    ++m_unended;
    if (m_importTask != 0)
        App().SetTaskStepCount(m_importTask, ++m_importTaskSteps);
}

CImportRequest* CImportManager::GetActiveRequest()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (m_queue.empty())
        return nullptr;
    // Counted under the lock, because Shutdown erases requests with a count of 0. The queue keeps
    // ownership; the caller only has a hold, which RemoveRequest gives back.
    ++m_queue.front()->UseCount();
    return m_queue.front().get();
}

bool CImportManager::RemoveRequest(CImportRequest* request)
{
    if (!request)
        return false;
    // Only the last holder can end a request, and only once it has finished or failed. If the
    // worker and the timer both hold it, the count is 2: the first call lowers it to 1 and returns
    // false, the second may remove it.
    if (request->UseCount() > 1 || (request->GetState() != kRequestFinished && !request->IsImportFailed())) {
        --request->UseCount();
        return false;
    }
    // The tick served the request now ending; runActiveRequest starts the timer again if the next
    // one needs it.
    if (m_timerRunning) {
        m_host->StopImportTimer();
        m_timerRunning = false;
    }
    // The removed request counts as not ended until everything below has run, whatever way the
    // function is left; declared first, so that it ends after the request is gone.
    struct EndOnLeaving {
        CImportManager* manager = nullptr;
        ~EndOnLeaving()
        {
            if (manager) {
                std::lock_guard<std::mutex> lock(manager->m_queueLock);
                --manager->m_unended;
            }
        }
    } ending;
    std::unique_ptr<CImportRequest> removed;
    bool empty = false;
    foundation::HeldTask endedTask;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_queue.empty() || m_queue.front().get() != request) {
            --request->UseCount();
            return false;
        }
        removed = std::move(m_queue.front());
        m_queue.pop_front();
        // Set only once the request is off the queue, so the early returns leave m_unended alone.
        ending.manager = this;
        empty = m_queue.empty();
        // The queue's task ends with its last request, in the step that empties the queue: a
        // request queued from now on (on another thread) starts a task of its own.
        if (empty) {
            endedTask = std::move(m_importTask);
            m_importTaskSteps = 0;
        }
    }
    --removed->UseCount();
    // A request that gets here unfinished is one whose import failed, so it still has to be
    // closed.
    if (removed->GetState() != kRequestFinished)
        removed->Finish(nullptr);
    removed.reset();
    if (!empty) {
        // On the worker this only asks for another round; on the timer's thread it may start a new
        // worker. Like the calls below, it runs without m_queueLock held.
        startWorker();
    } else {
        endedTask.Complete(false);
        m_host->CheckCompactReminder();
        if (!m_serviceUpdateRunning)
            import::FireImportEvent(import::kEventImportOver, 0, 0.0);
    }
    return true;
}

bool CImportManager::IsSeriesInRequests(long dataId)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    for (const auto& request : m_queue)
        if (request->GetTree() && request->GetTree()->FindRequestById(dataId))
            return true;
    return false;
}

int CImportManager::CountRequestsUsingFile(const std::string& fileName)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    int count = 0;
    // Adds up the nodes that the requests report, so one request can contribute more than 1.
    for (const auto& request : m_queue)
        count += request->CountNodesWithTable(fileName);
    return count;
}

long CImportManager::GetDefaultExchange()
{
    // 0 means not known yet. A lookup that yields 0 is therefore repeated on the next call, while
    // another value is kept. The lent database takes precedence over the pool.
    if (m_defaultExchange == 0) {
        if (m_database) {
            m_defaultExchange = m_database->GetDefaultExchangeId();
        } else if (m_pool) {
            if (CUDBDatabase* db = m_pool->AcquirePortfolioDatabase("IM:DEID", kAcquireCloseOnRelease)) {
                m_defaultExchange = db->GetDefaultExchangeId();
                m_pool->ReleaseDatabase("IM:DEID", db);
            }
        }
    }
    return m_defaultExchange;
}

bool CImportManager::IsDataSourceInstalled(DataSourceFactory* factory, long type)
{
    if (type == kSolutionService)
        return true;
    // A type outside the list, such as 6, is refused without asking the factory.
    for (const long installable : kInstallableTypes)
        if (installable == type) {
            const std::unique_ptr<CDataSource> source = factory ? factory->Create(type) : nullptr;
            return source && source->IsInstalled();
        }
    return false;
}

void CImportManager::startWorker()
{
    // The worker gets here through RemoveRequest and cannot join itself, so it leaves a flag for
    // the loop in workerMain.
    if (m_workerRunning && std::this_thread::get_id() == m_workerId) {
        m_runAgain = true;
        return;
    }
    std::lock_guard<std::mutex> lock(m_workerLock);
    if (m_workerRunning)
        return;
    // An ended thread stays joinable until joined, and assigning over it would terminate the
    // program. The join cannot block on m_workerLock, since the old worker has released it for the
    // last time by then.
    if (m_worker.joinable())
        m_worker.join();
    // Set before the thread exists: a quick worker could otherwise clear the flag first and leave
    // it true with nobody running.
    m_workerRunning = true;
    m_worker = std::thread([this] { workerMain(); });
    // The new worker may compare ids before this is stored. It then waits for m_workerLock, finds
    // a worker running and returns, and the check at the end of workerMain picks up the request.
    m_workerId = m_worker.get_id();
}

void CImportManager::workerMain()
{
    for (;;) {
        do {
            // Cleared before the run, because the removal inside it sets the flag when more
            // requests are queued.
            m_runAgain = false;
            runActiveRequest();
        } while (m_runAgain && !m_shutdown);
        // Held from the check until m_workerRunning is cleared, so another thread's startWorker
        // either comes before the check, which then sees its request, or finds no worker and
        // starts one.
        std::lock_guard<std::mutex> lock(m_workerLock);
        // A request queued while this loop was ending found the worker still running and started
        // none: it is taken here, or it would wait for the next request.
        bool ready = false;
        if (!m_shutdown) {
            std::lock_guard<std::mutex> queue(m_queueLock);
            // A front request in another state, such as one waiting for its source, does not keep
            // the thread alive; the timer tick sees to it.
            ready = !m_queue.empty() && m_queue.front()->GetState() == kRequestReady;
        }
        if (!ready) {
            m_workerRunning = false;
            return;
        }
    }
}

void CImportManager::runActiveRequest()
{
    CImportRequest* request = GetActiveRequest();
    if (!request)
        return;
    // A request that has already run is not run twice; it is only offered for removal below.
    if (request->GetState() == kRequestReady) {
        foundation::TaskHandle queueTask = 0;
        {
            // Written under the lock by the threads that queue and remove requests.
            std::lock_guard<std::mutex> lock(m_queueLock);
            queueTask = m_importTask;
        }
        foundation::GuardedAll([&] { request->Run(queueTask); });
        // Still running after Run has returned means that the rest arrives later, so the timer has
        // to keep looking at the request.
        if (request->GetState() == kRequestRunning && !m_timerRunning) {
            m_host->StartImportTimer();
            m_timerRunning = true;
        }
    }
    // Gives back the hold taken above and, if the request is done, ends it and sets off the next.
    RemoveRequest(request);
}

void CImportManager::OnImportTimer()
{
    bool keep = false;
    // A pending restart keeps the timer alive without any request. From 30, thirty ticks count
    // down to 0 and the next one acts: it tries a restart, or, if streaming is already on, checks
    // that data has come and waits another 30 if not.
    if (m_autoRestartPending) {
        keep = true;
        if (m_restartCountdown > 0) {
            --m_restartCountdown;
        } else if (m_streaming) {
            keep = false;
            if (!m_streamDataSeen) {
                m_restartCountdown = kRestartSeconds;
                keep = true;
            }
        } else if (!m_restartInProgress) {
            // Keeps a tick that arrives during StartStreaming from starting a second attempt.
            m_restartInProgress = true;
            App().AddMessage(kSourceImport, "Attempting to auto-restart streaming.", foundation::kMessageInfo);
            StartStreaming(true);
            m_restartCountdown = kRestartSeconds;
            m_restartInProgress = false;
        }
    }
    if (CImportRequest* request = GetActiveRequest()) {
        request->CheckCancelled();
        // Pairs with GetActiveRequest and ends the request if the check has finished it.
        RemoveRequest(request);
    } else if (!keep && m_timerRunning) {
        m_host->StopImportTimer();
        m_timerRunning = false;
    }
}

void CImportManager::ClearShutdown()
{
    // Only lets new requests in again; sources released by Shutdown are not brought back here.
    m_shutdown = false;
}

bool CImportManager::Shutdown(foundation::TaskHandle parentTask, bool announce)
{
    // Set first, so that the entry points refuse new work and the worker stops after its current
    // request instead of taking the next.
    m_shutdown = true;
    bool result = true;
    // Without a parent task no progress is shown, and advance() does nothing.
    foundation::TaskScope task(
        parentTask != 0 ? App().AddTask(parentTask, kTaskKindManager, "Import Manager", kShutdownSteps) : 0);
    auto advance = [&] {
        if (task != 0)
            App().AdvanceTaskProgress(task, 1);
    };
    if (m_streaming) {
        if (announce)
            App().AddMessage(kSourceImport, "Data streaming stopped due to processing shutdown.",
                             foundation::kMessageInfo);
        StopStreaming(false, false);
    }
    advance();
    // A worker that outlasts the wait makes the result false, but the remaining steps still run.
    for (int round = 0; round < kWaitRounds && m_workerRunning; ++round)
        m_sleeper(round * kWorkerWaitStepMs);
    if (m_workerRunning)
        result = false;
    advance();
    for (int round = 0; round < kWaitRounds && m_callbacksInProgress > 0; ++round)
        m_sleeper(round * kCallbackWaitStepMs);
    if (m_callbacksInProgress > 0)
        result = false;
    advance();
    for (int round = 0; round < kWaitRounds; ++round) {
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            // Requests that someone still holds are left for a later round. Erased ones never pass
            // through RemoveRequest, so they are taken off m_unended here, or the import would
            // never count as idle.
            m_unended -= std::erase_if(m_queue, [](const auto& request) { return request->UseCount() == 0; });
            if (m_queue.empty())
                break;
        }
        m_sleeper(round * kWorkerWaitStepMs);
    }
    if (QueueLength() != 0)
        result = false;
    advance();
    // Goes on after a failure, so one source that will not close does not keep the other slots
    // from being released.
    for (long type = 0; type < kSourceSlots; ++type)
        if (!ReleaseDataSource(type))
            result = false;
    advance();
    if (m_timerRunning) {
        m_host->StopImportTimer();
        m_timerRunning = false;
    }
    advance();
    task.Complete(!result);
    return result;
}

void CImportManager::WaitForWorker()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_workerLock);
        // Moved out under the lock but joined after it is released, because the worker needs
        // m_workerLock to end. Must not be called on the worker itself, which cannot join its own
        // thread.
        worker = std::move(m_worker);
    }
    if (worker.joinable())
        worker.join();
}

size_t CImportManager::QueueLength()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    // Includes the request being run, which stays in front until it is removed. m_queueLock is not
    // recursive, so callers must not hold it.
    return m_queue.size();
}

size_t CImportManager::UnendedImportCount()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_unended;
}
