// The portfolio tree over a small portfolio: "Tech" (AAA, BBB) and "Energy" (CCC), daily bars,
// the root displaying Close and the end date.

#include "PortfolioTreeFixture.h"
#include "database/common/ChangeFlags.h"
#include "dialogs/data/series/DataCreateDialog.h"
#include "dialogs/import/ImportSheet.h"
#include "support/LocaleText.h"
#include "userpath/UserPath.h"
#include "views/grid/FormattedStaticControl.h"
#include "views/grid/GridImages.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>

#include <thread>

namespace {

using foundation::DateTime;
using foundation::DbValue;
using portfoliotest::PortfolioTree;
using portfoliotest::ReadFile;
using views::CPortfolioTreeWindow;

// Close is shown in the built-in "Price" format (four decimals), the end date as a date.
TEST_F(PortfolioTree, ShowsGroupsSeriesAndTheirValuesInTheirFormats)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    EXPECT_EQ(m_pane->Caption(), "My Portfolio");
    EXPECT_EQ(Outline(), "My Portfolio | Close | <End Date>\n"
                         "  Tech | Close | <End Date>\n"
                         "    AAA | 13.0000 | 03/03/2025\n"
                         "    BBB | 23.5000 | 03/03/2025\n"
                         "  Energy | Close | <End Date>\n"
                         "    CCC | 32.2500 | 03/02/2025\n");
    EXPECT_EQ(Shown(0, 3), " Portfolio View");
    EXPECT_EQ(Tree().DisplayDateText(), "03 Mar 2025");
    // Automatic widths fit the bold field names of the header rows.
    for (int c = 4; c < Tree().Model().ColumnCount(); ++c) {
        QFont bold = Tree().font();
        bold.setBold(true);
        EXPECT_GE(Tree().columnWidth(c), QFontMetrics(bold).horizontalAdvance(QString::fromStdString(Shown(3, c))))
            << Shown(3, c);
    }
    // A picture of the pane to look at.
    const auto folder = testsupport::BuildDir() / "test-artifacts";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(m_pane->grab().save(QString::fromStdString((folder / "portfolio-tree.png").string())));
}

// A rebuild after a change to the portfolio's tables shows it, also a table emptied at once (which
// the tree's record of changes does not see as row changes); without one it shows the same.
TEST_F(PortfolioTree, ARebuildShowsChangedAndEmptiedTables)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    const auto rebuild = [&] {
        Tree().RebuildTree(&m_db, false);
        Load();
        return Outline();
    };
    const std::string before = Outline();
    EXPECT_EQ(rebuild(), before);
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Name] = ? WHERE [Group ID] = ?",
                 {DbValue("Power"), DbValue(m_energy)});
    const std::string renamed = rebuild();
    EXPECT_NE(renamed.find("  Power | Close | <End Date>\n    CCC | 32.2500"), std::string::npos) << renamed;
    EXPECT_EQ(rebuild(), renamed);
    // Another display format for the root's Close: its cells show it (once the values kept for
    // the display date are gone).
    const long integer = ScalarLong("SELECT [Format ID] FROM [Formats] WHERE [Name] = ?", {DbValue("Integer")});
    ASSERT_NE(integer, 0);
    m_db.Execute("UPDATE [Fields] SET [Format ID] = ? WHERE [Field ID] = ?",
                 {DbValue(integer), DbValue(m_db.FindGroupFieldId(1, "Close"))});
    {
        views::CPortfolioNotices::Lock lock;
        Tree().Notices().m_values.clear();
    }
    EXPECT_NE(rebuild().find("    AAA | 13 | 03/03/2025"), std::string::npos) << Outline();
    m_db.Execute("DELETE FROM [Field Display]");
    EXPECT_EQ(rebuild(), "My Portfolio\n  Tech\n    AAA\n    BBB\n  Power\n    CCC\n");
}

// A display row whose field is gone (an older portfolio kept it when the field was deleted) is no
// column: the group's other columns stand as they did.
TEST_F(PortfolioTree, ADisplayRowOfAFieldThatIsGoneIsNoColumn)
{
    const PointDecimals pointDecimals;
    const auto rebuild = [&] {
        Tree().RebuildTree(&m_db, false);
        Load();
        return Outline();
    };
    const std::string before = rebuild();
    const long last = ScalarLong("SELECT MAX([Order]) FROM [Field Display] WHERE [Group ID] = 1", {});
    const long gone = ScalarLong("SELECT MAX([Field ID]) FROM [Fields]", {}) + 100;
    Insert("Field Display", {{"Group ID", DbValue(1L)},
                             {"Order", DbValue(last + 1)},
                             {"Field ID", DbValue(gone)},
                             {"Width", DbValue(-1L)}});
    EXPECT_EQ(rebuild(), before);
}

