#include "app/setup/ProgramProcessing.h"

#include "app/OrvantaApp.h"
#include "app/frame/FramePanes.h"
#include "app/frame/MainFrame.h"
#include "app/messages/MessageDetails.h"
#include "app/messages/MessageListWindow.h"
#include "app/platform/QtMainThreadDispatcher.h"
#include "app/services/ShellServices.h"
#include "app/tasks/ProcessingPanes.h"
#include "app/tasks/TaskListWindow.h"
#include "app/tasks/TaskWindows.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "engine/formula/FunctionDatabaseSource.h"
#include "foundation/Guarded.h"
#include "foundation/time/DateTime.h"
#include "processing/ProcessingRuntime.h"
#include "processing/messages/MessageManager.h"
#include "processing/tasks/Task.h"
#include "processing/tasks/TaskHost.h"
#include "processing/tasks/TaskManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

namespace app {

namespace {

// The data manager's scans asked for at every start: pending fields, pending series, pending
// groups and the recent-change stamps.
constexpr unsigned kStartScans = 0x107;

using dialogs::WaitCursor;

} // namespace

// ---- the message manager's host ----

// The frame is asked about on the main thread only; elsewhere the manager posts its refresh.
bool ProgramMessageHost::HasMainFrame() const
{
    return IsMainThread() && m_app.Frame();
}

bool ProgramMessageHost::IsMainFrameVisible() const
{
    const CMainFrame* frame = IsMainThread() ? m_app.Frame() : nullptr;
    return frame && frame->IsInterfaceReady() && !frame->IsHiddenInTray();
}

bool ProgramMessageHost::HasAuto() const
{
    return m_app.HasAuto();
}

void ProgramMessageHost::ShowErrorBox(const std::string& text, const std::string& caption)
{
    if (IsMainThread())
        m_app.Dialogs().Tell(m_app.Frame(), caption, text, DialogServices::Icon::Error);
}

bool ProgramMessageHost::IsProgressActive() const
{
    return m_app.Services().IsProgressActive();
}

void ProgramMessageHost::BeginProgress(const std::string& text, int steps)
{
    m_app.Services().BeginProgress(text, steps);
}

void ProgramMessageHost::StepProgress()
{
    m_app.Services().StepProgress();
}

void ProgramMessageHost::EndProgress()
{
    m_app.Services().EndProgress();
}

void ProgramMessageHost::ReportDaoException(const CDaoException& e, bool post)
{
    m_app.Services().ReportDaoException(&e, post);
}

void ProgramMessageSound::PlayEventSound(int soundEvent)
{
    COrvantaApp* app = &m_app;
    if (QtMainThreadDispatcher::IsMainThread())
        app->PlayEventSound(soundEvent);
    else
        // Dropped when the application is gone before it runs.
        QtMainThreadDispatcher::Post(app, [app, soundEvent] { app->PlayEventSound(soundEvent); });
}

// ---- the managers ----

ProgramProcessing::ProgramProcessing(COrvantaApp& app, processing::MainThreadDispatcher& dispatcher,
                                     ProcessingWaits waits)
    : m_app(app)
{
    CDatabaseManager* pool = app.Pool();
    processing::ProcessingRuntime::Options options;
    options.pool = pool;
    options.dispatcher = &dispatcher;
    options.isMainThread = [] { return QtMainThreadDispatcher::IsMainThread(); };
    options.pumpMainThread = [] { QtMainThreadDispatcher::PumpPending(QtMainThreadDispatcher::kPumpSliceMs); };
    // Delayed requests wait on the event loop's timers, not on a thread of their own.
    options.postAfter = [](int milliseconds, std::function<void()> work) {
        QtMainThreadDispatcher::Post([milliseconds, work = std::move(work)]() mutable {
            QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(work));
        });
    };
    options.functionLibraryPath = [pool](long definitionId) {
        std::string path;
        CKDBDatabase* functions = pool->AcquireDatabase("T:LCFI", kFunctionDatabase, kAcquireNoMessageBox);
        if (!functions)
            return path;
        foundation::Guarded([&] {
            std::string prefix;
            engine::FunctionDatabaseSource(functions).ReadExternalLibrary(static_cast<std::int32_t>(definitionId), path,
                                                                          prefix);
        });
        pool->ReleaseDatabase("T:LCFI", functions);
        return path;
    };
    // What a next start reads to find out whether processing ran when the program ended.
    // Only into a work directory this copy holds open.
    options.publishSetting = [&app, pool](const std::string& key, const std::string& value) {
        if (app.IsWorkDirectoryOpen())
            foundation::Guarded([&] { pool->SetSetting(key, value); });
    };
    // Stop Training and Stop Genetic are asked in a box of the program.
    options.askUser = [&app](const std::string& text, const std::string& caption, int buttons) {
        using Host = processing::TaskHost;
        const DialogServices::Answer answer =
            app.Dialogs().Ask(QApplication::activeWindow(), caption, text, DialogServices::Icon::Question,
                              buttons == Host::kButtonsYesNoCancel ? DialogServices::Buttons::YesNoCancel
                                                                   : DialogServices::Buttons::YesNo);
        switch (answer) {
        case DialogServices::Answer::Yes:
            return int(Host::kAnswerYes);
        case DialogServices::Answer::No:
            return int(Host::kAnswerNo);
        default:
            return int(Host::kAnswerCancel);
        }
    };
    options.cancelStep = waits.cancelStep;
    options.cancelLimit = waits.cancelLimit;
    m_runtime = std::make_unique<processing::ProcessingRuntime>(std::move(options), app.Services());
    m_details = std::make_unique<MessageDetails>(app, m_runtime->MessageManager());
}

