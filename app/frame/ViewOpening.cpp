/*
 * Decides what a new view window shows, attaches watches to it and gives it its place in the
 * window area. SelectInitialView fills the document from a saved view or through the view select
 * dialog, and its result says whether there is anything to show. PlaceViewWindow takes the stored
 * rectangle or works out a cascaded one with CascadeOrigin and NewViewWindowRect, then shows the
 * window.
 */
#include "app/frame/ViewOpening.h"

#include "dialogs/common/SeriesGoneWatch.h"
#include "views/charts/WindowPlacement.h"
#include "views/viewdialogs/ViewSelectDialog.h"
#include "views/viewmodel/ViewFieldController.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace app {

// The returned function refers to the controller, which must outlive it, and reads the ids when
// called, not when made. A data id of 0 gives an empty function.
std::function<void()> ManageViewsOf(std::function<void(long, long)> manage, CViewFieldController& controller)
{
    if (!manage || controller.GetDataId() == 0)
        return nullptr;
    return [manage = std::move(manage), &controller] { manage(controller.GetDataId(), controller.GetGroupId()); };
}

bool SelectInitialView(CViewFieldController& doc, dialogs::DialogServices& dialogs, const ViewOpenRequest& request,
                       QMdiArea* area)
{
    // Only a positive id is restored directly; with 0 or -1000000 the selector path below runs
    // even while restoring.
    if (request.restoring && request.viewId > 0) {
        if (!doc.RestoreView(request.viewId))
            return false;
        doc.GetViewFields().RemoveUndefined();
        return !doc.GetViewFields().empty();
    }
    doc.SetViewSelector([&](CViewFieldController& controller) {
        CViewSelectDialog dialog(controller, dialogs,
                                 {.fieldId = request.fieldId,
                                  .viewId = request.viewId,
                                  .restoringWindows = false,
                                  .manageViews = ManageViewsOf(request.manageViews, controller),
                                  .createField = request.createField},
                                 area);
        // The list of a series deleted while it is up ends: its OK would open a window on nothing.
        return dialogs::ExecWatchingSeries(dialog,
                                           {.notices = request.notices,
                                            .boxes = &dialogs,
                                            .dataId = controller.GetDataId(),
                                            .seriesExists = request.seriesExists},
                                           [&dialog] { return dialog.Run(); }) == QDialog::Accepted;
    });
    const bool selected = doc.SelectViewFields();
    // The selector captures this call's arguments by reference, so it must not stay in the
    // document after the return.
    doc.SetViewSelector(nullptr);
    return selected && !doc.GetViewFields().empty();
}

dialogs::SeriesGoneWatch* WatchSeriesOfWindow(QMdiSubWindow& window, dialogs::DialogServices& dialogs, long dataId,
                                              std::function<bool(long dataId)> seriesExists)
{
    // Lives as long as the window; it closes the window once the dialogs over it have returned.
    auto* watch = new dialogs::SeriesGoneWatch(
        window, {.boxes = &dialogs, .dataId = dataId, .seriesExists = std::move(seriesExists), .quietAlone = true});
    watch->setParent(&window);
    return watch;
}

dialogs::SeriesGoneWatch* WatchFieldsOfWindow(QMdiSubWindow& window, dialogs::DialogServices& dialogs,
                                              std::function<bool()> everyFieldGone)
{
    auto* watch = new dialogs::SeriesGoneWatch(
        window, {.boxes = &dialogs, .everyFieldGone = std::move(everyFieldGone), .quietAlone = true});
    // The window owns the watch and deletes it along with itself.
    watch->setParent(&window);
    return watch;
}

namespace {

// The window a new one cascades from: the active one, else the newest shown one.
QMdiSubWindow* CascadeOrigin(QMdiArea* area, QMdiSubWindow* window)
{
    QMdiSubWindow* active = area->activeSubWindow();
    // A minimized or maximized window is passed over because its geometry does not tell where a
    // normal window stands.
    if (active && active != window && active->isVisible() && !active->isMinimized() && !active->isMaximized())
        return active;
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it != window && (*it)->isVisible() && !(*it)->isMinimized() && !(*it)->isMaximized())
            return *it;
    return nullptr;
}

} // namespace

QRect NewViewWindowRect(const QRect& area, const QRect* origin, int step)
{
    // An area of 1000 by 800 gives 750 by 600. In one of 400 by 300 the minimums win with 480 by
    // 320, and the next line cuts that back to 400 by 300.
    QSize size(std::max(kNewViewMinWidth, area.width() * 3 / 4), std::max(kNewViewMinHeight, area.height() * 3 / 4));
    size = size.boundedTo(area.size());
    QPoint at = area.topLeft();
    if (origin) {
        // With that 750 by 600 window and a step of 20, an origin at (180, 180) leads to (200,
        // 200), whose bottom at 800 just fits. The next step to (220, 220) would reach 820 and
        // goes back to the corner. QRect::right() is left plus width minus 1, hence the + 1 in the
        // test.
        at = origin->topLeft() + QPoint(step, step);
        // Past the area's edge the cascade starts again at its corner.
        if (at.x() + size.width() > area.right() + 1 || at.y() + size.height() > area.bottom() + 1 ||
            at.x() < area.left() || at.y() < area.top())
            at = area.topLeft();
    }
    // An area of 600 by 900 gives 480 by 675, so the width is then stretched to 600.
    QRect rect(at, size);
    // A window that would stand narrower than tall reaches to the area's right edge instead.
    if (rect.width() < rect.height())
        rect.setRight(area.right());
    return rect;
}

void PlaceViewWindow(QMdiSubWindow* window, QMdiArea* area, const ViewWindowPlacement& placement)
{
    const QRect visible = area->viewport()->rect();
    // The stored right and bottom lie just past the window, while QRect's second corner is inside
    // it: left 100 and right 500 become 100 to 499, a width of 400.
    const QRect stored(QPoint(placement.left, placement.top), QPoint(placement.right - 1, placement.bottom - 1));
    if (placement.showCommand != 0 && stored.isValid())
        window->setGeometry(views::PlaceOnVisibleArea(stored, visible));
    else {
        const QMdiSubWindow* from = CascadeOrigin(area, window);
        const QRect origin = from ? from->geometry() : QRect();
        const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        window->setGeometry(NewViewWindowRect(visible, from ? &origin : nullptr, std::max(step, kNewViewMinStep)));
    }
    // The geometry is set before this, so a maximized window has a normal size to return to.
    if (placement.showCommand == 3)
        window->showMaximized();
    else
        window->show();
}

} // namespace app
