// The main frame's panes: their creation and sizes, showing and hiding them, the portfolio pane's
// selection, and the change notices the frame hands on to its panes and views.

#include "app/frame/MainFrame.h"

#include "app/OrvantaApp.h"
#include "app/frame/ChartWindow.h"
#include "app/frame/InfoPane.h"
#include "app/frame/MainFrameParts.h"
#include "app/frame/PortfolioPane.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/services/LowerLayerServices.h"
#include "app/setup/ImportSetup.h"
#include "app/setup/ServiceSetup.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace app {

using mainframe::kFrameTitle;
using mainframe::kPercent;
using mainframe::OnMainThread;

namespace {

// Docked sizes and shares of the panes in their rows (video mode records with smaller panes).
constexpr int kLeftPaneWidth = 325;
// Video recording uses kVideoBottomPaneHeight and the video shares below in place of these; the
// left pane's width is the same in both modes.
constexpr int kBottomPaneHeight = 102;
constexpr int kVideoBottomPaneHeight = 70;
// These two are handed to resizeDocks as they stand. The dock layout fits such sizes to the room
// there is, so their ratio counts: the portfolio pane gets about three times the height of the
// information pane.
constexpr int kPortfolioShare = 75;
constexpr int kInformationShare = 25;
// Percentages of the frame's width. Each pair, 67 and 33 or 70 and 30, adds up to kPercent, so a
// change to one needs the opposite change to its partner.
constexpr int kMessagesShare = 67;
constexpr int kTasksShare = 33;
constexpr int kVideoMessagesShare = 70;
constexpr int kVideoTasksShare = 30;

} // namespace

// Builds the docks in a fixed order, because the information pane is split off the portfolio pane
// and the tasks pane off the messages pane, and splitDockWidget needs its first dock in the layout
// already. A finished interface is left alone, and docks that exist already are skipped.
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
        // QMainWindow recognises docks by object name when it saves and restores its state, so the
        // name must be unique and stay the same between runs.
        pane->setObjectName(info.objectName);
        pane->setAllowedAreas(Qt::AllDockWidgetAreas);
        if (index == kPanePortfolio) {
            // The portfolio pane keeps using this object by reference, so it is made first and
            // held by the frame. Replacing it while the pane lives would leave the pane with a
            // dead reference.
            m_portfolioServices = std::make_unique<PortfolioPaneServices>(m_app, *this);
            auto* portfolio = new PortfolioPane(*m_portfolioServices, pane);
            connect(portfolio, &views::CPortfolioWindow::captionChanged, pane,
                    [pane](const QString& caption) { pane->setToolTip(caption); });
            pane->setWidget(portfolio);
        } else {
            pane->setWidget(MakeDefaultPaneContent(index, pane));
        }
        // The signal also comes when the user closes a dock by its own button, a path that does
        // not go through ShowPane.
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
    // The information pane starts with default content and gets its real one only when there is a
    // database pool. The cast keeps an InfoPane that is already in place from being built again.
    if (m_app.Pool() && !dynamic_cast<InfoPane*>(PaneContent(kPaneInformation))) {
        SetPaneContent(kPaneInformation, new InfoPane(m_app, *this, m_dialogs));
    }
    // The portfolio pane was put into its dock directly and not through SetPaneContent, so the
    // receiver snapshot has to be brought up to date here, even when there is no pool.
    RefreshReceiverSnapshot();
    ApplyPaneSizes();
    // Once the window has its final size the shares of the rows are applied again, unless a saved
    // workspace has given the panes their sizes meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (!m_paneLayoutRestored)
            ApplyPaneSizes();
    });
    // ShowPane and ToggleAllDockedViews ignore calls until this is set, which is why the loop
    // above calls show() on the dock itself.
    m_interfaceReady = true;
    UpdateCommandStates();
}

