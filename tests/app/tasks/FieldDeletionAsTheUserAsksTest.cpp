// A field deleted as the user deletes it: from the row of its task in Current Tasks and from the
// fields page of Modify Data Series. Each asks about the one field once; "ALL" is asked only when
// every field of the series goes.

#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/FramePanes.h"
#include "app/frame/MainFrame.h"
#include "app/messages/MessageListWindow.h"
#include "app/setup/ProgramProcessing.h"
#include "app/tasks/TaskListWindow.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "platform/WriteScopeMark.h"
#include "processing/tasks/TaskManager.h"
#include "tasks/ProgramIdleAgain.h"
#include "userpath/ScriptedDialogServices.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Answer = app::DialogServices::Answer;

// Weekday closes from 1/1/2004.
std::string Closes()
{
    std::string text = "Date,Close\n";
    QDate day(2004, 1, 1);
    for (int bar = 0; bar < 60; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        text += day.toString("MM/dd/yyyy").toStdString() + "," + std::to_string(100 + bar % 7) + "\n";
        ++bar;
    }
    return text;
}

constexpr long kAverageToDelete = 200;

class FieldDeletionAsTheUserAsks : public userpath::UserPathTest {
protected:
    void TearDown() override
    {
        platform::SetWriteScopeFault({});
        UserPathTest::TearDown();
    }
    // "De&lete Field..." chosen on the row of the field's task in Current Tasks (processing stopped,
    // so that the task waits in its row); whether the menu had it.
    bool DeleteFromTaskRow(long field)
    {
        auto* tasks = dynamic_cast<app::TaskListWindow*>(Frame().PaneContent(app::kPaneTasks));
        if (!tasks)
            return false;
        const int row = WaitForTaskRow(*tasks, field);
        if (row < 0)
            return false;
        const TaskMenuChoice choice = ChooseDeleteInRowMenu(*tasks, row);
        return choice.opened && choice.chosen;
    }
    // The row of the field's task in Current Tasks once it shows there; -1 when it does not.
    static int WaitForTaskRow(app::TaskListWindow& tasks, long field)
    {
        int row = -1;
        if (!userpath::WaitFor([&] {
                for (int r = 0; r < tasks.Model().Count(); ++r)
                    if (tasks.Model().Row(r).fieldId == field)
                        row = r;
                return row >= 0;
            }))
            return -1;
        return row;
    }
    // What the menu of a row of Current Tasks offered.
    struct TaskMenuChoice {
        bool opened = false; // the row's menu opened
        bool chosen = false; // it had an enabled "De&lete Field...", which was chosen
    };
    // The row's menu opened by a right click on its name, and "De&lete Field..." chosen in it
    // when it is there and enabled (else the menu is closed).
    static TaskMenuChoice ChooseDeleteInRowMenu(app::TaskListWindow& tasks, int row)
    {
        TaskMenuChoice choice;
        const userpath::DialogWatch menu =
            userpath::WatchForWindow([](QWidget* candidate) -> QWidget* { return qobject_cast<QMenu*>(candidate); },
                                     [&](QWidget& window) {
                                         auto& shownMenu = static_cast<QMenu&>(window);
                                         for (QAction* action : shownMenu.actions())
                                             if (action->text() == "De&lete Field..." && action->isEnabled()) {
                                                 choice.chosen = true;
                                                 shownMenu.setActiveAction(action);
                                                 QTest::keyClick(&shownMenu, Qt::Key_Return);
                                                 return;
                                             }
                                         shownMenu.close();
                                     });
        const QModelIndex name = tasks.Model().index(row, 1);
        const QPoint point = tasks.Table()->visualRect(name).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, tasks.Table()->viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(tasks.Table()->viewport(), &event);
        choice.opened = menu.Ran();
        return choice;
    }
    // Delete on the fields page of Modify Data Series with the one field selected; whether the
    // page had it.
    bool DeleteOnFieldsPage(long series, const std::string& field)
    {
        if (!ClickPortfolioRow(series, 1))
            return false;
        bool deleting = false;
        const userpath::DialogWatch dialog = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& d) {
            auto& sheet = dynamic_cast<dialogs::CDataSheet&>(d.GetSheet());
            dialogs::CDataFieldsPage* page = sheet.FieldsPage();
            QTreeWidgetItem* item = page ? ItemNamed(*page->Tree(), field) : nullptr;
            if (item) {
                page->Tree()->setCurrentItem(item);
                deleting = userpath::Click(page->DeleteButton());
            }
            d.EndWithCancel();
        });
        return Trigger(app::kCmdModifyField) && dialog.Ran() && deleting;
    }
    // The Messages pane's rows whose text holds the words.
    std::vector<std::string> MessagesWith(const std::string& words)
    {
        std::vector<std::string> found;
        auto* window = dynamic_cast<app::MessageListWindow*>(Frame().PaneContent(app::kPaneMessages));
        if (!window)
            return {"no Messages pane"};
        for (int row = 0; row < window->Model().rowCount(); ++row)
            if (window->Model().Row(row).text.find(words) != std::string::npos)
                found.push_back(window->Model().Row(row).text);
        return found;
    }
    // The titles of the boxes shown since the count of boxes was `shown`.
    std::vector<std::string> TitlesSince(std::size_t shown)
    {
        std::vector<std::string> titles;
        const auto& boxes = Dialogs().Boxes();
        for (std::size_t i = shown; i < boxes.size(); ++i)
            titles.push_back(boxes[i].title);
        return titles;
    }
    // A prediction of the series' close, made through the frame's wizard.
    long Prediction(long series, const std::string& name)
    {
        userpath::PredictionAnswers answers;
        answers.name = name;
        return MakePrediction(series, answers);
    }
    static QTreeWidgetItem* ItemNamed(QTreeWidget& tree, const std::string& name)
    {
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            if ((*it)->text(0).toStdString() == name)
                return *it;
        return nullptr;
    }
};