ProgramProcessing::~ProgramProcessing()
{
    UninstallPanes();
}

processing::CTaskManager& ProgramProcessing::TaskManager()
{
    return m_runtime->TaskManager();
}

bool ProgramProcessing::BeginStreamingCluster(int periodWord, int dataSource)
{
    return TaskManager().BeginStreamingCluster(periodWord, dataSource);
}

void ProgramProcessing::EndStreamingClusterSeries(int periodWord, int dataSource, long seriesId, int event,
                                                  bool keepPending)
{
    TaskManager().EndStreamingClusterSeries(periodWord, dataSource, seriesId, event, keepPending);
}

CMessageManager& ProgramProcessing::MessageManager()
{
    return m_runtime->MessageManager();
}

void ProgramProcessing::Start(bool processingStopped)
{
    m_runtime->Start(processingStopped);
    m_taskManagerRunning = true;
    InstallPanes();
    // The scans read the portfolio: only one this copy holds open (an automation start may run
    // without).
    if (m_app.IsWorkDirectoryOpen())
        m_app.Services().RequestDataUpdate(kStartScans);
}

void ProgramProcessing::InstallPanes()
{
    CMainFrame* frame = m_app.Frame();
    if (m_panes || !frame || !frame->Pane(kPaneTasks) || !frame->Pane(kPaneMessages))
        return;
    m_panes = std::make_unique<ProcessingPanes>(
        InstallProcessingPanes(*frame, &TaskManager(), &MessageManager(), m_app.Dialogs(), m_app.Formats()));
    MessageDetails* details = m_details.get();
    QObject::connect(m_panes->messages, &MessageListWindow::DetailsRequested, m_panes->messages,
                     [details](long messageId, bool sourceOnly, bool performAction) {
                         details->Show(messageId, sourceOnly, performAction);
                     });
    // The help items of the two windows' menus.
    COrvantaApp* app = &m_app;
    const auto helpTopic = [app](unsigned long topic) { app->WinHelp(topic, COrvantaApp::kHelpContext); };
    QObject::connect(m_panes->messages, &MessageListWindow::HelpRequested, m_panes->messages, helpTopic);
    QObject::connect(m_panes->tasks, &TaskListWindow::HelpRequested, m_panes->tasks, helpTopic);
    QObject::connect(m_panes->messages, &MessageListWindow::VideoHelpRequested, m_panes->messages,
                     [frame, window = m_panes->messages](const QString& context) {
                         frame->ShowHelpContext(window, context.toStdString());
                     });
    QObject::connect(m_panes->tasks, &TaskListWindow::VideoHelpRequested, m_panes->tasks,
                     [frame, window = m_panes->tasks](const QString& context) {
                         frame->ShowHelpContext(window, context.toStdString());
                     });
    const auto topicAvailable = [app](unsigned long) { return app->HasHelpFile(); };
    const auto videosAvailable = [frame](const QString& context) { return frame->HasVideoHelp(context.toStdString()); };
    m_panes->messages->SetHelpAvailable(topicAvailable, videosAvailable);
    m_panes->tasks->SetHelpAvailable(topicAvailable, videosAvailable);
}

