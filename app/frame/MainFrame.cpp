#include "app/frame/MainFrame.h"

#include "app/setup/ServiceSetup.h"

#include "app/OrvantaApp.h"
#include "app/frame/ChartWindow.h"
#include "app/frame/CommandIcons.h"
#include "app/frame/FieldCommands.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FrameSeams.h"
#include "app/frame/FunctionFileCommands.h"
#include "app/frame/InfoPane.h"
#include "app/frame/PortfolioPane.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/frame/SystemTray.h"
#include "app/frame/ToolbarSheet.h"
#include "app/help/HelpContextManager.h"
#include "app/platform/Profile.h"
#include "app/services/DialogServices.h"
#include "app/services/LowerLayerServices.h"
#include "app/services/ProgramDataDialogs.h"
#include "app/services/ShellServices.h"
#include "app/services/TradingStyleDialogs.h"
#include "app/setup/ImportSetup.h"
#include "app/setup/ProcessingControl.h"
#include "app/workspace/BlockingPopup.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/formats/FormatDialogs.h"
#include "dialogs/common/formats/FormatStore.h"
#include "dialogs/common/options/OptionsSheet.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/exchanges/ExchangeSelectionDialog.h"
#include "dialogs/data/exchanges/SourceSelectionDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/definitions/FunctionDefMoreDialog.h"
#include "dialogs/definitions/library/ElfLibraryInspector.h"
#include "dialogs/definitions/quantiset/QuantisetExportDialog.h"
#include "dialogs/definitions/selection/FunctionDefSelectDialog.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "foundation/Guarded.h"
#include "foundation/time/DateTime.h"
#include "import/manager/ImportManager.h"
#include "import/source/HistoryBars.h"
#include "processing/services/NotificationCenter.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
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
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <tuple>

namespace app {

namespace {

// "Modify Group" opens on its fields page.
constexpr int kGroupFieldsPage = 1;
// The owner tag of the formats dialog's portfolio object.
constexpr const char* kFormatsTag = "FSD";

// Frame commands that the portfolio pane carries out on its own selection and display date (and,
// while it has the focus, in its name editor); 0 for the others.
int PortfolioPaneCommandOf(int id)
{
    using Tree = views::CPortfolioTreeWindow;
    switch (id) {
    case kCmdExportData:
        return Tree::kCmdExportData;
    case kCmdViewToday:
        return Tree::kCmdViewToday;
    case kCmdSelectDisplayDate:
        return Tree::kCmdSelectDisplayDate;
    case kCmdViewNextDay:
        return Tree::kCmdNextDay;
    case kCmdViewPreviousDay:
        return Tree::kCmdPreviousDay;
    case kCmdEditCut:
        return Tree::kCmdEditCut;
    case kCmdEditCopy:
        return Tree::kCmdEditCopy;
    case kCmdEditPaste:
        return Tree::kCmdEditPaste;
    default:
        return 0;
    }
}

bool IsEditCommand(int id)
{
    return id == kCmdEditCut || id == kCmdEditCopy || id == kCmdEditPaste;
}

constexpr const char* kFrameTitle = "Orvanta";
constexpr const char* kTrayTip = "Orvanta Background Processing";
// How often the commands' update handlers run while the program is idle.
constexpr int kCommandUpdateMs = 250;
constexpr int kImportTickMs = 1000;
constexpr int kTrayCheckMs = 5000;
constexpr int kMessageComboWidth = 600;
constexpr int kTaskComboWidth = 300;
// Docked sizes and shares of the panes in their rows (video mode records with smaller panes).
constexpr int kLeftPaneWidth = 325;
constexpr int kBottomPaneHeight = 102;
constexpr int kVideoBottomPaneHeight = 70;
constexpr int kPortfolioShare = 75;
constexpr int kInformationShare = 25;
constexpr int kMessagesShare = 67;
constexpr int kTasksShare = 33;
constexpr int kVideoMessagesShare = 70;
constexpr int kVideoTasksShare = 30;
// The window of video and diagnostic modes.
constexpr int kVideoWidth = 768;
constexpr int kVideoHeight = 576;
// Status bar pane widths (panes 1 to 5) and the progress label's.
constexpr int kStatusWidths[kStatusPaneCount] = {100, 75, 75, 200, 60, 100};
constexpr int kProgressLabelWidth = 60;
// The frame beside the help panel takes this share of the screen width.
constexpr int kHelpLayoutPercent = 70;
constexpr int kPercent = 100;
// One second past midnight, plus the rounding slack of the day fraction.
constexpr double kMidnightSlackSeconds = 0.000005787;
constexpr long long kMillisecondsPerSecond = 1000;

constexpr const char* kProductSiteSetting = "Product Web Site";
constexpr const char* kMakerSiteSetting = "Maker Web Site";
constexpr const char* kDataSourcesPageSetting = "Data Sources Web Page";

constexpr int kRecentCount = COrvantaApp::kRecentCount;

bool OnMainThread(const QObject* object)
{
    return QThread::currentThread() == object->thread();
}

// How recent a key or mouse event must be for the user to count as still at it.
constexpr long long kInputPendingMs = 100;

long long SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What the definition dialogs take from the program: pool, boxes, help and the screen-shot guard.
dialogs::DefinitionContext MakeDefinitionContext(CMainFrame& frame, COrvantaApp& app, DialogServices& boxes)
{
    dialogs::DefinitionContext context;
    context.pool = app.Pool();
    context.dialogs = &boxes;
    context.showHelp = [&frame](const std::string& topic) { frame.ShowHelpContext(&frame, topic); };
    context.confirmScreenshotChange = [&frame, &app] {
        return !app.Options().IsScreenshot() || frame.ConfirmScreenshotChange();
    };
    context.diagnosticMode = app.Options().IsDiagnostic();
    return context;
}

} // namespace

// The frame's place among the receivers of the program's change notifications: it hands each on
// to its panes and views.
class CMainFrame::FrameChangeListener : public processing::ChangeListener {
public:
    explicit FrameChangeListener(CMainFrame& frame) : m_frame(frame) {}
    void OnSeriesChanged(long long dataId, long long groupId, unsigned changeFlags, foundation::DateTime,
                         foundation::DateTime, long long sender) override
    {
        m_frame.NotifySeriesChanged(static_cast<long>(dataId), static_cast<long>(groupId), changeFlags, sender);
    }
    void OnFieldChanged(long long fieldId, int changeFlags, foundation::DateTime first, foundation::DateTime,
                        long long sender) override
    {
        m_frame.NotifyFieldChanged(static_cast<long>(fieldId), static_cast<unsigned>(changeFlags), first.Value(),
                                   sender, 0);
    }
    void OnSignalFieldChanged(int slot, long long dataId, long long value) override
    {
        if (slot != 0)
            m_frame.NotifySignalFieldChanged(static_cast<long>(dataId), slot, static_cast<long>(value));
    }
    void OnProcessingStateChange(int code) override { m_frame.NotifyProcessingState(code); }
    void OnApplyPendingUpdates(bool withViews) override
    {
        if (withViews)
            m_frame.ApplyPendingUpdates();
    }

private:
    CMainFrame& m_frame;
};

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
        setGeometry(0, 0, kVideoWidth, kVideoHeight);
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The panes hide while the window goes; their signals must not reach a frame half destroyed.
    for (QDockWidget* pane : m_panes)
        if (pane)
            pane->disconnect(this);
    m_app.Services().Notifications().RemoveListener(m_changeListener.get());
    qApp->removeEventFilter(this);
    {
        std::unique_lock lock(m_receiverMutex);
        m_receiverSnapshot.clear();
    }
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
        addAction(action);
        m_commands[info.id] = action;
    }
}

