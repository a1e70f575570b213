#include "app/services/DialogServices.h"
#include "app/frame/MainFrame.h"
#include "dialogs/data/series/DataDialog.h"
#include "userpath/BusClient.h"
#include "userpath/ScriptedDialogServices.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusMessage>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#if ORVANTA_TEST_XCB
#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>
#endif

namespace {

using app::DialogServices;

// Answers the box that the program shows next with the given button, after noting how it shows
// its text.
struct BoxAnswerer {
    explicit BoxAnswerer(QMessageBox::StandardButton pressed) : button(pressed) {}

    QMessageBox::StandardButton button;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    bool seen = false;
    bool withoutActivating = false;

    // Ends the polling with the answerer.
    QObject guard;

    void Arm()
    {
        QTimer::singleShot(0, &guard, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return Arm();
            seen = true;
            format = box->textFormat();
            text = box->text();
            withoutActivating = box->testAttribute(Qt::WA_ShowWithoutActivating);
            box->button(button)->click();
        });
    }
};

TEST(QtDialogs, OutsideTextIsShownAsPlainTextAndTheButtonPressedIsTheAnswer)
{
    app::QtDialogServices dialogs;
    const std::string hostile = "<a href='file:///etc/passwd'>Field</a> <b>failed</b>";
    BoxAnswerer no(QMessageBox::No);
    no.Arm();
    EXPECT_EQ(dialogs.Ask(nullptr, "Question", hostile, DialogServices::Icon::Question, DialogServices::Buttons::YesNo),
              DialogServices::Answer::No);
    ASSERT_TRUE(no.seen);
    EXPECT_EQ(no.format, Qt::PlainText);
    EXPECT_EQ(no.text.toStdString(), hostile);

    BoxAnswerer cancel(QMessageBox::Cancel);
    cancel.Arm();
    EXPECT_EQ(dialogs.Ask(nullptr, "Question", "x", DialogServices::Icon::Warning, DialogServices::Buttons::OkCancel),
              DialogServices::Answer::Cancel);
}

// The visible box of the program that is not modal, if any.
QMessageBox* ShownNotice()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && !box->isModal())
            return box;
    return nullptr;
}

// A box shown while the program is not the active application (a client deleted the series of an
// open sheet while the user types in another program) does not take the keyboard: one with only
// OK is a notice that does not wait (the caller goes on, the window it was raised over may end);
// a question still needs its answer and stays modal. One shown while the user works in the program
// is an ordinary box.
TEST(QtDialogs, ABoxTakesTheKeyboardOnlyWhileTheProgramIsActive)
{
    struct Row {
        const char* name;
        bool active;
        DialogServices::Buttons buttons;
        bool notice;
    };
    // The first row runs before any window of the program had the focus: the box of a start the
    // user waits on (X without a window manager gives no window the focus until one asks) is an
    // ordinary box. Then the user has been in the program and went to another one.
    const Row rows[] = {
        {"a notice of the start, before the program had the focus", false, DialogServices::Buttons::Ok, false},
        {"a notice while another program is active", false, DialogServices::Buttons::Ok, true},
        {"a question while another program is active", false, DialogServices::Buttons::YesNo, false},
        {"a notice while the user is in the program", true, DialogServices::Buttons::Ok, false},
        {"a question while the user is in the program", true, DialogServices::Buttons::YesNo, false},
    };
    app::QtDialogServices dialogs;
    // A run of the whole binary in one process may have given a window the focus already: the
    // start's row is then read in a process of its own (ctest runs each test so).
    const bool fresh = !app::ProgramHadTheFocus();
    bool userWasInTheProgram = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row == &rows[0] && !fresh)
            continue;
        if (&row != &rows[0] && !userWasInTheProgram) {
            QWidget earlier;
            earlier.show();
            earlier.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&earlier));
            userWasInTheProgram = true;
        }
        QWidget frame;
        // The window of the series, opened from the frame; it ends right after the box.
        auto* sheet = new QDialog(&frame);
        if (row.active) {
            frame.show();
            frame.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        } else {
            // The windows of earlier boxes have let go of the focus.
            QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; });
        }
        ASSERT_EQ(QGuiApplication::focusWindow() != nullptr, row.active);
        const std::string hostile = "<b>Data</b> series";
        BoxAnswerer pressed(row.buttons == DialogServices::Buttons::Ok ? QMessageBox::Ok : QMessageBox::Yes);
        // Also for the notice: a modal box in its place is answered, and the row fails.
        pressed.Arm();
        const DialogServices::Answer answer =
            dialogs.Ask(sheet, "Data Series Deleted", hostile, DialogServices::Icon::Warning, row.buttons);
        EXPECT_EQ(answer, row.buttons == DialogServices::Buttons::Ok ? DialogServices::Answer::Ok
                                                                     : DialogServices::Answer::Yes);
        if (!row.notice) {
            ASSERT_TRUE(pressed.seen) << "an ordinary box waits for its answer";
            EXPECT_EQ(pressed.withoutActivating, !row.active && userWasInTheProgram);
            EXPECT_EQ(pressed.format, Qt::PlainText);
            EXPECT_EQ(ShownNotice(), nullptr);
            continue;
        }
        EXPECT_FALSE(pressed.seen) << "the notice ran modal, in a loop of its own";
        // The call came back with the notice up and not modal, shown without activation.
        QPointer<QMessageBox> notice = ShownNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->windowModality(), Qt::NonModal);
        EXPECT_TRUE(notice->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(notice->textFormat(), Qt::PlainText);
        EXPECT_EQ(notice->text().toStdString(), hostile);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The window it was raised over ends; the notice stays until its OK.
        delete sheet;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        notice->button(QMessageBox::Ok)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(notice, nullptr) << "its OK closes it";
    }
}