TEST_F(PortfolioTree, TheTreeColumnAndHeaderRowsStayWhenScrolling)
{
    // Wide display columns, a narrow window: scrolled sideways, the tree column is still the one
    // under the pointer at the left edge, and the header rows at the top.
    for (int c = 4; c < Tree().Model().ColumnCount(); ++c)
        Tree().setColumnWidth(c, 400);
    m_pane->resize(300, 200);
    m_pane->show();
    QCoreApplication::processEvents();
    Tree().horizontalScrollBar()->setValue(Tree().horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const int aaa = RowOf(m_aaa, m_tech);
    const QRect row = Tree().visualRect(Tree().Model().index(aaa, 3));
    EXPECT_EQ(Tree().indexAt(QPoint(5, row.center().y())), Tree().Model().index(aaa, 3));
    EXPECT_EQ(Tree().indexAt(QPoint(5, 5)).row(), 0);
    // The display date moved along to the display column in view.
    EXPECT_EQ(Tree().TextColumn(), Tree().Model().LastColumn());
    EXPECT_EQ(Shown(0, Tree().TextColumn()), "03 Mar 2025");
    EXPECT_EQ(Shown(0, 4), "");
    m_pane->hide();
}

TEST_F(PortfolioTree, ColumnWidthsTheUserSetsAreStored)
{
    const auto width = [&](long order) {
        return ScalarLong("SELECT [Width] FROM [Field Display] WHERE [Group ID] = 1 AND [Order] = ?", {DbValue(order)});
    };
    // Dragging a display column stores its width for the group that shows the field.
    Tree().setColumnWidth(4, 123);
    Tree().MarkColumnResized(4);
    Tree().StoreChangedWidths();
    EXPECT_EQ(width(1), 123);
    // The tree column is never narrower than 60; its width is a row of its own.
    Tree().setColumnWidth(3, 20);
    Tree().MarkColumnResized(3);
    Tree().StoreChangedWidths();
    EXPECT_EQ(width(0), 60);
    // A double click on the border fits the column and stores "fit to contents".
    emit Tree().horizontalHeader()->sectionHandleDoubleClicked(5);
    EXPECT_EQ(width(2), -1);
}

TEST_F(PortfolioTree, AnotherDisplayDateRefillsTheCellsWithThatDaysValues)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    Tree().OnPreviousDay(true);
    Load();
    EXPECT_EQ(Shown(RowOf(m_aaa, m_tech), 4), "12.0000");
    EXPECT_EQ(Shown(RowOf(m_ccc, m_energy), 4), "32.2500");
    m_host->m_date = DateTime(2025, 3, 1);
    Tree().OnSelectDisplayDate(true);
    Load();
    EXPECT_EQ(Shown(RowOf(m_aaa, m_tech), 4), "11.0000");
    EXPECT_EQ(Shown(RowOf(m_bbb, m_tech), 4), "21.5000");
}

TEST_F(PortfolioTree, AStaleSeriesIsGreyAndACurrentOneWhite)
{
    const auto interior = [&](long series, long group) {
        return Tree().Model().Cell(RowOf(series, group), 4)->interior;
    };
    EXPECT_EQ(interior(m_ccc, m_energy), views::kStaleGrey); // its last bar is before the last update
    EXPECT_EQ(interior(m_aaa, m_tech), views::kWhite);
    // The last-updated text is grey: the update is on the display date.
    EXPECT_EQ(Tree().LastUpdatedColour(), views::kUnavailableGrey);
}