void ProgramProcessing::UninstallPanes()
{
    if (!m_panes)
        return;
    UninstallProcessingPanes(*m_panes, &TaskManager(), &MessageManager());
    m_panes.reset();
}

bool ProgramProcessing::HasPendingProcessing()
{
    database::PortfolioHold hold(m_app.Pool(), nullptr, "App:SP");
    return hold && foundation::GuardedOr(false, [&] { return hold.get()->AnyFieldPendingProcessing(false); });
}

bool ProgramProcessing::StopTaskManager(bool temporary)
{
    // The workers stop first: they report into the task windows until then. The windows go
    // afterwards, once no worker that is still running (a stop that ran out of time) is inside a
    // call of them; such a worker finds no windows from then on.
    const bool stopped = m_runtime->StopTaskManager(temporary);
    m_taskManagerRunning = !stopped;
    UninstallPanes();
    return stopped;
}

bool ProgramProcessing::StopDataManager()
{
    return m_runtime->StopDataManager();
}

void ProgramProcessing::StopMessageManager()
{
    m_runtime->StopMessageManager();
}

bool ProgramProcessing::HasLiveThreads() const
{
    return m_runtime->HasLiveThreads();
}

std::string LongTaskText(double elapsedDays, const std::string& fullText)
{
    return static_cast<long long>(elapsedDays * foundation::kMinutesPerDay) >= 1 ? fullText : std::string();
}

std::string ProgramProcessing::GetRunningTaskText() const
{
    // Task records are finished on the main thread: there a worker's task stays while it is read.
    if (!m_taskManagerRunning || !QtMainThreadDispatcher::IsMainThread())
        return {};
    // The second worker runs the long tasks (trainings, optimisations).
    constexpr int kLongTaskSlot = 1;
    const processing::TaskRef task = m_runtime->TaskManager().GetWorkerTask(kLongTaskSlot);
    return task ? LongTaskText(task->GetElapsedTime(), task->GetFullText(false)) : std::string();
}

bool ProgramProcessing::HasTasks() const
{
    const processing::CTaskManager& manager = m_runtime->TaskManager();
    return m_taskManagerRunning && (manager.GetProcessingTaskCount() > 0 || manager.GetProgressTaskCount() > 0);
}

long ProgramProcessing::GetTaskTableHighWater() const
{
    return m_runtime->TaskManager().GetProcessingTaskCount();
}

long ProgramProcessing::GetReservedTaskCount() const
{
    return m_runtime->TaskManager().GetProgressTaskCount();
}

bool ProgramProcessing::IsProcessingStopped() const
{
    return m_runtime->TaskManager().IsStopped();
}

void ProgramProcessing::ToggleProcessing()
{
    if (IsProcessingStopped())
        RestartProcessing(false);
    else
        StopProcessing(false);
}

