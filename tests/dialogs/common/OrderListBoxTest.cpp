/*
 * Drives an order list control with synthetic mouse events and checks what it reports: the dragged
 * and drop indexes, the drag state, the insertion line and the press signal. The fixture plays the
 * part of the dialog: a lambda connected to dropRequested moves the row, so the row names after a
 * drag show whether both indexes fit a take-then-insert move. Events go straight to the viewport,
 * at points worked out from the laid-out rows, which is why the window is shown and exposed before
 * a test starts.
 */
#include "dialogs/common/widgets/OrderListBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The expected name lists spell out Row 0 to Row 7, so a change here has to be carried into them.
constexpr int kRows = 8;

// A list of named rows whose parent moves the row the control reports, as a dialog does.
class OrderListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_box = std::make_unique<COrderListBox>();
        m_box->resize(220, 400);
        for (int i = 0; i < kRows; ++i)
            m_box->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Row %1").arg(i)}));
        m_box->SetDragEnabled(true);
        // Taking the row out first moves the rows below it up by one, so DropIndex has to count
        // positions in the list without the dragged row.
        QObject::connect(m_box.get(), &COrderListBox::dropRequested, [this] {
            QTreeWidgetItem* item = m_box->takeTopLevelItem(m_box->DraggedIndex());
            m_box->insertTopLevelItem(m_box->DropIndex(), item);
        });
        m_box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_box.get()));
    }

    // The point lies one pixel inside the top or bottom edge, clearly in one half of the row; the
    // half decides whether a drop goes before or after it.
    QPoint RowPoint(int row, bool upperHalf) const
    {
        const QRect rect = m_box->visualItemRect(m_box->topLevelItem(row));
        return QPoint(rect.center().x(), upperHalf ? rect.top() + 1 : rect.bottom() - 1);
    }

    void Send(QEvent::Type type, const QPoint& point, Qt::MouseButtons buttons)
    {
        QWidget* viewport = m_box->viewport();
        // A move has no button of its own, so the held button appears only in the buttons
        // argument; a release passes NoButton there because the button is already up.
        QMouseEvent event(type, point, viewport->mapToGlobal(point),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }

    // Press on one point, move through the others with the button held, release on the last.
    void Drag(const std::vector<QPoint>& path)
    {
        Send(QEvent::MouseButtonPress, path.front(), Qt::LeftButton);
        // The loop starts with the press point again, so the first move covers no distance.
        for (const QPoint& point : path)
            Send(QEvent::MouseMove, point, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, path.back(), Qt::NoButton);
    }

    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < m_box->topLevelItemCount(); ++i)
            names << m_box->topLevelItem(i)->text(0);
        return names;
    }

    std::unique_ptr<COrderListBox> m_box;
};

TEST_F(OrderListBoxTest, OneNamesColumnNarrowerThanTheControl)
{
    EXPECT_EQ(m_box->columnCount(), 1);
    EXPECT_EQ(m_box->headerItem()->text(0), QStringLiteral("Names"));
    EXPECT_EQ(m_box->columnWidth(0), m_box->width() - COrderListBox::kColumnWidthMargin);
}

TEST_F(OrderListBoxTest, DragDownAndUpMovesTheRowAndReportsIndexes)
{
    QSignalSpy drops(m_box.get(), &COrderListBox::dropRequested);
    // Row 1 to the lower half of row 4: index 5 before the row leaves, 4 after.
    Drag({RowPoint(1, true), RowPoint(1, true) + QPoint(0, 8), RowPoint(4, false)});
    ASSERT_EQ(drops.count(), 1);
    // The indexes of the last drop stay readable after the release, while the drag state and the
    // line are reset.
    EXPECT_EQ(m_box->DraggedIndex(), 1);
    EXPECT_EQ(m_box->DropIndex(), 4);
    EXPECT_EQ(Names(), QStringList({"Row 0", "Row 2", "Row 3", "Row 4", "Row 1", "Row 5", "Row 6", "Row 7"}));
    EXPECT_EQ(m_box->GetDragState(), COrderListBox::kDragIdle);
    EXPECT_EQ(m_box->LineY(), -1);

    // Row 4 to the upper half of row 1 gives 1.
    Drag({RowPoint(4, true), RowPoint(4, true) - QPoint(0, 8), RowPoint(1, true)});
    ASSERT_EQ(drops.count(), 2);
    EXPECT_EQ(m_box->DraggedIndex(), 4);
    EXPECT_EQ(m_box->DropIndex(), 1);
    EXPECT_EQ(Names(), QStringList({"Row 0", "Row 1", "Row 2", "Row 3", "Row 4", "Row 5", "Row 6", "Row 7"}));
}

