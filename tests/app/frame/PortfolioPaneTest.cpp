// The portfolio pane in the started program: the frame hands it the program's change notices from
// any thread, its loading steps, the user's input and the selection; the import takes its group.

#include "AppTestFixture.h"
#include "database/common/ChangeFlags.h"
#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/FramePanes.h"
#include "app/frame/MainFrame.h"
#include "app/frame/PortfolioPane.h"
#include "app/services/ShellServices.h"
#include "app/setup/ImportSetup.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupNamePage.h"
#include "dialogs/data/groups/GroupSheet.h"
#include "dialogs/data/groups/NewGroupDialog.h"
#include "dialogs/import/ImportSheet.h"
#include "import/manager/ImportManager.h"
#include "processing/services/NotificationCenter.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <set>
#include <thread>

namespace apptest {
namespace {

constexpr int kPaneEventWaitMs = 10000;

bool WaitForPane(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < kPaneEventWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

class PortfolioPaneAsTheUserSeesIt : public userpath::UserPathTest {};

class PortfolioPaneInTheProgram : public StartedProgram {
protected:
    app::PortfolioPane& Pane()
    {
        app::PortfolioPane* pane = Frame().PortfolioPaneWindow();
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    views::CPortfolioTreeWindow& Tree() { return Pane().Tree(); }
    // A group under the root, made through the portfolio and shown after the pane reloads.
    long AddGroup(const std::string& name)
    {
        CUDBDatabase* db = m_program->App().Pool()->AcquirePortfolioDatabase("TEST:G", 0);
        const long id = testsupport::PortfolioBuilder(*db).AddGroup(name, 1);
        m_program->App().Pool()->ReleaseDatabase("TEST:G", db);
        return id;
    }
    int RowOfGroup(long group)
    {
        for (int r = 3; r < Tree().Model().RowCount(); ++r)
            if (Tree().GetRowGroupId(r) == group && Tree().GetRowSeriesId(r) == 0)
                return r;
        return -1;
    }
};

TEST_F(PortfolioPaneInTheProgram, TheFrameLoadsThePortfolioIntoThePaneStepByStep)
{
    EXPECT_EQ(Pane().Caption(), "My Portfolio");
    ASSERT_TRUE(WaitForPane([&] { return !Tree().IsLoading(); })) << "the frame runs the posted loading steps";
    EXPECT_EQ(Tree().Model().Row(3).tree.text, "My Portfolio");
    EXPECT_EQ(Tree().Model().Row(0).tree.text, " Portfolio View");
}

TEST_F(PortfolioPaneInTheProgram, NoticesOfAnyThreadReachTheTreeThroughTheFrame)
{
    ASSERT_TRUE(WaitForPane([&] { return !Tree().IsLoading(); }));
    const long group = AddGroup("Energy"); // the portfolio announces the new group
    std::thread worker([&] {
        m_program->App().Services().NotifySeriesChanged({.groupId = 1,
                                                         .flags = kChangeGroupAdded,
                                                         .first = foundation::DateTime::Null(),
                                                         .last = foundation::DateTime::Null()});
    });
    worker.join();
    EXPECT_TRUE(Tree().Notices().m_rebuildNeeded) << "the worker's notice was recorded";
    // The pending-updates request rebuilds the tree on the main thread.
    ASSERT_TRUE(WaitForPane([&] { return RowOfGroup(group) > 0; }));
    EXPECT_FALSE(Tree().Notices().m_rebuildNeeded);

    // Streaming starting runs the pane's live date; stopping ends it.
    std::thread streaming([&] { m_program->App().Services().SetProcessingState(5); });
    streaming.join();
    ASSERT_TRUE(WaitForPane([&] { return Tree().IsLiveTimerRunning(); }));
    m_program->App().Services().SetProcessingState(6);
    EXPECT_FALSE(Tree().IsLiveTimerRunning());
}

TEST_F(PortfolioPaneAsTheUserSeesIt, TheFramesDayCommandsMoveThePanesDisplayDate)
{
    views::CPortfolioTreeWindow& tree = PortfolioTree();
    const foundation::DateTime today = foundation::DateTime::Now().DatePart();
    ASSERT_TRUE(Trigger(app::kCmdViewPreviousDay));
    ASSERT_TRUE(Trigger(app::kCmdViewPreviousDay));
    EXPECT_EQ(tree.DisplayDate(), today - 2.0);
    ASSERT_TRUE(Trigger(app::kCmdViewNextDay));
    EXPECT_EQ(tree.DisplayDate(), today - 1.0);
    ASSERT_TRUE(Trigger(app::kCmdViewToday));
    EXPECT_EQ(tree.DisplayDate(), today);
    EXPECT_TRUE(Action(app::kCmdExportData)->isEnabled());
    // Cut and Paste act in the pane's name editor only while the pane has the focus.
    EXPECT_FALSE(Action(app::kCmdEditPaste)->isEnabled());
}

// The first screen of a new user: the sample portfolio in the pane at the width the program opens
// it with. The tree column stays put while the rest scrolls sideways, so it leaves the first value
// column in view beside the names, and the scroll bar brings every later column into view.
TEST_F(PortfolioPaneAsTheUserSeesIt, TheFirstScreenShowsAValueAndTheScrollBarBringsTheOthers)
{
    views::CPortfolioTreeWindow& tree = PortfolioTree();
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(userpath::WaitFor([&] { return !tree.IsLoading(); }));
    const long acme = SeriesId("ACMX");
    ASSERT_GT(acme, 0);
    int row = -1;
    for (int r = views::kRootRow; r < tree.Model().RowCount(); ++r)
        if (tree.GetRowSeriesId(r) == acme)
            row = r;
    ASSERT_GT(row, 0);
    const int last = tree.Model().LastColumn();
    ASSERT_GT(last, views::kFirstDisplayColumn) << "the sample shows several values";
    // A cell is in view when it lies whole in the viewport right of the tree column over it.
    const auto inView = [&](int column) {
        const QRect cell = tree.visualRect(tree.Model().index(row, column));
        const QRect free = tree.viewport()->rect().adjusted(tree.columnWidth(views::kTreeColumn), 0, 0, 0);
        return cell.width() > 0 && free.contains(cell);
    };
    QScrollBar* bar = tree.horizontalScrollBar();
    ASSERT_EQ(bar->value(), bar->minimum());
    EXPECT_TRUE(inView(views::kFirstDisplayColumn))
        << "tree column " << tree.columnWidth(views::kTreeColumn) << " of " << tree.viewport()->width();
    EXPECT_FALSE(tree.Model().index(row, views::kFirstDisplayColumn).data().toString().isEmpty());
    // Every column comes into view somewhere along the scroll bar, its slider dragged to the end.
    std::set<int> seen;
    for (;;) {
        for (int c = views::kFirstDisplayColumn; c <= last; ++c)
            if (inView(c))
                seen.insert(c);
        if (bar->value() >= bar->maximum())
            break;
        bar->setSliderPosition(bar->value() + 1);
        QCoreApplication::processEvents();
    }
    for (int c = views::kFirstDisplayColumn; c <= last; ++c)
        EXPECT_TRUE(seen.count(c)) << "column " << c << " never in view";

    // The user drags the pane narrower, then wider: the first value stays in view, and with room
    // the names get their whole width back.
    bar->setSliderPosition(bar->minimum());
    QDockWidget* pane = Frame().Pane(app::kPanePortfolio);
    ASSERT_NE(pane, nullptr);
    const int firstTree = tree.columnWidth(views::kTreeColumn);
    struct Width {
        int pane;
        bool treeWider;
    };
    for (const Width width : {Width{pane->width() - 60, false}, Width{pane->width() + 300, true}}) {
        SCOPED_TRACE(width.pane);
        const int before = tree.viewport()->width();
        Frame().resizeDocks({pane}, {width.pane}, Qt::Horizontal);
        ASSERT_TRUE(userpath::WaitFor([&] { return tree.viewport()->width() != before; }));
        EXPECT_TRUE(inView(views::kFirstDisplayColumn))
            << "tree column " << tree.columnWidth(views::kTreeColumn) << " of " << tree.viewport()->width();
        EXPECT_EQ(tree.columnWidth(views::kTreeColumn) > firstTree, width.treeWider);
    }
}

TEST_F(PortfolioPaneInTheProgram, KeysAndMouseEventsCountAsPendingInputForAMoment)
{
    EXPECT_FALSE(Frame().IsUserInputPending());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&Frame(), &key);
    EXPECT_TRUE(Frame().IsUserInputPending());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(Frame().IsUserInputPending());
}

TEST_F(PortfolioPaneAsTheUserSeesIt, ImportDataTakesTheGroupSelectedInThePane)
{
    // A subgroup of the portfolio from the pane's menu, its name typed into the box that asks.
    const userpath::DialogWatch ask = WhenOpens<dialogs::CNewGroupDialog>([](dialogs::CNewGroupDialog& box) {
        userpath::TypeInto(box.NameEdit(), "Energy");
        userpath::Click(box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    });
    ASSERT_TRUE(ChoosePaneMenuItem(0, 1, views::CPortfolioTreeWindow::kCmdAddSubgroup));
    EXPECT_TRUE(ask.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    const long energy = GroupId("Energy");
    ASSERT_GT(energy, 1);
    ASSERT_TRUE(ClickPortfolioRow(0, energy));
    EXPECT_EQ(Frame().GetCurrentSelection(true).groupId, energy);

    // The frame's command opens the wizard on the selected group.
    std::string target;
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CImportSheet>([&](dialogs::CImportSheet& sheet) {
        target = sheet.GetTargetGroupName();
        userpath::Click(sheet.CancelButton());
    });
    ASSERT_TRUE(Trigger(app::kCmdImportData));
    EXPECT_TRUE(wizard.Ran());
    EXPECT_EQ(target, "Energy");

    // A file imported for "the selected group" lands in Energy.
    const long xyz = ImportTextSeries("XYZ", "Date,Open,High,Low,Close,Volume\n"
                                             "01/02/2025,10,11,9,10.5,1000\n"
                                             "01/03/2025,10.5,12,10,11.5,1200\n");
    ASSERT_GT(xyz, 0);
    CUDBDatabase* db = App().Pool()->AcquirePortfolioDatabase("TEST:M", 0);
    ASSERT_NE(db, nullptr);
    CIDList members;
    db->GetGroupSeriesIds(energy, members, false);
    App().Pool()->ReleaseDatabase("TEST:M", db);
    EXPECT_EQ(members.size(), 1u);
    EXPECT_GT(PortfolioRow(xyz, energy), 0);
}

// Add New Subgroup and the group's Properties follow one name rule with one set of messages: a
// name a sibling carries in any case, or no name, is refused and the box stays for another try;
// renaming a group asks nothing about its market.
TEST_F(PortfolioPaneAsTheUserSeesIt, NewSubgroupsAndRenamesFollowOneNameRule)
{
    // The sample portfolio of the first start has "Stocks"; the user adds "Bonds" beside it.
    const long bonds = AddGroup("Bonds");
    ASSERT_GT(bonds, 1);
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    struct Refused {
        const char* typed;
        const char* caption;
    };
    const std::vector<Refused> refused = {
        {"bonds", "Duplicate Group Name"}, {"STOCKS", "Duplicate Group Name"}, {"", "Group Name Error"}};
    std::vector<std::string> shown;
    const userpath::DialogWatch ask = WhenOpens<dialogs::CNewGroupDialog>([&](dialogs::CNewGroupDialog& box) {
        QPushButton* ok = box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        for (const Refused& name : refused) {
            userpath::TypeInto(box.NameEdit(), name.typed);
            const std::size_t boxes = Dialogs().Boxes().size();
            userpath::Click(ok);
            EXPECT_EQ(Dialogs().Boxes().size(), boxes + 1) << name.typed;
            if (Dialogs().Boxes().size() > boxes)
                shown.push_back(Dialogs().Boxes().back().title);
            EXPECT_TRUE(box.isVisible()) << "the box stays after refusing \"" << name.typed << "\"";
        }
        userpath::Click(box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
    });
    ASSERT_TRUE(ChoosePaneMenuItem(0, 1, views::CPortfolioTreeWindow::kCmdAddSubgroup));
    ASSERT_TRUE(ask.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    std::vector<std::string> captions;
    for (const Refused& name : refused)
        captions.push_back(name.caption);
    EXPECT_EQ(shown, captions);
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio())) << "no group was added";

    // The group's Properties: the same names with the same messages, then a new name alone.
    std::vector<std::string> titles;
    const userpath::DialogWatch properties = WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& dialog) {
        dialogs::CGroupNamePage* page = dialog.Sheet().NamePage();
        const std::size_t first = Dialogs().Boxes().size();
        for (const Refused& name : refused) {
            userpath::TypeInto(page->NameEdit(), name.typed);
            if (page->ApplyButton()->isEnabled())
                userpath::Click(page->ApplyButton());
        }
        userpath::TypeInto(page->NameEdit(), "Equities");
        userpath::Click(page->ApplyButton());
        for (std::size_t i = first; i < Dialogs().Boxes().size(); ++i)
            titles.push_back(Dialogs().Boxes()[i].title);
        userpath::Click(dialog.CloseButton());
    });
    ASSERT_TRUE(ChoosePaneMenuItem(0, bonds, views::CPortfolioTreeWindow::kCmdProperties));
    ASSERT_TRUE(properties.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    // "bonds" is the group's own name in another case, which is a rename of its own.
    EXPECT_EQ(titles, (std::vector<std::string>{"Duplicate Group Name", "Group Name Error"}))
        << "the same messages, and no question about the market type";
    EXPECT_EQ(ReadRow("SELECT [Name] FROM [Groups & Portfolios] WHERE [Group ID] = ?", std::to_string(bonds)),
              "Equities");
}

// Copy To and Move To open their group choice on the series' own group, not on the portfolio.
TEST_F(PortfolioPaneAsTheUserSeesIt, CopyAndMoveToAnotherGroupStartFromTheSeriesGroup)
{
    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 1);
    const long abc = ImportTextSeries("ABC", "Date,Close\n01/02/2025,10\n01/03/2025,11\n", tech);
    ASSERT_GT(abc, 0);
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    for (const int command :
         {views::CPortfolioTreeWindow::kCmdCopyToGroup, views::CPortfolioTreeWindow::kCmdMoveToGroup}) {
        SCOPED_TRACE(command);
        long chosen = -1;
        std::string title;
        const userpath::DialogWatch choose =
            WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
                title = dialog.windowTitle().toStdString();
                chosen = dialog.Tree()->GetSelectedGroupId();
                dialog.reject();
            });
        ASSERT_TRUE(ChoosePaneMenuItem(abc, tech, command));
        ASSERT_TRUE(choose.Ran());
        EXPECT_EQ(chosen, tech) << title;
        ASSERT_TRUE(WaitUntilIdle());
    }
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
}

} // namespace
} // namespace apptest