// Sets the left width and bottom height first, then divides each area between its two panes. All
// four docks must exist; with one missing, nothing is resized.
void CMainFrame::ApplyPaneSizes()
{
    if (!m_panes[kPanePortfolio] || !m_panes[kPaneInformation] || !m_panes[kPaneMessages] || !m_panes[kPaneTasks])
        return;
    const bool video = m_app.Options().IsVideo();
    resizeDocks({m_panes[kPanePortfolio]}, {kLeftPaneWidth}, Qt::Horizontal);
    resizeDocks({m_panes[kPaneMessages]}, {video ? kVideoBottomPaneHeight : kBottomPaneHeight}, Qt::Vertical);
    resizeDocks({m_panes[kPanePortfolio], m_panes[kPaneInformation]}, {kPortfolioShare, kInformationShare},
                Qt::Vertical);
    // At least 1, so that the shares are never taken of zero. A frame 1000 wide gives messages 670
    // and tasks 330, or 700 and 300 in video mode.
    const int width = std::max(this->width(), 1);
    resizeDocks({m_panes[kPaneMessages], m_panes[kPaneTasks]},
                {width * (video ? kVideoMessagesShare : kMessagesShare) / kPercent,
                 width * (video ? kVideoTasksShare : kTasksShare) / kPercent},
                Qt::Horizontal);
}

// Puts new content into a dock and disposes of the old. A bad index, a missing dock or null
// content changes nothing, and ownership of the content then stays with the caller.
void CMainFrame::SetPaneContent(int index, QWidget* content)
{
    if (index < 0 || index >= kPaneCount || !m_panes[index] || !content)
        return;
    QWidget* old = m_panes[index]->widget();
    m_panes[index]->setWidget(content);
    // Must come before the old widget is deleted: the refresh closes the gate through which worker
    // threads could still reach it. The deletion itself waits for the event loop, so code running
    // inside the old widget can still return.
    RefreshReceiverSnapshot();
    if (old && old != content)
        old->deleteLater();
}

// Null for an index out of range, a dock not made yet or an empty dock. Callers can cast the
// result without a check, since casting null gives null.
QWidget* CMainFrame::PaneContent(int index) const
{
    return index >= 0 && index < kPaneCount && m_panes[index] ? m_panes[index]->widget() : nullptr;
}

// Null as soon as the messages dock holds some other widget, so callers must be ready for that.
MessageListPane* CMainFrame::DefaultMessagePane() const
{
    return qobject_cast<MessageListPane*>(PaneContent(kPaneMessages));
}

// ---- panes ----

QDockWidget* CMainFrame::Pane(int index) const
{
    return index >= 0 && index < kPaneCount ? m_panes[index] : nullptr;
}

// Asks isHidden and not isVisible, so a pane that has not been hidden itself counts as visible
// even while the frame is not on screen.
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

