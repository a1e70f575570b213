// Operations the main thread runs itself, with their modal progress window, as the user starts
// them: a field deleted from Modify Data Series, and a series moved into a subgroup while a chart
// and a spreadsheet show it. Work posted to the main thread meanwhile (the task list's refreshes,
// the views' updates) waits until the operation is out of its global locks: no lock-order message
// comes of it, and the operation's progress ends.

#include "userpath/UserPath.h"

#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FramePanes.h"
#include "app/frame/MainFrame.h"
#include "app/messages/MessageListWindow.h"
#include "app/setup/ProgramProcessing.h"
#include "app/tasks/ProcessingPanes.h"
#include "app/tasks/TaskDetailDialog.h"
#include "app/tasks/TaskListWindow.h"
#include "app/tasks/TaskWindows.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "processing/tasks/TaskManager.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

using Answer = app::DialogServices::Answer;

constexpr long kPortfolioGroup = 1;

std::string DailyBars(double base)
{
    std::string text = "Date,Open,High,Low,Close,Volume\n";
    for (int day = 6; day <= 31; ++day)
        text += "01/" + std::to_string(day) + "/2025," + std::to_string(base) + "," + std::to_string(base + 1) + "," +
                std::to_string(base - 1) + "," + std::to_string(base + day * 0.1) + "," + std::to_string(1000 + day) +
                "\n";
    return text;
}

QTreeWidgetItem* FindItem(QTreeWidget& tree, const QString& text)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

class MainThreadOperations : public userpath::UserPathTest {
protected:
    // The lock-order reports of Messages and Alerts, joined.
    std::string LockMessages()
    {
        std::string found;
        auto* window = dynamic_cast<app::MessageListWindow*>(Frame().PaneContent(app::kPaneMessages));
        if (!window)
            return "<no Messages and Alerts>";
        for (int row = 0; row < window->Model().Count(); ++row) {
            const std::string& text = window->Model().Row(row).text;
            if (text.find("Internal error. Global lock #") != std::string::npos)
                found += text + "\n";
        }
        return found;
    }
    // What Current Tasks lists.
    int TaskRows()
    {
        auto* tasks = dynamic_cast<app::TaskListWindow*>(Frame().PaneContent(app::kPaneTasks));
        return tasks ? tasks->Model().Count() : -1;
    }
    void Select(long dataId)
    {
        QApplication::setActiveWindow(&Frame());
        ASSERT_TRUE(ClickPortfolioRow(dataId, kPortfolioGroup));
    }
    int OpenViews() { return static_cast<int>(Frame().MdiArea()->subWindowList().size()); }
};

// Modify Data Series > Fields > Delete on the "Open" field, answered Yes: the field goes, and the
// deletion's progress window, which lets the user's input through while it works, runs none of
// the task list's posted refreshes inside the deletion's locks.
TEST_F(MainThreadOperations, AFieldDeletedFromTheSeriesDialogLeavesNoLockMessage)
{
    const long abc = ImportTextSeries("ABC", DailyBars(10.0));
    ASSERT_GT(abc, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const std::string fieldsOfAbc =
        "SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = " + std::to_string(abc) + " AND [Name] = ?";
    ASSERT_EQ(ReadNumber(fieldsOfAbc, "Open"), 1);
    ASSERT_EQ(LockMessages(), "");

    const userpath::DialogWatch sheet = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        dialogs::CDataSheet& data = dialog.Sheet();
        data.SetActivePage(data.FieldsPage());
        dialogs::CDataFieldsPage* fields = data.FieldsPage();
        QTreeWidgetItem* open = fields ? FindItem(*fields->Tree(), "Open") : nullptr;
        if (!open) {
            ADD_FAILURE() << "no Open on the fields page";
            dialog.EndWithCancel();
            return;
        }
        fields->Tree()->setCurrentItem(open);
        // Yes to the deletion's question (and to a second one, where it is asked).
        const std::size_t asked = Dialogs().Boxes().size();
        Dialogs().QueueAnswer(Answer::Yes);
        Dialogs().QueueAnswer(Answer::Yes);
        userpath::Click(fields->DeleteButton());
        if (Dialogs().Boxes().size() - asked < 2)
            Dialogs().DropQueuedAnswer();
        userpath::Click(dialog.CloseButton());
    });
    ASSERT_TRUE(ChoosePaneMenuItem(abc, kPortfolioGroup, views::CPortfolioTreeWindow::kCmdProperties));
    EXPECT_TRUE(sheet.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ReadNumber(fieldsOfAbc, "Open"), 0);
    EXPECT_EQ(ReadNumber(fieldsOfAbc, "Close"), 1) << "the other fields stay";
    EXPECT_EQ(LockMessages(), "");
    EXPECT_EQ(TaskRows(), 0) << "the deletion's progress ended";
}

