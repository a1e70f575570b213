// The boxes of the user's own commands, as the user meets them on the screen: each one is a modal
// box that has the keyboard, and the key the user presses (Return on a box that tells, Escape on a
// question) closes it, also right after the menu that gave the command closed. None is a notice:
// the program decides that by a box's cause (a client's call, the watch of a deleted row), never by
// which window has the focus.

#include "app/frame/FrameCommands.h"
#include "app/frame/FramePanes.h"
#include "app/frame/MainFrame.h"
#include "app/messages/MessageListWindow.h"
#include "foundation/AppServices.h"
#include "foundation/MessageService.h"
#include "userpath/BoxesOnTheScreen.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

QString Plain(QString text)
{
    return text.remove('&').remove("...");
}

class BoxesOfTheUsersCommands : public userpath::UserPathTest {
protected:
    // The command chosen from the frame's menu bar as the user does: the menu opened, the item
    // made current and Return pressed in the menu, which closes before the command runs.
    bool ChooseFrameMenuItem(const QString& menuTitle, int commandId)
    {
        QAction* item = Action(commandId);
        QMenuBar* bar = Frame().menuBar();
        QAction* menuAction = nullptr;
        for (QAction* action : bar->actions())
            if (Plain(action->text()) == menuTitle)
                menuAction = action;
        if (!item || !menuAction || !menuAction->menu()) {
            ADD_FAILURE() << "no menu " << menuTitle.toStdString() << " with the command " << commandId;
            return false;
        }
        QMenu* menu = menuAction->menu();
        if (!menu->actions().contains(item)) {
            ADD_FAILURE() << "the menu " << menuTitle.toStdString() << " has no item " << commandId;
            return false;
        }
        Frame().activateWindow();
        if (!QTest::qWaitForWindowActive(&Frame()))
            return false;
        bar->setActiveAction(menuAction);
        if (!userpath::WaitFor([&] { return menu->isVisible(); })) {
            ADD_FAILURE() << "the menu " << menuTitle.toStdString() << " did not open";
            return false;
        }
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
        return true;
    }

    // A line of the Messages pane, chosen there with the right button, and an item of its menu.
    bool ChooseMessageMenuItem(const std::string& text, const QString& itemText)
    {
        auto* window = dynamic_cast<app::MessageListWindow*>(Frame().PaneContent(app::kPaneMessages));
        if (!window) {
            ADD_FAILURE() << "no Messages pane";
            return false;
        }
        int row = -1;
        userpath::WaitFor([&] {
            for (int at = 0; at < window->Model().Count(); ++at)
                if (window->Model().Row(at).text == text)
                    row = at;
            return row >= 0;
        });
        if (row < 0) {
            ADD_FAILURE() << "the pane does not list " << text;
            return false;
        }
        bool chosen = false;
        const userpath::DialogWatch menu =
            userpath::WatchForWindow([](QWidget* candidate) -> QWidget* { return qobject_cast<QMenu*>(candidate); },
                                     [&](QWidget& shown) {
                                         auto& list = static_cast<QMenu&>(shown);
                                         for (QAction* action : list.actions())
                                             if (Plain(action->text()) == itemText && action->isEnabled()) {
                                                 chosen = true;
                                                 list.setActiveAction(action);
                                                 QTest::keyClick(&list, Qt::Key_Return);
                                                 return;
                                             }
                                         ADD_FAILURE() << "the pane's menu has no item " << itemText.toStdString();
                                         list.close();
                                     });
        QTableView* table = window->Table();
        const QPoint point = table->visualRect(table->model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, table->viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(table->viewport(), &event);
        if (!menu.Ran())
            ADD_FAILURE() << "no menu opened over the message";
        return chosen;
    }
};

TEST_F(BoxesOfTheUsersCommands, EachIsAModalBoxThatTakesTheKeyboard)
{
    const long series = ImportTextSeries("BOXES", "Date,Close\n01/06/2025,10\n01/07/2025,11\n01/08/2025,12\n");
    ASSERT_GT(series, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const std::string message = "A message of the boxes' table";
    foundation::App().AddMessage(foundation::kSourceProcessing, message, foundation::kMessageWarning);

    struct Row {
        const char* where;            // the user's command
        std::string title;            // the box it raises
        Qt::Key key;                  // what the user presses on it
        std::function<bool()> choose; // the command, as the user gives it
    };
    const std::vector<Row> rows = {
        {"File > Export Functions, no function of the user's", "No Functions Available", Qt::Key_Return,
         [&] { return ChooseFrameMenuItem("File", app::kCmdExportFunctions); }},
        {"Processing > Stop/Restart Task Processing", "Processing Stopped", Qt::Key_Return,
         [&] { return ChooseFrameMenuItem("Processing", app::kCmdToggleProcessing); }},
        {"Processing > Stop/Restart Task Processing again (restarts, quietly)", "", Qt::Key_Return,
         [&] { return ChooseFrameMenuItem("Processing", app::kCmdToggleProcessing); }},
        {"Messages pane > Display Complete Message", "Message Details", Qt::Key_Escape,
         [&] { return ChooseMessageMenuItem(message, "Display Complete Message"); }},
        {"Messages pane > Remove Checked Messages, none checked", "No Messages Removed", Qt::Key_Return,
         [&] { return ChooseMessageMenuItem(message, "Remove Checked Messages"); }},
        {"File > Repair Portfolio Files (a question)", "Repair Portfolio Files", Qt::Key_Escape,
         [&] { return ChooseFrameMenuItem("File", app::kCmdRepairPortfolio); }},
        {"the pane's Remove Data of a series (a question)", "", Qt::Key_Escape,
         [&] { return ChoosePaneMenuItem(series, 1, views::CPortfolioTreeWindow::kCmdRemoveData); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        const std::size_t recorded = Dialogs().Boxes().size();
        std::vector<userpath::BoxesOnTheScreen::Met> met;
        {
            userpath::BoxesOnTheScreen screen(Dialogs(), [&](const std::string&) { return row.key; });
            ASSERT_TRUE(row.choose());
            EXPECT_TRUE(WaitUntilIdle());
            met = screen.Boxes();
        }
        std::vector<std::string> raised;
        for (std::size_t at = recorded; at < Dialogs().Boxes().size(); ++at)
            raised.push_back(Dialogs().Boxes()[at].title);
        if (row.title.empty() && std::string(row.where).find("restarts") != std::string::npos) {
            EXPECT_TRUE(raised.empty()) << raised.front();
            continue;
        }
        ASSERT_EQ(raised.size(), 1u) << "the command raises one box";
        if (!row.title.empty())
            EXPECT_EQ(raised.front(), row.title);
        EXPECT_FALSE(Dialogs().Boxes().back().notice) << "decided a notice: " << raised.front();
        ASSERT_EQ(met.size(), 1u) << "the box was not seen on the screen";
        EXPECT_EQ(met.front().title, raised.front());
        EXPECT_TRUE(met.front().modal) << raised.front() << " came as a notice";
        EXPECT_TRUE(met.front().keyboard) << raised.front() << " never had the keyboard";
        EXPECT_TRUE(met.front().closedByTheKey) << raised.front() << " did not close by its key";
    }
    // The question's Escape removed nothing.
    EXPECT_EQ(SeriesId("BOXES"), series);
}

} // namespace
