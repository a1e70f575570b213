#pragma once

#include "app/platform/QtMainThreadDispatcher.h"
#include "app/setup/ProcessingControl.h"
#include "app/setup/WorkDirectoryGateOfProgram.h"
#include "processing/messages/MessageListView.h"
#include "processing/messages/MessageSoundPlayer.h"

#include <memory>
#include <string>

class CMessageManager;

namespace processing {
class CTaskManager;
class MainThreadDispatcher;
class ProcessingRuntime;
} // namespace processing

namespace app {

class COrvantaApp;
class MessageDetails;
struct ProcessingPanes;

// The message manager's view of the program: the main frame's state, its progress and its boxes.
class ProgramMessageHost : public processing::MessageHost, public WorkDirectoryGateOfProgram, public QtMainThreadCheck {
public:
    explicit ProgramMessageHost(COrvantaApp& app) : WorkDirectoryGateOfProgram(app, Caller::Managers), m_app(app) {}

    bool HasMainFrame() const override;
    bool IsMainFrameVisible() const override;
    bool HasAuto() const override;
    void ShowErrorBox(const std::string& text, const std::string& caption) override;
    bool IsProgressActive() const override;
    void BeginProgress(const std::string& text, int steps) override;
    void StepProgress() override;
    void EndProgress() override;
    void ReportDaoException(const CDaoException& e, bool post) override;

private:
    COrvantaApp& m_app;
};

// The message sounds, played on the main thread with the user's sound scheme.
class ProgramMessageSound : public processing::MessageSoundPlayer {
public:
    explicit ProgramMessageSound(COrvantaApp& app) : m_app(app) {}
    void PlayEventSound(int soundEvent) override;

private:
    COrvantaApp& m_app;
};

// The text of a task for the question before closing: its full text once it has run for a whole
// minute, else nothing (a short task is not worth the question).
std::string LongTaskText(double elapsedDays, const std::string& fullText);

// The background managers of the program: the processing runtime over the program's own services
// (which are the managers' services), with the Current Tasks and Messages and Alerts windows in
// the frame's panes while it runs.
class ProgramProcessing : public ProcessingControl {
public:
    // The application's services, pool and dispatcher must exist and outlive this.
    ProgramProcessing(COrvantaApp& app, processing::MainThreadDispatcher& dispatcher, ProcessingWaits waits);
    ~ProgramProcessing() override;
    ProgramProcessing(const ProgramProcessing&) = delete;
    ProgramProcessing& operator=(const ProgramProcessing&) = delete;

    bool HasManagers() const override { return true; }
    void Start(bool processingStopped) override;
    bool HasPendingProcessing() override;
    bool StopTaskManager(bool temporary) override;
    bool StopDataManager() override;
    void StopMessageManager() override;
    bool HasLiveThreads() const override;
    void StoreKeptMessages() override;
    void WriteOutKeptMessages(const std::string& folder) override;
    void ReadInKeptMessages(const std::string& folder) override;
    void DetachWindows() override { UninstallPanes(); }
    bool BeginStreamingCluster(int periodWord, int dataSource) override;
    void EndStreamingClusterSeries(int periodWord, int dataSource, long seriesId, int event, bool keepPending) override;

    std::string GetRunningTaskText() const override;
    bool HasTasks() const override;
    long GetTaskTableHighWater() const override;
    long GetReservedTaskCount() const override;
    bool IsProcessingStopped() const override;
    void ToggleProcessing() override;
    bool StopProcessing(bool quiet) override;
    bool RestartProcessing(bool quiet) override;
    bool IsTaskDetailDialogModal() const override;
    bool IsSystemTaskActive(int slot) const override;
    void RefreshManagerWindows() override;
    void ShowTaskDetails() override;
    void CloseAllTaskDetailDialogs() override;
    bool HasPendingMessage() const override;
    void ShowPendingMessageDetails() override;
    void CheckPendingMessage() override;
    void AcknowledgePendingMessage(bool settled) override;
    int CountMessages(bool checked, CUDBDatabase* database) override;
    void RemoveCheckedMessages() override;
    void RefreshMessagesForNewDay() override;

    processing::ProcessingRuntime& Runtime() { return *m_runtime; }
    processing::CTaskManager& TaskManager();
    CMessageManager& MessageManager();
    // The windows in the panes while the managers run; null otherwise.
    const ProcessingPanes* Panes() const { return m_panes.get(); }
    MessageDetails& Details() { return *m_details; }

private:
    void InstallPanes();
    void UninstallPanes();

    COrvantaApp& m_app;
    std::unique_ptr<processing::ProcessingRuntime> m_runtime;
    std::unique_ptr<MessageDetails> m_details;
    std::unique_ptr<ProcessingPanes> m_panes;
    bool m_taskManagerRunning = false;
};

} // namespace app
