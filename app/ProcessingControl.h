#pragma once

#include <chrono>
#include <string>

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

    // The status text of the running task; empty when none runs.
    virtual std::string GetRunningTaskText() const { return {}; }
    virtual bool HasTasks() const { return false; }
    virtual bool IsProcessingStopped() const { return false; }
    virtual void ToggleProcessing() {}
    virtual void ShowTaskDetails() {}
    virtual void CloseAllTaskDetailDialogs() {}
    virtual bool HasPendingMessage() const { return false; }
    virtual void ShowPendingMessageDetails() {}
    virtual void CheckPendingMessage() {}
    virtual void AcknowledgePendingMessage(bool settled) { (void)settled; }
    // A request posted to the main frame that belongs to a manager (the task, message, import and
    // automation requests); see FrameMessage.
    virtual void HandleFrameMessage(int message, long long wParam, long long lParam)
    {
        (void)message, (void)wParam, (void)lParam;
    }
};

} // namespace app
