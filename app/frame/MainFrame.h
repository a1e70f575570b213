#pragma once

#include "app/frame/FramePanes.h"
#include "app/frame/ReceiverGate.h"
#include "app/frame/StatusProgress.h"
#include "app/frame/ViewNotices.h"
#include "app/services/DialogServices.h"
#include "foundation/ProgressService.h"

#include <QMainWindow>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QTimer;
class QToolBar;
class CHelpContextManager;

namespace app {

class COrvantaApp;
class CSystemTray;
class FieldCommands;
class FunctionFileCommands;
class PortfolioPane;
class PortfolioPaneServices;
class WelcomeScreenHost;
class WorkspaceFileHost;
struct SpreadsheetCommands;
class ChartWindow;

// Requests posted to the main frame (from workers or for later on the main thread), numbered as
// the program always numbered them.
enum FrameMessage : int {
    kFrameRestoreFromTray = 1,
    kFrameRetryStreamingBar = 2,
    kFrameStreamUpdate = 3,
    kFrameRemoveCheckedMessages = 5,
    kFrameMessageUpdate = 6,
    kFrameFireQueuedEvents = 8,
    kFrameApplyPendingUpdates = 9,
    kFrameInfoUpdate = 10,
    kFramePortfolioLoadingStep = 13,
    kFrameCloseTaskDetail = 16,
    kFrameShowTaskDetails = 17,
    kFrameStartPendingTasks = 18,
    kFrameUpdateTaskStatus = 19,
    kFrameWorkerDone = 20,
    kFrameWelcomeResult = 21,
};

// Status bar panes 1 to 5 (0 is the framework's message text).
enum StatusPane : int {
    kStatusGroup = 1,
    kStatusSeries = 2,
    kStatusField = 3,
    kStatusDate = 4,
    kStatusSpare = 5,
    kStatusPaneCount = 6,
};

// Progress labels of the status bar.
inline constexpr const char* kProgressSaving = "Saving:";
inline constexpr const char* kProgressLoading = "Loading:";
inline constexpr const char* kProgressAnalyzing = "Analyzing:";
inline constexpr const char* kProgressProcessing = "Processing:";
inline constexpr const char* kProgressVerifying = "Verifying:";
inline constexpr const char* kProgressClosing = "Closing:";
inline constexpr const char* kProgressCompacting = "Compacting:";
inline constexpr const char* kProgressOpening = "Opening:";

// The program's single main window: the multiple-document area for charts and spreadsheets, the
// menus and eleven toolbars, the four docking panes, the status bar with its progress, the tray
// icon, the timers and the closing of the program. Main thread only; workers reach it through
// PostFrameMessage.
class CMainFrame : public QMainWindow, public virtual foundation::ProgressService {
    Q_OBJECT
public:
    CMainFrame(COrvantaApp& app, DialogServices& dialogs);
    ~CMainFrame() override;

    // ---- creation ----
    void CreatePanes();
    // Shows the window maximised; a desktop without a window manager gets the screen's size.
    void ShowMaximisedOnScreen();
    // Creates the panes, loads the workspace and shows the portfolio pane and the last views. A
    // quiet start (for a client) asks nothing: an offer of new toolbar buttons waits for the user's.
    void StartInterface(bool quiet = false);
    bool IsInterfaceReady() const { return m_interfaceReady; }
    bool IsHiddenInTray() const { return m_hiddenInTray; }
    // Whether the user opened a copy started for clients from the tray and so keeps it running.
    bool IsHeldByUser() const { return m_applicationLockHeld; }
    void SetWelcomeHost(WelcomeScreenHost* host) { m_welcome = host; }
    void SetWorkspaceFileHost(WorkspaceFileHost* host) { m_workspace = host; }
    // The start-of-day chain, run once the work directory is open (skip the offer of the system
    // functions; quiet: ask nothing at all).
    void SetStartOfDayTasks(std::function<void(bool, bool)> tasks) { m_startOfDay = std::move(tasks); }
    void RunStartOfDayTasks(bool skipFunctionUpdate, bool quiet = false);
    // Set when the panes were made and not yet shown for a work directory opened from the
    // welcome screen.
    bool ArePanesPending() const { return m_panesPending; }
    // The function and quantiset file commands (made on first use).
    FunctionFileCommands& FileCommands();
    // The field dialogs' openers (Add ... Field, Modify Field Properties, Analyze Field).
    FieldCommands& Fields();
    // "Analyze Field": the selection's field, or one the user chooses from its series or the portfolio.
    void AnalyzeField();
    // Import Functions: the last definition imported; Import Quantiset: the last file's result.
    // Both answer 0 while the interface is not ready.
    long ImportFunctionFiles();
    long ImportSolutionFiles();
    void ClearPanesPending() { m_panesPending = false; }
    // After the workspace loaded: "Update Toolbar Buttons?" when an upgrade brought new buttons.
    void OfferNewToolbarButtons();
    // Replaces a pane's content (the panes of the other subsystems plug in here); the frame owns it.
    void SetPaneContent(int index, QWidget* content);
    QWidget* PaneContent(int index) const;
    MessageListPane* DefaultMessagePane() const;

