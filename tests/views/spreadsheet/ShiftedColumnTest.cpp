// A column of the spreadsheet shown shifted shows the values of earlier bars: typing into it must
// never write the value into the bar of the row it stands in. The bar counts of its Display
// Properties refuse what they cannot hold.

#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "dialogs/EntryWalk.h"
#include "support/ModelContract.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridModel.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/ViewFieldSheet.h"
#include "views/viewdialogs/ViewFieldValuePage.h"
#include "views/viewdialogs/ViewSelectDialog.h"
#include "views/viewmodel/ViewField.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

namespace {

using Answer = dialogs::DialogServices::Answer;

class ShiftedColumn : public userpath::UserPathTest {
protected:
    app::SpreadsheetWindow* sheet()
    {
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* window = qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                return window;
        return nullptr;
    }
    static int columnOf(CSeriesGridView& grid, const std::string& name)
    {
        const auto& fields = grid.Document().GetViewFields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i]->GetValue(0).column == name)
                return static_cast<int>(i) + 1;
        return -1;
    }
    // Display Properties from the column header's menu.
    static void ChangeDisplayProperties(CSeriesGridView& grid, int column)
    {
        const std::unique_ptr<QMenu> menu = grid.BuildContextMenu(-1, column);
        QAction* command = nullptr;
        for (QAction* action : menu->actions())
            if (action->data().toInt() == CSeriesGridView::kCmdDisplayProperties)
                command = action;
        ASSERT_NE(command, nullptr);
        command->trigger();
    }
    static int rowOf(CSeriesGridView& grid, const foundation::DateTime& date)
    {
        for (int row = 0; row < grid.Model().DataRows(); ++row)
            if (grid.Model().RowDate(row) == date.Value())
                return row;
        return -1;
    }
};

TEST_F(ShiftedColumn, TypingIntoAShiftedCloseWritesNoOtherBar)
{
    const long id = ImportTextSeries("ABC", "Date,Close\n01/02/2025,50\n01/03/2025,52\n01/06/2025,55\n"
                                            "01/07/2025,60\n01/08/2025,61\n");
    ASSERT_GT(id, 0);
    // The view selection offers the series' raw fields: OK takes them.
    const userpath::DialogWatch fields =
        WhenOpens<CViewSelectDialog>([](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); });
    ASSERT_TRUE(ChoosePaneMenuItem(id, 1, views::CPortfolioTreeWindow::kCmdDisplaySpreadsheet));
    EXPECT_TRUE(fields.Ran());
    ASSERT_TRUE(userpath::WaitFor([&] { return sheet() != nullptr; }));
    CSeriesGridView& grid = sheet()->View();
    testsupport::HoldToModelContract(grid.Model());
    ASSERT_TRUE(userpath::WaitFor([&] { return !grid.IsLoading(); }));
    const int close = columnOf(grid, "Close");
    ASSERT_GT(close, 0);

    // Display Properties from the column's menu: Close shifted forward by 3 bars.
    const userpath::DialogWatch properties = WhenOpens<CViewFieldSheet>([](CViewFieldSheet& properties) {
        ASSERT_TRUE(properties.SetActivePage(properties.ValuePage()));
        const auto& shift = properties.ValuePage()->Edit(CViewFieldValuePage::kShift);
        userpath::TypeInto(shift.edit, "3");
        QTest::keyClick(shift.edit, Qt::Key_Tab);
        userpath::Click(properties.OkButton());
    });
    ChangeDisplayProperties(grid, close);
    EXPECT_TRUE(properties.Ran());
    ASSERT_TRUE(userpath::WaitFor([&] { return !grid.IsLoading(); }));
    ASSERT_TRUE(WaitUntilIdle());

    // 01/07's row shows the close of 01/02, three bars before it.
    const int row = rowOf(grid, foundation::DateTime(2025, 1, 7));
    ASSERT_GE(row, 0);
    const QModelIndex cell = grid.Model().index(row, close);
    // The shift reaches the window through its notice, which may come after the wait above.
    EXPECT_TRUE(userpath::WaitFor([&] { return QLocale().toDouble(cell.data(Qt::DisplayRole).toString()) == 50.0; }))
        << cell.data(Qt::DisplayRole).toString().toStdString();

    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    Dialogs().QueueAnswer(Answer::Yes); // "Confirm Modify", should it come
    grid.setFocus();
    grid.setCurrentIndex(cell);
    // The user presses F2 on the cell, types 51 and presses Enter.
    QTest::keyClick(&grid, Qt::Key_F2);
    if (auto* editor = grid.viewport()->findChild<QLineEdit*>(); editor && editor->isVisible()) {
        userpath::TypeInto(editor, "51");
        QTest::keyClick(editor, Qt::Key_Return);
    }
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio())) << "the 01/07 close stays 60";
}

// The value page's bar counts, walked as Display Properties opens it from the column's menu: what
// a 16-bit count cannot hold is refused with its name at OK, and the view field keeps its own.
TEST_F(ShiftedColumn, DisplayPropertiesRefuseBarCountsTheyCannotHold)
{
    const long id = ImportTextSeries("ABC", "Date,Close\n01/02/2025,50\n01/03/2025,52\n01/06/2025,55\n");
    ASSERT_GT(id, 0);
    const userpath::DialogWatch fields =
        WhenOpens<CViewSelectDialog>([](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); });
    ASSERT_TRUE(ChoosePaneMenuItem(id, 1, views::CPortfolioTreeWindow::kCmdDisplaySpreadsheet));
    EXPECT_TRUE(fields.Ran());
    ASSERT_TRUE(userpath::WaitFor([&] { return sheet() != nullptr; }));
    CSeriesGridView& grid = sheet()->View();
    ASSERT_TRUE(userpath::WaitFor([&] { return !grid.IsLoading(); }));
    const int close = columnOf(grid, "Close");
    ASSERT_GT(close, 0);
    const auto tables = [this] {
        const userpath::PortfolioSnapshot snapshot = SnapshotPortfolio();
        std::string out;
        for (const auto& [table, rows] : snapshot.Tables())
            for (const std::string& row : rows)
                out += table + "|" + row + "\n";
        return out;
    };

    std::vector<std::string> walked;
    const userpath::DialogWatch properties = WhenOpens<CViewFieldSheet>([&](CViewFieldSheet& properties) {
        ASSERT_TRUE(properties.SetActivePage(properties.ValuePage()));
        walked = entrywalk::ExpectRefusals(
            properties.ValuePage(), Dialogs(),
            [&properties] {
                userpath::Click(properties.OkButton());
                return !properties.isVisible();
            },
            tables);
        userpath::Click(properties.CancelButton());
    });
    // The refusals compare the whole file before and after: the first start's own work (the
    // sample fields, the import's updates) ends first, or a loaded machine sees it land meanwhile.
    ASSERT_TRUE(WaitUntilIdle());
    ChangeDisplayProperties(grid, close);
    EXPECT_TRUE(properties.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(walked, (std::vector<std::string>{"Bars to Shift Display of this Field Forward",
                                                "Bars to Combine to Create a Moving Average"}));
    const CViewField& field = *grid.Document().GetViewFields()[static_cast<std::size_t>(close - 1)];
    EXPECT_EQ(field.GetSettings().indexOffset, 0);
    EXPECT_EQ(field.GetSettings().smoothingSize, 1);
}

} // namespace