// Move to Another Group on a series that a chart and a spreadsheet show, into a new subgroup: the
// series moves, the views stay, the move's progress ends and no lock-order message is left.
TEST_F(MainThreadOperations, ASeriesMovedIntoASubgroupWithAChartAndASpreadsheetOpenLeavesNoLockMessage)
{
    const long acme = ImportTextSeries("ACME", DailyBars(10.0));
    const long beta = ImportTextSeries("BETA", DailyBars(50.0));
    ASSERT_GT(acme, 0);
    ASSERT_GT(beta, 0);
    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    ASSERT_TRUE(WaitUntilIdle());
    Select(acme);
    ASSERT_TRUE(Trigger(app::kCmdNewChart));
    Select(acme);
    const userpath::DialogWatch spreadsheet =
        WhenOpens<CViewSelectDialog>([](CViewSelectDialog& dialog) { dialog.OkButton()->click(); });
    ASSERT_TRUE(Trigger(app::kCmdNewSpreadsheet));
    EXPECT_TRUE(spreadsheet.Ran());
    ASSERT_EQ(OpenViews(), 2);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(LockMessages(), "");

    const userpath::DialogWatch chooser = WhenOpens<dialogs::CSelectionDialog>([](dialogs::CSelectionDialog& dialog) {
        QTreeWidgetItem* item = FindItem(*dialog.Tree(), "Tech");
        if (!item) {
            ADD_FAILURE() << "no Tech among the groups";
            dialog.reject();
            return;
        }
        dialog.Tree()->setCurrentItem(item);
        dialog.OkButton()->click();
    });
    ASSERT_TRUE(ChoosePaneMenuItem(acme, kPortfolioGroup, views::CPortfolioTreeWindow::kCmdMoveToGroup));
    EXPECT_TRUE(chooser.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    const std::string membership = "SELECT COUNT(*) FROM [Data Groups] WHERE [Data ID] = " + std::to_string(acme) +
                                   " AND [Group ID] = CAST(? AS INTEGER)";
    EXPECT_EQ(ReadNumber(membership, std::to_string(tech)), 1) << "in Tech";
    EXPECT_EQ(ReadNumber(membership, std::to_string(kPortfolioGroup)), 0) << "no longer in the portfolio's own group";
    EXPECT_EQ(OpenViews(), 2) << "the chart and the spreadsheet stay";
    EXPECT_EQ(LockMessages(), "");
    EXPECT_EQ(TaskRows(), 0) << "the move's progress ended";
    EXPECT_EQ(Processing().TaskManager().GetProgressTaskCount(), 0);
}

// An import's detail dialog (opened as the import starts) is open when the user opens Modify Data Series: at the
// import's next progress the detail dialog hides as "Hide Status" does, so that it never covers the user's own dialog;
// a box that the progress window asks itself is no reason to hide.
TEST_F(MainThreadOperations, TheDetailDialogHidesWhileTheUsersOwnDialogIsOpen)
{
    const long abc = ImportTextSeries("ABC", DailyBars(10.0));
    ASSERT_GT(abc, 0);
    ASSERT_TRUE(WaitUntilIdle());
    constexpr int kImportSlot = processing::kProgressSlotBase + 3;
    processing::CTaskManager& manager = Processing().TaskManager();
    const int import = manager.AddTask(kImportSlot, processing::kKindImporting, "Prices", 10);
    ASSERT_EQ(import, -3);
    app::TaskWindows& windows = *Processing().Panes()->taskDisplay;
    ASSERT_TRUE(userpath::WaitFor([&] { return windows.Dialog(import) && windows.Dialog(import)->isVisible(); }));

    // The detail dialog's own box (asked over it) leaves it open.
    {
        QDialog own(windows.Dialog(import));
        own.setModal(true);
        own.show();
        manager.SetTaskProgressPercent(import, 20);
        ASSERT_TRUE(userpath::WaitFor([&] { return windows.Dialog(import)->PercentShown() == 20; }));
        EXPECT_TRUE(windows.Dialog(import)->isVisible());
    }

    bool hidden = false;
    const userpath::DialogWatch sheet = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        manager.SetTaskProgressPercent(import, 50);
        hidden = userpath::WaitFor([&] { return windows.Dialog(import) == nullptr; });
        userpath::Click(dialog.CloseButton());
    });
    ASSERT_TRUE(ChoosePaneMenuItem(abc, kPortfolioGroup, views::CPortfolioTreeWindow::kCmdProperties));
    EXPECT_TRUE(sheet.Ran());
    EXPECT_TRUE(hidden) << "the detail dialog went while the user's dialog was open";
    EXPECT_NE(manager.GetTask(import), nullptr) << "only the window went, not the import";
    manager.CompleteTask(import);
    ASSERT_TRUE(WaitUntilIdle());
}

