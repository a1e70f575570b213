// Copy in the spreadsheet, as the user selects and copies: a click on a cell and a Shift+click two
// rows lower and one column to the right select a block; each way of copying it (Ctrl+C, the
// frame's Edit > Copy, the cell menu's Copy Values) puts every cell of the block on the clipboard,
// a tab between the cells of a row and a line a row, each cell as it shows (in the user's locale);
// pasted at another row with Ctrl+V the block writes every one of its values there.

#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridModel.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace spreadsheetcopy {
namespace {

using Answer = dialogs::DialogServices::Answer;
using Grid = CSeriesGridView;

constexpr int kBars = 20;

std::string Bars()
{
    std::string text = "Date,Open,Close\n";
    for (int day = 1; day <= kBars; ++day)
        text += "03/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2024," +
                std::to_string(40.25 + day) + "," + std::to_string(55.5 + day * 1.5) + "\n";
    return text;
}

enum class Way { kKeys, kEditMenu, kCellMenu };

struct Case {
    const char* name;
    Way way;
};

class SpreadsheetCopy : public userpath::UserPathTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        UserPathTest::SetUp();
        m_series = ImportTextSeries("COPY", Bars());
        ASSERT_NE(m_series, 0);
        const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>(
            [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); }, std::chrono::seconds(5));
        ASSERT_TRUE(ChoosePaneMenuItem(m_series, 1, views::CPortfolioTreeWindow::kCmdDisplaySpreadsheet));
        ASSERT_TRUE(userpath::WaitFor([&] {
            for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
                if (auto* sheet = qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                    m_grid = &sheet->View();
            return m_grid != nullptr;
        }));
        ASSERT_TRUE(WaitUntilIdle());
        ASSERT_TRUE(userpath::WaitFor([&] { return m_grid->Model().IsFinished(); }));
        for (int column = 1; column <= m_grid->Model().FieldColumns(); ++column) {
            if (m_grid->Model().ColumnAt(column).header == "Open")
                m_open = column;
            if (m_grid->Model().ColumnAt(column).header == "Close")
                m_close = column;
        }
        ASSERT_GT(m_open, 0);
        ASSERT_EQ(m_close, m_open + 1) << "the default sheet shows Open beside Close";
    }

    void Click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QModelIndex at = m_grid->Model().index(row, column);
        m_grid->scrollTo(at);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, modifiers, m_grid->visualRect(at).center());
    }

    // The value a cell shows, read back as its user reads it.
    double Shown(const std::string& text) const
    {
        bool ok = false;
        const double value = QLocale().toDouble(QString::fromStdString(text), &ok);
        EXPECT_TRUE(ok) << text;
        return value;
    }

    std::string Stored(double date, const char* column)
    {
        return ReadRow("SELECT printf('%.4f', [" + std::string(column) +
                           "]) FROM [Data Series:" + std::to_string(m_series) + "] WHERE [Date] = CAST(? AS REAL)",
                       QString::number(date, 'g', 17).toStdString());
    }

    long m_series = 0;
    Grid* m_grid = nullptr;
    int m_open = 0;
    int m_close = 0;
};

TEST_P(SpreadsheetCopy, ASelectedBlockIsCopiedWholeAndPastesBackAsABlock)
{
    Grid& grid = *m_grid;
    QApplication::clipboard()->clear();
    Click(2, m_open);
    Click(4, m_close, Qt::ShiftModifier);
    ASSERT_EQ(grid.selectionModel()->selectedIndexes().size(), 6) << "three rows of two columns are selected";

    switch (GetParam().way) {
    case Way::kKeys:
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        break;
    case Way::kEditMenu:
        // The frame's command serves the window with the focus, which needs the frame active.
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        grid.setFocus();
        ASSERT_TRUE(userpath::WaitFor([&] { return QApplication::focusWidget() == &grid; }));
        ASSERT_TRUE(Trigger(app::kCmdEditCopy));
        break;
    case Way::kCellMenu: {
        const std::unique_ptr<QMenu> menu = grid.BuildContextMenu(3, m_close);
        QAction* copy = nullptr;
        for (QAction* action : menu->actions())
            if (action->data().toInt() == Grid::kCmdCopy)
                copy = action;
        ASSERT_NE(copy, nullptr);
        copy->trigger();
        break;
    }
    }

    const std::string copied = QApplication::clipboard()->text().toStdString();
    std::string expected;
    for (int row = 2; row <= 4; ++row)
        expected += grid.Model().CopyText(row, m_open) + "\t" + grid.Model().CopyText(row, m_close) + "\n";
    EXPECT_EQ(copied, expected);
    // The cells as they show: each row's Open and Close of one imported bar (Open 40.25 + day,
    // Close 55.5 + 1.5 day), three different bars.
    std::set<double> days;
    for (int row = 2; row <= 4; ++row) {
        const double day = Shown(grid.Model().CopyText(row, m_open)) - 40.25;
        EXPECT_NEAR(Shown(grid.Model().CopyText(row, m_close)), 55.5 + 1.5 * day, 1e-9) << row;
        days.insert(day);
    }
    EXPECT_EQ(days.size(), 3u);

    // Pasted at row 10 the block lands in rows 10 to 12, both columns.
    Dialogs().QueueAnswer(Answer::Yes); // "Confirm Modify"
    Click(10, m_open);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntilIdle());
    for (int offset = 0; offset < 3; ++offset)
        for (const auto& [column, name] : {std::pair{m_open, "Open"}, std::pair{m_close, "Close"}}) {
            const std::string source = grid.Model().CopyText(2 + offset, column);
            char text[32];
            std::snprintf(text, sizeof text, "%.4f", Shown(source));
            EXPECT_EQ(Stored(grid.Model().RowDate(10 + offset), name), text) << name << " of pasted row " << offset;
        }
}

INSTANTIATE_TEST_SUITE_P(Ways, SpreadsheetCopy,
                         testing::Values(Case{"CtrlC", Way::kKeys}, Case{"EditCopy", Way::kEditMenu},
                                         Case{"CellMenuCopy", Way::kCellMenu}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A value typed into a Close cell while another program holds the portfolio's write lock: the box
// says why it was not stored, and the bar keeps its value.
class SpreadsheetTypedValue : public SpreadsheetCopy {};

TEST_F(SpreadsheetTypedValue, AValueRefusedForAnOutsideHoldSaysWhyAndIsNotStored)
{
    Grid& grid = *m_grid;
    const double date = grid.Model().RowDate(5);
    const std::string before = Stored(date, "Close");
    std::string told;
    std::string title;
    {
        userpath::OutsideWriteHold hold(PortfolioFile());
        ASSERT_TRUE(hold.Held());
        Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& box) {
            if (box.title.rfind("Confirm Modify", 0) == 0)
                return;
            title = box.title;
            told = box.text;
            hold.Release();
        });
        Dialogs().QueueAnswer(Answer::Yes); // "Confirm Modify"
        Click(5, m_close);
        QTest::keyClick(&grid, Qt::Key_F2);
        QLineEdit* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor && editor->isVisible());
        userpath::TypeInto(editor, "99");
        QTest::keyClick(editor, Qt::Key_Return);
        // The hold lasts until the program has answered the write.
        EXPECT_TRUE(userpath::WaitFor([&] { return !title.empty(); }));
        Dialogs().WhileShown({});
    }
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(title, "Value Not Stored");
    EXPECT_EQ(told, "The value of the \"Close\" field could not be updated because the portfolio is in use by "
                    "another program.");
    EXPECT_EQ(Stored(date, "Close"), before);
}

} // namespace
} // namespace spreadsheetcopy