// Hides whatever panes are visible or, with remember set and none visible, brings back the
// remembered ones. With portfolio and messages showing, the first call hides and records those
// two, and the second shows just them again. Without remember it only hides, and the earlier
// record stays.
void CMainFrame::ToggleAllDockedViews(bool remember)
{
    if (!m_interfaceReady)
        return;
    // Taken before anything is hidden, since ShowPane changes what IsPaneVisible answers and this
    // is the state to be remembered.
    std::array<bool, kPaneCount> visible{};
    bool anyVisible = false;
    for (int i = 0; i < kPaneCount; ++i) {
        visible[i] = IsPaneVisible(i);
        anyVisible = anyVisible || visible[i];
    }
    // If nothing has been remembered yet, every existing pane is shown.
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

// Widens the pane until its content has the minimum width. Only a visible pane docked on the left
// is changed, and one that is wide enough already is never narrowed to fit.
void CMainFrame::WidenPortfolioPane(int minimumWidth)
{
    QDockWidget* pane = Pane(kPanePortfolio);
    if (!pane || pane->isHidden() || pane->isFloating() || dockWidgetArea(pane) != Qt::LeftDockWidgetArea)
        return;
    const int inside = pane->widget() ? pane->widget()->width() : pane->width();
    if (inside >= minimumWidth)
        return;
    // Adds what the dock itself takes around its content: a dock of 325 with 315 inside and a
    // minimum of 400 needs 410. The next line limits that to half the frame, so a frame 700 wide
    // allows 350.
    const int outer = pane->width() - inside + minimumWidth;
    resizeDocks({pane}, {std::min(outer, width() / 2)}, Qt::Horizontal);
}

// Gives 0 by 0 for a hidden or missing pane. The border is added to the width only: a pane 325
// wide is reported as 327, its height unchanged.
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

void CMainFrame::AddNotificationWindow(CNotificationWindow* window)
{
    // The list holds plain pointers and does not own the windows, so a window has to be removed
    // before it is destroyed. Null and repeated registrations add nothing.
    if (window &&
        std::find(m_notificationWindows.begin(), m_notificationWindows.end(), window) == m_notificationWindows.end())
        m_notificationWindows.push_back(window);
    RefreshReceiverSnapshot();
}

void CMainFrame::RemoveNotificationWindow(CNotificationWindow* window)
{
    // Removing a window that was never registered does no harm. The refresh that follows closes
    // its gate to worker threads.
    std::erase(m_notificationWindows, window);
    RefreshReceiverSnapshot();
}

// Rebuilds the list that worker threads notify from. It reads pane contents, so it belongs on the
// main thread, and it must run after every change to the panes' content or the registered windows.
// View windows are left out; they get queued notices instead.
void CMainFrame::RefreshReceiverSnapshot()
{
    std::vector<CNotificationWindow*> receivers;
    for (int index : {kPanePortfolio, kPaneInformation})
        if (auto* receiver = dynamic_cast<CNotificationWindow*>(PaneContent(index)))
            receivers.push_back(receiver);
    for (CNotificationWindow* window : m_notificationWindows)
        if (std::find(receivers.begin(), receivers.end(), window) == receivers.end())
            receivers.push_back(window);
    std::vector<std::shared_ptr<ReceiverGate>> gone;
    {
        std::unique_lock lock(m_receiverMutex);
        std::vector<std::shared_ptr<ReceiverGate>> gates;
        for (CNotificationWindow* receiver : receivers) {
            // A receiver that stays keeps its gate, so a worker with an older copy of the list
            // holds the very gate that is closed later. Going from A and B to B and C, B keeps its
            // gate, C gets a new one and A's is closed.
            const auto kept = std::find_if(m_receiverSnapshot.begin(), m_receiverSnapshot.end(),
                                           [&](const auto& gate) { return gate->Window() == receiver; });
            gates.push_back(kept != m_receiverSnapshot.end() ? *kept : std::make_shared<ReceiverGate>(receiver));
        }
        for (const auto& gate : m_receiverSnapshot)
            if (std::find(gates.begin(), gates.end(), gate) == gates.end())
                gone.push_back(gate);
        m_receiverSnapshot = std::move(gates);
    }
    // Outside the lock: a worker inside a receiver that leaves may still read the snapshot (a
    // notice it raises itself) before it comes out.
    for (const auto& gate : gone)
        gate->Close();
}

// For the main thread only, as it walks widgets. Open views come between the panes and the
// registered windows.
std::vector<CNotificationWindow*> CMainFrame::NotificationReceivers() const
{
    // The portfolio and information panes first, then every registered window.
    std::vector<CNotificationWindow*> receivers;
    for (int index : {kPanePortfolio, kPaneInformation})
        if (auto* receiver = dynamic_cast<CNotificationWindow*>(PaneContent(index)))
            receivers.push_back(receiver);
    const std::vector<CNotificationWindow*> views = ViewReceivers();
    receivers.insert(receivers.end(), views.begin(), views.end());
    receivers.insert(receivers.end(), m_notificationWindows.begin(), m_notificationWindows.end());
    return receivers;
}

// Calls every receiver on the calling thread, so a handler may run on a worker.
template <typename Call> void CMainFrame::ForEachReceiver(Call&& call)
{
    if (!OnMainThread(this)) {
        // Off the main thread the widgets are not read: the snapshot the main thread keeps is used.
        std::vector<std::shared_ptr<ReceiverGate>> gates;
        {
            std::shared_lock lock(m_receiverMutex);
            // Copied so that the lock is free during the calls; a receiver may then cause a
            // refresh, which needs the lock exclusively. The shared pointers keep the gates alive
            // meanwhile.
            gates = m_receiverSnapshot;
        }
        for (const auto& gate : gates)
            gate->Pass(call);
        return;
    }
    // A receiver may close windows (a sheet that ends itself, a box's event loop): each one is
    // called only while it is still one of the receivers.
    for (CNotificationWindow* receiver : NotificationReceivers()) {
        // Built anew before each call. If A closes B, B is skipped without being touched; a window
        // opened meanwhile waits for the next notice.
        const std::vector<CNotificationWindow*> now = NotificationReceivers();
        if (std::find(now.begin(), now.end(), receiver) != now.end())
            call(*receiver);
    }
}

std::vector<CNotificationWindow*> CMainFrame::ViewReceivers() const
{
    std::vector<CNotificationWindow*> receivers;
    for (QMdiSubWindow* view : m_mdiArea->subWindowList())
        if (auto* receiver = dynamic_cast<CNotificationWindow*>(view->widget()))
            receivers.push_back(receiver);
    return receivers;
}

// Hands the notices queued by workers to the views, in the order Take returns them, one view after
// another.
void CMainFrame::DeliverViewNotices()
{
    using Notice = ViewNotices::Notice;
    const std::vector<Notice> notices = m_viewNotices.Take();
    if (notices.empty())
        return;
    // Only the windows open now: a window opened after a notice reads its values fresh anyway.
    for (CNotificationWindow* view : ViewReceivers())
        for (const Notice& notice : notices)
            switch (notice.kind) {
            case Notice::kSeries:
                view->OnSeriesChanged(notice.series);
                break;
            case Notice::kField:
                view->OnFieldDataChanged(ViewNotices::FieldOf(notice));
                break;
            // The signal's value travels in sender: a worker's NotifySignalFieldChanged(12, 3, 5)
            // arrives here as 12, 3 and 5.
            case Notice::kSignal:
                view->OnSignalFieldChanged(notice.id, notice.other, static_cast<long>(notice.sender));
                break;
            }
}

// Dropped only when both ids are zero; a notice with just a group goes through. On the main thread
// ForEachReceiver reaches the views itself, so queuing there too would deliver twice.
void CMainFrame::NotifySeriesChanged(const foundation::SeriesNotice& notice)
{
    if (notice.dataId == 0 && notice.groupId == 0)
        return;
    // The view windows are the work area's children, which a worker must not walk: they get the
    // notice from the main thread at the next pending-updates pass.
    if (!OnMainThread(this))
        m_viewNotices.Add(notice);
    ForEachReceiver([&](CNotificationWindow& receiver) { receiver.OnSeriesChanged(notice); });
}

void CMainFrame::NotifyFieldChanged(const foundation::FieldNotice& notice)
{
    if (notice.fieldId <= 0)
        return;
    if (!OnMainThread(this))
        m_viewNotices.Add(notice);
    ForEachReceiver([&](CNotificationWindow& receiver) { receiver.OnFieldDataChanged(notice); });
    // Every field picker open in a dialog lets a deleted field go, whoever deleted it.
    if (notice.flags & CUDBDatabase::kChangeFieldDeleted)
        QMetaObject::invokeMethod(
            this, [id = notice.fieldId] { dialogs::CSelectionTreeCtrl::ForgetDeletedField(static_cast<long>(id)); },
            Qt::QueuedConnection);
}

void CMainFrame::ApplyPendingUpdates()
{
    if (!OnMainThread(this))
        return;
    // Queued notices come first, so that each view has heard of the changes before it is told to
    // apply them.
    DeliverViewNotices();
    ForEachReceiver([](CNotificationWindow& receiver) { receiver.ApplyPendingUpdates(); });
}

void CMainFrame::NotifySettingsChanged(int what)
{
    ForEachReceiver([&](CNotificationWindow& receiver) { receiver.OnSettingsChanged(what); });
}

// Unlike a series notice, this needs both numbers: a zero data id or a zero slot drops it.
void CMainFrame::NotifySignalFieldChanged(long dataId, long slot, long value)
{
    if (dataId == 0 || slot == 0)
        return;
    if (!OnMainThread(this))
        m_viewNotices.Add({ViewNotices::Notice::kSignal, dataId, slot, 0, 0.0, value});
    ForEachReceiver([&](CNotificationWindow& receiver) { receiver.OnSignalFieldChanged(dataId, slot, value); });
}

void CMainFrame::NotifyProcessingState(int code)
{
    ForEachReceiver([&](CNotificationWindow& receiver) { receiver.OnProcessingStateChanged(code); });
}

PortfolioPane* CMainFrame::PortfolioPaneWindow() const
{
    return dynamic_cast<PortfolioPane*>(PaneContent(kPanePortfolio));
}

// Shows the pane before selecting, so the row is not picked out of sight. Without a portfolio pane
// nothing happens.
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

// Merges requests: while the flag is set, unforced calls post nothing. A forced call is always
// posted and carries 1 in place of 0.
void CMainFrame::PostInfoUpdate(bool force)
{
    if (m_infoUpdatePosted && !force)
        return;
    m_infoUpdatePosted = true;
    PostFrameMessage(kFrameInfoUpdate, force ? 1 : 0);
}

} // namespace app
