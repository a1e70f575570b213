#pragma once

#include <functional>

struct ViewWindowPlacement;
class QRect;
class CViewFieldController;
class QMdiArea;
class QMdiSubWindow;

namespace dialogs {
class ChangeNotices;
class DialogServices;
class SeriesGoneWatch;
} // namespace dialogs

namespace app {

// What a new chart or spreadsheet window shows: the frame's staged request.
struct ViewOpenRequest {
    long fieldId = 0;
    long dataId = 0;
    long groupId = 0;
    long viewId = 0;        // a saved view; -1000000 the default view; 0 none
    bool restoring = false; // the workspace's windows are being reopened
    // The new-field wizard for the view select dialog's "Create a New Field..." (none: hidden).
    std::function<long(long dataId, long groupId)> createField = nullptr;
    // The series' saved views for the dialog's "Manage Views" (none: hidden).
    std::function<void(long dataId, long groupId)> manageViews = nullptr;
    // The notices by which the view list ends with its series (none: unwatched), and the
    // series' row looked up.
    dialogs::ChangeNotices* notices = nullptr;
    std::function<bool(long dataId)> seriesExists = nullptr;
};

// The one watch of a view window (a chart, a spreadsheet) over its series: the window, every
// dialog and box over it end once the series is deleted. The window hands it its series notices.
dialogs::SeriesGoneWatch* WatchSeriesOfWindow(QMdiSubWindow& window, dialogs::DialogServices& dialogs, long dataId,
                                              std::function<bool(long dataId)> seriesExists);

// The watch of a chart over its fields: once the window finds every one gone (everyFieldGone),
// the window and every dialog and box over it end as for its series, and "Field Deleted" is said
// only when something over it ended.
dialogs::SeriesGoneWatch* WatchFieldsOfWindow(QMdiSubWindow& window, dialogs::DialogServices& dialogs,
                                              std::function<bool()> everyFieldGone);

// Decides what a new document shows: a saved view reopened with the workspace is taken as it
// was; otherwise the view select dialog runs on the request (it answers itself for a default
// view that has fields). False when it was cancelled or nothing is shown.
bool SelectInitialView(CViewFieldController& doc, dialogs::DialogServices& dialogs, const ViewOpenRequest& request,
                       QMdiArea* area);

// The view select dialog's "Manage Views" for the controller's series (none for a group).
std::function<void()> ManageViewsOf(std::function<void(long, long)> manage, CViewFieldController& controller);

// Where a new view window without a stored placement stands: three quarters of the area, one
// title bar's step below and right of the window it cascades from (at the area's corner when
// there is none or the step would leave the area), wholly inside the area; a window narrower
// than tall reaches to the area's right edge.
QRect NewViewWindowRect(const QRect& area, const QRect* origin, int step);
inline constexpr int kNewViewMinWidth = 480;
inline constexpr int kNewViewMinHeight = 320;
inline constexpr int kNewViewMinStep = 20;

// Places a new view window by the stored placement (moved onto the visible area), else cascaded
// from the active one, and shows it.
void PlaceViewWindow(QMdiSubWindow* window, QMdiArea* area, const ViewWindowPlacement& placement);

} // namespace app
