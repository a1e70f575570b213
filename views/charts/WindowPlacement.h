#pragma once

#include <QRect>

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

} // namespace views