// Current Tasks > De&lete Field... on the row of a field's pending task, answered Yes: the field
// goes and its deletion, which runs with its progress window on the main thread, leaves no
// lock-order message.
TEST_F(MainThreadOperations, AFieldDeletedFromTheTaskMenuLeavesNoLockMessage)
{
    const long abc = ImportTextSeries("ABC", DailyBars(10.0));
    ASSERT_GT(abc, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const std::string fieldsOfAbc =
        "SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = " + std::to_string(abc) + " AND [Name] = ?";
    const long open = ReadNumber(
        "SELECT [Field ID] FROM [Fields] WHERE [Data ID] = " + std::to_string(abc) + " AND [Name] = ?", "Open");
    ASSERT_GT(open, 0);
    // Processing stopped, the field's task waits in Current Tasks.
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    ASSERT_TRUE(Processing().IsProcessingStopped());
    ASSERT_NE(Processing().TaskManager().AddFieldProcessingTask(open, nullptr, false, false, false), 0);
    auto* tasks = dynamic_cast<app::TaskListWindow*>(Frame().PaneContent(app::kPaneTasks));
    ASSERT_NE(tasks, nullptr);
    int row = -1;
    ASSERT_TRUE(userpath::WaitFor([&] {
        for (int r = 0; r < tasks->Model().Count(); ++r)
            if (tasks->Model().Row(r).fieldId == open)
                row = r;
        return row >= 0;
    }));
    ASSERT_EQ(LockMessages(), "");

    QMenu menu;
    tasks->FillContextMenu(menu, row);
    QAction* remove = nullptr;
    for (QAction* action : menu.actions())
        if (action->text() == "De&lete Field...")
            remove = action;
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());
    const std::size_t asked = Dialogs().Boxes().size();
    Dialogs().QueueAnswer(Answer::Yes);
    Dialogs().QueueAnswer(Answer::Yes);
    remove->trigger();
    if (Dialogs().Boxes().size() - asked < 2)
        Dialogs().DropQueuedAnswer();
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ReadNumber(fieldsOfAbc, "Open"), 0);
    EXPECT_EQ(ReadNumber(fieldsOfAbc, "Close"), 1) << "the other fields stay";
    EXPECT_EQ(LockMessages(), "");
}

} // namespace