// AAA's signal-analysis field "Equity", shown by the root, analysed with a style whose usage
// dates are either counted back from the end of the data or fixed.
TEST_F(PortfolioTree, SignalAnalysisValuesFromTheMiddleOfAnAdjustedRangeOrMissingOnes)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    const std::string table = CUDBSeriesTable::TableNameFor(m_aaa, 0);
    m_db.Execute("ALTER TABLE [" + table + "] ADD COLUMN [Equity] DOUBLE");
    const long equity = AddField(m_aaa, 0, "Equity", 0x830);
    Insert("Field Display", {{"Group ID", DbValue(1L)},
                             {"Order", DbValue(3L)},
                             {"Field ID", DbValue(AddField(0, 1, "Equity", 0))},
                             {"Width", DbValue(-1L)}});
    Insert("Trading Usage", {{"Field ID", DbValue(equity)}, {"Trading Style ID", DbValue(1L)}, {"Type", DbValue(0L)}});
    Tree().RebuildTree(&m_db, false);
    Load();
    const int aaa = RowOf(m_aaa, m_tech);
    const int column = Tree().Model().LastColumn();
    ASSERT_EQ(Shown(0 + 3, column), "Equity");
    struct Case {
        const char* what;
        std::vector<DbValue> equity; // 1 to 3 March
        int day;                     // display date
        DateTime usageEnd;
        short offset, units;
        const char* shown;
        views::Colour colour;
    };
    const DbValue none;
    const DateTime zero(0.0);
    const Case cases[] = {
        {"mid-range of a range counted back",
         {DbValue(5.0), DbValue(6.0), none},
         2,
         zero,
         20,
         3,
         "6",
         views::kMidRangeAnalysis},
        {"the last bar: the bar before, dimmed",
         {DbValue(5.0), DbValue(6.0), none},
         3,
         zero,
         20,
         3,
         "6",
         views::kWhite},
        {"mid-range of a fixed range is not greyed",
         {DbValue(5.0), DbValue(6.0), none},
         2,
         zero,
         0,
         0,
         "6",
         views::kWhite},
        {"missing: the latest earlier value", {DbValue(5.0), none, none}, 3, zero, 20, 3, "5", views::kStaleGrey},
        {"missing before a fixed range's end: its last value",
         {none, DbValue(6.0), none},
         1,
         DateTime(2025, 3, 2),
         0,
         0,
         "6",
         views::kStaleGrey},
        {"a range counted back has no end to read from",
         {none, DbValue(6.0), none},
         1,
         DateTime(2025, 3, 2),
         20,
         3,
         "n/a",
         views::kStaleGrey},
    };
    for (const Case& c : cases) {
        for (int day = 1; day <= 3; ++day)
            m_db.Execute("UPDATE [" + table + "] SET [Equity] = ? WHERE [Date] = ?",
                         {c.equity[static_cast<std::size_t>(day - 1)], DbValue(DateTime(2025, 3, day).Value())});
        m_db.Execute("UPDATE [Trading Usage] SET [End Date] = ?, [Start Offset] = ?, [Start Offset Units] = ? "
                     "WHERE [Field ID] = ?",
                     {DbValue(c.usageEnd.Value()), DbValue(static_cast<long>(c.offset)),
                      DbValue(static_cast<long>(c.units)), DbValue(equity)});
        Tree().Notices().m_values.clear();
        Tree().SetDisplayDate(DateTime(2000, 1, 1), false); // so that the next date refills every row
        Tree().SetDisplayDate(DateTime(2025, 3, c.day), true);
        Load();
        const std::string shown = Shown(aaa, column);
        EXPECT_EQ(shown.substr(0, shown.find('.')), c.shown) << c.what;
        EXPECT_EQ(Tree().Model().Cell(aaa, column)->interior, c.colour) << c.what;
    }
    // The mid-range message came once for the series' last date.
    const auto posted = m_host->PostedMessages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].text, "Signal analysis fields with 'adjusted' ranges grayed since displayed values are "
                              "mid-date range. (Portfolio: 03/02/2025, Last: 03/03/2025, Row: 03/02/2025)");
}

TEST_F(PortfolioTree, AValueWrittenByAWorkerUpdatesItsCellWithoutARebuild)
{
    const long close = m_db.FindSeriesFieldId(m_bbb, "Close", true);
    m_db.Execute("UPDATE [" + CUDBSeriesTable::TableNameFor(m_bbb, 0) + "] SET [Close] = 99.5 WHERE [Date] = ?",
                 {DbValue(DateTime(2025, 3, 3).Value())});
    const int rowsBefore = Tree().Model().RowCount();
    const QString aaaBefore = Tree().Model().ShownText(RowOf(m_aaa, m_tech), 4);
    std::thread worker([&] {
        Tree().OnSeriesChanged({.dataId = m_bbb, .flags = kChangeValues});
        Tree().OnFieldChangeNotice(close, 0x1);
    });
    worker.join();
    Reload();
    EXPECT_FALSE(Tree().Notices().m_rebuildNeeded);
    EXPECT_EQ(Tree().Model().RowCount(), rowsBefore);
    EXPECT_EQ(Shown(RowOf(m_bbb, m_tech), 4), InLocale("99.5000").toStdString());
    EXPECT_EQ(Tree().Model().ShownText(RowOf(m_aaa, m_tech), 4), aaaBefore);
}

