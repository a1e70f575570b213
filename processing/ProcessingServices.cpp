/*
 * Offers the application one set of calls over the message manager, the data manager, the global
 * locks and the notification center, and hands them on to the part concerned. The locks are made
 * first because the other three are built on them. Calls also run the other way: the data manager
 * reports changes, tasks and exceptions through DataHost, and the locks report through a sink that
 * ends in the message manager. At the end the data manager goes before the message manager, or is
 * kept with its locks if its threads are still live.
 */
#include "processing/ProcessingServices.h"

#include "database/portfolio/UDBDatabase.h"

#include "database/pool/PortfolioHold.h"
#include "foundation/Guarded.h"
#include "platform/WriteGate.h"
#include "processing/data/DataManager.h"
#include "processing/data/DataManagerHost.h"
#include "processing/messages/MessageManager.h"
#include "processing/services/GlobalLockSet.h"
#include "processing/services/NotificationCenter.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace processing {

namespace {

// A data manager whose threads outlived its shut-down, with the locks they use: kept until the
// process ends, so that those threads never run on freed memory.
struct Retired {
    std::unique_ptr<CGlobalLockSet> locks;
    std::unique_ptr<CDataManager> data;
};

void retire(Retired retired)
{
    static std::mutex mutex;
    static auto* kept = new std::vector<Retired>; // never freed on purpose
    // The sink captures the services and the host belongs to them, and both are about to be
    // destroyed, so the surviving threads must be cut off from them before the parts are stored.
    retired.locks->SetReportSink({});
    retired.data->DetachHost();
    std::lock_guard lock(mutex);
    kept->push_back(std::move(retired));
}

} // namespace

// The data manager's view of the application: the services themselves.
class ProcessingServices::DataHost : public DataManagerHost,
                                     public DiagnosticModeOfServices,
                                     public MessagesOfServices,
                                     public FieldMessagesOfServices {
public:
    // The services are still being built when they make this host, so the constructor calls
    // nothing on them.
    explicit DataHost(ProcessingServices& services)
        : DiagnosticModeOfServices(services), MessagesOfServices(services), FieldMessagesOfServices(services),
          m_services(services)
    {
    }
    // A series read lock waits behind a waiting writer on every thread, the main thread too.
    bool IsMainThread() const override { return false; }
    void BeginSeriesChange(long dataId, long groupId, bool stopUsers) override
    {
        m_services.BeginSeriesChange(dataId, groupId, stopUsers);
    }
    void EndSeriesChange(long dataId, long groupId) override { m_services.EndSeriesChange(dataId, groupId); }
    void FieldUpdatesTried(const std::vector<long>& fieldIds) override
    {
        m_services.ForwardFieldUpdatesTried(fieldIds);
    }
    void ReportException(const std::exception& e) override { m_services.ReportAnyException(e); }
    foundation::TaskHandle AddTask(foundation::TaskHandle parent, int kind, const std::string& name, int steps) override
    {
        return m_services.AddTask(parent, kind, name, steps);
    }
    void AdvanceTaskProgress(foundation::TaskHandle task, int steps) override
    {
        m_services.AdvanceTaskProgress(task, steps);
    }
    void CompleteTask(foundation::TaskHandle task) override { m_services.CompleteTask(task, false); }
    // The group-field machinery is the portfolio's own.
    bool ApplyGroupFieldToSeries(CUDBDatabase* database, long fieldId) override
    {
        // A null database is accepted and answers false.
        return database && database->ApplyGroupFieldToSeries(fieldId);
    }
    void ApplyGroupFieldsToSeries(CUDBDatabase* database, long dataId) override
    {
        if (database)
            database->ApplyGroupFieldsToSeries(dataId);
    }

private:
    ProcessingServices& m_services;
};