// "De&lete Field..." on the row of a field's task asks about the one field, and Yes deletes it.
TEST_F(FieldDeletionAsTheUserAsks, DeleteFieldInTheTaskMenuAsksOnceAboutItsField)
{
    const long series = ImportTextSeries("WAVE", Closes());
    ASSERT_NE(series, 0);
    // With processing stopped the new field's task waits in its row.
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    const long field = Prediction(series, "Forecast");
    ASSERT_NE(field, 0);
    auto* tasks = dynamic_cast<app::TaskListWindow*>(Frame().PaneContent(app::kPaneTasks));
    ASSERT_NE(tasks, nullptr);
    const int row = WaitForTaskRow(*tasks, field);
    ASSERT_GE(row, 0) << "the field's task shows in Current Tasks";

    const std::size_t shown = Dialogs().Boxes().size();
    Dialogs().QueueAnswer(Answer::Yes);
    const TaskMenuChoice choice = ChooseDeleteInRowMenu(*tasks, row);
    ASSERT_TRUE(choice.opened) << "the row's menu opened";
    ASSERT_TRUE(choice.chosen) << "the menu has an enabled De&lete Field...";
    ASSERT_TRUE(userpath::WaitFor([&] { return FieldId("Forecast") == 0; })) << "Yes deleted the field";

    EXPECT_EQ(TitlesSince(shown), std::vector<std::string>{"Delete Field"});
    ASSERT_GT(Dialogs().Boxes().size(), shown);
    EXPECT_EQ(Dialogs().Boxes()[shown].text, "Are you sure that you want to delete the \"Forecast\" field?");
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    ASSERT_TRUE(WaitUntilIdle());
}

// Delete on the fields page of Modify Data Series: a field the user selects is asked about once;
// with every field of the series selected, the page asks about ALL of them as well.
TEST_F(FieldDeletionAsTheUserAsks, DeleteOnTheFieldsPageAsksAboutAllOnlyWhenAllAreSelected)
{
    const long series = ImportTextSeries("WAVE", Closes());
    ASSERT_NE(series, 0);
    ASSERT_NE(Prediction(series, "Forecast"), 0);
    ASSERT_NE(Prediction(series, "Outlook"), 0);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(ClickPortfolioRow(series, 1));

    struct Case {
        const char* what;
        const char* field; // the one selected, or the current one when every field is
        bool everyField;
        std::vector<Answer> answers;
        const char* lastQuestion;
        bool fieldGone;
    };
    const Case cases[] = {
        {"one field selected", "Forecast", false, {Answer::Yes}, "Delete Field", true},
        // No to ALL: nothing goes.
        {"every field selected", "Outlook", true, {Answer::Yes, Answer::No}, "Confirm Delete ALL", false},
    };
    for (const Case& c : cases) {
        const std::size_t shown = Dialogs().Boxes().size();
        for (const Answer answer : c.answers)
            Dialogs().QueueAnswer(answer);
        bool deleting = false;
        std::vector<std::string> listed;
        const userpath::DialogWatch dialog = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& d) {
            auto& sheet = dynamic_cast<dialogs::CDataSheet&>(d.GetSheet());
            dialogs::CDataFieldsPage* page = sheet.FieldsPage();
            if (!page) {
                d.EndWithCancel();
                return;
            }
            dialogs::CSelectionTreeCtrl& tree = *page->Tree();
            for (QTreeWidgetItemIterator it(&tree); *it; ++it)
                listed.push_back((*it)->text(0).toStdString());
            QTreeWidgetItem* forecast = ItemNamed(tree, c.field);
            if (!forecast) {
                d.EndWithCancel();
                return;
            }
            if (c.everyField) {
                tree.setFocus();
                tree.setCurrentItem(forecast);
                QTest::keyClick(&tree, Qt::Key_A, Qt::ControlModifier);
            } else {
                tree.setCurrentItem(forecast);
            }
            deleting = userpath::Click(page->DeleteButton());
            d.EndWithCancel();
        });
        ASSERT_TRUE(Trigger(app::kCmdModifyField)) << c.what;
        ASSERT_TRUE(dialog.Ran()) << c.what;
        ASSERT_TRUE(deleting) << c.what << ": the page lists " << ::testing::PrintToString(listed);
        ASSERT_TRUE(WaitUntilIdle());
        const std::vector<std::string> titles = TitlesSince(shown);
        ASSERT_FALSE(titles.empty()) << c.what;
        EXPECT_EQ(titles.back(), c.lastQuestion) << c.what << ": " << ::testing::PrintToString(titles);
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "Confirm Delete ALL"), c.everyField ? 1 : 0) << c.what;
        EXPECT_EQ(FieldId(c.field) == 0, c.fieldGone) << c.what;
    }
}