// A value in the "Signal" format: the pane draws it as the grid's signal cells draw it, the short
// signal's icon, and tells it in words ("Enter Short Signal"), where it showed "-100.0%" cut to
// "-100.0...".
TEST_F(PortfolioTree, ASignalIsDrawnWithTheGridsIcon)
{
    const long signal = ScalarLong("SELECT [Format ID] FROM [Formats] WHERE [Name] = ?", {DbValue("Signal")});
    ASSERT_NE(signal, 0);
    m_db.Execute("UPDATE [Fields] SET [Format ID] = ? WHERE [Field ID] = ?",
                 {DbValue(signal), DbValue(m_db.FindGroupFieldId(1, "Close"))});
    m_db.Execute("UPDATE [" + CUDBSeriesTable::TableNameFor(m_bbb, 0) + "] SET [Close] = -1 WHERE [Date] = ?",
                 {DbValue(DateTime(2025, 3, 3).Value())});
    {
        views::CPortfolioNotices::Lock lock;
        Tree().Notices().m_values.clear();
    }
    Tree().RebuildTree(&m_db, false);
    Load();
    const QModelIndex cell = Tree().Model().index(RowOf(m_bbb, m_tech), 4);
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString().toStdString(),
              "Enter Short Signal (" + InLocale("-100.0").toStdString() + "%)");
    // The cell as the pane paints it, beside the icon the grid draws for a strong short signal.
    const QRect rect(0, 0, std::max(Tree().columnWidth(4), 60), 20);
    QImage painted(rect.size(), QImage::Format_ARGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        QStyleOptionViewItem option;
        option.rect = rect;
        option.widget = &Tree();
        option.font = Tree().font();
        Tree().itemDelegate()->paint(&painter, option, cell);
    }
    const QImage icon = views::GridImage(views::GridImageStrip::Signals, 6).toImage();
    const QPoint at = CFormattedStaticControl::SignalIconPosition(
        rect, static_cast<std::uint32_t>(cell.data(views::PortfolioTreeModel::kFormatFlagsRole).toUInt()));
    int same = 0, opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) == 255) {
                ++opaque;
                same += painted.pixel(at + QPoint(x, y)) == icon.pixel(x, y) ? 1 : 0;
            }
    ASSERT_GT(opaque, 0);
    EXPECT_EQ(same, opaque) << "the short signal's icon where the grid draws it";
}

TEST_F(PortfolioTree, DragCopyAndRemovingOneCopy)
{
    const int bbb = RowOf(m_bbb, m_tech);
    ASSERT_TRUE(Tree().HandleDrag(bbb, 3, CPortfolioTreeWindow::kDragPress));
    Tree().HandleDrag(RowOf(m_ccc, m_energy), 3, CPortfolioTreeWindow::kDragMove);
    EXPECT_EQ(Tree().DropTargetRow(), RowOf(0, m_energy)); // a series row targets its group
    ASSERT_TRUE(Tree().HandleDrag(RowOf(m_ccc, m_energy), 3, CPortfolioTreeWindow::kDragRelease));
    ASSERT_NE(Tree().LastDropMenu(), nullptr);
    EXPECT_EQ(Tree().LastDropMenu()->objectName(), "DragData");
    Tree().OnDropInsertCopy();
    Tree().Notices().m_rebuildNeeded = true;
    Reload();
    ASSERT_GT(RowOf(m_bbb, m_energy), 0);
    ASSERT_GT(RowOf(m_bbb, m_tech), 0);

    // Removing the copy in Energy takes only that membership.
    Tree().setCurrentIndex(Tree().Model().index(RowOf(m_bbb, m_energy), 3));
    Tree().SyncCurrentCell();
    m_host->boxes.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    Tree().RemoveDataOrGroup();
    ASSERT_FALSE(m_host->boxes.Boxes().empty());
    EXPECT_EQ(m_host->boxes.Boxes().back().text,
              "Are you sure that you want to remove the copy\nof the \"BBB\" data series from \"Energy\"?");
    EXPECT_EQ(CountById("Data Groups", "Data ID", m_bbb), 1);
    EXPECT_TRUE(m_db.SeriesExists(m_bbb));
}

