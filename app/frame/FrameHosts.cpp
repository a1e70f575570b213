/*
 * Connects the workspace controller, the start-of-day tasks and the welcome screen to the main
 * frame and the application. Each of the three works against a host interface, which the adapter
 * classes here answer by forwarding to the frame, the application or a database. FrameHosts keeps
 * the adapters and what runs on them together in Adapters and passes the program's calls on to
 * them. Workspace calls that name another frame than its own leave the workspace alone. Welcome
 * results go through the frame and come back as its welcomeResult signal before they are carried
 * out.
 */
#include "app/frame/FrameHosts.h"

#include "app/AppSettings.h"
#include "app/OrvantaApp.h"
#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FunctionFileCommands.h"
#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/services/DialogServices.h"
#include "app/services/ShellServices.h"
#include "app/setup/PortfolioAccessOfProgram.h"
#include "app/setup/ProcessingControl.h"
#include "app/setup/ProcessingSwitchOfProgram.h"
#include "app/setup/ServiceSetup.h"
#include "app/setup/WorkDirectoryGateOfProgram.h"
#include "app/welcome/WelcomeDialog.h"
#include "app/welcome/WelcomeHost.h"
#include "app/workspace/ReminderHost.h"
#include "app/workspace/StartOfDayTasks.h"
#include "app/workspace/WorkspaceController.h"
#include "app/workspace/WorkspaceHost.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/service/ServiceReminderDialog.h"
#include "foundation/Guarded.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>

#include <algorithm>

namespace app {

namespace {

// The pool tag of the start-of-day chain.
using reminders::kStartOfDayTag;
// The "Restore Option" when none is stored: views are neither recorded nor restored.
constexpr const char* kRestoreOptionKey = "Restore Option";
constexpr const char* kRestoreOptionDefault = "Never";

DialogServices::Icon DialogIcon(FrameShell::BoxIcon icon)
{
    // Anything but a question is shown with the information icon.
    return icon == FrameShell::BoxIcon::Question ? DialogServices::Icon::Question : DialogServices::Icon::Information;
}

// The frame's shell, as both of its hosts below see it.
class FrameShellOfFrame : public virtual FrameShell {
public:
    FrameShellOfFrame(COrvantaApp& app, CMainFrame& frame, DialogServices& dialogs)
        : m_app(app), m_frame(frame), m_dialogs(dialogs)
    {
    }

    bool IsInterfaceReady() const override { return m_frame.IsInterfaceReady(); }
    bool IsHiddenInTray() const override { return m_frame.IsHiddenInTray(); }
    std::string InstallDirectory() const override { return m_app.GetInstallDirectory(); }

    bool AskYesNo(const std::string& caption, const std::string& text, BoxIcon icon) override
    {
        return m_dialogs.AskYesNo(&m_frame, caption, text, DialogIcon(icon));
    }
    void Information(const std::string& caption, const std::string& text) override
    {
        m_dialogs.Tell(&m_frame, caption, text, DialogServices::Icon::Information);
    }
    void Warning(const std::string& caption, const std::string& text) override
    {
        m_dialogs.Tell(&m_frame, caption, text, DialogServices::Icon::Warning);
    }

protected:
    COrvantaApp& m_app;
    CMainFrame& m_frame;
    DialogServices& m_dialogs;
};

// The workspace controller's view of the frame.
class FrameWorkspace : public ::WorkspaceHost, public FrameShellOfFrame, public PortfolioAccessOfProgram {
public:
    FrameWorkspace(COrvantaApp& app, CMainFrame& frame, DialogServices& dialogs)
        : FrameShellOfFrame(app, frame, dialogs), PortfolioAccessOfProgram(app)
    {
    }

