/*
 * Draws a one-column list and follows a row drag as a small state machine. The first mouse move
 * with the left button held enters kDragPressed, moving past the threshold starts the drag, and
 * TrackDrag then keeps the drop index, insertion line and cursor in step. Releasing the button
 * runs EndDrag, which returns to idle and emits dropRequested if there was a drop position. No row
 * is moved here.
 */
#include "dialogs/common/widgets/OrderListBox.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int kLineGrey = 15; // the insertion line's colour, (15, 15, 15)
} // namespace

COrderListBox::COrderListBox(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideRight);
    SetupColumn();
}

void COrderListBox::SetupColumn()
{
    // A control narrower than the margin gets width 0, not a negative one; 100 pixels give 79.
    const int width = std::max(0, this->width() - kColumnWidthMargin);
    if (columnCount() != 1)
        setColumnCount(1);
    if (headerItem()->text(0) != QStringLiteral("Names"))
        setHeaderLabels({QStringLiteral("Names")});
    headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    // A stretched last section would fill the view and override the width set below.
    header()->setStretchLastSection(false);
    if (columnWidth(0) != width)
        setColumnWidth(0, width);
}

void COrderListBox::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    SetupColumn();
}

bool COrderListBox::viewportEvent(QEvent* event)
{
    // Label tips: a name cut off by the column shows in full.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            const QString text = index.data().toString();
            const QRect rect = visualRect(index);
            if (fontMetrics().horizontalAdvance(text) > rect.width()) {
                // Passing the cell's rectangle makes the tip vanish once the mouse leaves that
                // cell.
                QToolTip::showText(help->globalPos(), text, viewport(), rect);
                return true;
            }
        }
        QToolTip::hideText();
        // The event is consumed even without a tip, so the base class shows no tool tip of an
        // item's own.
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

int COrderListBox::ItemFromPoint(const QPoint& point) const
{
    const int count = topLevelItemCount();
    if (count == 0)
        return -1;
    const QModelIndex topIndex = indexAt(QPoint(1, 1));
    const int top = topIndex.isValid() ? topIndex.row() : 0;
    int last = top;
    for (int row = top; row < count; ++row) {
        const QRect rect = visualItemRect(topLevelItem(row));
        // Rows starting below the viewport end the search, which leaves last at the lowest visible
        // row.
        if (rect.top() >= viewport()->height())
            break;
        last = row;
        if (point.y() < rect.top())
            return row == top ? top : row - 1;
        if (point.y() <= rect.bottom())
            return row;
    }
    return last;
}

void COrderListBox::SetLine(int y)
{
    if (y == m_lineY)
        return;
    m_lineY = y;
    viewport()->update();
}

void COrderListBox::SetDragCursor(bool canDrop)
{
    viewport()->setCursor(canDrop ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void COrderListBox::TrackDrag(const QPoint& point)
{
    const int row = ItemFromPoint(point);
    if (row < 0) {
        m_dropIndex = -1;
        SetLine(-1);
        m_dragState = kDragNoDrop;
        SetDragCursor(false);
        return;
    }
    const QRect rect = visualItemRect(topLevelItem(row));
    // With top 40 and height 20 the middle is 50: y 49 inserts before the row with the line at 40,
    // y 50 inserts after it with the line at 60. The index can thus equal the row count, meaning
    // the end of the list.
    const int middle = (rect.top() + rect.top() + rect.height()) / 2;
    if (point.y() < middle) {
        m_dropIndex = row;
        SetLine(rect.top());
    } else {
        m_dropIndex = row + 1;
        SetLine(rect.top() + rect.height());
    }
    m_dragState = kDragOverDrop;
    SetDragCursor(true);
}

void COrderListBox::EndDrag()
{
    if (m_dragState == kDragIdle)
        return;
    // In kDragPressed no cursor has been saved or changed yet, so there is nothing to restore.
    if (m_dragState != kDragPressed)
        viewport()->setCursor(m_savedCursor);
    SetLine(-1);
    const bool drop = m_dragState == kDragOverDrop;
    // Idle is set before the signal goes out, so a slot that asks for the state finds the drag
    // finished.
    m_dragState = kDragIdle;
    if (!drop)
        return;
    // The parent removes the dragged row first, so a later position moves up by one.
    if (m_draggedIndex < m_dropIndex)
        --m_dropIndex;
    // Dragging row 1 to insertion index 4 reports 3. Indexes 1 and 2 both report 1, the row's own
    // place, and the signal is still sent.
    emit dropRequested();
}

void COrderListBox::mousePressEvent(QMouseEvent* event)
{
    // The base class runs first, so the current row is already updated when listeners hear the
    // signal.
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit pressedOrArrowKey();
}

void COrderListBox::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    if (m_dragState == kDragIdle) {
        // Looked at only when a drag begins; switching dragging off midway does not stop one under
        // way.
        if (!m_dragEnabled)
            return;
        // The held button keeps the mouse with this control until it is released.
        m_pressPoint = point;
        m_dragState = kDragPressed;
        // The dragged row is the current one, not the row under the pointer; -1 when there is
        // none.
        m_draggedIndex = currentIndex().isValid() ? currentIndex().row() : -1;
        return;
    }
    if (m_dragState == kDragPressed) {
        // Exactly 5 pixels still counts as a press; 6 on either axis starts the drag.
        if (std::abs(point.x() - m_pressPoint.x()) <= kDragThreshold &&
            std::abs(point.y() - m_pressPoint.y()) <= kDragThreshold)
            return;
        // Saved before SetDragCursor replaces it; EndDrag puts it back.
        m_savedCursor = viewport()->cursor();
        m_dragState = kDragNoDrop;
        SetDragCursor(false);
    }
    TrackDrag(point);
}

void COrderListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        EndDrag();
}

void COrderListBox::keyPressEvent(QKeyEvent* event)
{
    QTreeWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        emit pressedOrArrowKey();
}

void COrderListBox::paintEvent(QPaintEvent* event)
{
    // Rows are painted first so that the line lies on top of them.
    QTreeWidget::paintEvent(event);
    if (m_lineY < 0)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(QColor(kLineGrey, kLineGrey, kLineGrey), 1, Qt::DotLine));
    painter.drawLine(kLineInset, m_lineY, viewport()->width() - 1 - kLineInset, m_lineY);
}
