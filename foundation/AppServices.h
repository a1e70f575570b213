#pragma once

#include "foundation/ProgressService.h"
#include "foundation/SeriesNotice.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

class CDaoException;

namespace foundation {

// Message types of the message list.
enum MessageType : int {
    kMessageError = 0,
    kMessageWarning = 1,
    kMessageInfo = 2,
    kMessageAlert = 3,
    kMessageAlertOld = 4,
    kMessageDiagnostic = 5,
};

// The source of a message, stored in place of a group id (the message list names each).
enum MessageSource : int {
    kSourceUnknown = 0,
    kSourceException = -1,
    kSourceDiagnostic = -2,
    kSourceCompact = -3,
    kSourceDelete = -4,
    kSourceImport = -5,
    kSourceProcessing = -6,
    kSourceService = -7,
    kSourceExternal = -8,
};

// Opaque handle of an entry of the current-tasks list; 0 means "no task".
using TaskHandle = std::intptr_t;

// A message as the headless services keep it (tests read them back).
struct RecordedMessage {
    int source = 0;
    std::string text;
    int type = 0;
    int flags = 0;
    long long dataId = 0;
    long long fieldId = 0;
};

// What storage and computation need of the application object and the main frame: reporting,
// messages, folders, tasks, series locks, change notifications and a few main-window states.
//
// The lower layers only see this interface. The application installs its own implementation at
// start-up; until then (and in tests) this base class is the headless implementation: messages
// are kept in memory, there is no task manager, no data manager and no main window, and every
// operation answers the way the program does when that part is absent.
// The processing-state code of AppServices::SetProcessingState that says the display settings
// changed: the open views read them again.
inline constexpr int kProcessingDisplaySettingsChanged = 1;

class AppServices : public virtual ProgressService {
public:
    AppServices() = default;
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;
    virtual ~AppServices() = default;

    // ---- reporters (texts fixed here so that every implementation words them alike) ----
    // Each builds its text, adds it as a message when post is true and returns it (empty when
    // nothing is reported); none throws. Database and general exceptions are errors from -1.
    // "Database Exception <n>: <description>", or "Database Exception No information available.".
    std::string ReportDaoException(const CDaoException* e, bool post = true);
    // "General Exception: <what>"; "General Exception: No information available." without one.
    std::string ReportException(const std::exception* e, bool post = true);
    // Either of the two above, chosen by the exception's type.
    std::string ReportAnyException(const std::exception& e, bool post = true);
    // "Processing of <file> failed because <cause>" (always; "a file" without a name).
    std::string ReportFileException(const std::string& fileName, const std::string& cause);
    // When start is not 0 and 60 s or more have passed: the compaction hint, a warning from -3.
    std::string ReportSlowProcessing(double startSeconds, const std::string& tag);
    // "<operation> cancelled. Portfolio too large." and the advice, a warning from source -3.
    std::string ReportPortfolioTooLarge(const std::string& operation, bool compactRecommended);
    // The compaction hint after a wait of the given seconds (truncated) at the tagged place.
    static std::string SlowProcessingText(const std::string& tag, double elapsedSeconds);
    static constexpr double kSlowSeconds = 60.0;

    bool IsDiagnosticMode() const { return m_diagnosticMode; }
    void SetDiagnosticMode(bool on) { m_diagnosticMode = on; }
    static bool IsDiagnosticBuild() { return false; }

    // ---- messages ----
    virtual void AddMessage(int source, const std::string& text, int type, int flags = 0,
                            DateTime date = DateTime::Null());
    virtual void AddSeriesMessage(long long dataId, const std::string& text, int type, int flags = 0,
                                  DateTime date = DateTime::Null());
    virtual void AddFieldMessage(long long fieldId, const std::string& text, int type, int flags = 0,
                                 DateTime date = DateTime::Null());
    virtual void FireMessageEvent(const std::string& text) { (void)text; }
    // The automation alert event of a field's alert; nothing without automation clients.
    virtual void FireAlertEvent(long long fieldId, DateTime date, const std::string& text, bool newest)
    {
        (void)fieldId, (void)date, (void)text, (void)newest;
    }
    virtual bool HasAuto() const { return false; }
    virtual void SetProcessingState(int changeCode) { (void)changeCode; }

    // Messages kept by the headless implementation, oldest first.
    std::vector<RecordedMessage> Messages() const;
    void ClearMessages();

