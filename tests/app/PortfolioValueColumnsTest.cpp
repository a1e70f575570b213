// The Portfolio View's value columns as the user adds them (the group's Modify Display Fields):
// a column the user has not sized shows every value whole, four-digit and five-digit prices
// included (it cut "3,854.88..."), and a width the user dragged stays as the user left it when
// the values are written again.

#include "app/frame/FrameCommands.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupDisplayPage.h"
#include "dialogs/data/groups/GroupSheet.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeModel.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <string>
#include <vector>

namespace {

using Tree = views::CPortfolioTreeWindow;

class PortfolioValueColumns : public userpath::UserPathTest {
protected:
    // Bars whose closes lie around `base`, the last one `last`.
    static std::string Prices(double base, double last)
    {
        std::string text = "Date,Close\n";
        for (int day = 1; day <= 20; ++day)
            text += "03/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2024," +
                    std::to_string(day == 20 ? last : base + day * 1.25) + "\n";
        return text;
    }

    // The user adds the field of that name to the root group's columns.
    void AddColumn(const std::string& name)
    {
        ASSERT_TRUE(ClickPortfolioRow(0, 1));
        const auto sheet = WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& dialog) {
            auto& pages = dynamic_cast<dialogs::CGroupSheet&>(dialog.GetSheet());
            dialogs::CGroupDisplayPage* page = pages.DisplayPage();
            pages.SetActivePage(page);
            dialogs::CSelectionTreeCtrl& tree = *page->Tree();
            tree.CollectAll();
            QTreeWidgetItem* item = nullptr;
            for (QTreeWidgetItemIterator it(&tree); *it && !item; ++it)
                if (const dialogs::SelectionNode* node = tree.NodeOf(*it);
                    node && node->data.id > 0 && (*it)->text(0).toStdString() == name)
                    item = *it;
            if (!item) {
                ADD_FAILURE() << "no " << name << " to add";
                return dialog.EndWithCancel();
            }
            tree.clearSelection();
            tree.setCurrentItem(item);
            item->setSelected(true);
            userpath::Click(page->AddButton());
            userpath::Click(dialog.CloseButton());
            if (dialog.isVisible())
                dialog.EndWithCancel();
        });
        ASSERT_TRUE(Trigger(app::kCmdModifyDisplayFields));
        ASSERT_TRUE(sheet.Ran());
        ASSERT_TRUE(WaitUntilIdle());
    }

    // The column whose caption in the root group's row is the name; 0 when none.
    int ColumnOf(const std::string& name)
    {
        views::PortfolioTreeModel& model = PortfolioTree().Model();
        const int row = PortfolioRow(0, 1);
        for (int column = views::kFirstDisplayColumn; row >= 0 && column < model.columnCount(); ++column)
            if (const views::TreeCell* cell = model.Cell(row, column); cell && cell->text == name)
                return column;
        return 0;
    }

    // The text of the series' cell in the column, and the room it takes as the style draws it:
    // the font's advance of the text and the style's margin on either side.
    std::string Shown(long series, int column) { return Text(PortfolioRow(series, 1), column); }
    std::string Text(int row, int column)
    {
        return PortfolioTree().Model().index(row, column).data(Qt::DisplayRole).toString().toStdString();
    }
    int Needed(int row, int column)
    {
        Tree& tree = PortfolioTree();
        const QModelIndex index = tree.Model().index(row, column);
        const QVariant font = index.data(Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? tree.font().resolve(font.value<QFont>()) : tree.font());
        const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
        return metrics.horizontalAdvance(QString::fromStdString(Text(row, column))) + 2 * margin;
    }

    // The user drags the column's right border by dx pixels.
    void DragBorder(int column, int dx)
    {
        QHeaderView& header = *PortfolioTree().horizontalHeader();
        const int border = header.sectionViewportPosition(column) + header.sectionSize(column) - 1;
        const QPoint from(border, header.height() / 2);
        QTest::mousePress(header.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(header.viewport(), from + QPoint(dx / 2, 0));
        QTest::mouseMove(header.viewport(), from + QPoint(dx, 0));
        QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        QCoreApplication::processEvents();
    }
};

TEST_F(PortfolioValueColumns, AColumnNotSizedByTheUserShowsEveryValueWholeAndAUsersWidthStays)
{
    struct Priced {
        const char* ticker;
        double base;
        double last;
        long id = 0;
    };
    std::vector<Priced> priced = {
        {"SMALL", 12.0, 22.0}, {"IDX", 3800.0, 3854.88}, {"BIG", 38500.0, 38548.88}, {"WIDE", 99000.0, 99999.99}};
    for (Priced& p : priced) {
        p.id = ImportTextSeries(p.ticker, Prices(p.base, p.last));
        ASSERT_NE(p.id, 0) << p.ticker;
    }
    AddColumn("Close");
    const int close = ColumnOf("Close");
    ASSERT_GT(close, 0) << "no Close column in the root group's row";
    Tree& tree = PortfolioTree();
    const auto everyValueFits = [&] {
        for (const Priced& p : priced)
            if (Shown(p.id, close).empty() || Needed(PortfolioRow(p.id, 1), close) > tree.columnWidth(close))
                return false;
        return true;
    };
    ASSERT_TRUE(userpath::WaitFor([&] { return !Shown(priced.back().id, close).empty(); }));
    EXPECT_TRUE(userpath::WaitFor(everyValueFits));
    for (const Priced& p : priced) {
        SCOPED_TRACE(p.ticker);
        const int row = PortfolioRow(p.id, 1);
        EXPECT_LE(Needed(row, close), tree.columnWidth(close))
            << Shown(p.id, close) << " needs " << Needed(row, close) << " pixels of " << tree.columnWidth(close);
    }
    EXPECT_EQ(ReadNumber("SELECT [Width] FROM [Field Display] WHERE [Group ID] = 1 AND [Field ID] = "
                         "(SELECT [Field ID] FROM [Fields] WHERE [Name] = ? AND [Data ID] = 0 AND [Group ID] = 1)",
                         "Close"),
              -1)
        << "the column the user added is the program's to fit";

    // The user drags the column narrower: that width is the user's, stored and kept while the
    // values are written again (a client's new bar of the widest series, a rebuild of the pane).
    const int fitted = tree.columnWidth(close);
    DragBorder(close, -30);
    const int users = tree.columnWidth(close);
    ASSERT_LT(users, fitted) << "the drag did not narrow the column";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ReadNumber("SELECT [Width] FROM [Field Display] WHERE [Group ID] = 1 AND [Field ID] = "
                         "(SELECT [Field ID] FROM [Fields] WHERE [Name] = ? AND [Data ID] = 0 AND [Group ID] = 1)",
                         "Close"),
              users);
    ASSERT_NE(ImportTextSeries("WIDER", Prices(99000.0, 99999.5)), 0);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(userpath::WaitFor([&] { return !Shown(SeriesId("WIDER"), close).empty(); }));
    EXPECT_EQ(tree.columnWidth(close), users) << "the user's width was changed by the program";
}

} // namespace
