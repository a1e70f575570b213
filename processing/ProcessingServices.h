#pragma once

#include "processing/DiagnosticModeCheck.h"
#include "processing/FieldMessageSink.h"
#include "processing/MessageSink.h"
#include "processing/tasks/TaskForwarders.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class CDatabaseManager;
class CDataManager;
class CGlobalLockSet;
class CMessageManager;

namespace processing {

class DataManagerHost;
class MainThreadDispatcher;
class MessageHost;
class MessageSoundPlayer;
class NotificationCenter;

// The application services as the background managers provide them: messages go to the message
// manager, the numbered locks to the lock set, series locks and column updates to the data
// manager, change notifications to the notification fan-out, and the task calls to the attached
// task manager (TaskForwarders).
//
// A manager whose threads outlive a failed shut-down is never destroyed: it is kept until the
// process ends.
class ProcessingServices : public TaskForwarders {
public:
    // What the program (or a test) hands over; all borrowed, any may be null.
    struct Parts {
        CDatabaseManager* pool = nullptr;
        MainThreadDispatcher* dispatcher = nullptr;
        MessageHost* messageHost = nullptr;       // null: no main frame
        MessageSoundPlayer* sound = nullptr;      // null: silent
        std::chrono::milliseconds pauseStep{100}; // the unit of the data manager's waits
    };

    explicit ProcessingServices(const Parts& parts);
    ~ProcessingServices() override;

    CGlobalLockSet& Locks() { return *m_locks; }
    NotificationCenter& Notifications() { return *m_notifications; }
    CMessageManager* MessageManager() { return m_messages.get(); }
    CDataManager* DataManager() { return m_data.get(); }

    // Starts the data manager's queued work (once the work directory is open).
    void StartManagers();
    // Stops the data and message managers in that order; the names of those that did not stop.
    std::vector<std::string> ShutdownManagers(foundation::TaskHandle ownerTask);
    // Each of those stops alone; false when it did not stop within its wait.
    bool ShutdownDataManager(foundation::TaskHandle ownerTask);
    bool ShutdownMessageManager();

    // ---- messages ----
    void AddMessage(int source, const std::string& text, int type, int flags = 0,
                    foundation::DateTime date = foundation::DateTime::Null()) override;
    void AddSeriesMessage(long long dataId, const std::string& text, int type, int flags = 0,
                          foundation::DateTime date = foundation::DateTime::Null()) override;
    void AddFieldMessage(long long fieldId, const std::string& text, int type, int flags = 0,
                         foundation::DateTime date = foundation::DateTime::Null()) override;

    // ---- locks ----
    bool AcquireGlobalLock(int lockNumber) override;
    void ReleaseGlobalLock(int lockNumber) override;

    // ---- series and the data manager ----
    int LockSeriesForRead(long long dataId) override;
    void UnlockSeriesForRead(long long dataId) override;
    int LockSeriesForWrite(long long dataId) override;
    void UnlockSeriesForWrite(long long dataId) override;
    bool IsSeriesInUse(long long dataId) const override;
    int MarkSeriesDeleted(long long dataId) override;
    void UnmarkSeriesDeleted(long long dataId) override;
    void QueueFieldUpdate(long long fieldId) override;
    void RequestDataUpdate(unsigned requestBits) override;
    void QueueSeriesUpdate(long long dataId) override;
    void SuspendDataManager() override;
    void ResumeDataManager() override;
    bool IsDataManagerStopped() const override;

    // ---- notifications and update operations ----
    void NotifySeriesChanged(const foundation::SeriesNotice& notice) override;
    void NotifyFieldChanged(const foundation::FieldNotice& notice) override;
    void NotifySignalFieldChanged(int slot, long long dataId, long long value) override;
    void SetProcessingState(int changeCode) override;
    void BeginUpdate(const std::string& name) override;
    void EndUpdate(const std::string& name, bool flag) override;

private:
    class DataHost;

    std::unique_ptr<CGlobalLockSet> m_locks;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<DataHost> m_dataHost;
    std::unique_ptr<CMessageManager> m_messages;
    std::unique_ptr<CDataManager> m_data;
    bool m_dataStopped = false;
};

// The diagnostic-mode check of the managers' hosts over the services: the services' own switch.
class DiagnosticModeOfServices : public virtual DiagnosticModeCheck {
public:
    explicit DiagnosticModeOfServices(const ProcessingServices& services) : m_services(services) {}
    bool IsDiagnosticMode() const override { return m_services.IsDiagnosticMode(); }

private:
    const ProcessingServices& m_services;
};

// The messages of the managers' hosts over the services: the services' message manager.
class MessagesOfServices : public virtual MessageSink {
public:
    explicit MessagesOfServices(ProcessingServices& services) : m_services(services) {}
    void AddMessage(int source, const std::string& text, int type, int flags) override
    {
        m_services.AddMessage(source, text, type, flags);
    }

private:
    ProcessingServices& m_services;
};

// The field messages of the managers' hosts over the services: the services' message manager.
class FieldMessagesOfServices : public virtual FieldMessageSink {
public:
    explicit FieldMessagesOfServices(ProcessingServices& services) : m_services(services) {}
    void AddFieldMessage(long fieldId, const std::string& text, int type, int flags) override
    {
        m_services.AddFieldMessage(fieldId, text, type, flags);
    }

private:
    ProcessingServices& m_services;
};

} // namespace processing