bool ProgramProcessing::StopProcessing(bool quiet)
{
    if (!m_taskManagerRunning)
        return false;
    if (IsProcessingStopped())
        return true;
    bool stopped = false;
    {
        WaitCursor wait;
        stopped = TaskManager().StopProcessing();
    }
    const CMainFrame* frame = m_app.Frame();
    if (quiet || frame == nullptr || !frame->IsInterfaceReady() || frame->IsHiddenInTray())
        return stopped;
    if (stopped)
        m_app.Dialogs().Tell(m_app.Frame(), "Processing Stopped",
                             "Orvanta processing has been stopped.\n\n"
                             "This is useful if your computer is slowing down\n"
                             "due to Orvanta processing.\n\n"
                             "While processing is stopped, any current tasks will\n"
                             "be made pending and no new tasks will be started.\n\n"
                             "Select this option again to resume processing.",
                             DialogServices::Icon::Information);
    else
        m_app.Dialogs().Tell(m_app.Frame(), "Processing Stop Failed",
                             "The task manager is not responding to requests to stop.\n\n"
                             "You can stop Orvanta processing by closing\n"
                             "the program and then restarting it.\n\n"
                             "This is not normal behavior and if it happens repeatedly,\n"
                             "please contact Orvanta technical support.",
                             DialogServices::Icon::Error);
    return stopped;
}

bool ProgramProcessing::RestartProcessing(bool quiet)
{
    (void)quiet; // a restart has no box of its own
    if (!m_taskManagerRunning)
        return false;
    if (!IsProcessingStopped())
        return true;
    WaitCursor wait;
    return TaskManager().StartProcessing();
}

bool ProgramProcessing::IsTaskDetailDialogModal() const
{
    return m_panes && m_panes->taskDisplay && m_panes->taskDisplay->IsAnyDialogModal();
}

bool ProgramProcessing::IsSystemTaskActive(int slot) const
{
    // The system slots are the progress tasks -2 (service update) and -3 (import).
    constexpr int kFirstSystemSlot = 2;
    constexpr int kLastSystemSlot = 3;
    return m_taskManagerRunning && slot >= kFirstSystemSlot && slot <= kLastSystemSlot &&
           m_runtime->TaskManager().GetTask(-slot) != nullptr;
}

void ProgramProcessing::RefreshManagerWindows()
{
    if (!m_taskManagerRunning)
        return;
    if (m_panes && m_panes->taskDisplay)
        m_panes->taskDisplay->UpdateStatusText();
    MessageManager().UpdateMessageList(nullptr, 0, processing::kDisplayBoth);
}

void ProgramProcessing::ShowTaskDetails()
{
    if (m_panes && m_panes->taskDisplay)
        m_panes->taskDisplay->ShowTaskDetails(0);
}

void ProgramProcessing::CloseAllTaskDetailDialogs()
{
    if (m_panes && m_panes->taskDisplay)
        m_panes->taskDisplay->CloseAllDetailDialogs();
}

bool ProgramProcessing::HasPendingMessage() const
{
    return m_runtime->MessageManager().HasPendingMessage();
}

void ProgramProcessing::ShowPendingMessageDetails()
{
    m_details->Show(0, false, true);
}

void ProgramProcessing::CheckPendingMessage()
{
    MessageManager().SetMessageChecked(0, true, nullptr);
}

void ProgramProcessing::AcknowledgePendingMessage(bool settled)
{
    const long messageId = MessageManager().GetPendingCompactionMessage();
    if (messageId != 0 && settled)
        MessageManager().SetMessageChecked(messageId, true, nullptr);
    MessageManager().SetPendingCompactionMessage(0);
}

void ProgramProcessing::StoreKeptMessages()
{
    MessageManager().StoreKeptMessages();
}

void ProgramProcessing::WriteOutKeptMessages(const std::string& folder)
{
    MessageManager().WriteOutKept(folder);
}

void ProgramProcessing::ReadInKeptMessages(const std::string& folder)
{
    MessageManager().ReadInKept(folder);
}

int ProgramProcessing::CountMessages(bool checked, CUDBDatabase* database)
{
    return MessageManager().CountMessages(checked, database);
}

void ProgramProcessing::RemoveCheckedMessages()
{
    MessageManager().RequestRemoveChecked();
}

void ProgramProcessing::RefreshMessagesForNewDay()
{
    if (m_panes && m_panes->messages)
        m_panes->messages->RefreshFromTimer();
}

} // namespace app
