// The user's commands whose one write scope is refused (another program's hold past the patience,
// injected by the scope's name): nothing of the command is stored, the user is told once with the
// reason, and the program is idle again - no window left up, no suspension open, a new field
// computes and Compact goes.

#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/FramePanes.h"
#include "app/frame/MainFrame.h"
#include "app/messages/MessageListWindow.h"
#include "app/setup/ProgramProcessing.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "platform/WriteScopeMark.h"
#include "processing/tasks/TaskManager.h"
#include "tasks/ProgramIdleAgain.h"
#include "userpath/ScriptedDialogServices.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QTreeWidgetItemIterator>

#include <functional>
#include <string>
#include <vector>

namespace {

using Answer = app::DialogServices::Answer;
using Tree = views::CPortfolioTreeWindow;

constexpr long kAverageOfTheTable = 200;
// Matched as a part of a text, so the words around the reason may differ between a message, a box
// and the wizard.
constexpr const char* kReason = "in use by another program";

class RefusedWritesAsTheUserMeetsThem : public userpath::UserPathTest {
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves the test body before it clears the fault itself. The fault's
        // lambda refers to locals of that body, so it must be gone before the base class tears the
        // program down.
        platform::SetWriteScopeFault({});
        UserPathTest::TearDown();
    }
    // The times the reason was told: in the Messages pane and in the boxes shown since `boxes`.
    int Told(std::size_t boxes)
    {
        // Each row or box counts at most once, however often it repeats the reason. The pane is
        // counted from its first row, so a caller needs the count from before the command to get
        // the command's own share.
        int told = 0;
        if (auto* window = dynamic_cast<app::MessageListWindow*>(Frame().PaneContent(app::kPaneMessages)))
            for (int row = 0; row < window->Model().rowCount(); ++row)
                told += window->Model().Row(row).text.find(kReason) != std::string::npos;
        for (std::size_t i = boxes; i < Dialogs().Boxes().size(); ++i)
            told += Dialogs().Boxes()[i].text.find(kReason) != std::string::npos;
        return told;
    }
    int DatabaseExceptions()
    {
        // Counted over the whole pane with no earlier count taken off, so the zero expected after
        // each command also covers the setup and the commands before it.
        int shown = 0;
        if (auto* window = dynamic_cast<app::MessageListWindow*>(Frame().PaneContent(app::kPaneMessages)))
            for (int row = 0; row < window->Model().rowCount(); ++row)
                shown += window->Model().Row(row).text.find("Database Exception") != std::string::npos;
        return shown;
    }
    // The group chooser answered with the group of the name.
    userpath::DialogWatch ChooseGroupNamed(const QString& name)
    {
        // The name is captured by value because the handler runs when the dialog opens, after this
        // function has returned. The watch must therefore exist before the command that opens the
        // chooser is given.
        return WhenOpens<dialogs::CSelectionDialog>([name](dialogs::CSelectionDialog& dialog) {
            QTreeWidgetItem* item = nullptr;
            for (QTreeWidgetItemIterator it(dialog.Tree()); *it && !item; ++it)
                if ((*it)->text(0) == name)
                    item = *it;
            // The dialog is rejected as well as the failure recorded, so that a missing group does
            // not leave the chooser standing open.
            if (!item) {
                ADD_FAILURE() << "no group " << name.toStdString() << " to choose";
                return dialog.reject();
            }
            dialog.Tree()->setCurrentItem(item);
            userpath::Click(dialog.OkButton());
        });
    }
};

// One command with the write scope it opens.
struct Row {
    // Compared for equality with the name the program gives when it opens a write scope.
    const char* scope;
    const char* command;
    // An ASSERT that fails inside one of these leaves only the lambda; the loop still clears the
    // fault and makes its checks.
    std::function<void()> run; // the command as the user gives it
    int yes = 0;               // its questions, answered Yes
};