    // ---- folders and settings (paths end with "/") ----
    // The installation's data folder: the symbol database, the "Seed" folder, sounds, help.
    virtual std::string GetInstallDirectory() const;
    // The folder of the network engine libraries.
    virtual std::string GetTopologyDirectory() const;
    // Overrides the data folder (tests, or a program started from elsewhere); empty: the default.
    void SetInstallDirectory(const std::string& dir);
    virtual std::string GetWorkDirectory() const { return m_workDirectory; }
    virtual std::string GetDefaultWorkDirectory() const;
    virtual std::string GetUserFunctionDllDirectory() const;
    virtual std::string GetUserDataDirectory() const { return {}; } // program folder under the user's documents
    void SetWorkDirectory(const std::string& dir);
    // True when the file is gone afterwards; a failure is reported with " (for delete)".
    virtual bool DeleteFileIfExists(const std::string& path);
    virtual std::string GetSetting(const std::string& key, const std::string& defaultValue) const;
    virtual bool GetDataSourceAccount(long long dataSourceId, std::string& user, std::string& password) const;
    virtual std::string GetMonthName(int month, bool abbreviated) const;
    // How short times and dates of the chart's date axis are written in the user's locale.
    struct ClockConventions {
        bool hour24 = true;              // hours 0 to 23, else 12, 1 to 11
        std::string timeSeparator = ":"; // between the hour and the minute
        bool dayBeforeMonth = false;     // long dates name the day first ("17 March")
    };
    // Headless: a 24-hour clock with ":" and the month before the day.
    virtual ClockConventions GetClockConventions() const { return {}; }
    // The user's date format for exported and shown dates (strftime-like, see DateTime::Format),
    // followed by the time when withTime; flags as the program's locale formats take them (0x200: a
    // 24-hour time of hours and minutes). Headless: month/day/year and a 24-hour time.
    virtual std::string GetDateTimeFormat(bool withTime, unsigned flags) const;
    // A date in the user's format, with the time when its hour or minute is not 0.
    std::string FormatDate(const DateTime& date, unsigned flags) const;

    // ---- tasks and progress (no task manager: no tasks) ----
    virtual TaskHandle AddTask(TaskHandle parent, int kind, const std::string& name, int steps);
    virtual TaskHandle AddSeriesTask(TaskHandle parent, int kind, long long dataId, int steps, const std::string& name);
    virtual TaskHandle AddGroupTask(TaskHandle parent, int kind, long long groupId, int steps, const std::string& name);
    virtual TaskHandle AddFieldProcessingTask(long long fieldId, void* portfolio, bool batch, bool flag);
    virtual void AdvanceTaskProgress(TaskHandle task, int steps) { (void)task, (void)steps; }
    virtual void CompleteTask(TaskHandle task, bool failed) { (void)task, (void)failed; }
    // Optimisation progress of a task: its step count, the iteration shown, a learning-curve point
    // (the missing value marks a value not given) and whether the user asked to stop the search.
    virtual void SetTaskStepCount(TaskHandle task, long long steps) { (void)task, (void)steps; }
    // One pass of a multi-pass run begins: the task's progress restarts from 0 of steps.
    virtual void BeginTaskPass(TaskHandle task, long long steps) { SetTaskStepCount(task, steps); }
    // The length of the task's learning curve (its progress target) and its progress in percent
    // of its steps (100 when a search or training ends without using all of them).
    virtual void SetTaskProgressTarget(TaskHandle task, int count) { (void)task, (void)count; }
    virtual void SetTaskProgressPercent(TaskHandle task, int percent) { (void)task, (void)percent; }
    virtual void SetTaskIterationInfo(TaskHandle task, int iteration, int count)
    {
        (void)task, (void)iteration, (void)count;
    }
    virtual void AddTaskLearningCurvePoint(TaskHandle task, double first, double second, double third)
    {
        (void)task, (void)first, (void)second, (void)third;
    }
    virtual bool IsTaskStopRequested(TaskHandle task) const
    {
        (void)task;
        return false;
    }
    // Whether the worker running the task must stop now; ask also counts a stop the task
    // manager wants for its own reasons (a shut-down). Headless: the stop request alone.
    virtual bool ShouldTaskStop(TaskHandle task, bool ask) const
    {
        (void)ask;
        return IsTaskStopRequested(task);
    }
    // Whether the task is still the one the task manager means to run (no task manager: yes).
    virtual bool IsCurrentTask(TaskHandle task) const
    {
        (void)task;
        return true;
    }
    // A progress sub-task of a field's processing (kind 4 a recalculation, 5 one continued from
    // saved state).
    virtual TaskHandle AddFieldTask(TaskHandle parent, int kind, long long fieldId, int steps)
    {
        (void)parent, (void)kind, (void)fieldId, (void)steps;
        return 0;
    }
    virtual void DisableTaskCancel(TaskHandle task) { (void)task; }
    // Asks a task to stop (the task manager restarts a field's processing later).
    virtual void RequestTaskRestart(TaskHandle task) { (void)task; }
    virtual void AddTaskOpenSeries(TaskHandle task, long long dataId) { (void)task, (void)dataId; }
    virtual void RemoveTaskOpenSeries(TaskHandle task, long long dataId) { (void)task, (void)dataId; }