ProcessingServices::ProcessingServices(const Parts& parts)
    : m_locks(std::make_unique<CGlobalLockSet>()),
      m_notifications(std::make_unique<NotificationCenter>(*m_locks, parts.dispatcher)),
      m_dataHost(std::make_unique<DataHost>(*this))
{
    // Lock reports become ordinary messages. AddMessage goes through m_messages, which the next
    // statement creates, so a report can be taken only from then on.
    m_locks->SetReportSink([this](int source, const std::string& text, int type) { AddMessage(source, text, type); });
    m_messages =
        std::make_unique<CMessageManager>(*m_locks, parts.pool, parts.dispatcher, parts.messageHost, parts.sound);
    // Made after the message manager, because messages of the data manager pass through the host
    // to these services.
    m_data = std::make_unique<CDataManager>(*m_locks, parts.pool, m_dataHost.get(), parts.pauseStep);
    // The center suspends and resumes the data manager through these hooks. They capture this
    // object, so they are valid only while it lives.
    m_notifications->SetDataManagerHooks([this] { SuspendDataManager(); }, [this] { ResumeDataManager(); });
    // Without a pool no lookup is set. The lambda holds the pool's pointer, not this object, so
    // the pool must outlive the center's use of it.
    if (CDatabaseManager* pool = parts.pool)
        m_notifications->SetGroupInstanceLookup([pool](long long fieldId) {
            // Declared outside the guarded part so that there is a result to return in each case;
            // it stays empty when no database could be had.
            std::vector<long long> fields;
            foundation::GuardedAll([&] {
                database::PortfolioHold hold(pool, nullptr, "App:NFC");
                if (!hold)
                    return;
                CIDList ids;
                hold.get()->GetGroupFieldInstances(static_cast<long>(fieldId), ids, false);
                fields.assign(ids.begin(), ids.end());
            });
            return fields;
        });
}

ProcessingServices::~ProcessingServices()
{
    // Skipped when a shut-down has already been run since the last start, so its wait is not spent
    // twice.
    if (!m_dataStopped)
        m_data->Shutdown(0);
    // Asked whether or not the shut-down ran just now. The locks move along with the data manager
    // because its threads still use them; m_data is then null and the reset below does nothing.
    if (m_data->HasLiveThreads())
        retire({std::move(m_locks), std::move(m_data)});
    // The data manager goes first, since until then it may still post messages through its host.
    m_data.reset();
    m_messages.reset();
}

void ProcessingServices::StartManagers()
{
    // Marks that a shut-down is due again, which the destructor will run if nobody else does.
    m_dataStopped = false;
    m_data->StartQueuedWork();
}

// Tries both managers even if the first fails, and returns the names of those that did not stop;
// an empty list means success. If only the data manager fails, the list holds just "Data Manager".
// The message manager comes second so that it can still take messages from the data manager's
// shut-down.
std::vector<std::string> ProcessingServices::ShutdownManagers(foundation::TaskHandle ownerTask)
{
    std::vector<std::string> failed;
    if (!ShutdownDataManager(ownerTask))
        failed.emplace_back("Data Manager");
    if (!ShutdownMessageManager())
        failed.emplace_back("Message Manager");
    return failed;
}

bool ProcessingServices::ShutdownDataManager(foundation::TaskHandle ownerTask)
{
    const bool stopped = m_data->Shutdown(ownerTask);
    // Set even when the shut-down failed: it records that one was run, not that the threads ended.
    // The destructor finds the remaining ones through HasLiveThreads.
    m_dataStopped = true;
    return stopped;
}

bool ProcessingServices::ShutdownMessageManager()
{
    return m_messages->Shutdown();
}

// ---- messages ----

void ProcessingServices::AddMessage(int source, const std::string& text, int type, int flags, foundation::DateTime date)
{
    m_messages->AddGroupMessage(source, text, type, flags, date);
}

void ProcessingServices::AddSeriesMessage(long long dataId, const std::string& text, int type, int flags,
                                          foundation::DateTime date)
{
    // Ids are 64 bits wide here but long in the managers. Where long has 32 bits, as on Windows,
    // an id must fit into that; the same holds for the other conversions below.
    m_messages->AddSeriesMessage(static_cast<long>(dataId), text, type, flags, date);
}

void ProcessingServices::AddFieldMessage(long long fieldId, const std::string& text, int type, int flags,
                                         foundation::DateTime date)
{
    m_messages->AddFieldMessage(static_cast<long>(fieldId), text, type, flags, date);
}

// ---- locks ----

bool ProcessingServices::AcquireGlobalLock(int lockNumber)
{
    // Valid numbers run from 0 to kLockCount - 1. Others are refused here and never reach the lock
    // set, and the release below ignores the same numbers.
    if (lockNumber < 0 || lockNumber >= CGlobalLockSet::kLockCount)
        return false;
    return m_locks->AcquireGlobalLock(lockNumber);
}

void ProcessingServices::ReleaseGlobalLock(int lockNumber)
{
    if (lockNumber >= 0 && lockNumber < CGlobalLockSet::kLockCount)
        m_locks->ReleaseGlobalLock(lockNumber);
}

