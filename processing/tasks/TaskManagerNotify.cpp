// Change notifications, series changes and the timing of streaming bars.

#include "foundation/time/Period.h"
#include "processing/tasks/TaskManager.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "engine/functions/Function.h"
#include "engine/functions/FunctionPtrList.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "processing/tasks/TaskHost.h"
#include "processing/tasks/TaskWorker.h"

#include <algorithm>

namespace processing {

namespace {

// The streaming functions take the table lock 12 and lock 9 one after the other, never nested.
// Lock 14 is the one taken inside lock 9, in BeginStreamingCluster; taking 9 while holding 14
// would reverse that order and risk a deadlock.
constexpr int kLockStreaming = 9;
constexpr int kLockSlots = 10;
constexpr int kLockTable = 12;
constexpr int kLockNotifications = 13;
constexpr int kLockSeriesChanges = 14;
constexpr int kLockCounters = 20;
constexpr std::size_t kHangReportEvery = 500;
constexpr std::uint32_t kAlertOrDisplayBits = 0x54;
constexpr int kSourceBWMode = -2;
using foundation::kSourceProcessing;
constexpr int kTypeWarning = 1;
constexpr int kTypeInformation = 2;
constexpr int kTypeDiagnostic = 5;
// An arrival this long after the last one opens a new cluster; the next constant limits how long
// after its start a cluster still accepts arrivals.
constexpr long long kClusterPauseSeconds = 30;
constexpr long long kClusterLengthSeconds = 45;
constexpr int kWarnEveryClusters = 4;
constexpr int kAverageEveryClusters = 5;
constexpr double kAverageWeight = 0.33;
constexpr long long kSlowAverageSeconds = 300;
constexpr long long kShowSecondsUpTo = 180;
constexpr int kStreamingStarted = 5;
constexpr int kStreamingStopped = 6;
constexpr unsigned kRescanFields = 2;
// A turn's share: notice x task applications, and name refreshes (each reads the database).
constexpr std::size_t kNotifyWorkPerTurn = 4096;
constexpr std::size_t kNameRefreshesPerTurn = 16;

// Whole seconds from a difference in days: 0.5 gives 43200. The small addend keeps a value a hair
// below a whole second from being cut to the one before.
long long seconds(double days)
{
    return static_cast<long long>(days * 86400.0 + 5.787037037037037e-6);
}

bool isAlertOrDisplayRecalculation(const CTask& t)
{
    return (t.GetPriorityBits() & kAlertOrDisplayBits) && t.GetProcessingType() == kProcessRecalculate;
}

} // namespace

void CTaskManager::NotifyFieldChanged(const foundation::FieldNotice& notice)
{
    if (notice.fieldId > 0)
        HandleChangeNotification(static_cast<long>(notice.fieldId), 0, 0, notice.flags);
}

void CTaskManager::NotifySeriesChanged(const foundation::SeriesNotice& notice)
{
    if (notice.dataId != 0 || notice.groupId != 0)
        HandleChangeNotification(0, static_cast<long>(notice.dataId), static_cast<long>(notice.groupId), notice.flags);
}

// Applies a deletion at once instead of queueing it. A pending task that the notice cancelled has
// no thread to notice it, so it is removed here; tasks in other states are left to their own
// cancel checks.
void CTaskManager::ApplyDeletion(const NotifyEntry& entry)
{
    std::vector<TaskRef> tasks;
    CollectProcessingTasks(tasks);
    for (const TaskRef& t : tasks) {
        t->ApplyNotification(entry.fieldId, entry.seriesId, entry.groupId, entry.flags);
        if (t->GetState() == kTaskPending && t->IsCancelled())
            RemoveTask(t->GetId(), false);
    }
}

void CTaskManager::HandleChangeNotification(long fieldId, long seriesId, long groupId, unsigned flags)
{
    const NotifyEntry entry{fieldId, seriesId, groupId, flags};
    // kChangeRemoved of a series is the same bit.
    if ((flags & CUDBDatabase::kChangeFieldDeleted) && !m_host.HoldsAnyGlobalLock()) {
        // Needs a caller without global locks, as ApplyDeletion collects and removes tasks; with
        // one held, the deletion waits in the queue like other notices.
        ApplyDeletion(entry);
    } else if (Lock(kLockNotifications)) {
        // Queueing does not post a turn. The notice waits until QueueNextPendingUpdates runs, for
        // instance after EndSeriesChange has posted it.
        m_notifications.push_back(entry);
        Unlock(kLockNotifications);
    }
    if (seriesId == 0 || !(flags & kChangeStreaming))
        return;
    const database::PortfolioHold held(m_host, "TM:HN");
    CUDBDatabase* db = held.get();
    if (!db)
        return;
    int periodWord = 0;
    int dataSource = 0;
    foundation::GuardedAll([&] {
        CUDBDataSet data(db);
        data.SetFilterId(CUDBDataSet::kDataId, seriesId);
        data.Open(kFirstRowReadOnly);
        if (!data.IsEOF()) {
            periodWord = data.m_periodFlags;
            dataSource = data.m_dataSourceId;
        }
    });
    // Outside streaming, the functions cached for the series' fields are dropped, since its data
    // changed. During streaming the series is instead listed as pending for its period and source
    // until EndStreamingClusterSeries takes it off; the list holds an id once, so one removal is
    // enough.
    if (!m_host.IsSeriesStreaming(seriesId)) {
        DeleteCachedFunctions(seriesId, db);
    } else if (Lock(kLockStreaming)) {
        if (CStreamingDataSourceRecord* record = FindStreamingRecord(periodWord, dataSource, true))
            AddUniqueId(record->pendingSeries, seriesId);
        Unlock(kLockStreaming);
    }
}

void CTaskManager::DeleteCachedFunctions(long seriesId, CUDBDatabase* database)
{
    // The engine's cache takes lock 15 itself, one field at a time.
    CIDList fields;
    foundation::GuardedAll([&] {
        CUDBFieldsSet rows(database);
        rows.SetFilterId(CUDBFieldsTable::kDataID, seriesId);
        rows.Open(kScan);
        for (; !rows.IsEOF(); rows.MoveNext())
            fields.push_back(rows.m_fieldID);
    });
    // The ids are gathered first, so the recordset is closed before the cache is touched. Take
    // hands the function over and reset destroys it here.
    for (long field : fields)
        engine::StreamingFunctionCache().Take(static_cast<std::int32_t>(field)).reset();
}

// Runs on the main thread in stages: apply queued notices, refresh stale names, and, once both
// queues are empty, settle ended series changes. The last stage must wait, because a series has to
// count as changing until the notices about it have reached the tasks.
void CTaskManager::QueueNextPendingUpdates()
{
    // Cleared first so that a repost is accepted; the count stays, so turns that cannot run here
    // add up to a loop report.
    ClearRequest(m_notifyCompleteRequest, false);
    if (m_disabled)
        return;
    if (!m_host.IsMainThread() || m_host.HoldsAnyGlobalLock()) {
        PostNotifyComplete();
        return;
    }
    std::vector<TaskRef> tasks;
    CollectProcessingTasks(tasks);
    // One turn applies a bounded share of the queue and of the name refreshes, then hands the
    // rest to the next turn: a client's queue of large imports leaves notices by the ten thousand
    // and the user interface must get its turns between them.
    const std::size_t perNotice = std::max<std::size_t>(tasks.size(), 1);
    std::size_t applied = 0;
    bool emptied = false;
    // The first notice passes whatever it costs, so a turn makes progress even with more than 4096
    // tasks. With 100 tasks a turn applies 40 notices: 4000 applications fit and 4100 would not.
    // With no tasks a notice still costs 1, which keeps the loop bounded.
    while (applied == 0 || applied + perNotice <= kNotifyWorkPerTurn) {
        NotifyEntry entry;
        bool have = false;
        if (Lock(kLockNotifications)) {
            if (m_notifications.empty()) {
                emptied = true;
            } else {
                // Taken off under the lock but applied after it is released, so other threads can
                // go on adding notices meanwhile.
                entry = m_notifications.front();
                m_notifications.pop_front();
                have = true;
            }
            Unlock(kLockNotifications);
        }
        if (!have)
            break;
        applied += perNotice;
        for (const TaskRef& t : tasks) {
            t->ApplyNotification(entry.fieldId, entry.seriesId, entry.groupId, entry.flags);
            // The set keeps a task from being listed twice when several notices make its name
            // stale; the list keeps the order.
            if (t->NeedsNameRefresh() && m_staleNameQueued.insert(t->GetId()).second)
                m_staleNameTasks.push_back(t->GetId());
        }
    }
    // The budget can run out exactly on the last notice, so the queue is looked at once more
    // before more work is assumed.
    if (!emptied && Lock(kLockNotifications)) {
        emptied = m_notifications.empty();
        Unlock(kLockNotifications);
    }
    if (!m_staleNameTasks.empty()) {
        database::PortfolioHold held(m_host, "TM:NPU");
        CUDBDatabase* db = held.get();
        for (std::size_t n = 0; n < kNameRefreshesPerTurn && !m_staleNameTasks.empty(); ++n) {
            const int id = m_staleNameTasks.front();
            m_staleNameTasks.pop_front();
            // Taken out before the refresh, so that a later notice can list the same task again.
            m_staleNameQueued.erase(id);
            // Held while it is refreshed; an id taken over since is not stale.
            const TaskRef t = GetTask(id);
            if (!t || t->GetState() == kTaskRemoved || !t->NeedsNameRefresh())
                continue;
            // Remembered because RefreshNames may change the priority; a pending task whose
            // priority moved must be queued anew to stand in the right place.
            const int before = t->GetPriority();
            const bool named = db && t->RefreshNames(db);
            const bool light =
                t->GetProcessingType() < kProcessRecalculate && m_host.IsSeriesStreaming(t->GetSeriesId());
            // A task goes on only if its names could be read and it is not one of the lighter
            // types on a streaming series. Without a database no refresh succeeds, so the listed
            // tasks that are still stale end below.
            if (named && !light) {
                if (t->GetState() == kTaskPending && t->GetPriority() != before)
                    RequeueTask(t, true);
                continue;
            }
            // Pending and exiting tasks can leave the table at once; one in another state may be
            // in use by its worker and is asked to cancel instead.
            if (t->GetState() == kTaskPending || t->GetState() == kTaskExiting)
                RemoveTask(t->GetId(), false);
            else
                t->RequestCancel(false);
        }
        held.Release();
    }
    const bool drained = emptied && m_staleNameTasks.empty();
    tasks.clear();
    if (!drained) {
        // Work left by the budget is no post loop: the loop report counts turns that could not run.
        ClearRequest(m_notifyCompleteRequest, true);
        PostNotifyComplete();
        return;
    }
    ClearRequest(m_notifyCompleteRequest, true);
    bool matched = false;
    if (Lock(kLockSeriesChanges)) {
        // An end matches a change begun before or after it; one without a begin is dropped.
        if (m_seriesChangesEnded != 0)
            for (auto it = m_seriesChanges.begin(); it != m_seriesChanges.end();) {
                SeriesChangeCount& count = it->second;
                // With 2 begun and 3 ended, 2 pairs are settled, the spare end is dropped and the
                // entry goes. With 3 begun and 1 ended, 2 stay open and the series still counts as
                // changing.
                const int ends = std::min(count.begun, count.ended);
                matched = matched || ends > 0;
                count.begun -= ends;
                // Keeps the total equal to the sum of the open begins in the map, the figure shown
                // in the hang reports.
                m_seriesChangesBegun -= static_cast<std::size_t>(ends);
                count.ended = 0;
                it = count.begun == 0 ? m_seriesChanges.erase(it) : std::next(it);
            }
        m_seriesChangesEnded = 0;
        Unlock(kLockSeriesChanges);
    }
    // Tasks held back by a series change may be able to start now; without a settled pair nothing
    // has been freed.
    if (matched)
        PostStartPending();
}

// Stays true for a while after EndSeriesChange, because the open count falls only when
// QueueNextPendingUpdates settles the pair.
bool CTaskManager::IsSeriesBeingChanged(long seriesId)
{
    if (seriesId == 0 || !Lock(kLockSeriesChanges))
        return false;
    const auto it = m_seriesChanges.find(seriesId);
    const bool changing = it != m_seriesChanges.end() && it->second.begun > 0;
    Unlock(kLockSeriesChanges);
    return changing;
}

std::size_t CTaskManager::GetSeriesChangeRecordCount()
{
    if (!Lock(kLockSeriesChanges))
        return 0;
    // Counts series and not changes: two begins on one series make one record.
    const std::size_t n = m_seriesChanges.size();
    Unlock(kLockSeriesChanges);
    return n;
}

CIDList CTaskManager::SeriesOfChange(long seriesId, long groupId, const char* tag)
{
    CIDList series;
    // The series id wins if both are given. A group is expanded through the database, and without
    // one the list is empty, so the callers change no counts.
    if (seriesId != 0) {
        series.push_back(seriesId);
    } else if (groupId != 0) {
        if (const database::PortfolioHold db(m_host, tag); db)
            foundation::GuardedAll([&] { db->GetGroupSeriesIds(groupId, series, true); });
    }
    return series;
}

// Replaces the counts rather than adding to them. The series are looked up before lock 14 is
// taken, so no database work is done under it. A change listed twice for series 7 gives that
// series 2 open begins and adds 2 to the total.
void CTaskManager::RestoreOpenChanges(const std::vector<std::pair<long, long>>& changes, int suspensions)
{
    CIDList changing;
    for (const auto& [seriesId, groupId] : changes) {
        const CIDList series = SeriesOfChange(seriesId, groupId, "TM:RCS");
        changing.insert(changing.end(), series.begin(), series.end());
    }
    if (Lock(kLockSeriesChanges)) {
        m_seriesChanges.clear();
        for (long id : changing)
            ++m_seriesChanges[id].begun;
        m_seriesChangesBegun = changing.size();
        m_seriesChangesEnded = 0;
        Unlock(kLockSeriesChanges);
    }
    if (Lock(kLockCounters)) {
        m_suspendCount = suspensions;
        Unlock(kLockCounters);
    }
}

// The change is counted before the users are looked for, so IsSeriesBeingChanged already answers
// true while they are being cancelled. Cancelling is only requested: the call does not wait for
// the tasks to end.
void CTaskManager::BeginSeriesChange(long seriesId, long groupId, bool stopUsers)
{
    const CIDList series = SeriesOfChange(seriesId, groupId, "TM:BCS");
    for (long id : series) {
        std::size_t changing = 0;
        std::size_t ended = 0;
        if (Lock(kLockSeriesChanges)) {
            ++m_seriesChanges[id].begun;
            changing = ++m_seriesChangesBegun;
            ended = m_seriesChangesEnded;
            Unlock(kLockSeriesChanges);
        }
        // Reports once per 500 open changes; zero means the lock was not obtained and there is no
        // count to judge.
        if (changing != 0 && changing % kHangReportEvery == 0 && m_host.IsDiagnosticMode())
            m_host.AddMessage(kSourceBWMode,
                              "BWMode: TM BCS: Potential Hanging Problem: LockList=" + std::to_string(changing) +
                                  ", ReleaseList= " + std::to_string(ended) +
                                  ", UpdateStack: " + m_host.GetUpdateStackText(),
                              kTypeDiagnostic);
        if (!stopUsers)
            continue;
        std::vector<TaskRef> users;
        if (Lock(kLockSlots)) {
            for (const auto& w : m_workers) {
                CTask* t = w ? w->GetTask() : nullptr;
                // A task that already has a result has finished its work and needs no cancel.
                if (!t || t->GetResult() != kResultNone)
                    continue;
                const auto open = t->GetOpenSeries();
                // A task can read series other than its own, so the ones it has open count as use
                // too.
                if (t->GetSeriesId() == id || ContainsId(open, id))
                    users.emplace_back(t);
            }
            Unlock(kLockSlots);
        }
        // Sent after the slot lock is released; the references collected under it are used here.
        for (const TaskRef& t : users)
            t->RequestCancel(true);
    }
}

// Records the end without closing the change. The pairing is left to QueueNextPendingUpdates,
// which first applies the notices queued during the change.
void CTaskManager::EndSeriesChange(long seriesId, long groupId)
{
    const CIDList series = SeriesOfChange(seriesId, groupId, "TM:BCE");
    if (Lock(kLockSeriesChanges)) {
        for (long id : series)
            ++m_seriesChanges[id].ended;
        m_seriesChangesEnded += series.size();
        Unlock(kLockSeriesChanges);
    }
    PostNotifyComplete();
}

// ---- streaming ----

CStreamingDataSourceRecord* CTaskManager::FindStreamingRecord(int periodWord, int dataSource, bool create)
{
    // Call with lock 9 held and use the result only under it. A record keeps its address when the
    // vector grows, since the vector holds pointers, but DeleteStreamingRecords destroys it.
    for (const auto& r : m_streamingRecords)
        if (r->periodWord == periodWord && r->dataSource == dataSource)
            return r.get();
    if (!create)
        return nullptr;
    auto record = std::make_unique<CStreamingDataSourceRecord>();
    record->periodWord = periodWord;
    record->dataSource = dataSource;
    m_streamingRecords.push_back(std::move(record));
    return m_streamingRecords.back().get();
}

std::size_t CTaskManager::GetStreamingRecordCount()
{
    std::size_t n = 0;
    if (Lock(kLockStreaming)) {
        n = m_streamingRecords.size();
        Unlock(kLockStreaming);
    }
    return n;
}

bool CTaskManager::HasPendingStreamingAlertTasks(int periodWord, int dataSource)
{
    if (!Lock(kLockTable))
        return false;
    bool found = false;
    for (CTask* t : m_processingTasks)
        if (t && t->GetPeriodWord() == periodWord && t->GetDataSource() == dataSource &&
            isAlertOrDisplayRecalculation(*t)) {
            found = true;
            break;
        }
    Unlock(kLockTable);
    return found;
}

// Bars that arrive close together form one cluster, timed from its first arrival to the last
// completion noted by OnStreamingFieldDone. Returns true if a new cluster opens after a pause
// while the previous one is unfinished and its alert tasks are still queued, unless skipNext
// applies.
bool CTaskManager::BeginStreamingCluster(int periodWord, int dataSource)
{
    if (m_stopped)
        return false;
    // The low 16 bits of the period word give the bar length in minutes; higher bits are masked
    // off.
    const int minutes = periodWord & 0xFFFF;
    // Whether the previous cluster's alert tasks are still queued, asked before lock 9 is taken.
    const bool pendingAlerts = HasPendingStreamingAlertTasks(periodWord, dataSource);
    bool result = false;
    std::string diagnostic;
    std::string text;
    int type = kTypeWarning;
    const foundation::DateTime now = foundation::DateTime::Now();
    if (!Lock(kLockStreaming))
        return false;
    CStreamingDataSourceRecord* r = FindStreamingRecord(periodWord, dataSource, true);
    // A start of zero means that no cluster was recorded yet. After an arrival at 10:00:10, one at
    // 10:00:40 opens a new cluster and one at 10:00:39 does not.
    const bool fresh = r->clusterStart.Value() == 0.0 || seconds(now - r->lastArrival) >= kClusterPauseSeconds;
    bool begin = fresh;
    if (fresh) {
        // Set by EndStreamingClusterSeries for events 1 and 2. The cluster just past is neither
        // timed nor warned about, and the mark stays until a completed one has been passed over.
        if (r->skipNext) {
            if (r->completed)
                r->skipNext = false;
        } else if (!r->completed) {
            if (pendingAlerts) {
                result = true;
                // Limits repeats: after a warning at cluster count 3 the next can come at 7. Zero
                // means none was given yet.
                if (r->clustersAtLastWarning == 0 || r->clusters - r->clustersAtLastWarning >= kWarnEveryClusters) {
                    text = "Processing of alerts and display fields for streaming " + std::to_string(minutes) +
                           "-minute bars not completing before new data arrives.";
                    if (m_host.IsDiagnosticMode()) {
                        std::size_t changing = 0;
                        if (Lock(kLockSeriesChanges)) {
                            changing = m_seriesChangesBegun;
                            Unlock(kLockSeriesChanges);
                        }
                        text += " BW: BCDLL=" + std::to_string(changing) + ", USTACK: " + m_host.GetUpdateStackText();
                    }
                    r->clustersAtLastWarning = r->clusters;
                }
            }
        } else if (r->clusterStart.Value() != 0.0) {
            const double d = static_cast<double>(seconds(r->completionTime - r->clusterStart));
            // The first timing is taken as it is, later ones weigh 0.33. An average of 40 seconds
            // followed by a cluster of 100 becomes 33 + 26.8 = 59.8.
            r->averageDuration =
                r->timedClusters == 0 ? d : kAverageWeight * d + (1.0 - kAverageWeight) * r->averageDuration;
            ++r->timedClusters;
            const auto average = static_cast<long long>(r->averageDuration);
            // Looked at on every fifth timed cluster. The limit is half the bar length, 150
            // seconds for 5-minute bars, but at most 300, which decides for bars longer than 10
            // minutes.
            if (r->timedClusters % kAverageEveryClusters == 0 &&
                (r->averageDuration > 30.0 * minutes || r->averageDuration > kSlowAverageSeconds)) {
                text = "Processing of alerts and display fields for streaming " + std::to_string(minutes) +
                       "-minute bars averaging ";
                // 180 is shown as seconds; 200 is shown as 3 minutes, since the division cuts off
                // the rest.
                text += average <= kShowSecondsUpTo ? std::to_string(average) + " seconds."
                                                    : std::to_string(average / 60) + " minutes.";
                type = kTypeInformation;
            }
        }
    } else if (seconds(now - r->clusterStart) <= kClusterLengthSeconds) {
        // The arrival joins the running cluster. It brings new work, so an earlier completion no
        // longer counts until OnStreamingFieldDone notes another.
        r->lastArrival = now;
        r->completionTime = now;
        r->completed = false;
    } else {
        if (m_host.IsDiagnosticMode()) {
            const char* format = "%m/%d/%Y %#I:%M:%S%p";
            diagnostic = "BWMode: No pause detected in " + std::to_string(minutes) + "-minute bar data between " +
                         r->clusterStart.Format(format) + " and " + now.Format(format) + ". Skipping timing cluster.";
        }
        // Data has flowed for more than 45 seconds without a pause, so a new cluster starts here
        // and the old one is not timed.
        begin = true;
    }
    if (begin) {
        r->clusterStart = now;
        r->lastArrival = now;
        r->completionTime = now;
        r->completed = false;
        ++r->clusters;
    }
    Unlock(kLockStreaming);
    // Both messages are built under lock 9 but sent after its release, so the host is not writing
    // messages while the records are locked.
    if (!diagnostic.empty())
        m_host.AddMessage(kSourceBWMode, diagnostic, kTypeDiagnostic);
    if (!text.empty())
        m_host.AddMessage(kSourceProcessing, text, type);
    return result;
}

void CTaskManager::EndStreamingClusterSeries(int periodWord, int dataSource, long seriesId, int event, bool keepPending)
{
    if (!(periodWord & foundation::kPeriodIntradayBit) || dataSource == 0 || seriesId == 0 || m_stopped)
        return;
    bool emptied = false;
    // The pending lists serve the up-to-date message. Once that is out, only events 1 and 2 still
    // need the record.
    if ((event == 1 || event == 2 || !m_upToDateAnnounced) && Lock(kLockStreaming)) {
        CStreamingDataSourceRecord* r = FindStreamingRecord(periodWord, dataSource, true);
        if (event == 1 || event == 2)
            r->skipNext = true;
        if (!keepPending) {
            const auto it = std::find(r->pendingSeries.begin(), r->pendingSeries.end(), seriesId);
            if (it != r->pendingSeries.end()) {
                r->pendingSeries.erase(it);
                // True only if this call removed the last pending series; a list that was already
                // empty does not trigger the check again.
                emptied = r->pendingSeries.empty();
            }
        }
        Unlock(kLockStreaming);
    }
    if (emptied && !HasPendingStreamingAlertTasks(periodWord, dataSource))
        CheckStreamingUpToDate();
    OnStreamingFieldDone(periodWord, dataSource);
}

// Returns true while alert or display recalculations for this period and source are queued.
// Otherwise it stamps the completion; a later call overwrites it, so the last one before the next
// cluster sets the measured duration.
bool CTaskManager::OnStreamingFieldDone(int periodWord, int dataSource)
{
    if (HasPendingStreamingAlertTasks(periodWord, dataSource))
        return true;
    bool had = false;
    if (Lock(kLockStreaming)) {
        if (CStreamingDataSourceRecord* r = FindStreamingRecord(periodWord, dataSource, false)) {
            r->completionTime = foundation::DateTime::Now();
            r->completed = true;
            had = true;
        }
        Unlock(kLockStreaming);
    }
    if (had)
        CheckStreamingUpToDate();
    return false;
}

// Announces once per streaming start, when no record has a pending series and no alert or display
// recalculation is left for any period or source. OnProcessingStateChange rearms it.
void CTaskManager::CheckStreamingUpToDate()
{
    if (m_upToDateAnnounced)
        return;
    bool pending = false;
    if (Lock(kLockStreaming)) {
        for (const auto& r : m_streamingRecords)
            if (!r->pendingSeries.empty())
                pending = true;
        Unlock(kLockStreaming);
    }
    // Lock 9 is already released here, which keeps it and the table lock from being nested.
    if (pending || !Lock(kLockTable))
        return;
    for (CTask* t : m_processingTasks)
        if (t && isAlertOrDisplayRecalculation(*t))
            pending = true;
    Unlock(kLockTable);
    if (pending)
        return;
    m_host.AddMessage(kSourceProcessing, "Alerts and display fields for streaming data are now up-to-date.",
                      kTypeInformation, 0);
    m_upToDateAnnounced = true;
}

void CTaskManager::OnProcessingStateChange(int state)
{
    if (state == kStreamingStarted) {
        m_streamingAtBatchStart = true;
        m_upToDateAnnounced = false;
    } else if (state == kStreamingStopped) {
        // The timings and pending series go with the records, so the next streaming start begins
        // with fresh averages and no cluster.
        DeleteStreamingRecords();
        m_host.RequestDataUpdate(kRescanFields);
    }
}

} // namespace processing