    // ---- series locks and notifications (no data manager: busy / nothing) ----
    virtual int LockSeriesForRead(long long dataId);
    virtual void UnlockSeriesForRead(long long dataId) { (void)dataId; }
    virtual int LockSeriesForWrite(long long dataId);
    virtual void UnlockSeriesForWrite(long long dataId) { (void)dataId; }
    virtual bool IsSeriesInUse(long long dataId) const
    {
        (void)dataId;
        return false;
    }
    virtual bool IsSeriesStreaming(long long dataId) const
    {
        (void)dataId;
        return false;
    }
    // Whether any data source streams at all.
    virtual bool IsStreaming() const { return false; }
    virtual int MarkSeriesDeleted(long long dataId)
    {
        (void)dataId;
        return 0;
    }
    virtual void NotifySeriesChanged(const SeriesNotice& notice);
    virtual void NotifyFieldChanged(long long fieldId, int changeKind, DateTime first, DateTime last, long long extra);
    // A series' designated signal field changed (slot 10 primary, 11 secondary, 12 service; value: the
    // new field, 0 none): the views showing that slot read it again.
    virtual void NotifySignalFieldChanged(int slot, long long dataId, long long value);
    virtual void QueueFieldUpdate(long long fieldId) { (void)fieldId; }
    // Whether the task manager holds a task for the field (no task manager: none).
    virtual bool HasTaskForField(long long fieldId) const
    {
        (void)fieldId;
        return false;
    }
    // A series being changed pauses the tasks that use it; the task manager can be suspended in
    // nested levels. Without a task manager there is nothing to pause.
    virtual void BeginSeriesChange(long long dataId, long long groupId, bool flag)
    {
        (void)dataId, (void)groupId, (void)flag;
    }
    virtual void EndSeriesChange(long long dataId, long long groupId) { (void)dataId, (void)groupId; }
    virtual void SuspendTaskManager() {}
    virtual void ResumeTaskManager() {}
    // The data manager: a wake-up for its request bits (0x100 drains the field update queue), a
    // series queued to have its group fields applied, nested suspension, and whether it was
    // stopped (its scans end then). Without a data manager nothing is queued and it never stops.
    virtual void RequestDataUpdate(unsigned requestBits) { (void)requestBits; }
    virtual void QueueSeriesUpdate(long long dataId) { (void)dataId; }
    virtual void SuspendDataManager() {}
    virtual void ResumeDataManager() {}
    virtual bool IsDataManagerStopped() const { return false; }
    virtual void BeginUpdate(const std::string& name);
    virtual void EndUpdate(const std::string& name, bool flag);

    // ---- numbered global locks 0..20, taken in ascending order only ----
    virtual bool AcquireGlobalLock(int lockNumber);
    virtual void ReleaseGlobalLock(int lockNumber);

    // ---- main-window states (no main window: never ready, never hidden) ----
    virtual bool IsInterfaceReady() const { return false; }
    virtual bool HasDockingPanes() const { return false; }
    virtual bool IsHiddenInTray() const { return false; }
    // The status-bar progress is the progress role's; the storage layers count in int, and a
    // count below one shows nothing.
    using ProgressService::BeginProgress;
    void BeginProgress(const std::string& text, int steps)
    {
        if (steps > 0)
            BeginProgress(text, static_cast<unsigned>(steps));
    }
    bool IsProgressActive() const { return IsProgressShown(); }
    virtual void RequestNewToolbarButtons() { m_offerNewToolbarButtons = true; }
    bool NewToolbarButtonsRequested() const { return m_offerNewToolbarButtons; }
    void ClearNewToolbarButtonsRequest() { m_offerNewToolbarButtons = false; }

protected:
    mutable std::mutex m_mutex;
    std::vector<RecordedMessage> m_messages;
    std::vector<std::string> m_updateStack;
    std::string m_workDirectory;
    std::string m_installDirectory;
    bool m_diagnosticMode = false;
    bool m_offerNewToolbarButtons = false;
};

// The installed services; the headless base until the application installs its own.
AppServices& App();
// Installs services (not owned; nullptr goes back to the headless ones). Returns the previous.
AppServices* InstallAppServices(AppServices* services);

// Seconds since 1 January 1970 with milliseconds as the fraction, for slow-operation reports.
double GetCurrentTimeSeconds();

} // namespace foundation
