#pragma once

#include <chrono>
#include <string>

class CUDBDatabase;

namespace app {

// The waits of the task manager's stop: checked every step, given up after the limit (a worker
// that does not end within them is left behind and the program still ends).
struct ProcessingWaits {
    std::chrono::milliseconds cancelStep{100};
    std::chrono::milliseconds cancelLimit{2100};
};

// What the application shell needs of the background managers (task, data and message managers,
// import manager, solution service): starting and stopping them in order, and the few states the
// frame's commands and closing ask about. The application holds one; the managers plug in
// behind it. This base is the program without managers: nothing runs, nothing is pending, and
// every stop succeeds.
class ProcessingControl {
public:
    virtual ~ProcessingControl() = default;

    // Whether managers exist behind this control (the processing commands need them).
    virtual bool HasManagers() const { return false; }

    // Start: the message manager attaches to its pane, the data manager starts its queued work,
    // the task manager starts (with processing stopped when asked), the scans are requested.
    virtual void Start(bool processingStopped) { (void)processingStopped; }
    // Whether a field waits for processing (asked after an abnormal end).
    virtual bool HasPendingProcessing() { return false; }
    // The stops, each with its own bounded wait; false when the manager did not stop in time.
    virtual bool StopSolutionService() { return true; }
    virtual bool StopImportManager(bool temporary) { return (void)temporary, true; }
    virtual bool StopTaskManager(bool temporary) { return (void)temporary, true; }
    virtual bool StopDataManager() { return true; }
    virtual void StopMessageManager() {}
    // The main frame is going: its windows let go of the managers.
    virtual void DetachWindows() {}
    // Whether a manager's threads outlived its stop: then nothing they reach may be destroyed.
    virtual bool HasLiveThreads() const { return false; }

    // Streaming bars of one period arrived from a data source (true when the previous cluster's
    // alert and display fields were still being processed), and one series of that cluster was
    // written or gap-filled (event 0, or the gap fill's stage 1 or 2).
    virtual bool BeginStreamingCluster(int periodWord, int dataSource)
    {
        return (void)periodWord, (void)dataSource, false;
    }
    virtual void EndStreamingClusterSeries(int periodWord, int dataSource, long seriesId, int event, bool keepPending)
    {
        (void)periodWord, (void)dataSource, (void)seriesId, (void)event, (void)keepPending;
    }

    // The task manager's status text: the full text of the long task of the second worker once it
    // has run for a minute; empty otherwise (the question before closing asks only then).
    virtual std::string GetRunningTaskText() const { return {}; }
    virtual bool HasTasks() const { return false; }
    // The task manager's counts: tasks in its table of ordinary tasks (at most 199), and tasks under
    // its three reserved ids. 0 without a task manager.
    virtual long GetTaskTableHighWater() const { return 0; }
    virtual long GetReservedTaskCount() const { return 0; }
    virtual bool IsProcessingStopped() const { return false; }
    // The user's Stop/Restart Task Processing: restarts stopped processing, else stops it and
    // says how that went.
    virtual void ToggleProcessing() {}
    // Stops processing (true at once when it is stopped already); unless quiet and with the frame
    // shown, a box says that it stopped or that the task manager did not respond. False without
    // a task manager or when the stop failed.
    virtual bool StopProcessing(bool quiet) { return (void)quiet, false; }
    // Starts stopped processing again (true at once when it runs); false without a task manager.
    virtual bool RestartProcessing(bool quiet) { return (void)quiet, false; }
    // Whether one of the task detail dialogs is modal.
    virtual bool IsTaskDetailDialogModal() const { return false; }
    // Whether the task manager's system slot (2 the service update, 3 the import) holds a task.
    virtual bool IsSystemTaskActive(int slot) const { return (void)slot, false; }
    // The task status text and the message list are written again (after a workspace load).
    virtual void RefreshManagerWindows() {}
    virtual void ShowTaskDetails() {}
    virtual void CloseAllTaskDetailDialogs() {}
    virtual bool HasPendingMessage() const { return false; }
    virtual void ShowPendingMessageDetails() {}
    virtual void CheckPendingMessage() {}
    virtual void AcknowledgePendingMessage(bool settled) { (void)settled; }
    // Stores the messages kept while an operation had the portfolio to itself.
    virtual void StoreKeptMessages() {}
    // The kept messages of the work directory that could not be stored wait in its file of kept
    // messages (the end, a change of work directory); the next open of it reads them in.
    virtual void WriteOutKeptMessages(const std::string& folder) { (void)folder; }
    virtual void ReadInKeptMessages(const std::string& folder) { (void)folder; }
    // Messages whose checked flag equals checked, read through the database object; 0 without a
    // message manager.
    virtual int CountMessages(bool checked, CUDBDatabase* database) { return (void)checked, (void)database, 0; }
    // The Messages and Alerts window removes its checked messages.
    virtual void RemoveCheckedMessages() {}
    // The day moved on: the Messages and Alerts window shows yesterday's messages with their date.
    virtual void RefreshMessagesForNewDay() {}
    // A request posted to the main frame that belongs to a manager (the task, message, import and
    // automation requests); see FrameMessage.
    virtual void HandleFrameMessage(int message, long long wParam, long long lParam)
    {
        (void)message, (void)wParam, (void)lParam;
    }
};

} // namespace app