    // ---- panes ----
    QDockWidget* Pane(int index) const;
    bool IsPaneVisible(int index) const;
    void ShowPane(int index, bool show = true);
    void TogglePane(int index);
    void ToggleAllDockedViews(bool remember);
    void SetTitleIfIconic(const std::string& text);
    // Widens the portfolio pane docked at the left to at least the width (at most half the frame).
    void WidenPortfolioPane(int minimumWidth);
    // The portfolio pane's outer size while it is visible, else 0 by 0.
    void GetPortfolioPaneSize(int& width, int& height) const;

    // ---- commands and toolbars ----
    QAction* Command(int id) const;
    QToolBar* Toolbar(int id) const;
    std::vector<QToolBar*> Toolbars() const;
    QComboBox* MessageCombo() const { return m_messageCombo; }
    QComboBox* TaskCombo() const { return m_taskCombo; }
    // Runs the update handlers: every command's enabled and checked state.
    void UpdateCommandStates();
    // What a command does; true when the frame handled it.
    bool RunCommand(int id);
    // Whether RunCommand would run the command now.
    bool IsCommandEnabled(int id) const;

    // ---- notifications ----
    void AddNotificationWindow(CNotificationWindow* window);
    void RemoveNotificationWindow(CNotificationWindow* window);
    void NotifySeriesChanged(const foundation::SeriesNotice& notice);
    void NotifyFieldChanged(const foundation::FieldNotice& notice);
    void ApplyPendingUpdates();
    void NotifySettingsChanged(int what);
    void NotifySignalFieldChanged(long dataId, long slot, long value);
    // A processing-state code, to every receiver (any thread).
    void NotifyProcessingState(int code);
    // The portfolio pane (null before the panes exist).
    PortfolioPane* PortfolioPaneWindow() const;
    // Shows the portfolio pane and selects the series (or the group when the series is 0).
    void SelectInPortfolioPane(long dataId, long groupId);
    // The portfolio pane's "View Today" (posted by notices of other threads).
    void SelectPortfolioToday();
    // Whether a key or mouse event arrived so recently that the user is still at it (main thread).
    bool IsUserInputPending() const;
    void PostInfoUpdate(bool force);
    // Posts a request to the frame; callable from any thread.
    void PostFrameMessage(int message, long long wParam = 0, long long lParam = 0);
    // The handler of a posted request (main thread).
    void OnFrameMessage(int message, long long wParam, long long lParam);