    QMainWindow& Frame() override { return m_frame; }
    bool IsVideoMode() const override { return m_app.Options().IsVideo(); }
    std::string WorkDirectory() const override { return m_app.GetWorkDirectory(); }
    std::string RestoreOption() const override
    {
        return m_app.Services().GetSetting(kRestoreOptionKey, kRestoreOptionDefault);
    }
    // The portfolio pane loads its tree itself once it is shown.
    void CompletePortfolioFirstLoad() override {}
    // Runs after the load because the manager windows and the status bar show the state of what
    // was loaded.
    void AfterWorkspaceLoaded() override
    {
        m_app.Processing().RefreshManagerWindows();
        m_frame.UpdateStatusBar();
    }
    void ShowDefaultPanes() override
    {
        for (int pane : {kPanePortfolio, kPaneInformation, kPaneMessages, kPaneTasks})
            m_frame.ShowPane(pane, true);
    }
    void EnsureStatusBarShown() override { m_frame.statusBar()->show(); }

    // The frame takes field, series, group and view in that order. A view restored from the
    // workspace is named by its series and view id, so field and group are 0.
    void OpenChartView(long dataId, long viewId) override { m_frame.OpenChartView(0, dataId, 0, viewId); }
    void OpenSpreadsheetView(long dataId, long viewId) override { m_frame.OpenSpreadsheetView(0, dataId, 0, viewId); }
    void SetRestoringViews(bool restoring) override { m_frame.SetRestoringViews(restoring); }
    std::vector<QWidget*> ChildWindowsFromActive() override
    {
        // Qt lists the windows in the order of their activation, the latest last. Reading it
        // backwards puts the active one first: windows activated as A, B, C come out as C, B, A.
        QList<QMdiSubWindow*> windows = m_frame.MdiArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
        std::vector<QWidget*> children(windows.rbegin(), windows.rend());
        return children;
    }
    bool IsViewWindow(QWidget* child) const override
    {
        return ViewOf<ChartWindow>(child) != nullptr || ViewOf<SpreadsheetWindow>(child) != nullptr;
    }
    // The restore order is set on the document before its placement is stored, so the new number
    // is already there when StoreWindowPlacement runs. It is narrowed to short. A child that is
    // neither chart nor spreadsheet is passed over.
    void RecordViewForRestore(QWidget* child, int restoreOrder) override
    {
        if (ChartWindow* chart = ViewOf<ChartWindow>(child)) {
            CSeriesChartDoc& doc = chart->View().GetDoc();
            doc.SetRestoreOrder(static_cast<short>(restoreOrder));
            doc.StoreWindowPlacement(&chart->View(), false, true);
        } else if (SpreadsheetWindow* sheet = ViewOf<SpreadsheetWindow>(child)) {
            CSeriesGridDoc& doc = sheet->View().Document();
            doc.SetRestoreOrder(static_cast<short>(restoreOrder));
            doc.StoreWindowPlacement(sheet, false, true);
        }
    }
    // The window goes now, not when the event loop next runs: its document gives its database back
    // in its destructor, and the portfolio is compacted or closed right after this.
    void DestroyChildWindow(QWidget* child) override
    {
        // close() may already delete the window. The QPointer turns null in that case, so no event
        // is sent to a dead object. Otherwise only this window's pending deferred delete is
        // delivered; a window that refused to close has none pending and stays.
        QPointer<QWidget> window(child);
        child->close();
        if (window)
            QCoreApplication::sendPostedEvents(window, QEvent::DeferredDelete);
    }
    bool QueryClosePortfolio(bool quiet, std::string& reason) override
    {
        return m_frame.QueryClosePortfolio(quiet, &reason);
    }
    bool HasPortfolioPane() const override { return m_frame.Pane(kPanePortfolio) != nullptr; }

private:
    // The chart or spreadsheet shown in an MDI child (the child itself or its widget).
    template <typename Window> static Window* ViewOf(QWidget* child)
    {
        // The MDI area lists QMdiSubWindow frames, while the chart or spreadsheet is the widget
        // inside. An empty frame gives a null child, for which qobject_cast returns null as well.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(child))
            child = sub->widget();
        return qobject_cast<Window*>(child);
    }
};

// The start-of-day chain's view of the frame, the application and the databases.
class FrameReminders : public ReminderHost,
                       public FrameShellOfFrame,
                       public ProcessingSwitchOfProgram,
                       public WorkDirectoryGateOfProgram,
                       public PortfolioAccessOfProgram {
public:
    // Both the processing switch and the work directory gate are told that the start-of-day chain
    // is the caller.
    FrameReminders(COrvantaApp& app, CMainFrame& frame, DialogServices& dialogs)
        : FrameShellOfFrame(app, frame, dialogs),
          ProcessingSwitchOfProgram(app, ProcessingSwitchOfProgram::Caller::StartOfDay),
          WorkDirectoryGateOfProgram(app, WorkDirectoryGateOfProgram::Caller::StartOfDay), PortfolioAccessOfProgram(app)
    {
    }

    bool AcquireFunctionDatabase() override
    {
        // A database that is already held is kept, so calling this twice takes it from the pool
        // once and one release is enough. Without a pool or an open work directory nothing is
        // acquired and the result is false.
        if (!m_functions && m_app.Pool() && m_app.IsWorkDirectoryOpen())
            m_functions = m_app.Pool()->AcquireFunctionDatabase(kStartOfDayTag, kAcquireNoMessageBox);
        return m_functions != nullptr;
    }
    void ReleaseFunctionDatabase() override
    {
        if (m_functions)
            m_app.Pool()->ReleaseDatabase(kStartOfDayTag, m_functions);
        // Cleared so that a second release does nothing and the next acquire asks the pool again.
        // The tag given to the release is the one used to acquire.
        m_functions = nullptr;
    }
    std::string GetFunctionSetting(const std::string& key, const std::string& fallback) override
    {
        // The fallback is in place before the read, so it is also the answer when no function
        // database is held or the read ends before it assigns a value.
        std::string value = fallback;
        if (m_functions)
            foundation::Guarded([&] { value = m_functions->GetSettingValue(key, fallback); });
        return value;
    }
    bool ImportSystemFunctions(const std::string& path, std::string& error) override
    {
        return m_frame.FileCommands().ImportSystemFunctionFile(path, error);
    }

    std::string GetPortfolioSetting(CUDBDatabase* portfolio, const std::string& key,
                                    const std::string& fallback) override
    {
        // As with the function settings, the fallback stays when there is no portfolio or the read
        // does not complete.
        std::string value = fallback;
        if (portfolio)
            foundation::Guarded([&] { value = portfolio->GetSetting(key, fallback); });
        return value;
    }
    void SetPortfolioSetting(CUDBDatabase* portfolio, const std::string& key, const std::string& value) override
    {
        if (portfolio)
            foundation::Guarded([&] { portfolio->SetSetting(key, value); });
    }
    void UpdateExchangeTimeZones(CUDBDatabase* portfolio) override
    {
        if (portfolio)
            // Zones that cannot be read leave the stored rules as they are.
            foundation::Guarded([&] { (void)portfolio->UpdateExchangeTimeZones(); });
    }
    // Posts the advice to compact, at most every other day.
    void CheckSizeAndRemindCompact(CUDBDatabase* portfolio) override
    {
        if (portfolio)
            // The reminder is posted by the call itself.
            foundation::Guarded([&] { (void)portfolio->CheckSizeAndRemindCompact(true, false); });
    }

    bool HasServiceAccount() override { return m_app.Service().IsRegistered(); }
    // The latest last date of the "Active Solutions" group.
    std::optional<QDate> ActiveSolutionsLastDate(CUDBDatabase* portfolio) override
    {
        // Stays empty without a portfolio, without the group, without its row and when the row has
        // no usable date. Callers must tell "no date" from a date by testing the optional.
        std::optional<QDate> date;
        if (portfolio)
            foundation::Guarded([&] {
                // An id of 0 means that there is no such group; the return leaves only the lambda,
                // and the empty date is still returned below.
                const long group = portfolio->GetServiceGroupId(1, false);
                if (group == 0)
                    return;
                const auto row = portfolio->ReadGroupRow(group);
                // Both tests are needed: a stored value of 0.0 counts as no date even if it passes
                // as valid. The time of day is dropped, so 14 March 16:30 becomes 14 March.
                if (row && row->latestLast.IsValid() && row->latestLast.Value() != 0.0) {
                    const foundation::DateTime& last = row->latestLast;
                    date = QDate(last.GetYear(), last.GetMonth(), last.GetDay());
                }
            });
        return date;
    }
    ReminderAnswer RunServiceReminder(const std::string& caption, const std::string& text) override
    {
        // Scripted dialog services (tests) answer the question as a plain Yes/No box.
        if (!dynamic_cast<QtDialogServices*>(&m_dialogs))
            return {m_dialogs.AskYesNo(&m_frame, caption, text), false};
        dialogs::CServiceReminderDialog reminder(caption, text, &m_frame);
        // exec() blocks until the user answers. The "do not show again" choice is read afterwards
        // from the dialog, which is still alive here, and is returned with a no as well as with a
        // yes.
        const bool yes = reminder.exec() == QDialog::Accepted;
        return {yes, reminder.DoNotShowAgain()};
    }
    void UpdateSolutionService() override { m_app.Service().UpdateSolutionService(&m_frame); }

    // Without a message manager or a database nothing waits.
    long CountMessages(CUDBDatabase* portfolio, bool checked) override
    {
        // A negative count is raised to 0, so the chain can take the result as a number of
        // messages: -1 becomes 0 and 3 stays 3.
        return portfolio ? std::max(m_app.Processing().CountMessages(checked, portfolio), 0) : 0;
    }
    // Only posted, so the messages are not yet removed when this returns.
    void PostRemoveCheckedMessages() override { m_frame.PostFrameMessage(kFrameRemoveCheckedMessages); }

    void HideAllPanes() override { m_frame.ToggleAllDockedViews(false); }
    bool ChooseWorkDirectory() override { return m_app.HandleDatabaseError(true, kAskToConvert, false, false); }
    void ShowWelcomePage(int page) override { m_frame.ShowWelcome(page); }
    void DestroyFrame() override { m_frame.CloseApplication(); }
    bool ArePanesPending() const override { return m_frame.ArePanesPending(); }
    void ClearPanesPending() override { m_frame.ClearPanesPending(); }
    void ShowPortfolioView() override { m_frame.ShowPane(kPanePortfolio, true); }

private:
    // Belongs to the pool. It is set from a successful acquire until the release and null
    // otherwise, and the setting reads above rely on that.
    CMDBDatabase* m_functions = nullptr;
};

// What the welcome screen's results do on the frame.
class FrameWelcome : public ::WelcomeHost {
public:
    FrameWelcome(COrvantaApp& app, CMainFrame& frame, FrameHosts& hosts, reminders::StartOfDayTasks& tasks)
        : m_app(app), m_frame(frame), m_hosts(hosts), m_tasks(tasks)
    {
    }

