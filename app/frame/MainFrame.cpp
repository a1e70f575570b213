/*
 * Builds and runs the main window: commands, menus, toolbars, status bar, tray icon and timers,
 * and the routes by which the program closes. Queued frame messages and a change listener bring in
 * work from elsewhere, which the frame passes on to its panes, its views and the processing
 * control. Closing is steered by flags: a close event is accepted once CloseApplication has set
 * m_closing, while a refusal, a portfolio rewrite or a retreat to the tray leaves the window
 * alive. Progress calls and the status refresh do nothing while m_interfaceReady is false.
 */
#include "app/frame/MainFrame.h"

#include "app/OrvantaApp.h"
#include "app/frame/ChartWindow.h"
#include "app/frame/CommandIcons.h"
#include "app/frame/FieldCommands.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FrameSeams.h"
#include "app/frame/FunctionFileCommands.h"
#include "app/frame/InfoPane.h"
#include "app/frame/MainFrameParts.h"
#include "app/frame/PortfolioPane.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/frame/SystemTray.h"
#include "app/help/HelpContextManager.h"
#include "app/platform/Profile.h"
#include "app/platform/QtMainThreadDispatcher.h"
#include "app/services/DialogServices.h"
#include "app/services/LowerLayerServices.h"
#include "app/services/ProgramDataDialogs.h"
#include "app/services/ShellServices.h"
#include "app/services/TradingStyleDialogs.h"
#include "app/setup/ImportSetup.h"
#include "app/setup/ProcessingControl.h"
#include "app/workspace/BlockingPopup.h"
#include "app/workspace/WorkspaceController.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/time/DateTime.h"
#include "processing/services/NotificationCenter.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