// The rows share one portfolio and build on each other's refusal: because nothing is stored, the
// series and groups that one row tries to remove are still there for the rows after it. ALONE, for
// instance, survives its refused Remove and carries the new field at the end.
TEST_F(RefusedWritesAsTheUserMeetsThem, EachRefusedScopeStoresNothingSaysWhyOnceAndLeavesTheProgramIdle)
{
    const long group = AddGroup("Tech");
    const long other = AddGroup("Other");
    ASSERT_NE(group, 0);
    ASSERT_NE(other, 0);
    const long alone = ImportTextSeries("ALONE", "Date,Close\n" + userpath::WaveBars(30), group);
    const long shared = ImportTextSeries("SHARED", "Date,Close\n" + userpath::WaveBars(30), group);
    ASSERT_NE(alone, 0);
    ASSERT_NE(shared, 0);
    // SHARED also in Other, as the pane's Copy to Group puts it there.
    {
        const auto chooser = ChooseGroupNamed("Other");
        ASSERT_TRUE(ChoosePaneMenuItem(shared, group, Tree::kCmdCopyToGroup));
        ASSERT_TRUE(chooser.Ran());
    }
    ASSERT_TRUE(WaitUntilIdle());
    // One row for Tech and one for Other. The "remove_from_group" row needs this second
    // membership, since it removes the copy in Other and not the series.
    ASSERT_EQ(
        ReadNumber("SELECT count(*) FROM [Data Groups] WHERE [Data ID] = CAST(? AS INTEGER)", std::to_string(shared)),
        2);

    // Receives the text with which the import wizard stopped. Only the two import rows fill it,
    // and it is searched for the reason along with the pane and the boxes.
    std::string stopped;
    const std::vector<Row> rows = {
        {"import_new_series", "the import wizard's Finish, a new series",
         [&] { (void)ImportTextFile("NEWONE", "Date,Close\n" + userpath::WaveBars(20), 0, &stopped); }},
        {"import_merge", "the import wizard's Finish into a series there is",
         [&] { (void)ImportTextFile("ALONE", "Date,Close\n" + userpath::WaveBars(10, 30), 0, &stopped); }},
        {"delete_series", "the pane's Remove of a series",
         [&] { ASSERT_TRUE(ChoosePaneMenuItem(alone, group, Tree::kCmdRemoveData)); }, 1},
        {"remove_from_group", "the pane's Remove of a copy",
         [&] { ASSERT_TRUE(ChoosePaneMenuItem(shared, other, Tree::kCmdRemoveData)); }, 1},
        {"delete_group", "the pane's Remove of a group",
         [&] { ASSERT_TRUE(ChoosePaneMenuItem(0, other, Tree::kCmdRemoveGroup)); }, 1},
        {"move_group", "the pane's Move Group",
         [&] {
             // Set up before the menu command, which opens the chooser while it runs.
             const auto chooser = ChooseGroupNamed("Tech");
             ASSERT_TRUE(ChoosePaneMenuItem(0, other, Tree::kCmdMoveGroup));
             EXPECT_TRUE(chooser.Ran());
         },
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.scope) + ": " + row.command);
        ASSERT_TRUE(WaitUntilIdle());
        // Messages is left out because telling the user may add a row there, and sqlite_sequence
        // because SQLite keeps its AUTOINCREMENT counters in it. Waiting for idle first keeps
        // earlier work from changing the tables between the two snapshots.
        const userpath::PortfolioSnapshot before = SnapshotPortfolio({"Messages", "sqlite_sequence"});
        const std::size_t boxes = Dialogs().Boxes().size();
        const int toldBefore = Told(boxes);
        stopped.clear();
        int refusals = 0;
        // Only the row's own scope is refused; other scopes open as usual. The count shows that
        // the command really reached its scope, and that it did not try again after the refusal.
        platform::SetWriteScopeFault([&](std::string_view scope) {
            refusals += scope == row.scope;
            return scope == row.scope ? platform::InjectedRefusal::kBusy : platform::InjectedRefusal::kNone;
        });
        for (int i = 0; i < row.yes; ++i)
            Dialogs().QueueAnswer(Answer::Yes);
        row.run();
        // Cleared before the wait for idle, so the refusal has to fall within the command itself
        // and whatever follows can write again.
        platform::SetWriteScopeFault({});
        // An answer the command did not use would otherwise be taken by a question of a later row.
        for (int i = 0; i < row.yes; ++i)
            Dialogs().DropQueuedAnswer();
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(refusals, 1) << "the command opened its scope once";
        EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio({"Messages", "sqlite_sequence"})))
            << "nothing was stored";
        EXPECT_EQ(apptest::WindowsUp(*this), std::vector<std::string>{}) << "no window is left up";
        EXPECT_EQ(Processing().TaskManager().GetSuspendCount(), 0) << "no suspension is left open";
        // The boxes counted start at those shown since this row began, while the earlier pane rows
        // are subtracted. With 2 such messages in the pane beforehand and one new box, Told gives
        // 3, less 2 is 1; a reason given only by the wizard makes 0 + 1.
        const int told = Told(boxes) - toldBefore + (stopped.find(kReason) != std::string::npos ? 1 : 0);
        EXPECT_EQ(told, 1) << "told once with the reason; the wizard said: " << stopped;
        EXPECT_EQ(DatabaseExceptions(), 0);
    }

    // A new field computes.
    const std::string average = AddFunctionField(alone, app::kCmdAddCalculationField, kAverageOfTheTable, {"3"}, group);
    ASSERT_FALSE(average.empty());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ReadNumber("SELECT [Processing Type] FROM Fields WHERE [Field ID] = CAST(? AS INTEGER)",
                         std::to_string(FieldId(average))),
              0);
    // An average over 3 bars has its first value at the third bar, so 30 bars give 30 - 2 = 28
    // values; count of a column passes over the NULLs of the first two. The figure also shows that
    // the refused merge added no bars to ALONE.
    EXPECT_EQ(ReadNumber("SELECT count([" + average + "]) FROM [Data Series:" + std::to_string(alone) +
                             "] WHERE [Date] > CAST(? AS REAL)",
                         "0"),
              28);
    // Compact goes.
    apptest::ExpectCompactGoes(*this);
}

} // namespace