    bool IsWelcomeOpen() const override { return m_hosts.IsOpen(); }
    void CloseWelcome() override
    {
        // Close() deletes the dialog at once, after which the frame repaints the area it covered.
        m_hosts.Close();
        m_frame.update();
    }
    void VisitSite(Site site) override
    {
        // Goes through the frame's command, so the welcome screen and the menu entry take the same
        // path.
        m_frame.RunCommand(site == Site::Maker ? kCmdVisitMakerSite : kCmdVisitProductSite);
    }
    void OpenWorkDirectoryFromWelcome() override
    {
        // The splash ran out while the start's opening asks the user: that opening goes on and
        // shows the welcome menu (or its recovery) once it is done.
        if (m_app.IsOpeningWorkDirectory())
            return;
        // From here the start-of-day chain takes over, with FrameReminders as its host.
        m_tasks.OpenWorkDirectoryFromWelcome();
    }
    void ShowOptionsSheet() override { m_frame.RunCommand(kCmdOptions); }
    void ResizeForHelpPanel(int helpId) override
    {
        // The frame makes room for the help panel only once the panel opened: a topic that is not
        // found leaves the frame as it was (and as the workspace keeps it).
        if (m_app.WinHelp(static_cast<unsigned long>(helpId), COrvantaApp::kHelpContext))
            m_frame.RunCommand(kCmdResizeForHelpPanel);
    }

private:
    COrvantaApp& m_app;
    CMainFrame& m_frame;
    FrameHosts& m_hosts;
    reminders::StartOfDayTasks& m_tasks;
};

} // namespace

// Members are built in the order of their declaration, whatever the initializer list says. The
// controller refers to workspace, tasks to reminders and welcome to tasks, so each has to stand
// below what it uses. They are destroyed in reverse order, which keeps those references good to
// the end.
struct FrameHosts::Adapters {
    Adapters(COrvantaApp& app, CMainFrame& frame, DialogServices& dialogs, FrameHosts& hosts)
        : workspace(app, frame, dialogs), controller(workspace), reminders(app, frame, dialogs), tasks(reminders),
          welcome(app, frame, hosts, tasks)
    {
    }