void CMainFrame::CreateMenus()
{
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
    connect(m_chartMenu, &QMenu::aboutToShow, this, [this] {
        if (ChartWindow* chart = ActiveChart())
            chart->View().FillChartPopup(*m_chartMenu);
    });
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::UpdateChartMenu);
}

void CMainFrame::UpdateChartMenu()
{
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
    m_progressLabel->setFixedWidth(kProgressLabelWidth);
    m_progressLabel->setTextFormat(Qt::PlainText);
    m_progressBar = new QProgressBar(bar);
    m_progressBar->setObjectName("StatusProgress");
    m_progressBar->setTextVisible(false);
    bar->addWidget(m_progressLabel);
    bar->addWidget(m_progressBar, 1);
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

void CMainFrame::CreatePanes()
{
    if (m_interfaceReady)
        return;
    setWindowTitle(kFrameTitle);
    for (int index : {kPanePortfolio, kPaneInformation, kPaneMessages, kPaneTasks}) {
        if (m_panes[index])
            continue;
        const PaneInfo& info = GetPaneInfo(index);
        auto* pane = new QDockWidget(QString::fromLatin1(info.title), this);
        pane->setObjectName(info.objectName);
        pane->setAllowedAreas(Qt::AllDockWidgetAreas);
        if (index == kPanePortfolio) {
            m_portfolioServices = std::make_unique<PortfolioPaneServices>(m_app, *this);
            auto* portfolio = new PortfolioPane(*m_portfolioServices, pane);
            connect(portfolio, &views::CPortfolioWindow::captionChanged, pane,
                    [pane](const QString& caption) { pane->setToolTip(caption); });
            pane->setWidget(portfolio);
        } else {
            pane->setWidget(MakeDefaultPaneContent(index, pane));
        }
        connect(pane, &QDockWidget::visibilityChanged, this, [this] { UpdateCommandStates(); });
        m_panes[index] = pane;
        pane->show();
        if (index == kPanePortfolio) {
            addDockWidget(Qt::LeftDockWidgetArea, pane);
            m_panesPending = true;
        } else if (index == kPaneInformation) {
            splitDockWidget(m_panes[kPanePortfolio], pane, Qt::Vertical);
        } else if (index == kPaneMessages) {
            addDockWidget(Qt::BottomDockWidgetArea, pane);
        } else {
            splitDockWidget(m_panes[kPaneMessages], pane, Qt::Horizontal);
        }
    }
    if (m_app.Pool() && !dynamic_cast<InfoPane*>(PaneContent(kPaneInformation))) {
        auto* info = new InfoPane(m_app, *this, m_dialogs);
        info->SetChartOpener([this](long fieldId, long dataId, long groupId, long viewId) {
            OpenChartView(fieldId, dataId, groupId, viewId);
        });
        SetPaneContent(kPaneInformation, info);
    }
    RefreshReceiverSnapshot();
    ApplyPaneSizes();
    // Once the window has its final size the shares of the rows are applied again.
    QTimer::singleShot(0, this, &CMainFrame::ApplyPaneSizes);
    m_interfaceReady = true;
    UpdateCommandStates();
}

void CMainFrame::ApplyPaneSizes()
{
    if (!m_panes[kPanePortfolio] || !m_panes[kPaneInformation] || !m_panes[kPaneMessages] || !m_panes[kPaneTasks])
        return;
    const bool video = m_app.Options().IsVideo();
    resizeDocks({m_panes[kPanePortfolio]}, {kLeftPaneWidth}, Qt::Horizontal);
    resizeDocks({m_panes[kPaneMessages]}, {video ? kVideoBottomPaneHeight : kBottomPaneHeight}, Qt::Vertical);
    resizeDocks({m_panes[kPanePortfolio], m_panes[kPaneInformation]}, {kPortfolioShare, kInformationShare},
                Qt::Vertical);
    const int width = std::max(this->width(), 1);
    resizeDocks({m_panes[kPaneMessages], m_panes[kPaneTasks]},
                {width * (video ? kVideoMessagesShare : kMessagesShare) / kPercent,
                 width * (video ? kVideoTasksShare : kTasksShare) / kPercent},
                Qt::Horizontal);
}

void CMainFrame::ShowMaximisedOnScreen()
{
    if (const QScreen* screen = this->screen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

void CMainFrame::StartInterface()
{
    CreatePanes();
    if (m_app.Options().RestoresWorkspace())
        LoadWorkspace();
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
        m_app.Services().ClearNewToolbarButtonsRequest();
        m_workspace->OfferNewToolbarButtons(*this);
    }
}

void CMainFrame::SetPaneContent(int index, QWidget* content)
{
    if (index < 0 || index >= kPaneCount || !m_panes[index] || !content)
        return;
    QWidget* old = m_panes[index]->widget();
    m_panes[index]->setWidget(content);
    RefreshReceiverSnapshot();
    if (old && old != content)
        old->deleteLater();
}

QWidget* CMainFrame::PaneContent(int index) const
{
    return index >= 0 && index < kPaneCount && m_panes[index] ? m_panes[index]->widget() : nullptr;
}

MessageListPane* CMainFrame::DefaultMessagePane() const
{
    return qobject_cast<MessageListPane*>(PaneContent(kPaneMessages));
}

// ---- panes ----

QDockWidget* CMainFrame::Pane(int index) const
{
    return index >= 0 && index < kPaneCount ? m_panes[index] : nullptr;
}

bool CMainFrame::IsPaneVisible(int index) const
{
    QDockWidget* pane = Pane(index);
    return pane && !pane->isHidden();
}

void CMainFrame::ShowPane(int index, bool show)
{
    QDockWidget* pane = Pane(index);
    if (!pane || !m_interfaceReady)
        return;
    // The dock layout shares a row among its visible panes itself.
    pane->setVisible(show);
    UpdateCommandStates();
}

void CMainFrame::TogglePane(int index)
{
    ShowPane(index, !IsPaneVisible(index));
}

void CMainFrame::ToggleAllDockedViews(bool remember)
{
    if (!m_interfaceReady)
        return;
    std::array<bool, kPaneCount> visible{};
    bool anyVisible = false;
    for (int i = 0; i < kPaneCount; ++i) {
        visible[i] = IsPaneVisible(i);
        anyVisible = anyVisible || visible[i];
    }
    if (remember && !anyVisible) {
        for (int i = kPaneCount - 1; i >= 0; --i)
            if (m_panes[i] && (!m_anyRemembered || m_rememberedVisible[i]))
                ShowPane(i, true);
        return;
    }
    for (int i = 0; i < kPaneCount; ++i)
        if (visible[i])
            ShowPane(i, false);
    if (remember) {
        m_rememberedVisible = visible;
        m_anyRemembered = anyVisible;
    }
}

void CMainFrame::SetTitleIfIconic(const std::string& text)
{
    if (isMinimized())
        setWindowTitle(QString::fromStdString(text));
}

void CMainFrame::WidenPortfolioPane(int minimumWidth)
{
    QDockWidget* pane = Pane(kPanePortfolio);
    if (!pane || pane->isHidden() || pane->isFloating() || dockWidgetArea(pane) != Qt::LeftDockWidgetArea)
        return;
    const int inside = pane->widget() ? pane->widget()->width() : pane->width();
    if (inside >= minimumWidth)
        return;
    const int outer = pane->width() - inside + minimumWidth;
    resizeDocks({pane}, {std::min(outer, width() / 2)}, Qt::Horizontal);
}

void CMainFrame::GetPortfolioPaneSize(int& width, int& height) const
{
    width = height = 0;
    const QDockWidget* pane = Pane(kPanePortfolio);
    if (!pane || pane->isHidden())
        return;
    constexpr int kBorder = 2;
    width = pane->frameGeometry().width() + kBorder;
    height = pane->frameGeometry().height();
}

// ---- commands ----

QAction* CMainFrame::Command(int id) const
{
    const auto found = m_commands.find(id);
    return found == m_commands.end() ? nullptr : found->second;
}

QToolBar* CMainFrame::Toolbar(int id) const
{
    const auto found = m_toolbars.find(id);
    return found == m_toolbars.end() ? nullptr : found->second;
}

std::vector<QToolBar*> CMainFrame::Toolbars() const
{
    std::vector<QToolBar*> bars;
    for (const auto& [id, bar] : m_toolbars)
        bars.push_back(bar);
    return bars;
}

void CMainFrame::InstallHandlers()
{
    m_handlers[kCmdToggleAllDockedViews] = [this] { ToggleAllDockedViews(true); };
    m_handlers[kCmdTogglePortfolioView] = [this] { TogglePane(kPanePortfolio); };
    m_handlers[kCmdToggleInformationView] = [this] { TogglePane(kPaneInformation); };
    m_handlers[kCmdToggleCurrentTasks] = [this] { TogglePane(kPaneTasks); };
    m_handlers[kCmdToggleMessages] = [this] { TogglePane(kPaneMessages); };
    m_handlers[kCmdBrowseWorkDirectory] = [this] {
        const std::string folder = BrowseForFolder("Please select a new work directory.", m_app.GetWorkDirectory());
        if (!folder.empty())
            m_app.ChangeWorkDirectory(folder, kAskToConvert, false, false, false);
    };
    m_handlers[kCmdCompactPortfolio] = [this] {
        if (m_dialogs.AskYesNo(this, "Compact Portfolio Files",
                               "Would you like to compact the portfolio files?\n\nThis operation attempts to reduce "
                               "the amount of\ndisk space the portfolio files currently occupy.\n\nIt may also "
                               "improve the speed with which\nOrvanta processes its data."))
            m_app.CompactPortfolio(false, false, nullptr);
        else
            m_app.Processing().AcknowledgePendingMessage(false);
    };
    m_handlers[kCmdRepairPortfolio] = [this] {
        if (m_dialogs.AskYesNo(this, "Repair Portfolio Files",
                               "Would you like to repair the portfolio files?\n\nThis operation repairs "
                               "inconsistencies in the way\nportfolio fields and other information are stored.\nIt "
                               "is typically only necessary when recommended in\na message or by Orvanta technical "
                               "support."))
            m_app.RepairPortfolio(false);
    };
    m_handlers[kCmdImportFunctions] = [this] { ImportFunctionFiles(); };
    CElfLibraryInspector::Install();
    for (const auto& [command, kind] : {std::pair{kCmdDefineFunctions, kFunctionDefFunction},
                                        std::pair{kCmdDefineEntryExitSystems, kFunctionDefSystem},
                                        std::pair{kCmdDefineAlertDefinitions, kFunctionDefAlert},
                                        std::pair{kCmdDefineQuantisets, kFunctionDefSolution}})
        m_handlers[command] = [this, kind = kind] {
            CFunctionDefSelectDialog browser(static_cast<short>(kind), MakeDefinitionContext(*this, m_app, m_dialogs),
                                             this);
            browser.exec();
        };
    m_handlers[kCmdImportData] = [this] { m_app.RunImportWizard(0); };
    m_handlers[kCmdStreamIntradayData] = [this] {
        if (ImportSetup* import = m_app.Import())
            import->IsStreaming() ? import->StopStreaming(false) : import->StartStreaming(false);
        UpdateCommandStates();
    };
    m_handlers[kCmdUpdateSolutionService] = [this] { m_app.Service().UpdateSolutionService(this); };
    m_handlers[kCmdDefineExchanges] = [this] {
        dialogs::CExchangeSelectionDialog dialog(m_app.DataDialogs(), this);
        dialog.exec();
    };
    m_handlers[kCmdModifyDisplayFields] = [this] {
        const CCurrentSelection selection = GetCurrentSelection(true);
        if (selection.groupId > 0)
            m_app.DataDialogs().RunGroupDialog(this, selection.groupId, 3);
    };
    m_handlers[kCmdConfigureDataSources] = [this] {
        dialogs::CSourceSelectionDialog dialog(m_app.DataDialogs(), this);
        dialog.exec();
    };
    m_handlers[kCmdExportFunctions] = [this] { FileCommands().ExportFunctions(); };
    m_handlers[kCmdImportQuantiset] = [this] { ImportSolutionFiles(); };
    m_handlers[kCmdExportQuantiset] = [this] { FileCommands().ExportQuantiset(); };
    m_handlers[kCmdCustomizeToolbars] = [this] { CustomizeToolbars(); };
    m_handlers[kCmdDefineFieldFormats] = [this] {
        dialogs::PortfolioFormatStore store(m_app.Pool(), nullptr, kFormatsTag);
        dialogs::CFormatSelectionDialog dialog(store, m_dialogs, this);
        dialog.exec();
    };
    m_handlers[kCmdOptions] = [this] {
        dialogs::COptionsSheet sheet({m_app.Pool(), nullptr, &m_app.LowerLayers().Options(), &m_dialogs}, this);
        sheet.exec();
    };
    m_handlers[kCmdToggleProcessing] = [this] { m_app.Processing().ToggleProcessing(); };
    m_handlers[kCmdDisplayTaskDetails] = [this] { m_app.Processing().ShowTaskDetails(); };
    m_handlers[kCmdPerformMessageAction] = [this] { m_app.Processing().ShowPendingMessageDetails(); };
    m_handlers[kCmdCheckMessage] = [this] { m_app.Processing().CheckPendingMessage(); };
    m_handlers[kCmdCloseAllWindows] = [this] { CloseAllViews(false, false, false); };
    m_handlers[kCmdNewChart] = [this] {
        const CCurrentSelection selection = GetCurrentSelection(false);
        if (selection.viewKind == CCurrentSelection::kChart) {
            // From a chart the command changes that chart's fields instead of opening another.
            QTimer::singleShot(0, this, [this] {
                if (ChartWindow* chart = ActiveChart())
                    chart->View().RunCommand(CSeriesChartView::kCmdAddChangeFields);
            });
            return;
        }
        OpenChartView(selection.fieldId, selection.dataId, selection.groupId,
                      selection.fieldId != 0 ? 0 : viewmodel::kDefaultViewId);
    };
    m_handlers[kCmdNewSpreadsheet] = [this] {
        const CCurrentSelection selection = GetCurrentSelection(false);
        OpenSpreadsheetView(selection.fieldId, selection.dataId, selection.groupId, 0);
    };
    for (int id : {kCmdExportData, kCmdViewToday, kCmdSelectDisplayDate, kCmdViewNextDay, kCmdViewPreviousDay,
                   kCmdEditCut, kCmdEditCopy, kCmdEditPaste})
        m_handlers[id] = [this, id] {
            if (PortfolioPane* pane = PortfolioPaneWindow())
                pane->Tree().RunCommand(PortfolioPaneCommandOf(id));
        };
    m_handlers[kCmdResizeForHelpPanel] = [this] { ResizeForHelpPanel(); };
    m_handlers[kCmdAbout] = [this] { ShowWelcome(kWelcomeAbout); };
    m_handlers[kCmdDisplayWelcome] = [this] { ShowWelcome(kWelcomeMenu); };
    m_handlers[kCmdTutorials] = [this] { ShowWelcome(kWelcomeTutorials); };
    m_handlers[kCmdGettingStarted] = [this] { m_app.WinHelp(0, COrvantaApp::kHelpContext); };
    m_handlers[kCmdHelpTopics] = [this] { m_app.WinHelp(0, COrvantaApp::kHelpIndex); };
    m_handlers[kCmdVideoHelp] = [this] { ShowAllHelpTopics(this); };
    m_handlers[kCmdLocateData] = [this] { OpenWebPage(WebAddress(kDataSourcesPageSetting)); };
    m_handlers[kCmdVisitProductSite] = [this] { OpenWebPage(WebAddress(kProductSiteSetting)); };
    m_handlers[kCmdVisitMakerSite] = [this] { OpenWebPage(WebAddress(kMakerSiteSetting)); };
    m_handlers[kCmdDiagnosticWindowSize] = [this] {
        showNormal();
        setGeometry(0, 0, kVideoWidth, kVideoHeight);
    };
    m_handlers[kCmdCloseBackgroundProcessing] = [this] { OnCloseBackgroundProcessing(); };
    m_handlers[kCmdOpenOrvanta] = [this] { RestoreFromTray(); };
    m_handlers[kCmdExit] = [this] { close(); };
    m_handlers[kCmdDefineTradingStyles] = [this] { RunTradingStyleList(m_app, this, 0, 0); };
    for (const auto& [command, kind] : {std::pair{kCmdAddNewField, dialogs::kWizardProposeCalculation},
                                        std::pair{kCmdAddAlertField, dialogs::kWizardAlert},
                                        std::pair{kCmdAddCalculationField, dialogs::kWizardCalculation},
                                        std::pair{kCmdAddCommitteeField, dialogs::kWizardCommittee},
                                        std::pair{kCmdAddRawDataField, dialogs::kWizardManual},
                                        std::pair{kCmdAddOptimalSignalField, dialogs::kWizardOptimalSignal},
                                        std::pair{kCmdAddPredictionField, dialogs::kWizardPrediction},
                                        std::pair{kCmdAddSignalAnalysisFields, dialogs::kWizardSignalAnalysis},
                                        std::pair{kCmdAddCompleteQuantiset, dialogs::kWizardQuantiset},
                                        std::pair{kCmdAddEntryExitField, dialogs::kWizardEntryExit}})
        if (dialogs::CNewFieldSheet::IsKindAvailable(dialogs::FieldPageRegistry::Standard(), kind))
            m_handlers[command] = [this, kind = kind] {
                const CCurrentSelection selection = GetCurrentSelection(false);
                Fields().AddField(selection.dataId, selection.dataId != 0 ? 0 : selection.groupId, kind);
            };
    m_handlers[kCmdModifyField] = [this] {
        const CCurrentSelection selection = GetCurrentSelection(false);
        if (selection.fieldId > 0)
            Fields().ModifyField(selection.fieldId, selection.dataId, selection.groupId, dialogs::kEditPageFirst);
        else if (selection.dataId > 0)
            m_app.DataDialogs().RunSeriesDialog(this, selection.dataId, selection.groupId,
                                                dialogs::CDataSheet::kFieldsPage);
        else if (selection.groupId > 0)
            m_app.DataDialogs().RunGroupDialog(this, selection.groupId, kGroupFieldsPage);
    };
    m_handlers[kCmdAnalyzeField] = [this] { AnalyzeField(); };
}

void CMainFrame::AnalyzeField()
{
    CCurrentSelection selection = GetCurrentSelection(false);
    if (selection.fieldId <= 0) {
        dialogs::CSelectionDialog chooser(tr("Select a Field to Analyze"), tr("Select a field to analyze."),
                                          m_app.Pool(), nullptr, this);
        chooser.SetSource(selection.dataId, selection.groupId);
        chooser.Tree()->SetContentFlags(selection.dataId > 0 ? dialogs::kSelectSignals | dialogs::kSelectOneSource
                                                             : dialogs::kSelectPortfolio,
                                        false);
        if (chooser.exec() != QDialog::Accepted || chooser.GetSelection().fieldId <= 0)
            return;
        const dialogs::CSelectionDialog::Selection& chosen = chooser.GetSelection();
        selection.fieldId = chosen.fieldId;
        if (selection.dataId <= 0) {
            selection.dataId = chosen.seriesId;
            selection.groupId = chosen.groupId;
        }
    }
    Fields().ModifyField(selection.fieldId, selection.dataId, selection.groupId, dialogs::kEditPageAnalysis);
}

FieldCommands& CMainFrame::Fields()
{
    if (!m_fieldCommands)
        m_fieldCommands = std::make_unique<FieldCommands>(m_app, *this, m_dialogs);
    return *m_fieldCommands;
}

bool CMainFrame::IsCommandEnabled(int id) const
{
    if (id >= kCmdRecentFirst && id <= kCmdRecentLast)
        return m_interfaceReady;
    const CommandInfo* info = FindFrameCommand(id);
    if (!info || !m_handlers.count(id))
        return false;
    if (!m_interfaceReady && !info->whileNotReady)
        return false;
    const ProcessingControl& processing = m_app.Processing();
    if (const int paneCommand = PortfolioPaneCommandOf(id)) {
        PortfolioPane* pane = PortfolioPaneWindow();
        if (!pane || !m_app.IsWorkDirectoryOpen() || !m_app.Pool())
            return false;
        // The edit commands belong to whichever window has the focus; only the pane's are served.
        if (IsEditCommand(id) && !pane->isAncestorOf(QApplication::focusWidget()))
            return false;
        return pane->Tree().IsCommandEnabled(paneCommand);
    }
    switch (id) {
    case kCmdBrowseWorkDirectory:
        return m_app.IsWorkDirectoryOpen();
    case kCmdCompactPortfolio:
    case kCmdRepairPortfolio:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() && !m_app.IsRepairing();
    case kCmdOptions:
    case kCmdDefineFieldFormats:
    case kCmdDefineTradingStyles:
    case kCmdImportFunctions:
    case kCmdExportFunctions:
    case kCmdDefineFunctions:
    case kCmdDefineEntryExitSystems:
    case kCmdDefineAlertDefinitions:
    case kCmdDefineQuantisets:
    case kCmdImportQuantiset:
    case kCmdDefineExchanges:
    case kCmdConfigureDataSources:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool();
    case kCmdImportData:
        return m_app.IsWorkDirectoryOpen() && m_app.Import() && !m_app.AreManagersStopped();
    case kCmdUpdateSolutionService:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() && !m_app.AreManagersStopped();
    case kCmdExportQuantiset:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool();
    case kCmdToggleProcessing:
        return processing.HasManagers();
    case kCmdDisplayTaskDetails:
        return processing.HasManagers() && processing.HasTasks();
    case kCmdPerformMessageAction:
    case kCmdCheckMessage:
        return processing.HasManagers() && processing.HasPendingMessage();
    case kCmdCloseAllWindows:
        return !m_mdiArea->subWindowList().isEmpty();
    case kCmdNewChart:
    case kCmdNewSpreadsheet:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() && GetCurrentSelection(false).dataId > 0;
    case kCmdModifyDisplayFields:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() && GetCurrentSelection(true).groupId > 0;
    case kCmdAddNewField:
    case kCmdAddAlertField:
    case kCmdAddCalculationField:
    case kCmdAddCommitteeField:
    case kCmdAddRawDataField:
    case kCmdAddOptimalSignalField:
    case kCmdAddPredictionField:
    case kCmdAddSignalAnalysisFields:
    case kCmdAddCompleteQuantiset:
    case kCmdAddEntryExitField: {
        const CCurrentSelection selection = GetCurrentSelection(false);
        // Manual entry needs a data series; the other kinds take a group too.
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() &&
               (selection.dataId > 0 || (id != kCmdAddRawDataField && selection.groupId > 0));
    }
    case kCmdModifyField: {
        // A field, a series or a group: each has its properties.
        const CCurrentSelection selection = GetCurrentSelection(false);
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() &&
               (selection.fieldId > 0 || selection.dataId > 0 || selection.groupId > 0);
    }
    case kCmdAnalyzeField:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() && GetCurrentSelection(false).dataId > 0;
    case kCmdAbout:
    case kCmdDisplayWelcome:
    case kCmdTutorials:
        return m_welcome != nullptr;
    case kCmdGettingStarted:
    case kCmdHelpTopics:
        return HasHelpFile();
    case kCmdLocateData:
        return !WebAddress(kDataSourcesPageSetting).empty();
    case kCmdVisitProductSite:
        return !WebAddress(kProductSiteSetting).empty();
    case kCmdVisitMakerSite:
        return !WebAddress(kMakerSiteSetting).empty();
    case kCmdDiagnosticWindowSize:
        return m_app.Options().IsDiagnostic();
    case kCmdCloseBackgroundProcessing:
    case kCmdOpenOrvanta:
        return HasTray();
    default:
        break;
    }
    return true;
}

FunctionFileCommands& CMainFrame::FileCommands()
{
    if (!m_fileCommands) {
        m_fileCommands = std::make_unique<FunctionFileCommands>(m_app, m_dialogs, this);
        m_fileCommands->SetQuantisetChooser([this](long& quantisetId, int& version) {
            CQuantisetExportDialog chooser(MakeDefinitionContext(*this, m_app, m_dialogs), this);
            if (chooser.exec() != QDialog::Accepted || chooser.SelectedQuantisetId() == 0)
                return false;
            quantisetId = chooser.SelectedQuantisetId();
            version = chooser.FormatVersion();
            return true;
        });
    }
    return *m_fileCommands;
}

long CMainFrame::ImportFunctionFiles()
{
    // While the interface is not ready nothing is imported.
    return m_interfaceReady ? FileCommands().ImportFunctionFiles() : 0;
}

long CMainFrame::ImportSolutionFiles()
{
    // While the interface is not ready nothing is imported.
    return m_interfaceReady ? FileCommands().ImportSolutionFiles() : 0;
}

bool CMainFrame::IsCommandChecked(int id) const
{
    switch (id) {
    case kCmdTogglePortfolioView:
        return IsPaneVisible(kPanePortfolio);
    case kCmdToggleInformationView:
        return IsPaneVisible(kPaneInformation);
    case kCmdToggleCurrentTasks:
        return IsPaneVisible(kPaneTasks);
    case kCmdToggleMessages:
        return IsPaneVisible(kPaneMessages);
    case kCmdToggleProcessing:
        return m_app.Processing().IsProcessingStopped();
    case kCmdStreamIntradayData:
        return m_app.Import() && m_app.Import()->IsStreaming();
    default:
        break;
    }
    return false;
}

void CMainFrame::UpdateCommandStates()
{
    for (const auto& [id, action] : m_commands) {
        action->setEnabled(IsCommandEnabled(id));
        if (action->isCheckable())
            action->setChecked(IsCommandChecked(id));
    }
    if (m_recentMenu)
        for (QAction* action : m_recentMenu->actions())
            action->setEnabled(IsCommandEnabled(action->data().toInt()));
}

bool CMainFrame::RunCommand(int id)
{
    if (!IsCommandEnabled(id))
        return false;
    if (id >= kCmdRecentFirst && id <= kCmdRecentLast) {
        m_app.OnOpenRecentFile(id - kCmdRecentFirst);
        RefreshRecentDirectories();
        return true;
    }
    const auto handler = m_handlers.find(id);
    if (handler == m_handlers.end())
        return false;
    handler->second();
    return true;
}

void CMainFrame::RefreshRecentDirectories()
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    const std::vector<std::string> recent = m_app.RecentWorkDirectories();
    for (std::size_t i = 0; i < recent.size() && static_cast<int>(i) < kRecentCount; ++i) {
        QAction* action = m_recentMenu->addAction(QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(recent[i])));
        const int id = kCmdRecentFirst + static_cast<int>(i);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    m_recentMenu->setEnabled(!recent.empty());
}

void CMainFrame::CustomizeToolbars()
{
    ToolbarSheet sheet(
        DefaultToolbars(), [this](int id) { return Toolbar(id); }, [this](int id) { return Command(id); }, this);
    if (sheet.exec() == QDialog::Accepted)
        sheet.Apply();
}

void CMainFrame::ResizeForHelpPanel()
{
    if (!m_interfaceReady)
        return;
    m_maximisedBeforeHelpLayout = isMaximized();
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    showNormal();
    setGeometry(area.left(), area.top(), area.width() * kHelpLayoutPercent / kPercent, area.height());
}

bool CMainFrame::HasHelpFile() const
{
    std::error_code ec;
    return std::filesystem::is_regular_file(m_app.GetHelpFile(), ec);
}

std::string CMainFrame::WebAddress(const char* name) const
{
    return m_app.GetProfile().GetString(kSettingsSection, name);
}

// ---- notifications ----

void CMainFrame::AddNotificationWindow(CNotificationWindow* window)
{
    if (window &&
        std::find(m_notificationWindows.begin(), m_notificationWindows.end(), window) == m_notificationWindows.end())
        m_notificationWindows.push_back(window);
    RefreshReceiverSnapshot();
}

void CMainFrame::RemoveNotificationWindow(CNotificationWindow* window)
{
    std::erase(m_notificationWindows, window);
    RefreshReceiverSnapshot();
}

void CMainFrame::RefreshReceiverSnapshot()
{
    std::vector<CNotificationWindow*> receivers;
    for (int index : {kPanePortfolio, kPaneInformation})
        if (auto* receiver = dynamic_cast<CNotificationWindow*>(PaneContent(index)))
            receivers.push_back(receiver);
    receivers.insert(receivers.end(), m_notificationWindows.begin(), m_notificationWindows.end());
    std::unique_lock lock(m_receiverMutex);
    m_receiverSnapshot = std::move(receivers);
}

std::vector<CNotificationWindow*> CMainFrame::NotificationReceivers() const
{
    // Off the main thread the widgets are not read: the snapshot the main thread keeps is used.
    if (!OnMainThread(this)) {
        std::shared_lock lock(m_receiverMutex);
        return m_receiverSnapshot;
    }
    // The portfolio and information panes first, then every registered window.
    std::vector<CNotificationWindow*> receivers;
    for (int index : {kPanePortfolio, kPaneInformation})
        if (auto* receiver = dynamic_cast<CNotificationWindow*>(PaneContent(index)))
            receivers.push_back(receiver);
    for (QMdiSubWindow* view : m_mdiArea->subWindowList())
        if (auto* receiver = dynamic_cast<CNotificationWindow*>(view->widget()))
            receivers.push_back(receiver);
    receivers.insert(receivers.end(), m_notificationWindows.begin(), m_notificationWindows.end());
    return receivers;
}

void CMainFrame::NotifySeriesChanged(long dataId, long groupId, unsigned changeFlags, long long extra)
{
    if (dataId == 0 && groupId == 0)
        return;
    for (CNotificationWindow* receiver : NotificationReceivers())
        receiver->OnSeriesChanged(dataId, groupId, changeFlags, extra);
}

void CMainFrame::NotifyFieldChanged(long fieldId, unsigned changeFlags, double date, long long extra1, long long extra2)
{
    if (fieldId <= 0)
        return;
    for (CNotificationWindow* receiver : NotificationReceivers())
        receiver->OnFieldDataChanged(fieldId, changeFlags, date, extra1, extra2);
}

bool CMainFrame::OpenChartView(long fieldId, long dataId, long groupId, long viewId)
{
    if (!OnMainThread(this) || !m_app.IsWorkDirectoryOpen())
        return false;
    // Its notices reach it on the main thread through the window list (the receivers' snapshot
    // for other threads holds the panes only).
    QMdiSubWindow* sub =
        OpenChartWindow(m_mdiArea, m_app.Pool(), m_dialogs,
                        {fieldId, dataId, groupId, viewId, m_restoringViews, FieldCreator(), ViewManager()});
    if (!sub)
        return false;
    // The Chart menu follows the window also while the program is not the active application.
    connect(sub, &QObject::destroyed, this, &CMainFrame::UpdateChartMenu, Qt::QueuedConnection);
    if (auto* chart = qobject_cast<ChartWindow*>(sub->widget())) {
        CSeriesChartView& view = chart->View();
        view.SetSpreadsheetOpener(
            [this](long data, long group, long viewId) { OpenSpreadsheetView(0, data, group, viewId); });
        view.SetFieldCreator(FieldCreator());
        view.SetViewManager(ViewManager());
        const SpreadsheetCommands commands = ViewCommands();
        view.SetFieldEditor([&view, edit = commands.editField](CViewField& field, int page) {
            edit(&view, field.GetShownFieldId(), field.GetDataId(), field.GetGroupId(), page);
        });
        view.SetFunctionInfo([&view, info = commands.functionInfo](long definitionId) { info(&view, definitionId); });
        view.SetHelp([&view, help = commands.help](const std::string& topic) { help(&view, topic); });
        // The status bar follows the field and the bar under the mouse.
        connect(&view, &CSeriesChartView::statusReadoutChanged, this,
                [commands](const CSeriesChartView::StatusReadout& readout) {
                    commands.showSeries(readout.groupId, readout.dataId);
                    commands.showText(kStatusField, readout.field);
                    commands.showDate(readout.date);
                    commands.showText(kStatusSpare, readout.value);
                });
        view.SetStreamingBarSource([this](long id, CStreamBar& bar) {
            CImportManager* manager = m_app.Import() ? m_app.Import()->Existing() : nullptr;
            if (manager)
                manager->GetCurrentStreamingBar(id, bar);
            return manager != nullptr;
        });
    }
    UpdateChartMenu();
    return true;
}

bool CMainFrame::OpenSpreadsheetView(long fieldId, long dataId, long groupId, long viewId)
{
    if (!OnMainThread(this) || !m_app.IsWorkDirectoryOpen())
        return false;
    SpreadsheetCommands commands = ViewCommands();
    commands.openChart = [this](long data, long group, long view) { OpenChartView(0, data, group, view); };
    return OpenSpreadsheetWindow(m_mdiArea, m_app.Pool(), m_dialogs,
                                 {fieldId, dataId, groupId, viewId, m_restoringViews, FieldCreator(), ViewManager()},
                                 std::move(commands)) != nullptr;
}

SpreadsheetCommands CMainFrame::ViewCommands()
{
    SpreadsheetCommands commands;
    commands.editField = [this](QWidget* parent, long field, long data, long group, int page) {
        Fields().ModifyField(field, data, group, page, parent);
    };
    commands.splitAdjust = [this](QWidget* parent, long data, const foundation::DateTime& date) {
        m_app.DataDialogs().RunSplitAdjustSheet(parent, data, date, 2, 1);
    };
    commands.functionInfo = [this](QWidget* parent, long definitionId) {
        CFunctionDefMoreDialog dialog(static_cast<std::int32_t>(definitionId),
                                      MakeDefinitionContext(*this, m_app, m_dialogs), parent);
        dialog.exec();
    };
    // The status bar follows the cell under the mouse; names are read again only when the field's
    // series or group changes or the panes were rewritten meanwhile.
    commands.showSeries =
        [this, shown = std::make_shared<std::tuple<long, long, std::string>>(-1, -1, "")](long groupId, long dataId) {
            auto& [group, data, series] = *shown;
            if (group == groupId && data == dataId && StatusPaneText(kStatusSeries) == series)
                return;
            ShowStatusSeries(groupId, dataId);
            *shown = {groupId, dataId, StatusPaneText(kStatusSeries)};
        };
    commands.showText = [this](int pane, const std::string& text) { SetStatusPaneText(pane, text); };
    commands.showDate = [this](const foundation::DateTime& date) {
        SetStatusPaneText(kStatusDate,
                          date.IsValid() && date.Value() != 0.0 ? m_app.Formats().FormatDate(date, 0) : std::string());
    };
    commands.help = [this](QWidget* parent, const std::string& topic) {
        // A numbered topic is the help file's; a named one the frame's help context.
        if (!topic.empty() && std::all_of(topic.begin(), topic.end(), [](char c) { return c >= '0' && c <= '9'; }))
            m_app.WinHelp(std::stoul(topic), COrvantaApp::kHelpContext);
        else
            ShowHelpContext(parent, topic);
    };
    return commands;
}

std::function<long(long, long)> CMainFrame::FieldCreator()
{
    return [this](long dataId, long groupId) {
        return Fields().AddField(dataId, groupId, dialogs::kWizardProposeCalculation);
    };
}

std::function<void(long, long)> CMainFrame::ViewManager()
{
    return [this](long dataId, long groupId) {
        m_app.DataDialogs().RunSeriesDialog(this, dataId, groupId, dialogs::CDataSheet::kViewsPage);
    };
}

void CMainFrame::ApplyPendingUpdates()
{
    if (!OnMainThread(this))
        return;
    for (CNotificationWindow* receiver : NotificationReceivers())
        receiver->ApplyPendingUpdates();
}

void CMainFrame::NotifySettingsChanged(int what)
{
    for (CNotificationWindow* receiver : NotificationReceivers())
        receiver->OnSettingsChanged(what);
}

void CMainFrame::NotifySignalFieldChanged(long dataId, long slot, long value)
{
    if (dataId == 0 || slot == 0)
        return;
    for (CNotificationWindow* receiver : NotificationReceivers())
        receiver->OnSignalFieldChanged(dataId, slot, value);
}

void CMainFrame::NotifyProcessingState(int code)
{
    for (CNotificationWindow* receiver : NotificationReceivers())
        receiver->OnProcessingStateChanged(code);
}

PortfolioPane* CMainFrame::PortfolioPaneWindow() const
{
    return dynamic_cast<PortfolioPane*>(PaneContent(kPanePortfolio));
}

void CMainFrame::SelectInPortfolioPane(long dataId, long groupId)
{
    PortfolioPane* pane = PortfolioPaneWindow();
    if (!pane)
        return;
    ShowPane(kPanePortfolio, true);
    pane->Tree().SelectRowOf(dataId, dataId != 0 ? groupId : groupId);
}

void CMainFrame::SelectPortfolioToday()
{
    if (PortfolioPane* pane = PortfolioPaneWindow())
        pane->Tree().SetDisplayDateToday(true);
}

bool CMainFrame::IsUserInputPending() const
{
    return OnMainThread(this) && SteadyMilliseconds() - m_lastInputMs.load() < kInputPendingMs;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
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

void CMainFrame::PostInfoUpdate(bool force)
{
    if (m_infoUpdatePosted && !force)
        return;
    m_infoUpdatePosted = true;
    PostFrameMessage(kFrameInfoUpdate, force ? 1 : 0);
}

void CMainFrame::PostFrameMessage(int message, long long wParam, long long lParam)
{
    // The frame is the context: a request still queued when the frame goes is dropped.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { OnFrameMessage(message, wParam, lParam); }, Qt::QueuedConnection);
}

void CMainFrame::OnFrameMessage(int message, long long wParam, long long lParam)
{
    switch (message) {
    case kFrameRestoreFromTray:
        RestoreFromTray();
        raise();
        activateWindow();
        return;
    case kFrameApplyPendingUpdates:
        m_app.Processing().HandleFrameMessage(message, wParam, lParam);
        if (wParam == 0)
            ApplyPendingUpdates();
        return;
    case kFrameInfoUpdate:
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
    if (index < kStatusGroup || index >= kStatusPaneCount)
        return;
    m_statusTexts[index] = text;
    m_statusLabels[index]->setText(QString::fromStdString(text));
    m_statusDirty = true;
}

std::string CMainFrame::StatusPaneText(int index) const
{
    return index >= kStatusGroup && index < kStatusPaneCount ? m_statusTexts[index] : std::string();
}

void CMainFrame::UpdateStatusBar()
{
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
    m_app.Pool()->ReleaseDatabase("MF:SB_SDID", portfolio);
    ShowStatusSeries(selection.groupId, selection.dataId);
    SetStatusPaneText(kStatusField, field);
    SetStatusPaneText(kStatusDate, "");
    SetStatusPaneText(kStatusSpare, "");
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
    m_progressBar->setRange(0, 0);
    LayoutStatusBar(true);
}

void CMainFrame::StepProgress()
{
    if (!OnMainThread(this) || !m_interfaceReady || !m_progressShown)
        return;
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
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

CCurrentSelection CMainFrame::GetCurrentSelection(bool paneOnly) const
{
    CCurrentSelection selection;
    if (!m_interfaceReady)
        return selection;
    if (const auto* source = dynamic_cast<const SelectionSource*>(PaneContent(kPanePortfolio)))
        source->GetSelectionInfo(selection);
    if (selection.valid || paneOnly)
        return selection;
    if (QMdiSubWindow* active = m_mdiArea->activeSubWindow())
        if (const auto* source = dynamic_cast<const SelectionSource*>(active->widget()))
            source->GetSelectionInfo(selection);
    return selection;
}

void CMainFrame::PumpMessages()
{
    if (!OnMainThread(this) || m_pumping)
        return;
    m_pumping = true;
    QCoreApplication::processEvents();
    m_pumping = false;
}

bool CMainFrame::ConfirmScreenshotChange()
{
    if (!m_interfaceReady || m_hiddenInTray)
        return true;
    return m_dialogs.Ask(this, "Screen Shot Mode Warning",
                         "This operation may change the appearance\nof the screen for screenshots.\n\nAre you sure "
                         "that you want to do this?",
                         DialogServices::Icon::Warning,
                         DialogServices::Buttons::OkCancel) == DialogServices::Answer::Ok;
}

void CMainFrame::WarnScreenshotChange()
{
    if (m_interfaceReady && !m_hiddenInTray)
        m_dialogs.Tell(this, "Screen Shot Mode Warning",
                       "This operation may change the appearance\nof the screen for screenshots.",
                       DialogServices::Icon::Warning);
}

// ---- services ----

bool CMainFrame::OpenWebPage(const std::string& address)
{
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web addresses leave the program, and only to the desktop's browser.
    const bool web = url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
    if (web && QDesktopServices::openUrl(url))
        return true;
    if (m_interfaceReady && !m_hiddenInTray)
        m_dialogs.Tell(this, "Web Browser Not Available",
                       "The desktop indicated that it could not open a web browser to visit:\n" + address +
                           "\n\nIf your browser did not open correctly, please check the Internet\nsettings on your "
                           "computer.",
                       DialogServices::Icon::Warning);
    return false;
}

std::string CMainFrame::BrowseForFolder(const std::string& title, const std::string& startFolder)
{
    if (m_hiddenInTray)
        return {};
    std::string folder = m_dialogs.ChooseFolder(this, title, startFolder);
    return folder;
}

void CMainFrame::ShowWelcome(int page)
{
    if (!m_welcome)
        return;
    if (page == kWelcomeClose) {
        if (m_welcome->IsOpen())
            m_welcome->Close();
        return;
    }
    m_welcome->Show(*this, page);
}

void CMainFrame::ShowHelpContext(QWidget* owner, const std::string& context)
{
    if (!m_interfaceReady)
        return;
    if (!m_helpContexts)
        m_helpContexts = std::make_unique<CHelpContextManager>(this, m_app.GetInstallDirectory());
    m_helpContexts->ShowContext(owner ? owner : this, context);
}

void CMainFrame::ShowAllHelpTopics(QWidget* owner)
{
    if (!m_interfaceReady)
        return;
    if (!m_helpContexts)
        m_helpContexts = std::make_unique<CHelpContextManager>(this, m_app.GetInstallDirectory());
    m_helpContexts->ShowAllTopics(owner ? owner : this);
}

void CMainFrame::PlayWelcomeVideo(QWidget* owner)
{
    if (!m_interfaceReady)
        return;
    if (!m_helpContexts)
        m_helpContexts = std::make_unique<CHelpContextManager>(this, m_app.GetInstallDirectory());
    m_helpContexts->PlayWelcomeVideo(owner ? owner : this);
}

void CMainFrame::RunStartOfDayTasks(bool skipFunctionUpdate, bool quiet)
{
    if (m_startOfDay)
        m_startOfDay(skipFunctionUpdate, quiet);
}

bool CMainFrame::LoadWorkspace()
{
    return m_workspace && m_workspace->Load(*this);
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
    if (m_workspace)
        m_workspace->CloseAllViews(*this, record, forWorkDirectory, quiet);
    else
        m_mdiArea->closeAllSubWindows();
}

bool CMainFrame::ClosePortfolioViews(bool saveWorkspace, bool forWorkDirectory, bool quiet, std::string* reason)
{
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

bool CMainFrame::PrepareClosePortfolio(bool quiet, std::string* reason)
{
    if (!QueryClosePortfolio(quiet, reason))
        return false;
    KillMidnightTimer();
    KillImportTimer();
    if (PortfolioPane* pane = PortfolioPaneWindow())
        pane->Tree().ClosePortfolio();
    if (!m_mdiArea->subWindowList().isEmpty()) {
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
    if (m_restoreViewsAfterChange) {
        RestoreViews(true);
        m_restoreViewsAfterChange = false;
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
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

void CMainFrame::OnClose()
{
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
    if (!HasTray())
        return;
    m_app.Processing().CloseAllTaskDetailDialogs();
    m_tray->ShowIcon();
    hide();
    m_hiddenInTray = true;
    m_applicationLockHeld = false;
    StartTrayCheckTimer();
}

void CMainFrame::RestoreFromTray()
{
    if (!m_hiddenInTray)
        return;
    show();
    raise();
    activateWindow();
    m_tray->HideIcon();
    m_hiddenInTray = false;
    if (m_app.Options().automationStart && !m_applicationLockHeld)
        m_applicationLockHeld = true;
    KillTrayCheckTimer();
}

void CMainFrame::StartImportTimer()
{
    m_importTimer->start(kImportTickMs);
}

void CMainFrame::KillImportTimer()
{
    m_importTimer->stop();
}

long long CMainFrame::MillisecondsToMidnight(double nowDays)
{
    const double nextMidnight = std::floor(nowDays) + 1.0;
    const auto seconds =
        static_cast<long long>((nextMidnight - nowDays) * foundation::kSecondsPerDay + kMidnightSlackSeconds);
    return (seconds + 1) * kMillisecondsPerSecond;
}

void CMainFrame::StartMidnightTimer()
{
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
    if (!m_hiddenInTray) {
        KillTrayCheckTimer();
        return;
    }
    if (!m_app.HasAuto()) {
        KillTrayCheckTimer();
        CloseApplication();
    }
}

} // namespace app