namespace app {

using mainframe::kFrameTitle;
using mainframe::OnMainThread;

namespace {

constexpr const char* kTrayTip = "Orvanta Background Processing";
// How often the commands' update handlers run while the program is idle.
constexpr int kCommandUpdateMs = 250;
constexpr int kImportTickMs = 1000;
// About the longest time the program stays in the tray after the last external program has gone,
// as OnTrayCheck looks once per interval.
constexpr int kTrayCheckMs = 5000;
constexpr int kMessageComboWidth = 600;
constexpr int kTaskComboWidth = 300;

// Status bar pane widths (panes 1 to 5) and the progress label's.
constexpr int kStatusWidths[kStatusPaneCount] = {100, 75, 75, 200, 60, 100};

constexpr int kProgressLabelWidth = 60;
// One second past midnight, plus the rounding slack of the day fraction.
// How recent a key or mouse event must be for the user to count as still at it.
constexpr long long kInputPendingMs = 100;

// Taken from the steady clock, so a change of the system time cannot make an old key press look
// recent or a new one look old.
long long SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The frame's place among the receivers of the program's change notifications: it hands each on
// to its panes and views.
class CMainFrame::FrameChangeListener : public processing::ChangeListener {
public:
    explicit FrameChangeListener(CMainFrame& frame) : m_frame(frame) {}
    void OnSeriesChanged(const foundation::SeriesNotice& notice) override { m_frame.NotifySeriesChanged(notice); }
    void OnFieldChanged(const foundation::FieldNotice& notice) override { m_frame.NotifyFieldChanged(notice); }
    void OnSignalFieldChanged(int slot, long long dataId, long long value) override
    {
        // Slot 0 is dropped here and reaches no pane; the other slots are passed on with their
        // value.
        if (slot != 0)
            m_frame.NotifySignalFieldChanged(static_cast<long>(dataId), slot, static_cast<long>(value));
    }
    void OnProcessingStateChange(int code) override { m_frame.NotifyProcessingState(code); }
    void OnApplyPendingUpdates(bool withViews) override
    {
        // Without views the call ends here and the frame's panes are not told.
        if (withViews)
            m_frame.ApplyPendingUpdates();
    }

private:
    CMainFrame& m_frame;
};

// The order matters. Menus and toolbars take their actions from m_commands, so CreateCommands runs
// before them. The tray icon and the timers exist before HideToTray, which shows the one and
// starts the tray check. The change listener is registered once the widgets and timers are there.
// The UpdateCommandStates at the end gives the buttons their state without waiting for the first
// timer tick.
CMainFrame::CMainFrame(COrvantaApp& app, DialogServices& dialogs) : m_app(app), m_dialogs(dialogs)
{
    setObjectName("MainFrame");
    setWindowTitle(kFrameTitle);
    setWindowIcon(ProgramIcon());
    setDockNestingEnabled(true);
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName("MdiArea");
    setCentralWidget(m_mdiArea);

    CreateCommands();
    CreateMenus();
    CreateToolbars();
    CreateStatusBar();
    InstallHandlers();

    m_tray = std::make_unique<CSystemTray>();
    m_tray->Create(kTrayTip, ProgramIcon(), !m_app.Options().automationStart);
    connect(m_tray.get(), &CSystemTray::openRequested, this, [this] { RunCommand(kCmdOpenOrvanta); });
    connect(m_tray.get(), &CSystemTray::closeRequested, this, [this] { RunCommand(kCmdCloseBackgroundProcessing); });

    m_midnightTimer = new QTimer(this);
    // Single shot, because the time to the next midnight is worked out afresh each time;
    // OnMidnight starts it again. The import and tray timers repeat until they are stopped.
    m_midnightTimer->setSingleShot(true);
    connect(m_midnightTimer, &QTimer::timeout, this, &CMainFrame::OnMidnight);
    m_importTimer = new QTimer(this);
    connect(m_importTimer, &QTimer::timeout, this, &CMainFrame::OnImportTick);
    m_trayCheckTimer = new QTimer(this);
    connect(m_trayCheckTimer, &QTimer::timeout, this, &CMainFrame::OnTrayCheck);
    m_updateTimer = new QTimer(this);
    connect(m_updateTimer, &QTimer::timeout, this, [this] {
        UpdateCommandStates();
        UpdateStatusBar();
    });
    m_updateTimer->start(kCommandUpdateMs);

    // Every key and mouse event is stamped: the portfolio pane loads no rows while the user types.
    qApp->installEventFilter(this);
    m_changeListener = std::make_unique<FrameChangeListener>(*this);
    m_app.Services().Notifications().AddListener(m_changeListener.get(),
                                                 processing::NotificationCenter::kOrderMainFrame);

    if (m_app.Options().automationStart)
        HideToTray(true);
    if (m_app.Options().IsVideo())
        setGeometry(0, 0, workspace::WorkspaceController::kVideoWidth, workspace::WorkspaceController::kVideoHeight);
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The panes hide while the window goes; their signals must not reach a frame half destroyed.
    for (QDockWidget* pane : m_panes)
        if (pane)
            pane->disconnect(this);
    // No new change notice may arrive while the parts it would reach are taken down, so the
    // listener leaves before the gates close and the portfolio pane gives up its databases.
    m_app.Services().Notifications().RemoveListener(m_changeListener.get());
    qApp->removeEventFilter(this);
    // No worker is inside a pane or a sheet's window once their gates are closed.
    std::vector<std::shared_ptr<ReceiverGate>> gates;
    {
        // The list is swapped out under the lock and the gates are closed after its release, so a
        // worker that needs m_receiverMutex to finish is not held up by the thread that waits for
        // it.
        std::unique_lock lock(m_receiverMutex);
        gates.swap(m_receiverSnapshot);
    }
    for (const auto& gate : gates)
        gate->Close();
    // The pane gives its databases back while the pool is still there.
    if (PortfolioPane* pane = PortfolioPaneWindow())
        pane->Tree().ClosePortfolio();
    m_updateTimer->stop();
    ShowWelcome(kWelcomeClose);
    if (QApplication::overrideCursor() && m_waitCursor)
        QApplication::restoreOverrideCursor();
}

// ---- creation ----

void CMainFrame::CreateCommands()
{
    // Each action carries its command id in its data and in its object name ("Command12" for id
    // 12), so it can be found by either.
    for (const CommandInfo& info : FrameCommands()) {
        auto* action = new QAction(CommandIcon(info), QString::fromLatin1(info.name), this);
        action->setObjectName(QString("Command%1").arg(info.id));
        action->setData(info.id);
        action->setToolTip(QString::fromLatin1(info.name));
        action->setCheckable(info.checkable);
        if (info.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
        connect(action, &QAction::triggered, this, [this, id = info.id] {
            // A check button shows the state the update handler gives it, not the click.
            RunCommand(id);
            UpdateCommandStates();
        });
        // Adding the action to the frame itself keeps its shortcut working when no menu or visible
        // toolbar shows it.
        addAction(action);
        m_commands[info.id] = action;
    }
}

void CMainFrame::CreateMenus()
{
    // Stays null when no menu is titled "Window"; insertMenu then puts the chart menu at the end
    // of the bar.
    QAction* windowMenu = nullptr;
    for (const MenuInfo& info : FrameMenus()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(info.title));
        for (int id : info.items) {
            if (id == kToolbarSeparator)
                menu->addSeparator();
            else if (QAction* action = Command(id))
                menu->addAction(action);
            if (id == kCmdBrowseWorkDirectory) {
                m_recentMenu = menu->addMenu(tr("Recent Work Directories"));
                m_recentMenu->setObjectName("RecentWorkDirectories");
            }
        }
        // The states are refreshed as the menu opens, so its entries do not lag behind by up to
        // one update interval of 250 ms.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
        if (QString::fromLatin1(info.title) == QLatin1String("Window"))
            windowMenu = menu->menuAction();
    }
    // The active chart's commands, before the Window menu while a chart is the active window.
    // Alt+C is "Display New Chart".
    m_chartMenu = new QMenu(tr("Chart"), this);
    m_chartMenu->setObjectName("ChartMenu");
    menuBar()->insertMenu(windowMenu, m_chartMenu);
    m_chartMenu->menuAction()->setVisible(false);
    // The entries belong to the chart that is active at the moment of opening, so they are asked
    // for then and not when the frame is built.
    connect(m_chartMenu, &QMenu::aboutToShow, this, [this] {
        if (ChartWindow* chart = ActiveChart())
            chart->View().FillChartPopup(*m_chartMenu);
    });
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::UpdateChartMenu);
}

void CMainFrame::UpdateChartMenu()
{
    // Runs on subWindowActivated, which Qt also sends with a null window when none is active any
    // more, so the chart menu disappears with the last chart.
    m_chartMenu->menuAction()->setVisible(ActiveChart() != nullptr);
}

ChartWindow* CMainFrame::ActiveChart() const
{
    // The current window also while the program is not the active application.
    QMdiSubWindow* sub = m_mdiArea->currentSubWindow();
    return sub ? qobject_cast<ChartWindow*>(sub->widget()) : nullptr;
}

void CMainFrame::CreateToolbars()
{
    for (const ToolbarInfo& info : DefaultToolbars()) {
        auto* bar = new QToolBar(QString::fromLatin1(info.title), this);
        bar->setObjectName(QString("Toolbar%1").arg(info.id));
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        for (int id : info.buttons) {
            if (id == kToolbarSeparator) {
                bar->addSeparator();
            } else if (id == kCmdMessageCombo || id == kCmdTaskCombo) {
                // Display-only lists: the managers write lines, the user's choice springs back.
                auto* combo = new QComboBox(bar);
                combo->setObjectName(id == kCmdMessageCombo ? "MessageCombo" : "TaskCombo");
                combo->setFixedWidth(id == kCmdMessageCombo ? kMessageComboWidth : kTaskComboWidth);
                // The activated signal comes from the user's choice alone; setCurrentIndex called
                // from code does not raise it, so this handler cannot set itself off.
                connect(combo, &QComboBox::activated, combo, [combo] { combo->setCurrentIndex(0); });
                // A stable name keeps the list in its toolbar across the workspace file.
                bar->addWidget(combo)->setObjectName(QString("Command%1").arg(id));
                (id == kCmdMessageCombo ? m_messageCombo : m_taskCombo) = combo;
            } else if (QAction* action = Command(id)) {
                bar->addAction(action);
            }
        }
        addToolBar(Qt::TopToolBarArea, bar);
        bar->setVisible(info.visibleByDefault);
        m_toolbars[info.id] = bar;
    }
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    m_progressLabel = new QLabel(bar);
    m_progressLabel->setObjectName("StatusProgressLabel");
    m_progressLabel->setFixedWidth(kProgressLabelWidth);
    m_progressLabel->setTextFormat(Qt::PlainText);
    m_progressBar = new QProgressBar(bar);
    m_progressBar->setObjectName("StatusProgress");
    m_progressBar->setTextVisible(false);
    bar->addWidget(m_progressLabel);
    bar->addWidget(m_progressBar, 1);
    // The loop starts at kStatusGroup because the place before it is taken by the progress label
    // and bar. Permanent widgets stay visible while showMessage covers the progress area, and
    // plain text keeps a name that contains "<b>" from being formatted.
    for (int pane = kStatusGroup; pane < kStatusPaneCount; ++pane) {
        auto* label = new QLabel(bar);
        label->setObjectName(QString("StatusPane%1").arg(pane));
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(kStatusWidths[pane]);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addPermanentWidget(label);
        m_statusLabels[pane] = label;
    }
    LayoutStatusBar(false);
}

void CMainFrame::LayoutStatusBar(bool withProgress)
{
    m_progressLabel->setVisible(withProgress);
    m_progressBar->setVisible(withProgress);
    for (int pane = kStatusGroup; pane < kStatusPaneCount; ++pane)
        m_statusLabels[pane]->setText(QString::fromStdString(m_statusTexts[pane]));
    m_progressShown = withProgress;
}

void CMainFrame::ShowMaximisedOnScreen()
{
    if (const QScreen* screen = this->screen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

// The panes must exist before the workspace is loaded, as it arranges them, and the saved toolbars
// are in place before new buttons are offered. The portfolio pane is shown after the load, so a
// workspace saved without it still starts with it. The views are opened last, and then
// m_panesPending is cleared.
void CMainFrame::StartInterface(bool quiet)
{
    CreatePanes();
    if (m_app.Options().RestoresWorkspace())
        LoadWorkspace();
    if (!quiet)
        OfferNewToolbarButtons();
    ShowPane(kPanePortfolio, true);
    if (m_app.Options().RestoresWorkspace())
        RestoreViews(false);
    m_panesPending = false;
}

void CMainFrame::OfferNewToolbarButtons()
{
    // The portfolio's upgrade asks for it once; the answer is given for this start.
    if (m_workspace && m_app.Services().NewToolbarButtonsRequested()) {
        // Cleared before the offer is made, so a call that comes in while the offer is open finds
        // no request. Without a workspace controller the request is left standing.
        m_app.Services().ClearNewToolbarButtonsRequest();
        m_workspace->OfferNewToolbarButtons(*this);
    }
}

void CMainFrame::SetTitleIfIconic(const std::string& text)
{
    // A window that is not minimised keeps its normal title; changeEvent puts that title back over
    // this text when the window is restored.
    if (isMinimized())
        setWindowTitle(QString::fromStdString(text));
}

bool CMainFrame::IsUserInputPending() const
{
    // An event stamped at 5000 still counts at 5060, 60 ms later, and no longer at 5100, as the
    // comparison is strict. A caller on another thread gets false, whatever the user does.
    return OnMainThread(this) && SteadyMilliseconds() - m_lastInputMs.load() < kInputPendingMs;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application, so it also sees the input meant for dialogs and other
    // windows, before they do. It takes the time and passes the event on unchanged;
    // IsUserInputPending reads the stamp.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        m_lastInputMs = SteadyMilliseconds();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::PostFrameMessage(int message, long long wParam, long long lParam)
{
    // The frame is the context: a request still queued when the frame goes is dropped.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { OnFrameMessage(message, wParam, lParam); }, Qt::QueuedConnection);
}

void CMainFrame::OnFrameMessage(int message, long long wParam, long long lParam)
{
    // Cases that return are finished by the frame; those that break also go to the processing
    // control after the switch. A stream tick takes both ways, the receivers first. The task
    // detail messages are dropped while the interface is not ready, because they would open or
    // close windows too early or too late.
    switch (message) {
    case kFrameRestoreFromTray:
        RestoreFromTray();
        raise();
        activateWindow();
        return;
    case kFrameApplyPendingUpdates:
        // The processing control is called here and not after the switch, so that it has dealt
        // with the message before the panes apply their updates. A nonzero wParam leaves the panes
        // out.
        m_app.Processing().HandleFrameMessage(message, wParam, lParam);
        if (wParam == 0)
            ApplyPendingUpdates();
        return;
    case kFrameInfoUpdate:
        // Put down before the pane is told, so a selection change made during the reread finds the
        // flag clear and can post the next update.
        m_infoUpdatePosted = false;
        if (auto* info = dynamic_cast<InfoPane*>(PaneContent(kPaneInformation)))
            info->OnSelectionMessage(wParam != 0);
        return;
    case kFrameWelcomeResult:
        emit welcomeResult(static_cast<int>(wParam));
        return;
    case kFrameRemoveCheckedMessages:
        m_app.Processing().RemoveCheckedMessages();
        return;
    case kFramePortfolioLoadingStep:
        if (PortfolioPane* pane = PortfolioPaneWindow())
            pane->Tree().LoadNextRows();
        return;
    case kFrameStreamUpdate:
        for (CNotificationWindow* receiver : NotificationReceivers())
            receiver->OnStreamingTick(static_cast<long>(wParam), static_cast<long>(lParam));
        break;
    case kFrameCloseTaskDetail:
    case kFrameShowTaskDetails:
        if (!m_interfaceReady)
            return;
        break;
    default:
        break;
    }
    m_app.Processing().HandleFrameMessage(message, wParam, lParam);
}

// ---- status bar and progress ----

void CMainFrame::SetStatusPaneText(int index, const std::string& text)
{
    // Indexes below kStatusGroup belong to the progress area and have no label here; they and
    // those past the end are ignored.
    if (index < kStatusGroup || index >= kStatusPaneCount)
        return;
    m_statusTexts[index] = text;
    m_statusLabels[index]->setText(QString::fromStdString(text));
    // Marks the bar for a refresh: a text set from outside lasts until UpdateStatusBar next gets
    // through and writes the current selection's texts over it.
    m_statusDirty = true;
}

std::string CMainFrame::StatusPaneText(int index) const
{
    return index >= kStatusGroup && index < kStatusPaneCount ? m_statusTexts[index] : std::string();
}

void CMainFrame::UpdateStatusBar()
{
    // Called on each update tick; m_statusDirty keeps it from reading the portfolio each time.
    // When the database cannot be had, the mark stays set and the next tick tries again.
    if (!OnMainThread(this) || !m_interfaceReady || !m_statusDirty || !m_app.IsWorkDirectoryOpen() || !m_app.Pool())
        return;
    CUDBDatabase* portfolio = m_app.Pool()->AcquirePortfolioDatabase("MF:SB_SDID", kAcquireNoMessageBox);
    if (!portfolio)
        return;
    const CCurrentSelection selection = GetCurrentSelection(false);
    std::string field;
    foundation::Guarded([&] {
        if (selection.fieldId > 0)
            field = portfolio->GetQualifiedFieldName(selection.fieldId, false, true);
    });
    // Given back before ShowStatusSeries acquires the same database under the same name, so the
    // two holds do not overlap.
    m_app.Pool()->ReleaseDatabase("MF:SB_SDID", portfolio);
    ShowStatusSeries(selection.groupId, selection.dataId);
    SetStatusPaneText(kStatusField, field);
    SetStatusPaneText(kStatusDate, "");
    SetStatusPaneText(kStatusSpare, "");
    // Cleared last, since each SetStatusPaneText above sets it again; cleared any earlier, the
    // portfolio would be read on each tick.
    m_statusDirty = false;
}

void CMainFrame::ShowStatusSeries(long groupId, long dataId)
{
    if (!m_app.IsWorkDirectoryOpen() || !m_app.Pool())
        return;
    CUDBDatabase* portfolio = m_app.Pool()->AcquirePortfolioDatabase("MF:SB_SDID", kAcquireNoMessageBox);
    if (!portfolio)
        return;
    std::string group, series;
    foundation::Guarded([&] {
        // Group 12 with data id 0 gives the group's name and "(All Data)"; a data id above 0 gives
        // its ticker, with or without a group. With neither, both texts stay empty and wipe what
        // the panes showed before.
        if (groupId > 0)
            group = portfolio->GetSeriesOrGroupName(0, groupId, false, false);
        if (dataId > 0)
            series = portfolio->GetSeriesTicker(dataId);
        else if (!group.empty())
            series = "(All Data)";
    });
    m_app.Pool()->ReleaseDatabase("MF:SB_SDID", portfolio);
    SetStatusPaneText(kStatusGroup, group);
    SetStatusPaneText(kStatusSeries, series);
}

void CMainFrame::BeginProgress(const std::string& label, unsigned steps)
{
    if (!OnMainThread(this) || !m_interfaceReady)
        return;
    // An unfinished progress is ended first: each start puts a wait cursor on Qt's stack but a
    // single flag remembers it, so two starts in a row would leave one cursor behind. This comes
    // before the test for zero steps, so a call with 0 just ends what was shown.
    if (m_progressShown)
        EndProgress();
    if (steps == 0)
        return;
    m_progress.Begin(steps);
    m_progressLabel->setText(QString::fromStdString(label));
    m_progressBar->setRange(0, static_cast<int>(m_progress.Range()));
    m_progressBar->setValue(0);
    LayoutStatusBar(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursor = true;
}

void CMainFrame::BeginBusyProgress(const std::string& label)
{
    if (!OnMainThread(this) || !m_interfaceReady)
        return;
    if (m_progressShown)
        EndProgress();
    m_progressLabel->setText(QString::fromStdString(label));
    // Minimum and maximum both 0 make Qt show a moving busy bar with no end value. No wait cursor
    // is set here, so EndProgress leaves the cursor alone for this kind of progress.
    m_progressBar->setRange(0, 0);
    LayoutStatusBar(true);
}

void CMainFrame::StepProgress()
{
    if (!OnMainThread(this) || !m_interfaceReady || !m_progressShown)
        return;
    // The bar's range is m_progress.Range() and not the number of steps, so the bar moves by one
    // when Step() says so and not on each call.
    if (m_progress.Step())
        m_progressBar->setValue(m_progressBar->value() + 1);
}

void CMainFrame::EndProgress()
{
    if (!OnMainThread(this) || !m_interfaceReady)
        return;
    if (m_progressShown) {
        m_progressBar->setValue(m_progressBar->maximum());
        LayoutStatusBar(false);
    }
    // Tested apart from m_progressShown and cleared at once: override cursors form a stack, and a
    // second EndProgress must not take off one that someone else has set.
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

void CMainFrame::PumpMessages()
{
    // A handler run by the pump can ask for another pump; m_pumping makes that inner call return
    // at once, so pumps do not nest. Calls from other threads are ignored too.
    if (!OnMainThread(this) || m_pumping)
        return;
    m_pumping = true;
    QtMainThreadDispatcher::PumpPending();
    m_pumping = false;
}

void CMainFrame::RunStartOfDayTasks(bool skipFunctionUpdate, bool quiet)
{
    if (m_startOfDay)
        m_startOfDay(skipFunctionUpdate, quiet);
}

bool CMainFrame::LoadWorkspace()
{
    const bool loaded = m_workspace && m_workspace->Load(*this);
    // The saved pane sizes stand: the start's own default sizes are not applied over them.
    if (loaded)
        m_paneLayoutRestored = true;
    return loaded;
}

bool CMainFrame::SaveWorkspace()
{
    return m_workspace && m_workspace->Save(*this);
}

void CMainFrame::RestoreViews(bool force)
{
    if (m_workspace)
        m_workspace->RestoreViews(*this, force);
}

void CMainFrame::CloseAllViews(bool record, bool forWorkDirectory, bool quiet)
{
    // The controller can record the open views for RestoreViews; without one the windows are
    // closed and nothing is kept.
    if (m_workspace)
        m_workspace->CloseAllViews(*this, record, forWorkDirectory, quiet);
    else
        m_mdiArea->closeAllSubWindows();
}

bool CMainFrame::ClosePortfolioViews(bool saveWorkspace, bool forWorkDirectory, bool quiet, std::string* reason)
{
    // A local text, because the controller takes the reason by reference while the caller may pass
    // null. It is copied out after success too, so the caller's old text is replaced either way.
    std::string why;
    bool closed = false;
    if (!m_workspace) {
        closed = QueryClosePortfolio(quiet, &why);
        if (closed)
            m_mdiArea->closeAllSubWindows();
    } else {
        closed = m_workspace->ClosePortfolioViews(*this, saveWorkspace, forWorkDirectory, quiet, why);
    }
    if (reason)
        *reason = why;
    // The pane keeps a database between its loading steps: it gives it back before the portfolio goes.
    if (closed)
        if (PortfolioPane* pane = PortfolioPaneWindow())
            pane->Tree().ClosePortfolio();
    return closed;
}

// ---- closing, timers and tray mode ----

bool CMainFrame::QueryClosePortfolio(bool quiet, std::string* reason)
{
    // The question about a running task is for a visible, ready frame and a call that is not
    // quiet. A Yes is kept in m_closeConfirmed, so later checks of the same closing do not ask
    // again, until OnManagersStarted clears it. The check for a blocking dialog further down runs
    // for quiet calls as well.
    if (!quiet && !m_hiddenInTray && m_interfaceReady && !m_closeConfirmed) {
        const std::string task = m_app.Processing().GetRunningTaskText();
        if (!task.empty()) {
            if (!m_dialogs.AskYesNo(this, "Close During Long Processing?",
                                    "You have requested to close this portfolio.\n\nThe task \"" + task +
                                        "\"\nis currently being processed.\n\nClosing this portfolio will cause the "
                                        "current state of this processing to be lost.\n\nAre you sure you would like "
                                        "to close this portfolio at this time?",
                                    DialogServices::Icon::Warning)) {
                if (reason)
                    *reason = "User Processing";
                return false;
            }
            m_closeConfirmed = true;
        }
    }
    // A dialog of the program's own that the user is in blocks the closing ("Server Busy" is closed).
    if (std::string title; reminders::GetBlockingPopupTitle(this, title, true)) {
        if (reason)
            *reason = "Modal Dialog \"" + title + "\"";
        return false;
    }
    return true;
}

// Lists of pairs and not maps, because one series can be open in several windows; the entries keep
// the order of subWindowList.
struct CMainFrame::KeptWindowStates {
    std::vector<std::pair<long, std::vector<CSeriesChartView::ValueAxisState>>> charts;
    std::vector<std::pair<long, CSeriesGridView::RowPosition>> sheets;
};

namespace {
// Takes the first kept state of the series out of the list.
template <typename State>
std::optional<State> TakeKept(std::vector<std::pair<long, State>>& kept, long dataId)
{
    // With (7, A), (9, B), (7, C) kept, the first call for 7 gives A and removes it, the second
    // gives C and a third gives nothing. So two charts of one series get their states back in
    // order and not the same one twice.
    const auto found =
        std::find_if(kept.begin(), kept.end(), [dataId](const auto& entry) { return entry.first == dataId; });
    if (found == kept.end())
        return std::nullopt;
    State state = std::move(found->second);
    kept.erase(found);
    return state;
}
} // namespace

// Takes the portfolio away under a frame that stays open; OnManagersStarted is the other half.
// Nothing is touched until the query agrees. Then the timers stop and the pane gives its databases
// back before the windows go. The views are recorded as they close, so that they can be opened
// again. With no window open, there is nothing to restore and the flag is not set.
bool CMainFrame::PrepareClosePortfolio(bool quiet, std::string* reason)
{
    if (!QueryClosePortfolio(quiet, reason))
        return false;
    KillMidnightTimer();
    KillImportTimer();
    if (PortfolioPane* pane = PortfolioPaneWindow())
        pane->Tree().ClosePortfolio();
    if (!m_mdiArea->subWindowList().isEmpty()) {
        // A saved view does not hold a chart's value axes nor a spreadsheet's top row and current
        // cell: they are kept here for the same windows opened again once the portfolio is back.
        m_keptWindowStates = std::make_shared<KeptWindowStates>();
        for (QMdiSubWindow* sub : m_mdiArea->subWindowList()) {
            if (auto* chart = qobject_cast<ChartWindow*>(sub->widget()))
                m_keptWindowStates->charts.emplace_back(chart->View().GetDoc().GetDataId(),
                                                        chart->View().GetValueAxisStates());
            else if (auto* sheet = qobject_cast<SpreadsheetWindow*>(sub->widget()))
                m_keptWindowStates->sheets.emplace_back(sheet->View().Document().GetDataId(),
                                                        sheet->View().GetRowPosition());
        }
        CloseAllViews(true, false, true);
        m_restoreViewsAfterChange = true;
    }
    ShowWelcome(kWelcomeClose);
    return true;
}

void CMainFrame::OnManagersStarted()
{
    m_closeConfirmed = false;
    StartMidnightTimer();
    if (PortfolioPane* pane = PortfolioPaneWindow())
        pane->HandleDataUpdate();
    // The views are opened before the kept states are dealt out, because it is the new windows
    // that take them.
    if (m_restoreViewsAfterChange) {
        RestoreViews(true);
        m_restoreViewsAfterChange = false;
        // Each window of a series takes the state of the first one of its kind and series that
        // was closed.
        for (QMdiSubWindow* sub : m_mdiArea->subWindowList()) {
            if (!m_keptWindowStates)
                break;
            if (auto* chart = qobject_cast<ChartWindow*>(sub->widget())) {
                if (auto axes = TakeKept(m_keptWindowStates->charts, chart->View().GetDoc().GetDataId()))
                    chart->View().KeepValueAxisStates(std::move(*axes));
            } else if (auto* sheet = qobject_cast<SpreadsheetWindow*>(sub->widget())) {
                if (auto position = TakeKept(m_keptWindowStates->sheets, sheet->View().Document().GetDataId()))
                    sheet->View().KeepRowPosition(*position);
            }
        }
    }
    // States that no window took are dropped, so they cannot land on a window of the same series
    // after some later change.
    m_keptWindowStates.reset();
}

void CMainFrame::OnPortfolioRewritten()
{
    if (!m_closeAfterRewrite)
        return;
    // Cleared before the close is queued, so one request gives one close. The zero timer lets the
    // caller finish first and closes the window from the event loop.
    m_closeAfterRewrite = false;
    QTimer::singleShot(0, this, [this] { close(); });
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The files being rewritten are never left half done: the close waits for the end.
    if (!m_closing && m_app.IsRewritingPortfolio()) {
        m_closeAfterRewrite = true;
        statusBar()->showMessage(QString::fromLatin1(m_app.IsRepairing()
                                                         ? "Orvanta will close once the repair has finished."
                                                         : "Orvanta will close once the compaction has finished."));
        event->ignore();
        return;
    }
    // CloseApplication calls close() with m_closing already set, and that event passes straight
    // through. For other closes OnClose decides, and m_inCloseEvent tells CloseApplication not to
    // call close() again inside this event. If OnClose refuses or hides the frame in the tray,
    // m_closing stays false and the event is refused.
    if (!m_closing) {
        m_inCloseEvent = true;
        OnClose();
        m_inCloseEvent = false;
    }
    // Closing the window ends the program only when the closing went through.
    event->setAccepted(m_closing);
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Progress texts shown in the title while minimised go when the window comes back.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        setWindowTitle(kFrameTitle);
}

void CMainFrame::EndAsAsked()
{
    // A call while a retry is queued is ignored, so requests do not pile up timers. Once past this
    // test, m_endAsked stays set: OnClose then goes straight to CloseApplication, with no question
    // and no retreat to the tray.
    if (m_closing || m_endRetryQueued)
        return;
    m_endAsked = true;
    // Inside a dialog or another wait of the main thread (a loop beyond the program's own) the
    // windows cannot go yet: the dialog is cancelled, and the end is tried again once its loop
    // has returned.
    constexpr int kEndRetryMs = 50;
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* popup = QApplication::activePopupWidget();
    // Level 1 is the program's own event loop; a higher level means that a nested one has yet to
    // return. Each pass closes at most one thing, the popup before the dialog. With a menu open
    // over a dialog, the first pass closes the menu, the next, about 50 ms later, the dialog, and
    // the one after that can go on to the end.
    if (modal || popup || QThread::currentThread()->loopLevel() > 1) {
        if (popup)
            popup->close();
        else if (modal)
            modal->close();
        m_endRetryQueued = true;
        QTimer::singleShot(kEndRetryMs, this, [this] {
            m_endRetryQueued = false;
            EndAsAsked();
        });
        return;
    }
    if (m_app.IsRewritingPortfolio()) {
        // The files being rewritten are never left half done: the window closes at their end.
        m_closeAfterRewrite = true;
        return;
    }
    CloseApplication();
}

void CMainFrame::OnClose()
{
    if (m_endAsked) {
        CloseApplication();
        return;
    }
    // External programs still at work keep the program alive: with a tray icon the window is
    // hidden and not closed, after a notice that is left out when automation started the program.
    // Without a tray icon the closing goes on to the usual query.
    if (m_app.HasAuto() && HasTray()) {
        if (!m_app.Options().automationStart)
            m_dialogs.Tell(this, "Orvanta Will Remain Running",
                           "One or more external programs appear to be interacting with Orvanta.\n\nOrvanta will "
                           "remain running in the system tray while these\nexternal programs continue to interact "
                           "with it.\n\nNote: If all external programs which were using Orvanta are closed,\nyou can "
                           "close Orvanta by right-clicking on Orvanta in the\nsystem tray and select \"Close "
                           "Background Processing\" to close it.");
        HideToTray(false);
        return;
    }
    if (QueryClosePortfolio(false, nullptr))
        CloseApplication();
}

// The views go first, while the managers are still running; then the managers stop. With
// m_interfaceReady false, late progress calls, status refreshes and task detail messages do
// nothing, and the stopped timers bring no more ticks. m_closing must be set before close(),
// because close() delivers closeEvent at once, which would otherwise run OnClose again. A
// screenshot run does not save its workspace.
void CMainFrame::CloseApplication()
{
    // The closing was agreed already: nothing is asked again, and a refusal does not stop it.
    ClosePortfolioViews(!m_app.Options().IsScreenshot(), false, true, nullptr);
    m_app.StopManagers(false, true, nullptr);
    m_app.Processing().CloseAllTaskDetailDialogs();
    m_interfaceReady = false;
    KillMidnightTimer();
    KillImportTimer();
    KillTrayCheckTimer();
    m_updateTimer->stop();
    if (m_tray)
        m_tray->HideIcon();
    m_closing = true;
    if (!m_inCloseEvent)
        close();
    emit applicationClosed();
}

void CMainFrame::OnCloseBackgroundProcessing()
{
    // The question is put while external programs are connected, and a No changes nothing. After a
    // Yes, or with no such program, the tray and the question about a running task are both passed
    // over.
    if (m_app.HasAuto() &&
        !m_dialogs.AskYesNo(this, "Close Orvanta Background Processing?",
                            "One or more external programs appear to be interacting with Orvanta.\nOrvanta remains "
                            "running in the system tray while external\nprograms are interacting with it.\n\nClosing "
                            "Orvanta may cause these external programs to encounter errors.\n\nAre you sure you want "
                            "to close Orvanta?\n\nNote: If the external programs which were using Orvanta encountered "
                            "problems,\nit may be necessary to close Orvanta in this way.",
                            DialogServices::Icon::Warning))
        return;
    CloseApplication();
}

bool CMainFrame::HasTray() const
{
    return m_tray && m_tray->IsEnabled();
}

void CMainFrame::HideToTray(bool noAnimation)
{
    (void)noAnimation; // the desktop animates a window it hides, or not, by its own settings
    // Without a tray icon the user would have no means of bringing a hidden window back, so the
    // frame stays as it is.
    if (!HasTray())
        return;
    m_app.Processing().CloseAllTaskDetailDialogs();
    m_tray->ShowIcon();
    hide();
    m_hiddenInTray = true;
    m_applicationLockHeld = false;
    // From here on OnTrayCheck looks for the external programs and ends the program once they have
    // gone.
    StartTrayCheckTimer();
}

void CMainFrame::RestoreFromTray()
{
    // A frame that is not hidden has nothing to undo here; the restore message raises and
    // activates it all the same.
    if (!m_hiddenInTray)
        return;
    show();
    raise();
    activateWindow();
    m_tray->HideIcon();
    m_hiddenInTray = false;
    if (m_app.Options().automationStart && !m_applicationLockHeld)
        m_applicationLockHeld = true;
    // The check stops with the hidden state, since a visible window must not close by itself when
    // the external programs leave.
    KillTrayCheckTimer();
}

void CMainFrame::StartImportTimer()
{
    // Starting a QTimer that already runs begins its interval again, so a repeated call puts the
    // next tick off by a full second.
    m_importTimer->start(kImportTickMs);
}

void CMainFrame::KillImportTimer()
{
    m_importTimer->stop();
}

long long CMainFrame::MillisecondsToMidnight(double nowDays)
{
    // A day value of 45000.75 gives 45001 as the next midnight, a rest of 0.25 day or 21600
    // seconds, and with the extra second 21601000 ms. Seconds are rounded to the nearest, which
    // can cut off up to half a second; the extra one makes sure the timer fires after midnight,
    // when the date has changed. At midnight exactly the wait is a whole day and a second.
    const double nextMidnight = std::floor(nowDays) + 1.0;
    const auto seconds =
        static_cast<long long>((nextMidnight - nowDays) * foundation::kSecondsPerDay + foundation::kHalfSecond);
    return (seconds + 1) * foundation::kMillisecondsPerSecond;
}

void CMainFrame::StartMidnightTimer()
{
    // The longest wait, a day and a second or 86401000 ms, fits the int that QTimer takes.
    m_midnightTimer->start(static_cast<int>(MillisecondsToMidnight(foundation::DateTime::Now().Value())));
}

void CMainFrame::KillMidnightTimer()
{
    m_midnightTimer->stop();
}

void CMainFrame::StartTrayCheckTimer()
{
    m_trayCheckTimer->start(kTrayCheckMs);
}

void CMainFrame::KillTrayCheckTimer()
{
    m_trayCheckTimer->stop();
}

bool CMainFrame::IsTimerRunning(int timerId) const
{
    switch (timerId) {
    case kMidnightTimer:
        return m_midnightTimer->isActive();
    case kImportTimer:
        return m_importTimer->isActive();
    case kTrayCheckTimer:
        return m_trayCheckTimer->isActive();
    default:
        break;
    }
    return false;
}

void CMainFrame::OnMidnight()
{
    // The panes move their display date on; then the timer waits for the next midnight.
    NotifySettingsChanged(0);
    m_app.Processing().RefreshMessagesForNewDay();
    if (PortfolioPane* pane = PortfolioPaneWindow())
        pane->Tree().OnDayRolloverTimer();
    // Started last and from the clock as it stands then, so the time spent in the steps above does
    // not shift the next midnight.
    StartMidnightTimer();
}

void CMainFrame::OnImportTick()
{
    // The import manager stops the timer itself once nothing waits for its tick.
    if (ImportSetup* import = m_app.Import(); import && import->Existing())
        import->OnImportTimer();
    else
        KillImportTimer();
}

void CMainFrame::OnTrayCheck()
{
    // A tick that comes after the window is back must not close the program under the user.
    if (!m_hiddenInTray) {
        KillTrayCheckTimer();
        return;
    }
    // The hidden frame stayed for the external programs' sake; with the last one gone the program
    // ends, and nothing is asked because no window is on show.
    if (!m_app.HasAuto()) {
        KillTrayCheckTimer();
        CloseApplication();
    }
}

} // namespace app