    // ---- status bar and progress ----
    void SetStatusPaneText(int index, const std::string& text);
    std::string StatusPaneText(int index) const;
    void UpdateStatusBar();
    // The group and series panes for a group and series (the series' ticker, "(All Data)" for a
    // group alone); a field's own panes (field, date, value) are the caller's.
    void ShowStatusSeries(long groupId, long dataId);
    // The program's one status-bar progress; the hosts' progress comes here (FrameProgress).
    void BeginProgress(const std::string& label, unsigned steps) override;
    // Progress of work whose length is not known: the bar moves on its own, the interface stays usable.
    void BeginBusyProgress(const std::string& label);
    void StepProgress() override;
    void EndProgress() override;
    bool IsProgressShown() const override { return m_progressShown; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    CCurrentSelection GetCurrentSelection(bool paneOnly) const;
    void PumpMessages();
    bool ConfirmScreenshotChange();
    void WarnScreenshotChange();

    // ---- services ----
    // Opens an http or https address in the desktop's browser; other addresses are refused.
    bool OpenWebPage(const std::string& address);
    std::string BrowseForFolder(const std::string& title, const std::string& startFolder);
    void ShowWelcome(int page);
    // The help menu on a named help context, on all topics, or playing the welcome video; the
    // help list is read on the first request.
    void ShowHelpContext(QWidget* owner, const std::string& context);
    // Whether the video help names a context of this name (false before the interface is up).
    bool HasHelpContext(const std::string& context);
    // Whether a topic of the help context (empty: of any) has its video installed.
    bool HasVideoHelp(const std::string& context) const;
    // Whether a help request as the views make it opens anything: a numbered topic needs the
    // help file, a named context an installed video.
    bool HasHelpFor(const std::string& topic);
    void ShowAllHelpTopics(QWidget* owner);
    void PlayWelcomeVideo(QWidget* owner);
    bool HasWelcomeVideo() const;
    CHelpContextManager* HelpContexts() const { return m_helpContexts.get(); }
    bool LoadWorkspace();
    bool SaveWorkspace();
    void RestoreViews(bool force);
    // Closes every chart and spreadsheet, recording them for the next restore when asked.
    void CloseAllViews(bool record, bool forWorkDirectory, bool quiet);
    // Closes the portfolio's windows (saving the workspace and recording the views when asked);
    // false, with the reason, when the portfolio may not be closed now.
    bool ClosePortfolioViews(bool saveWorkspace, bool forWorkDirectory, bool quiet, std::string* reason);
    QMdiArea* MdiArea() const { return m_mdiArea; }
    // Open a chart or spreadsheet of the series: a saved view, the default view (-1000000), or the
    // view select dialog on the field (or on nothing); false when no window opened.
    bool OpenChartView(long fieldId, long dataId, long groupId, long viewId);
    bool OpenSpreadsheetView(long fieldId, long dataId, long groupId, long viewId);
    // What the view windows' menus reach in the program: the field sheet, the function
    // information, the split wizard, the status panes and the help.
    SpreadsheetCommands ViewCommands();
    // The new-field wizard as the view windows offer it; the field it made.
    std::function<long(long dataId, long groupId)> FieldCreator();
    // The data-series sheet's views page, for the view select dialog's "Manage Views".
    std::function<void(long dataId, long groupId)> ViewManager();
    // Set while the workspace reopens its windows (their saved views are taken as they are).
    void SetRestoringViews(bool restoring) { m_restoringViews = restoring; }
    void RefreshRecentDirectories();

    // ---- closing, timers and tray mode ----
    bool QueryClosePortfolio(bool quiet, std::string* reason);
    bool PrepareClosePortfolio(bool quiet, std::string* reason);
    void OnManagersStarted();
    // A compaction or repair of the portfolio files ended: an Exit asked for meanwhile goes on.
    void OnPortfolioRewritten();
    void OnClose();
    // The end a signal asks for (a log-out, `kill`): as File > Exit, without its questions and past
    // the tray. The user's dialogs go first as their Cancel does, and a rewrite of the portfolio
    // files or another wait of the main thread is let finish.
    void EndAsAsked();
    void CloseApplication();
    void OnCloseBackgroundProcessing();
    void HideToTray(bool noAnimation);
    void RestoreFromTray();
    bool HasTray() const;
    void StartImportTimer();
    void KillImportTimer();
    void StartMidnightTimer();
    void KillMidnightTimer();
    void StartTrayCheckTimer();
    void KillTrayCheckTimer();
    bool IsTimerRunning(int timerId) const;
    // The midnight timer's handler: the panes move their display date on.
    void OnMidnight();
    // Milliseconds from the given local time to one second past the next midnight.
    static long long MillisecondsToMidnight(double nowDays);

    // Timer ids of the frame.
    static constexpr int kMidnightTimer = 59148;
    static constexpr int kImportTimer = 59149;
    static constexpr int kTrayCheckTimer = 59150;

signals:
    // The program has ended its interface; the event loop should end.
    void applicationClosed();
    // The welcome screen reported the user's choice (posted as kFrameWelcomeResult).
    void welcomeResult(int item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The video help's contexts, read on first use; null until the interface is up.
    CHelpContextManager* ReadyHelpContexts();
    void CreateCommands();
    void CreateMenus();
    // The chart in the active window, null when another window (or none) is active.
    ChartWindow* ActiveChart() const;
    // Shows the Chart menu while a chart is the current window.
    void UpdateChartMenu();
    void CreateToolbars();
    void CreateStatusBar();
    void LayoutStatusBar(bool withProgress);
    void ApplyPaneSizes();
    void InstallHandlers();
    bool IsCommandChecked(int id) const;
    void OnImportTick();
    void OnTrayCheck();
    void CustomizeToolbars();
    void ResizeForHelpPanel();
    std::string WebAddress(const char* name) const;
    bool HasHelpFile() const;
    // The receivers as the main thread sees them now (main thread only).
    std::vector<CNotificationWindow*> NotificationReceivers() const;
    // Calls every receiver: on the main thread those of NotificationReceivers that are still
    // registered when their turn comes; on another thread those of the snapshot, each through its
    // gate, so that none is freed while the call is inside it.
    template <typename Call> void ForEachReceiver(Call&& call);
    // The chart and spreadsheet windows of the work area (main thread).
    std::vector<CNotificationWindow*> ViewReceivers() const;
    // Hands the notices that came on other threads to the view windows open now (main thread).
    void DeliverViewNotices();
    // The receivers that worker threads reach: refreshed on the main thread whenever they change;
    // returns once no worker is inside a receiver that left.
    void RefreshReceiverSnapshot();
    class FrameChangeListener;
    // Notices of worker threads for the view windows, which only the main thread may enumerate.
    ViewNotices m_viewNotices;

    COrvantaApp& m_app;
    DialogServices& m_dialogs;
    WelcomeScreenHost* m_welcome = nullptr;
    WorkspaceFileHost* m_workspace = nullptr;
    std::function<void(bool, bool)> m_startOfDay;
    std::unique_ptr<CHelpContextManager> m_helpContexts;
    std::unique_ptr<FunctionFileCommands> m_fileCommands;
    std::unique_ptr<FieldCommands> m_fieldCommands;
    QMdiArea* m_mdiArea = nullptr;
    std::array<QDockWidget*, kPaneCount> m_panes{};
    std::array<bool, kPaneCount> m_rememberedVisible{};
    bool m_anyRemembered = false;
    std::map<int, QAction*> m_commands;
    std::map<int, std::function<void()>> m_handlers;
    std::map<int, QToolBar*> m_toolbars;
    QComboBox* m_messageCombo = nullptr;
    QComboBox* m_taskCombo = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_chartMenu = nullptr; // shown while a chart is the active window
    QTimer* m_updateTimer = nullptr;

    // Status bar: the pane labels, the progress label and control, and the progress counters.
    std::array<QLabel*, kStatusPaneCount> m_statusLabels{};
    std::array<std::string, kStatusPaneCount> m_statusTexts;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    ProgressScale m_progress;
    std::atomic<bool> m_progressShown{false};
    bool m_waitCursor = false;
    bool m_statusDirty = true;
    bool m_pumping = false;

    std::unique_ptr<CSystemTray> m_tray;
    QTimer* m_midnightTimer = nullptr;
    QTimer* m_importTimer = nullptr;
    QTimer* m_trayCheckTimer = nullptr;

    std::vector<CNotificationWindow*> m_notificationWindows;
    mutable std::shared_mutex m_receiverMutex;
    std::vector<std::shared_ptr<ReceiverGate>> m_receiverSnapshot; // under m_receiverMutex
    std::unique_ptr<FrameChangeListener> m_changeListener;
    std::unique_ptr<PortfolioPaneServices> m_portfolioServices;
    // Milliseconds of the steady clock at the last key or mouse event.
    std::atomic<long long> m_lastInputMs{0};
    // Read by the services from any thread.
    std::atomic<bool> m_interfaceReady{false};
    bool m_paneLayoutRestored = false; // a saved workspace gave the panes their sizes
    bool m_restoringViews = false;     // the workspace reopens its windows
    std::atomic<bool> m_hiddenInTray{false};
    bool m_applicationLockHeld = false;
    bool m_restoreViewsAfterChange = false;
    // The value axes of the charts and the rows shown in the spreadsheets closed for a compaction
    // or repair, by series (in window order).
    struct KeptWindowStates;
    std::shared_ptr<KeptWindowStates> m_keptWindowStates;
    bool m_panesPending = false;
    bool m_closeConfirmed = false;
    bool m_closing = false;
    bool m_inCloseEvent = false;
    // Exit was chosen while the portfolio files were rewritten: the window closes once they are.
    bool m_closeAfterRewrite = false;
    // A signal asked the program to end; a later try of the end is queued.
    bool m_endAsked = false;
    bool m_endRetryQueued = false;
    bool m_infoUpdatePosted = false;
    bool m_maximisedBeforeHelpLayout = false;
};

} // namespace app