    FrameWorkspace workspace;
    workspace::WorkspaceController controller;
    FrameReminders reminders;
    reminders::StartOfDayTasks tasks;
    FrameWelcome welcome;
    // The open welcome screen: a child of the frame, deleted here when it closes.
    QPointer<CWelcomeDialog> dialog;
};

// The adapters get *this while it is still being built. That works because FrameWelcome's
// constructor only stores the reference and calls nothing on it.
FrameHosts::FrameHosts(COrvantaApp& app, CMainFrame& frame, DialogServices& dialogs)
    : m_app(app), m_frame(frame), m_dialogs(dialogs), m_adapters(std::make_unique<Adapters>(app, frame, dialogs, *this))
{
    // The frame is the context object, so the connection ends with the frame. The function holds
    // this object, which must therefore still exist whenever the frame emits the signal.
    QObject::connect(&frame, &CMainFrame::welcomeResult, &frame, [this](int item) { OnWelcomeResult(item); });
    frame.SetStartOfDayTasks([this](bool skip, bool quiet) { RunStartOfDayTasks(skip, quiet); });
}

FrameHosts::~FrameHosts()
{
    // If the frame has already deleted its child, the QPointer is null and the delete does
    // nothing.
    delete m_adapters->dialog.data();
}

// ---- welcome screen ----

void FrameHosts::Show(CMainFrame& frame, int page)
{
    // The page number kWelcomeClose is a request to close and never reaches a dialog.
    if (page == kWelcomeClose) {
        Close();
        return;
    }
    // The dialog is created and set up on the first call only. While it is open, a further call
    // just turns it to another page and keeps the start mode chosen at its creation.
    if (!m_adapters->dialog) {
        auto* dialog = new CWelcomeDialog(page, &frame);
        const CommandLine& options = m_app.Options();
        // The first option that is set decides: with both the diagnostic and the video option the
        // mode is Diagnostic.
        dialog->SetStartMode(options.IsDiagnostic()   ? CWelcomeDialog::StartMode::Diagnostic
                             : options.IsScreenshot() ? CWelcomeDialog::StartMode::Screenshot
                             : options.IsVideo()      ? CWelcomeDialog::StartMode::Video
                                                      : CWelcomeDialog::StartMode::Normal);
        dialog->SetBuildText(QString::fromStdString(AppSettings::GetBuildText(false)));
        dialog->SetWelcomeVideoPlayer([&frame](QWidget* owner) { frame.PlayWelcomeVideo(owner); });
        // As the Help menu: only what is installed here is offered.
        dialog->SetEntryOffered([this, &frame](int code) {
            // Tutorial pages and results depend on the installed help file, and the site links on
            // whether their frame command is enabled. A code not listed here is offered, so a new
            // entry with a requirement needs its own case.
            switch (code) {
            case CWelcomeDialog::kPageWelcomeVideo:
                return frame.HasWelcomeVideo();
            case CWelcomeDialog::kPageTutorials:
            case CWelcomeDialog::kResultWhatsNew:
            case CWelcomeDialog::kResultTutorialBasics:
            case CWelcomeDialog::kResultTutorialInterface:
            case CWelcomeDialog::kResultTutorialSignals:
            case CWelcomeDialog::kResultTutorialAdvanced:
                return m_app.HasHelpFile();
            case CWelcomeDialog::kResultProductSite:
                return frame.IsCommandEnabled(kCmdVisitProductSite);
            case CWelcomeDialog::kResultMakerSite:
                return frame.IsCommandEnabled(kCmdVisitMakerSite);
            default:
                return true;
            }
        });
        // The frame carries the result out after the current event, as every posted request.
        QObject::connect(dialog, &CWelcomeDialog::resultPosted, &frame,
                         [&frame](int item) { frame.PostFrameMessage(kFrameWelcomeResult, item); });
        // Kept only as a QPointer: the frame is the parent, and the pointer turns null by itself
        // if the dialog goes with it.
        m_adapters->dialog = dialog;
    }
    m_adapters->dialog->Show(page);
}

void FrameHosts::Close()
{
    if (CWelcomeDialog* dialog = m_adapters->dialog.data()) {
        // Cleared before the dialog closes, so that IsOpen() is already false and a nested Close()
        // finds nothing to delete a second time. The local pointer keeps the dialog reachable for
        // the two steps below.
        m_adapters->dialog = nullptr;
        dialog->Close();
        delete dialog;
    }
}

bool FrameHosts::IsOpen() const
{
    return m_adapters->dialog != nullptr;
}

CWelcomeDialog* FrameHosts::Welcome() const
{
    // Null while no welcome screen is open. The dialog stays owned here, and the pointer is no
    // longer valid after Close().
    return m_adapters->dialog.data();
}

// Called from the frame's signal, not from the dialog's own. A result may close the welcome
// screen, which deletes the dialog, and that must not happen while the dialog is still emitting.
void FrameHosts::OnWelcomeResult(int item)
{
    welcome::HandleWelcomeResult(m_adapters->welcome, item);
}

// ---- workspace file ----

bool FrameHosts::Load(CMainFrame& frame)
{
    // A workspace is loaded only into the frame this object was built for, and only once its
    // interface is ready.
    if (&frame != &m_frame || !frame.IsInterfaceReady())
        return false;
    m_adapters->controller.LoadWorkspace(false);
    // False also when the load ran but the controller fell back to its defaults, so false does not
    // mean that nothing was done.
    return !m_adapters->controller.DefaultsUsed();
}

bool FrameHosts::Save(CMainFrame& frame)
{
    // A frame hidden in the tray is not saved, so the workspace stored earlier stays as it is.
    // False tells the caller that no save was attempted.
    if (&frame != &m_frame || !frame.IsInterfaceReady() || frame.IsHiddenInTray())
        return false;
    m_adapters->controller.SaveWorkspace();
    // Says that the save was run; the controller's call reports no result here.
    return true;
}

void FrameHosts::RestoreViews(CMainFrame& frame, bool force)
{
    if (&frame == &m_frame)
        m_adapters->controller.RestoreViews(force);
}

void FrameHosts::CloseAllViews(CMainFrame& frame, bool record, bool forWorkDirectory, bool quiet)
{
    if (&frame == &m_frame)
        m_adapters->controller.CloseAllViews(record, forWorkDirectory, quiet);
}

bool FrameHosts::ClosePortfolioViews(CMainFrame& frame, bool saveWorkspace, bool forWorkDirectory, bool quiet,
                                     std::string& reason)
{
    // For another frame there is nothing to close and so no objection: the answer is true and
    // reason is left as it was. Otherwise the controller decides, and false means that the views
    // were not closed.
    return &frame != &m_frame ||
           m_adapters->controller.ClosePortfolioViews(saveWorkspace, forWorkDirectory, quiet, reason);
}

void FrameHosts::OfferNewToolbarButtons(CMainFrame& frame)
{
    if (&frame == &m_frame)
        m_adapters->controller.OfferNewToolbarButtons(true);
}

// ---- start of day ----

void FrameHosts::RunStartOfDayTasks(bool skipFunctionUpdate, bool quiet)
{
    // Reached through the function given to the frame in the constructor; both flags go to the
    // chain unchanged.
    m_adapters->tasks.RunStartOfDayTasks(skipFunctionUpdate, quiet);
}

} // namespace app