TEST_F(OrderListBoxTest, DropsOutsideTheRowsGoToTheEnds)
{
    // Below the last row: after it.
    Drag({RowPoint(2, true), RowPoint(2, true) + QPoint(0, 8), QPoint(10, m_box->viewport()->height() - 2)});
    EXPECT_EQ(Names().last(), QStringLiteral("Row 2"));
    // Above the rows (the very top pixel): before the top row.
    Drag({RowPoint(5, true), RowPoint(5, true) - QPoint(0, 8), QPoint(10, 0)});
    // The first drag left the order 0, 1, 3, 4, 5, 6, 7, 2, so pressing on index 5 picks up Row 6.
    EXPECT_EQ(Names().first(), QStringLiteral("Row 6"));
}

TEST_F(OrderListBoxTest, ShowsTheInsertionLineWhileDragging)
{
    Send(QEvent::MouseButtonPress, RowPoint(0, true), Qt::LeftButton);
    Send(QEvent::MouseMove, RowPoint(0, true), Qt::LeftButton);
    EXPECT_EQ(m_box->GetDragState(), COrderListBox::kDragPressed);
    Send(QEvent::MouseMove, RowPoint(3, true), Qt::LeftButton);
    EXPECT_EQ(m_box->GetDragState(), COrderListBox::kDragOverDrop);
    // In the upper half of row 3 the drop would go before that row, so the line lies on its top
    // edge.
    EXPECT_EQ(m_box->LineY(), m_box->visualItemRect(m_box->topLevelItem(3)).top());
    Send(QEvent::MouseButtonRelease, RowPoint(3, true), Qt::NoButton);
    EXPECT_EQ(m_box->LineY(), -1);
}

TEST_F(OrderListBoxTest, SmallMovesAndDisabledDragAreClicks)
{
    QSignalSpy drops(m_box.get(), &COrderListBox::dropRequested);
    QSignalSpy touches(m_box.get(), &COrderListBox::pressedOrArrowKey);
    const QPoint start = RowPoint(2, true);
    // A move of exactly the threshold in both directions is still a click; a drag needs more than
    // that.
    Drag({start, start + QPoint(COrderListBox::kDragThreshold, COrderListBox::kDragThreshold)});
    EXPECT_EQ(drops.count(), 0);
    EXPECT_EQ(touches.count(), 1);

    m_box->SetDragEnabled(false);
    Drag({RowPoint(1, true), RowPoint(1, true) + QPoint(0, 8), RowPoint(5, false)});
    EXPECT_EQ(drops.count(), 0);
    EXPECT_EQ(touches.count(), 2);
    EXPECT_EQ(Names().at(1), QStringLiteral("Row 1"));

    m_box->setFocus();
    QTest::keyClick(m_box.get(), Qt::Key_Down);
    QTest::keyClick(m_box.get(), Qt::Key_Up);
    QTest::keyClick(m_box.get(), Qt::Key_Home);
    // Down and Up add one each to the two presses and Home adds none: 2 + 2 = 4.
    EXPECT_EQ(touches.count(), 4);
}

TEST_F(OrderListBoxTest, EmptyListHasNoDropPosition)
{
    m_box->clear();
    // 0 would be a real drop position, so an empty list has to answer -1.
    EXPECT_EQ(m_box->ItemFromPoint(QPoint(5, 5)), -1);
}

} // namespace