TEST_F(PortfolioTree, CopyAndMoveIntoAChosenGroup)
{
    auto select = [&](long series, long group) {
        Tree().setCurrentIndex(Tree().Model().index(RowOf(series, group), 3));
        Tree().SyncCurrentCell();
    };
    auto groupsOf = [&](long series) {
        return ScalarLong("SELECT COUNT(*) FROM [Data Groups] WHERE [Data ID] = ? AND [Group ID] = ?",
                          {DbValue(series), DbValue(m_energy)});
    };
    // Copy keeps the series in Tech and adds it to Energy.
    select(m_aaa, m_tech);
    m_host->chosenGroup = m_energy;
    Tree().OnCopyToAnotherGroup();
    EXPECT_EQ(groupsOf(m_aaa), 1);
    EXPECT_EQ(CountById("Data Groups", "Data ID", m_aaa), 2);

    // Move takes it out of Tech.
    select(m_bbb, m_tech);
    Tree().OnMoveToAnotherGroup();
    EXPECT_EQ(groupsOf(m_bbb), 1);
    EXPECT_EQ(CountById("Data Groups", "Data ID", m_bbb), 1);

    // Choosing the group it is already in, or none, changes nothing.
    Tree().Notices().m_rebuildNeeded = true;
    Reload();
    select(m_ccc, m_energy);
    for (long target : {m_energy, 0L}) {
        m_host->chosenGroup = target;
        Tree().OnMoveToAnotherGroup();
        EXPECT_EQ(groupsOf(m_ccc), 1) << target;
    }

    // A whole group moves under another one; the root itself never moves.
    Tree().setCurrentIndex(Tree().Model().index(RowOf(0, m_energy), 3));
    Tree().SyncCurrentCell();
    m_host->chosenGroup = m_tech;
    Tree().OnMoveGroupToAnotherGroup();
    EXPECT_EQ(m_db.GetParentGroupId(m_energy), m_tech);
    EXPECT_TRUE(m_host->boxes.Boxes().empty());
}

TEST_F(PortfolioTree, CutPasteAndUndoWorkInTheNameEditorOnly)
{
    using W = CPortfolioTreeWindow;
    const int energy = RowOf(0, m_energy);
    Tree().setCurrentIndex(Tree().Model().index(energy, 3));
    Tree().SyncCurrentCell();
    // The grid itself: Copy takes the current cell; nothing to cut, paste or undo.
    QFocusEvent focusIn(QEvent::FocusIn);
    QCoreApplication::sendEvent(&Tree(), &focusIn);
    EXPECT_FALSE(Tree().IsCommandEnabled(W::kCmdEditCut));
    EXPECT_FALSE(Tree().IsCommandEnabled(W::kCmdEditPaste));
    ASSERT_TRUE(Tree().RunCommand(W::kCmdEditCopy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Energy");
    // The name editor (the grid lost the focus to it).
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(&Tree(), &focusOut);
    Tree().edit(Tree().Model().index(energy, 3));
    QLineEdit* editor = Tree().NameEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    ASSERT_TRUE(Tree().RunCommand(W::kCmdEditCut));
    EXPECT_EQ(editor->text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Energy");
    ASSERT_TRUE(Tree().RunCommand(W::kCmdEditPaste));
    ASSERT_TRUE(Tree().RunCommand(W::kCmdEditPaste));
    EXPECT_EQ(editor->text(), "EnergyEnergy");
    ASSERT_TRUE(Tree().RunCommand(W::kCmdEditUndo));
    EXPECT_EQ(editor->text(), "Energy");
    EXPECT_FALSE(Tree().IsCommandEnabled(W::kCmdEditCut)) << "nothing selected";
}

// ---- the pane of the started program, driven as the user drives it ----

// "Tech" (AAA, BBB) and "Energy", made from the pane's menu and filled through the import wizard.
class PortfolioPaneOfTheProgram : public userpath::UserPathTest {
protected:
    void SetUp() override
    {
        UserPathTest::SetUp();
        m_tech = AddGroup("Tech");
        m_energy = AddGroup("Energy");
        ASSERT_GT(m_tech, 1);
        ASSERT_GT(m_energy, 1);
        m_aaa = ImportTextSeries("AAA", "Date,Close\n03/03/2025,11\n03/04/2025,12\n03/05/2025,13\n", m_tech);
        m_bbb = ImportTextSeries("BBB", "Date,Close\n03/03/2025,21.5\n03/04/2025,22.5\n03/05/2025,23.5\n", m_tech);
        ASSERT_GT(m_aaa, 0);
        ASSERT_GT(m_bbb, 0);
    }
    long groupFlags(long group)
    {
        return ReadNumber("SELECT [Flags] FROM [Groups & Portfolios] WHERE [Group ID] = ?", std::to_string(group));
    }
    std::vector<std::string> titles()
    {
        std::vector<std::string> shown;
        for (const auto& box : Dialogs().Boxes())
            shown.push_back(box.title);
        return shown;
    }
    // The key on the pane's current cell, as typed.
    void press(Qt::Key key, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&PortfolioTree(), &event);
    }

    long m_tech = 0, m_energy = 0, m_aaa = 0, m_bbb = 0;
};

TEST_F(PortfolioPaneOfTheProgram, CollapsingAGroupHidesItsRowsAndStoresItsFlag)
{
    ASSERT_TRUE(ClickPortfolioRow(0, m_tech));
    const int tech = PortfolioRow(0, m_tech);
    ASSERT_EQ(groupFlags(m_tech) & 1, 1) << "a new group is shown expanded";
    press(Qt::Key_Minus, "-");
    EXPECT_TRUE(PortfolioTree().IsRowHidden(PortfolioRow(m_aaa, m_tech)));
    EXPECT_TRUE(PortfolioTree().IsRowHidden(PortfolioRow(m_bbb, m_tech)));
    EXPECT_FALSE(PortfolioTree().IsRowHidden(PortfolioRow(0, m_energy)));
    EXPECT_EQ(groupFlags(m_tech) & 1, 0);
    press(Qt::Key_Plus, "+");
    EXPECT_FALSE(PortfolioTree().IsRowHidden(tech + 1));
    EXPECT_EQ(groupFlags(m_tech) & 1, 1);
}

TEST_F(PortfolioPaneOfTheProgram, RenamingAGroupToASiblingsNameIsRefused)
{
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    const auto rename = [&](const QString& name) {
        ASSERT_TRUE(ClickPortfolioRow(0, m_energy));
        press(Qt::Key_F2);
        QLineEdit* editor = PortfolioTree().NameEditor();
        ASSERT_NE(editor, nullptr) << "F2 opens the name's editor";
        userpath::TypeInto(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitUntilIdle());
    };
    rename("Tech");
    ASSERT_EQ(titles(), std::vector<std::string>{"Duplicate Group Name"});
    EXPECT_EQ(Dialogs().Boxes().back().text,
              "That name is already being used by another data group in this portfolio.\n"
              "Please enter a unique name for this data group.");
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio())) << "a refused name changes nothing";
    // A quote in the name is a value like any other.
    rename("O'Neil");
    EXPECT_EQ(GroupId("O'Neil"), m_energy);
}

