#pragma once

#include <QCursor>
#include <QPoint>
#include <QTreeWidget>

// A single-column list ("Names") whose rows the user reorders by dragging. The control only
// tracks the drag and shows where the row would land; its parent moves the row and its data when
// told through dropRequested, reading DraggedIndex and DropIndex.
class COrderListBox : public QTreeWidget {
    Q_OBJECT

public:
    // Where a drag stands.
    enum DragState : int {
        kDragIdle = 0,     // no button held in the control
        kDragPressed = 1,  // button held, not moved far enough to count as a drag
        kDragNoDrop = 2,   // dragging with no drop position
        kDragOverDrop = 3, // dragging over a drop position
    };

    // A press that moves this far (pixels, either axis) becomes a drag.
    static constexpr int kDragThreshold = 5;
    // The column is this much narrower than the control (room for the frame and a scroll bar).
    static constexpr int kColumnWidthMargin = 21;
    // The insertion line keeps this far inside the left and right edges.
    static constexpr int kLineInset = 2;

    explicit COrderListBox(QWidget* parent = nullptr);

    // Exactly one left-aligned column "Names", as wide as the control less the margin; recreated
    // only when its width differs. Cut-off names show in full as tool tips.
    void SetupColumn();

    void SetDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    bool IsDragEnabled() const { return m_dragEnabled; }

    // Read by the parent after dropRequested: the row that was dragged and the index it is to take
    // once it has been taken out of the list.
    int DraggedIndex() const { return m_draggedIndex; }
    int DropIndex() const { return m_dropIndex; }
    int GetDragState() const { return m_dragState; }
    // y of the insertion line in viewport pixels, -1 when none is drawn.
    int LineY() const { return m_lineY; }

    // The visible row under the point's y (viewport coordinates): above the rows the top visible
    // row, below them the last visible one; -1 for an empty list.
    int ItemFromPoint(const QPoint& point) const;
    // Follows the drop position under the point while dragging.
    void TrackDrag(const QPoint& point);
    // Ends a drag; with a drop position the parent is told.
    void EndDrag();

signals:
    // The left button went down in the control, or Up or Down was pressed.
    void pressedOrArrowKey();
    // A drag ended over a drop position.
    void dropRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void SetLine(int y);
    void SetDragCursor(bool canDrop);

    int m_dragState = kDragIdle;
    int m_lineY = -1;
    int m_dropIndex = -1;
    int m_draggedIndex = -1;
    bool m_dragEnabled = false;
    QPoint m_pressPoint;
    QCursor m_savedCursor;
};
