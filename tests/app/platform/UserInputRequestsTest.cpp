// The user's input while a client's call waits in an event loop is the user's request: the mark
// "answering a client" belongs to the call and what it posts, not to the thread.

#include "app/platform/UserInputRequests.h"
#include "foundation/GlobalLockState.h"

#include <QAction>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// A window of the user's: a button, and an action with a shortcut; each records whether it ran
// as a client's call.
struct UsersWindow {
    QWidget window;
    QPushButton* button = new QPushButton("Go", &window);
    QAction* action = new QAction("Act", &window);
    std::optional<bool> clientsMark;
    std::function<void()> onCommand;

    UsersWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        window.addAction(action);
        const auto record = [this] {
            if (onCommand)
                onCommand();
            else
                clientsMark = foundation::AnswersClientCall();
        };
        QObject::connect(button, &QPushButton::clicked, &window, record);
        QObject::connect(action, &QAction::triggered, &window, record);
        window.show();
        window.activateWindow();
        button->setFocus();
    }
};

struct Case {
    const char* what;
    // What happens while the client's call waits; the window records the mark its command saw.
    std::function<void(UsersWindow&)> act;
    bool asClient;
};

TEST(UserInputRequests, TheUsersInputDuringAClientsCallIsTheUsersAndWhatTheCallPostsStaysTheClients)
{
    const app::UserInputRequests requests;
    const Case cases[] = {
        {"a click on a button",
         [](UsersWindow& w) {
             QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, w.button->geometry().center());
         },
         false},
        {"a key on the focused button", [](UsersWindow& w) { QTest::keyClick(w.window.windowHandle(), Qt::Key_Space); },
         false},
        {"the shortcut of an action",
         [](UsersWindow& w) { QTest::keyClick(w.window.windowHandle(), Qt::Key_K, Qt::ControlModifier); }, false},
        {"work the call posted", [](UsersWindow& w) { w.button->click(); }, true},
        {"a client's call made inside the user's click",
         [](UsersWindow& w) {
             w.onCommand = [&w] {
                 const foundation::ClientCallScope nested;
                 w.clientsMark = foundation::AnswersClientCall();
             };
             QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, w.button->geometry().center());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsersWindow w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        bool markAfter = false;
        {
            // The client's call waits in an event loop of its own, as a client's Compact does.
            const foundation::ClientCallScope call;
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                c.act(w);
                markAfter = foundation::AnswersClientCall();
                loop.quit();
            });
            loop.exec();
        }
        ASSERT_TRUE(w.clientsMark.has_value()) << "the command ran";
        EXPECT_EQ(*w.clientsMark, c.asClient);
        EXPECT_TRUE(markAfter) << "the call is marked again once the user's input was handled";
        EXPECT_FALSE(foundation::AnswersClientCall());
    }
}

} // namespace