TEST_F(PortfolioPaneOfTheProgram, ImportDataImportsIntoTheSelectedGroup)
{
    std::string target;
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CImportSheet>([&](dialogs::CImportSheet& sheet) {
        target = sheet.GetTargetGroupName();
        userpath::Click(sheet.CancelButton());
    });
    ASSERT_TRUE(ChoosePaneMenuItem(0, m_energy, CPortfolioTreeWindow::kCmdImportData));
    EXPECT_TRUE(wizard.Ran());
    EXPECT_EQ(target, "Energy");
}

TEST_F(PortfolioPaneOfTheProgram, ACreatedEmptySeriesAppearsInItsGroupSelected)
{
    const userpath::DialogWatch create = WhenOpens<dialogs::CDataCreateDialog>([&](dialogs::CDataCreateDialog& dialog) {
        userpath::TypeInto(dialog.TickerEdit(), "NEW");
        userpath::Click(dialog.OkButton());
    });
    ASSERT_TRUE(ChoosePaneMenuItem(0, m_energy, CPortfolioTreeWindow::kCmdCreateEmptySeries));
    EXPECT_TRUE(create.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    const long created = SeriesId("NEW");
    ASSERT_GT(created, 0);
    const int row = PortfolioRow(created, m_energy);
    ASSERT_GE(row, 0);
    EXPECT_EQ(PortfolioTree().CurrentRow(), row);
}

TEST_F(PortfolioTree, CommandsWithoutTheirDialogsAreInTheMenusDisabled)
{
    auto menu = Tree().BuildContextMenu(RowOf(m_aaa, m_tech), 3);
    ASSERT_NE(menu, nullptr);
    std::map<std::string, bool> items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            items[action->text().toStdString()] = action->isEnabled();
    EXPECT_FALSE(items.at("Display in &Chart..."));
    EXPECT_FALSE(items.at("Data Properties..."));
    EXPECT_TRUE(items.at("Copy to Another &Group..."));
    EXPECT_TRUE(items.at("&Remove Data"));
}

TEST_F(PortfolioTree, FieldCommandsReachTheHostWithTheSelectionsIds)
{
    using W = CPortfolioTreeWindow;
    using Call = std::tuple<std::string, long, long, long, int>;
    auto enabled = [this](int row, int column, const std::string& text) {
        auto menu = Tree().BuildContextMenu(row, column);
        for (QAction* action : menu->actions())
            if (action->text().toStdString() == text)
                return action->isEnabled();
        ADD_FAILURE() << text << " is not in the menu";
        return false;
    };
    const int aaa = RowOf(m_aaa, m_tech);
    EXPECT_FALSE(enabled(aaa, 3, "&Add New Field...")) << "without the field dialogs";
    m_host->m_fieldDialogs = true;
    EXPECT_TRUE(enabled(aaa, 3, "&Add New Field..."));
    EXPECT_TRUE(enabled(aaa, 3, "Modify &Fields..."));

    // On the series' name: the wizard on the series, its fields page of the series dialog.
    Tree().RunCommand(W::kCmdAddNewField);
    Tree().RunCommand(W::kCmdApplyQuantiset);
    Tree().RunCommand(W::kCmdModifyFields);
    // On the series' Close cell: that field; on the group's name: the group's fields page.
    Tree().BuildContextMenu(aaa, 4);
    Tree().RunCommand(W::kCmdModifyField);
    Tree().BuildContextMenu(RowOf(0, m_energy), 3);
    Tree().RunCommand(W::kCmdModifyFields);
    Tree().RunCommand(W::kCmdAddNewField);
    ASSERT_EQ(m_host->m_fieldCalls.size(), 6u);
    EXPECT_EQ(m_host->m_fieldCalls[0], (Call{"add", 0, m_aaa, m_tech, -1}));
    EXPECT_EQ(m_host->m_fieldCalls[1], (Call{"add", 0, m_aaa, m_tech, 7}));
    EXPECT_EQ(m_host->m_fieldCalls[2], (Call{"series", 0, m_aaa, m_tech, 1}));
    EXPECT_EQ(std::get<0>(m_host->m_fieldCalls[3]), "modify");
    EXPECT_GT(std::get<1>(m_host->m_fieldCalls[3]), 0) << "the series' own Close field";
    EXPECT_EQ(std::get<2>(m_host->m_fieldCalls[3]), m_aaa);
    EXPECT_EQ(m_host->m_fieldCalls[4], (Call{"group", 0, 0, m_energy, 1}));
    EXPECT_EQ(m_host->m_fieldCalls[5], (Call{"add", 0, 0, m_energy, -1}));
}

TEST_F(PortfolioTree, AnalyzeCommandsOpenTheFieldOnItsAnalysisPageOrTheSeriesOnItsPage)
{
    using W = CPortfolioTreeWindow;
    using Call = std::tuple<std::string, long, long, long, int>;
    const int aaa = RowOf(m_aaa, m_tech);
    auto menu = Tree().BuildContextMenu(aaa, 4);
    for (QAction* action : menu->actions())
        if (action->text().startsWith("Analyze")) {
            EXPECT_FALSE(action->isEnabled()) << "without the field dialogs";
        }
    m_host->m_fieldDialogs = true;
    menu = Tree().BuildContextMenu(aaa, 4);
    for (QAction* action : menu->actions())
        if (action->text() == "Analyze Correlations...") {
            EXPECT_TRUE(action->isEnabled());
        }
    // On the Close cell: the field's sheet, signal analysis on page 5, correlations on page 3.
    Tree().RunCommand(W::kCmdAnalyzeSignals);
    Tree().RunCommand(W::kCmdAnalyzeCorrelations);
    Tree().RunCommand(W::kCmdAnalyzePredictions);
    // On the series' name: the series dialog on its predictions (3) and signals (4) pages;
    // correlations ask for a field (here the chooser is cancelled: nothing opens).
    Tree().BuildContextMenu(aaa, 3);
    EXPECT_TRUE(Tree().RunCommand(W::kCmdAnalyzeCorrelations));
    EXPECT_EQ(m_host->m_fieldChoosers.size(), 1u);
    Tree().RunCommand(W::kCmdAnalyzePredictions);
    Tree().RunCommand(W::kCmdAnalyzeSignals);
    ASSERT_EQ(m_host->m_fieldCalls.size(), 5u);
    const long close = std::get<1>(m_host->m_fieldCalls[0]);
    EXPECT_GT(close, 0);
    EXPECT_EQ(m_host->m_fieldCalls[0], (Call{"modify", close, m_aaa, m_tech, 5}));
    EXPECT_EQ(m_host->m_fieldCalls[1], (Call{"modify", close, m_aaa, m_tech, 3}));
    EXPECT_EQ(m_host->m_fieldCalls[2], (Call{"modify", close, m_aaa, m_tech, 0}));
    EXPECT_EQ(m_host->m_fieldCalls[3], (Call{"series", 0, m_aaa, m_tech, 3}));
    EXPECT_EQ(m_host->m_fieldCalls[4], (Call{"series", 0, m_aaa, m_tech, 4}));
}

TEST_F(PortfolioTree, ExportDataWritesTheChosenSeriesAndFieldsAndKeepsTheOldFileOnFailure)
{
    Tree().setCurrentIndex(Tree().Model().index(RowOf(0, m_tech), 3));
    Tree().SyncCurrentCell();
    const std::filesystem::path file = m_dir / "Tech.csv";
    m_host->m_paths = {(m_dir / "missing" / "Tech.csv").string(), file.string()};
    Tree().RunCommand(CPortfolioTreeWindow::kCmdExportData);
    EXPECT_EQ(m_host->m_selections, (std::vector<std::string>{"data", "fields"}));
    EXPECT_EQ(m_host->m_proposed.front(), "Tech.csv");
    // A folder that does not exist: the user is told and asked again.
    EXPECT_EQ(m_host->boxes.Titles(), std::vector<std::string>{"Error Creating File"});
    // The series' raw data fields start checked (these series have Close alone).
    EXPECT_EQ(ReadFile(file),
              "\"Ticker\",\"Close\"\r\nAAA,11\r\nAAA,12\r\nAAA,13\r\nBBB,21.5\r\nBBB,22.5\r\nBBB,23.5\r\n");

    // Without a field nothing is written: the file stays as it was and the user is told why.
    const std::string before = ReadFile(file);
    m_host->m_noFields = true;
    m_host->m_paths = {file.string()};
    Tree().RunCommand(CPortfolioTreeWindow::kCmdExportData);
    EXPECT_EQ(m_host->boxes.Titles().back(), "Export Failed");
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST_F(PortfolioTree, DisplayCommandsOpenAChartOrSpreadsheetOfTheCellsFieldSeriesAndGroup)
{
    using W = CPortfolioTreeWindow;
    using Opened = testsupport::RecordingViews::Opened;
    const int aaa = RowOf(m_aaa, m_tech);
    Tree().BuildContextMenu(aaa, 4);
    EXPECT_FALSE(Tree().RunCommand(W::kCmdDisplayChart)) << "a program without views";
    m_host->viewsOffered = true;
    // The Close cell: that field of the series, in the group it is shown under; the view is left
    // to the view select dialog (0).
    Tree().BuildContextMenu(aaa, 4);
    EXPECT_TRUE(Tree().RunCommand(W::kCmdDisplayChart));
    EXPECT_TRUE(Tree().RunCommand(W::kCmdDisplayChartDialog));
    EXPECT_TRUE(Tree().RunCommand(W::kCmdDisplaySpreadsheet));
    // A built-in value keeps its own id; the series' name names no field.
    Tree().BuildContextMenu(aaa, 5);
    EXPECT_TRUE(Tree().RunCommand(W::kCmdDisplayChart));
    Tree().BuildContextMenu(aaa, 3);
    EXPECT_TRUE(Tree().RunCommand(W::kCmdDisplaySpreadsheet));
    // A group: no chart without a series, a spreadsheet of the group.
    Tree().BuildContextMenu(RowOf(0, m_energy), 3);
    EXPECT_FALSE(Tree().RunCommand(W::kCmdDisplayChart));
    EXPECT_TRUE(Tree().RunCommand(W::kCmdDisplaySpreadsheet));
    ASSERT_EQ(m_host->opened.size(), 6u);
    const long close = m_host->opened[0].fieldId;
    EXPECT_GT(close, 0);
    EXPECT_EQ(m_host->opened[0], (Opened{"chart", close, m_aaa, m_tech, 0}));
    EXPECT_EQ(m_host->opened[1], (Opened{"chart", close, m_aaa, m_tech, 0}));
    EXPECT_EQ(m_host->opened[2], (Opened{"sheet", close, m_aaa, m_tech, 0}));
    EXPECT_EQ(m_host->opened[3], (Opened{"chart", -3, m_aaa, m_tech, 0}));
    EXPECT_EQ(m_host->opened[4], (Opened{"sheet", 0, m_aaa, m_tech, 0}));
    EXPECT_EQ(m_host->opened[5], (Opened{"sheet", 0, 0, m_energy, 0}));
}

} // namespace