// A deletion the user asks for while another program holds the portfolio past the patience (its
// write scope refused): nothing is deleted, the user is told once in words, and the program is idle
// again, from Current Tasks as from the fields page: no window left up, no suspension open, a new
// field computes and Compact goes.
TEST_F(FieldDeletionAsTheUserAsks, ARefusedDeletionDeletesNothingSaysWhyOnceAndLeavesTheProgramIdle)
{
    const long series = ImportTextSeries("WAVE", Closes());
    ASSERT_NE(series, 0);
    struct Path {
        const char* what;
        bool fromTasks;
    };
    for (const Path path : {Path{"Current Tasks", true}, Path{"the fields page", false}}) {
        SCOPED_TRACE(path.what);
        if (path.fromTasks) {
            ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
        }
        const std::string name = AddFunctionField(series, app::kCmdAddCalculationField, kAverageToDelete, {"3"});
        ASSERT_FALSE(name.empty());
        const long field = FieldId(name);
        ASSERT_NE(field, 0);
        if (!path.fromTasks) {
            ASSERT_TRUE(WaitUntilIdle());
        }
        const std::size_t toldBefore = MessagesWith("could not be deleted").size();

        int refusals = 0;
        platform::SetWriteScopeFault([&](std::string_view scope) {
            refusals += scope == "delete_fields";
            return scope == "delete_fields" ? platform::InjectedRefusal::kBusy : platform::InjectedRefusal::kNone;
        });
        Dialogs().QueueAnswer(Answer::Yes);
        ASSERT_TRUE(path.fromTasks ? DeleteFromTaskRow(field) : DeleteOnFieldsPage(series, name));
        ASSERT_TRUE(userpath::WaitFor([&] { return refusals > 0; })) << "the deletion met the refusal";
        platform::SetWriteScopeFault({});
        if (path.fromTasks) {
            ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
        }
        ASSERT_TRUE(WaitUntilIdle());

        EXPECT_EQ(FieldId(name), field) << "nothing was deleted";
        EXPECT_EQ(ReadNumber("SELECT [Pending Update Type] FROM Fields WHERE [Field ID] = CAST(? AS INTEGER)",
                             std::to_string(field)),
                  0);
        EXPECT_EQ(apptest::WindowsUp(*this), std::vector<std::string>{}) << "no window is left up";
        EXPECT_EQ(Processing().TaskManager().GetSuspendCount(), 0) << "no suspension is left open";
        const std::vector<std::string> told = MessagesWith("could not be deleted");
        ASSERT_EQ(told.size(), toldBefore + 1) << ::testing::PrintToString(told);
        const std::string words = "The \"" + name +
                                  "\" field could not be deleted: the portfolio is in use by another program. "
                                  "Nothing was deleted.";
        EXPECT_EQ(std::count(told.begin(), told.end(), words), 1) << ::testing::PrintToString(told);
        EXPECT_EQ(MessagesWith("Database Exception"), std::vector<std::string>{});

        // A new field computes.
        const std::string next = AddFunctionField(series, app::kCmdAddCalculationField, kAverageToDelete, {"5"});
        ASSERT_FALSE(next.empty());
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(ReadNumber("SELECT [Processing Type] FROM Fields WHERE [Field ID] = CAST(? AS INTEGER)",
                             std::to_string(FieldId(next))),
                  0)
            << "the new field computed";
    }
    // Compact goes.
    apptest::ExpectCompactGoes(*this);
}

} // namespace
