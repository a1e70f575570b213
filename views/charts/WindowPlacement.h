#pragma once

#include "views/viewmodel/ViewFieldController.h"

#include <QMdiSubWindow>
#include <QRect>
#include <QWidget>

namespace views {

// A stored window rectangle moved so that it lies on the visible area: shrunk to fit when it is
// larger, then shifted inside (a layout saved on a larger or second screen opens where it can be
// seen). An empty rectangle stays empty (no placement stored).
inline QRect PlaceOnVisibleArea(QRect stored, const QRect& area)
{
    if (stored.isEmpty() || area.isEmpty())
        return stored;
    stored.setWidth(std::min(stored.width(), area.width()));
    stored.setHeight(std::min(stored.height(), area.height()));
    if (stored.right() > area.right())
        stored.moveRight(area.right());
    if (stored.bottom() > area.bottom())
        stored.moveBottom(area.bottom());
    if (stored.left() < area.left())
        stored.moveLeft(area.left());
    if (stored.top() < area.top())
        stored.moveTop(area.top());
    return stored;
}

// Where a view's frame stands: its window-area child (or its own top-level window when it has
// none), as the saved views keep it.
inline ViewWindowPlacement PlacementOfFrame(const QWidget* view)
{
    const QWidget* frame = view->window();
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (qobject_cast<const QMdiSubWindow*>(w)) {
            frame = w;
            break;
        }
    ViewWindowPlacement p;
    p.showCommand = frame->isMinimized() ? 2 : frame->isMaximized() ? 3 : 1;
    const QRect g = frame->normalGeometry().isValid() ? frame->normalGeometry() : frame->geometry();
    p.left = g.left();
    p.top = g.top();
    p.right = g.right() + 1;
    p.bottom = g.bottom() + 1;
    return p;
}

} // namespace views