// ---- series and the data manager (outside callers always wait and never stamp) ----

int ProcessingServices::LockSeriesForRead(long long dataId)
{
    return m_data->LockSeriesForRead(static_cast<long>(dataId), true);
}

void ProcessingServices::UnlockSeriesForRead(long long dataId)
{
    m_data->UnlockSeriesForRead(static_cast<long>(dataId));
}

int ProcessingServices::LockSeriesForWrite(long long dataId)
{
    const int result = m_data->LockSeriesForWrite(static_cast<long>(dataId), true);
    // Every refused change of a series is told, with why: its caller answers only that it failed.
    if (result == SeriesAccess::kBusy && dataId > 0) {
        // The text gives the patience as seconds with one decimal: 2500 ms would read "2.5 s". It
        // is the configured limit, not a measured time.
        const auto seconds = std::chrono::duration<double>(platform::WritePatience()).count();
        char waited[32];
        std::snprintf(waited, sizeof waited, "%.1f", seconds);
        AddSeriesMessage(
            dataId,
            std::string(
                "The data series could not be changed: another task of the program kept it in use for more than ") +
                waited + " s. Please try again.",
            foundation::kMessageWarning);
    }
    // The message changes nothing for the caller, who still gets the data manager's result and
    // must unlock only if the lock was granted.
    return result;
}

void ProcessingServices::UnlockSeriesForWrite(long long dataId)
{
    m_data->UnlockSeriesForWrite(static_cast<long>(dataId), false);
}

// Its one caller asks whether an output series was written within the recent span (a writer
// may still be busy with it); the caller's own read lock must not answer yes.
bool ProcessingServices::IsSeriesInUse(long long dataId) const
{
    return m_data->IsSeriesRecentlyChanged(static_cast<long>(dataId));
}

int ProcessingServices::MarkSeriesDeleted(long long dataId)
{
    return m_data->MarkSeriesDeleted(static_cast<long>(dataId));
}

void ProcessingServices::UnmarkSeriesDeleted(long long dataId)
{
    // Lifting the mark goes straight to the Series() object, while setting it goes through the
    // data manager's own call.
    m_data->Series().UnmarkSeriesDeleted(static_cast<long>(dataId));
}

void ProcessingServices::QueueFieldUpdate(long long fieldId)
{
    m_data->QueueFieldUpdate(static_cast<long>(fieldId));
}

void ProcessingServices::RequestDataUpdate(unsigned requestBits)
{
    m_data->RequestScan(requestBits);
}

void ProcessingServices::QueueSeriesUpdate(long long dataId)
{
    m_data->QueueSeriesUpdate(static_cast<long>(dataId));
}

// Also called by the notification center through the hooks set in the constructor. The data
// manager keeps a count of suspends, so each one needs its own resume.
void ProcessingServices::SuspendDataManager()
{
    m_data->Suspend();
}

void ProcessingServices::ResumeDataManager()
{
    m_data->Resume();
}

bool ProcessingServices::IsDataManagerStopped() const
{
    // Answers from the data manager's own state and not from m_dataStopped, which is set only
    // after the shut-down call has returned.
    return m_data->IsStopping();
}

// ---- notifications ----

void ProcessingServices::NotifySeriesChanged(const foundation::SeriesNotice& notice)
{
    m_notifications->NotifySeriesChanged(notice);
}

void ProcessingServices::NotifyFieldChanged(const foundation::FieldNotice& notice)
{
    m_notifications->NotifyFieldChanged(notice);
}

void ProcessingServices::NotifySignalFieldChanged(int slot, long long dataId, long long value)
{
    // Uses the center's call for views instead of the general series notice.
    m_notifications->NotifyViewsOfSeriesChange(slot, dataId, value);
}

void ProcessingServices::SetProcessingState(int changeCode)
{
    // The state is forwarded before the notification center is told, so what the center sets off
    // finds it already passed on.
    ForwardProcessingState(changeCode);
    m_notifications->SetProcessingState(changeCode);
}

void ProcessingServices::BeginUpdate(const std::string& name)
{
    // The base class keeps its own part of the update, so both must be told. EndUpdate has to be
    // called with the same name to close it in both places.
    AppServices::BeginUpdate(name);
    m_notifications->BeginUpdate(name);
}

void ProcessingServices::EndUpdate(const std::string& name, bool flag)
{
    AppServices::EndUpdate(name, flag);
    m_notifications->EndUpdate(name, flag);
}

} // namespace processing