#if ORVANTA_TEST_XCB
// Another X client: a window of its own that holds the input focus, as the program the user types
// in.
struct OtherXClient {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t window = 0;

    OtherXClient()
    {
        if (xcb_connection_has_error(connection))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection, window);
        xcb_flush(connection);
    }
    ~OtherXClient() { xcb_disconnect(connection); }

    bool Viewable() const
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }
    // Once the server has done it.
    void TakeFocus()
    {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
};

// The X window that has the input focus, read after every request the program has sent so far.
xcb_window_t InputFocus()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
}
#endif

// On a real X server without a window manager, where a modal box is given the input focus when it
// maps: while another client holds the focus, the notice of a client's deletion leaves it there;
// once the user is in the program, the box has it as every box.
TEST(QtDialogs, ANoticeLeavesTheInputFocusWithAnotherXClient)
{
#if ORVANTA_TEST_XCB
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server (ctest runs it under Xvfb)";
    app::QtDialogServices dialogs;
    QWidget frame;
    frame.setWindowTitle("Orvanta");
    frame.resize(400, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    OtherXClient other;
    ASSERT_NE(other.window, 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.Viewable(); }));
    // The user worked in the program before going to the other client.
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    for (const bool userInProgram : {false, true}) {
        SCOPED_TRACE(userInProgram ? "the user is in the program" : "the user types in another client");
        if (userInProgram) {
            frame.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        } else {
            // After what the program asked for before (the activation of earlier windows).
            (void)InputFocus();
            other.TakeFocus();
            ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }));
            ASSERT_EQ(InputFocus(), other.window);
        }
        // Reads the focus once the box is on the screen, then presses its OK.
        xcb_window_t focusWithBox = 0;
        xcb_window_t boxWindow = 0;
        bool seen = false;
        std::function<void()> answer = [&] {
            QTimer::singleShot(10, [&] {
                QMessageBox* box = nullptr;
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* shown = qobject_cast<QMessageBox*>(window); shown && shown->isVisible())
                        box = shown;
                if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
                    return answer();
                boxWindow = static_cast<xcb_window_t>(box->windowHandle()->winId());
                focusWithBox = InputFocus();
                seen = true;
                box->button(QMessageBox::Ok)->click();
            });
        };
        answer();
        dialogs.Warn(&frame, "Data Series Deleted", "This data series was deleted while this dialog was open.");
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen; }));
        if (userInProgram)
            EXPECT_EQ(focusWithBox, boxWindow) << "the user's own box takes the keyboard";
        else
            EXPECT_EQ(focusWithBox, other.window) << "the next key would have gone to the box";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
#else
    GTEST_SKIP() << "built without the X client library";
#endif
}

// The same in the real program, from the user's command: the series' Properties opened from the
// pane, and a client on the bus deleting the series. While the user types in another X client the
// "Data Series Deleted" box leaves the input focus there and stays, as a notice, after the sheet
// under it has ended, until its OK; with the user in the program it is an ordinary box that takes
// the keyboard. Told once either way.
class BoxOfAClientsDeletion : public userpath::UserPathTest {};

