#include "app/frame/ViewOpening.h"

#include "views/charts/WindowPlacement.h"
#include "views/viewdialogs/ViewSelectDialog.h"
#include "views/viewmodel/ViewFieldController.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace app {

std::function<void()> ManageViewsOf(std::function<void(long, long)> manage, CViewFieldController& controller)
{
    if (!manage || controller.GetDataId() == 0)
        return nullptr;
    return [manage = std::move(manage), &controller] { manage(controller.GetDataId(), controller.GetGroupId()); };
}

bool SelectInitialView(CViewFieldController& doc, dialogs::DialogServices& dialogs, const ViewOpenRequest& request,
                       QMdiArea* area)
{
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
        return dialog.Run() == QDialog::Accepted;
    });
    const bool selected = doc.SelectViewFields();
    doc.SetViewSelector(nullptr);
    return selected && !doc.GetViewFields().empty();
}

void PlaceViewWindow(QMdiSubWindow* window, QMdiArea* area, const ViewWindowPlacement& placement)
{
    const QRect stored(QPoint(placement.left, placement.top), QPoint(placement.right - 1, placement.bottom - 1));
    if (placement.showCommand != 0 && stored.isValid())
        window->setGeometry(views::PlaceOnVisibleArea(stored, area->viewport()->rect()));
    else {
        QSize size(std::max(480, area->width() * 3 / 4), std::max(320, area->height() * 3 / 4));
        // A window that would stand narrower than tall reaches across the window area (beside
        // the docked panes) instead.
        if (size.width() < size.height())
            size.setWidth(std::max(size.width(), area->viewport()->width()));
        window->resize(size);
    }
    if (placement.showCommand == 3)
        window->showMaximized();
    else
        window->show();
}

} // namespace app