TEST_F(BoxOfAClientsDeletion, LeavesTheKeyboardWithTheProgramTheUserTypesIn)
{
#if ORVANTA_TEST_XCB
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server (ctest runs it under Xvfb)";
    app::QtDialogServices boxes;
    Dialogs().ShowThrough(&boxes);
    OtherXClient other;
    ASSERT_NE(other.window, 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.Viewable(); }));
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());

    struct Row {
        const char* name;
        bool elsewhere;
        bool seen = false;              // the box came up
        bool modal = false;             // it held the program in a loop of its own
        bool withoutActivating = false; // it asked not to be activated
        xcb_window_t boxWindow = 0;
        xcb_window_t focus = 0;        // the X input focus with the box on the screen
        bool outlivedTheSheet = false; // still up once the sheet had ended
        int told = 0;
    };
    Row rows[] = {{"the user types in another X client", true}, {"the user is in the program", false}};
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string ticker = row.elsewhere ? "AWAY" : "HERE";
        const long series = ImportTextSeries(ticker, "Date,Close\n01/06/2025,10\n01/07/2025,11\n01/08/2025,12\n");
        ASSERT_GT(series, 0);
        ASSERT_TRUE(WaitUntilIdle());
        const QString seriesPath = client.SeriesPath(QString::fromStdString(ticker));
        ASSERT_FALSE(seriesPath.isEmpty());
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        const int toldBefore = Dialogs().CountTitled("Data Series Deleted");

        // The user's eye on the screen: the box once it is shown, then its OK.
        QPointer<dialogs::CDataDialog> sheet;
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            QPointer<QMessageBox> box;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<QMessageBox*>(window);
                    shown && shown->isVisible() && shown->windowTitle() == "Data Series Deleted")
                    box = shown;
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
                return;
            look.stop();
            row.seen = true;
            row.modal = box->isModal();
            row.withoutActivating = box->testAttribute(Qt::WA_ShowWithoutActivating);
            row.boxWindow = static_cast<xcb_window_t>(box->windowHandle()->winId());
            row.focus = InputFocus();
            if (!row.modal)
                row.outlivedTheSheet =
                    QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }) && box && box->isVisible();
            if (box)
                box->button(QMessageBox::Ok)->click();
        });
        const userpath::DialogWatch properties = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
            sheet = &dialog;
            if (row.elsewhere) {
                // After what the program asked for before (the activation of its windows).
                (void)InputFocus();
                other.TakeFocus();
                EXPECT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }));
                EXPECT_EQ(InputFocus(), other.window);
            }
            look.start();
            const QDBusMessage reply = client.Call(seriesPath, "Delete");
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        });
        ASSERT_TRUE(ChoosePaneMenuItem(series, 1, views::CPortfolioTreeWindow::kCmdProperties));
        ASSERT_TRUE(properties.Ran());
        EXPECT_TRUE(userpath::WaitFor([&] { return row.seen; }));
        EXPECT_TRUE(userpath::WaitFor([&] { return !sheet; })) << "the sheet of the deleted series ended";
        ASSERT_TRUE(WaitUntilIdle());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        row.told = Dialogs().CountTitled("Data Series Deleted") - toldBefore;
    }

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.seen) << "no box came";
        EXPECT_EQ(row.told, 1);
        if (row.elsewhere) {
            EXPECT_FALSE(row.modal) << "a box of the client's act waits in a loop of its own";
            EXPECT_TRUE(row.withoutActivating);
            EXPECT_EQ(row.focus, other.window) << "the next key would have gone to the box";
            EXPECT_TRUE(row.outlivedTheSheet) << "the notice stays until its OK";
        } else {
            EXPECT_TRUE(row.modal);
            EXPECT_EQ(row.focus, row.boxWindow) << "the user's own box takes the keyboard";
        }
    }
    Dialogs().ShowThrough(nullptr);
#else
    GTEST_SKIP() << "built without the X client library";
#endif
}

TEST(ScriptedDialogs, AnswerFromTheScriptAndFallBackToTheSafeAnswer)
{
    app::ScriptedDialogServices dialogs;
    dialogs.QueueAnswer(DialogServices::Answer::Yes);
    EXPECT_TRUE(dialogs.AskYesNo(nullptr, "A", "first"));
    EXPECT_FALSE(dialogs.AskYesNo(nullptr, "A", "second")) << "nothing scripted: No";
    EXPECT_EQ(dialogs.Ask(nullptr, "B", "t", DialogServices::Icon::Error, DialogServices::Buttons::OkCancel),
              DialogServices::Answer::Cancel);
    EXPECT_EQ(dialogs.ChooseFolder(nullptr, "Pick", "/"), "") << "nothing scripted: cancelled";
    dialogs.QueueChoice("/data/work");
    EXPECT_EQ(dialogs.ChooseFolder(nullptr, "Pick", "/"), "/data/work");
    EXPECT_EQ(dialogs.CountTitled("A"), 2);
    EXPECT_EQ(dialogs.Boxes().size(), 3u);
    EXPECT_EQ(dialogs.ChooserTitles().size(), 2u);
}

} // namespace
