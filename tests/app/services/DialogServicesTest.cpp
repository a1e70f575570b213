#include "app/services/DialogServices.h"
#include "ModalBoxesFail.h"
#include "app/frame/MainFrame.h"
#include "dialogs/data/series/DataDialog.h"
#include "foundation/GlobalLockState.h"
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
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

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

// The window the keys typed now reach, as the keyboard gives them.
QWindow* KeyboardWindow()
{
    return QGuiApplication::focusWindow();
}

// A box is a notice by its cause alone, never by which window has the focus: every box of the
// user's own work (whatever the focus, also none right after a menu or a box closed) is a modal box
// that takes the keyboard, Return answering it; a box with only OK raised while a client's call is
// served or by the watch of a window whose row was deleted from outside it is a notice that returns
// at once and stays until its OK; a client's question still waits for its answer.
TEST(QtDialogs, ABoxIsANoticeOnlyWhenAClientCausedIt)
{
    enum class Cause { kUser, kClientCall, kWatch, kUserInputDuringAClientCall };
    struct Row {
        const char* name;
        Cause cause;
        bool focused; // a window of the program has the focus when the box comes
        DialogServices::Buttons buttons;
        bool notice;
    };
    const Row rows[] = {
        {"the user's box, no window focused (a menu just closed)", Cause::kUser, false, DialogServices::Buttons::Ok,
         false},
        {"the user's box, the frame focused", Cause::kUser, true, DialogServices::Buttons::Ok, false},
        {"the user's question, no window focused", Cause::kUser, false, DialogServices::Buttons::YesNo, false},
        {"the user's input served while a client's call waits", Cause::kUserInputDuringAClientCall, false,
         DialogServices::Buttons::Ok, false},
        {"a box raised while a client's call is served", Cause::kClientCall, true, DialogServices::Buttons::Ok, true},
        {"a box raised by the watch of a deleted row", Cause::kWatch, false, DialogServices::Buttons::Ok, true},
        {"a client's question", Cause::kClientCall, false, DialogServices::Buttons::YesNo, false},
    };
    app::QtDialogServices dialogs;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget frame;
        frame.resize(300, 200);
        auto* sheet = new QDialog(&frame);
        if (row.focused) {
            frame.show();
            frame.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        } else {
            QTest::qWaitFor([] { return KeyboardWindow() == nullptr; });
            ASSERT_EQ(KeyboardWindow(), nullptr);
        }
        std::optional<foundation::ClientCallScope> call;
        std::optional<foundation::ClientCauseScope> watch;
        std::optional<foundation::UserRequestScope> input;
        if (row.cause == Cause::kClientCall || row.cause == Cause::kUserInputDuringAClientCall)
            call.emplace();
        if (row.cause == Cause::kWatch)
            watch.emplace();
        if (row.cause == Cause::kUserInputDuringAClientCall)
            input.emplace();
        ASSERT_EQ(DialogServices::IsNotice(row.buttons), row.notice) << "the rule the services follow";

        // The box as it stands once it is up; a modal one is answered by Return from the keyboard.
        bool seen = false;
        bool modal = false;
        bool hasKeyboard = false;
        bool withoutActivating = false;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (!seen) {
                seen = true;
                modal = box->isModal();
                withoutActivating = box->testAttribute(Qt::WA_ShowWithoutActivating);
            }
            if (row.cause == Cause::kClientCall) {
                // A client's question is answered by the test: nothing waits on the keyboard.
                box->button(QMessageBox::Yes)->click();
                return;
            }
            if (KeyboardWindow() != box->windowHandle())
                return;
            hasKeyboard = true;
            QTest::keyClick(KeyboardWindow(), Qt::Key_Return);
        });
        look.start();
        const DialogServices::Answer answer =
            dialogs.Ask(sheet, "Data Series Deleted", "<b>Data</b> series", DialogServices::Icon::Warning, row.buttons);
        look.stop();
        if (!row.notice) {
            ASSERT_TRUE(seen) << "an ordinary box waits for its answer";
            EXPECT_TRUE(modal);
            EXPECT_EQ(answer, row.buttons == DialogServices::Buttons::Ok ? DialogServices::Answer::Ok
                                                                         : DialogServices::Answer::Yes);
            EXPECT_EQ(ShownNotice(), nullptr);
            if (row.cause != Cause::kClientCall) {
                EXPECT_TRUE(hasKeyboard) << "the user's own box takes the keyboard";
                EXPECT_FALSE(withoutActivating);
            } else {
                EXPECT_TRUE(withoutActivating) << "a client's question leaves the keyboard where it is";
            }
            continue;
        }
        EXPECT_FALSE(seen) << "the notice ran modal, in a loop of its own";
        EXPECT_EQ(answer, DialogServices::Answer::Ok);
        QPointer<QMessageBox> notice = ShownNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->windowModality(), Qt::NonModal);
        EXPECT_EQ(notice->textFormat(), Qt::PlainText);
        EXPECT_EQ(notice->text().toStdString(), "<b>Data</b> series");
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

// The visible notices of the program.
std::vector<QMessageBox*> ShownNotices()
{
    std::vector<QMessageBox*> notices;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && !box->isModal())
            notices.push_back(box);
    return notices;
}

// A notice over a modal sheet, as the watch raises it when a client deletes the field of a field
// sheet opened from the series sheet: the field sheet ends, the series sheet stays modal. The
// notice takes a click on its OK through its window (the sheet does not block it), and the
// keyboard's Escape closes the notice, not the sheet; a modal window opened after it does not block
// it either. Two notices at once are seen as two.
TEST(QtDialogs, ANoticeOverAModalSheetTakesItsClickAndItsEscape)
{
    app::QtDialogServices dialogs;
    QWidget frame;
    frame.resize(500, 400);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QDialog series(&frame);
    series.setWindowTitle("Modify Data Series");
    series.resize(400, 300);

    enum class Close { kClick, kEscape };
    struct Outcome {
        bool seriesUp = false; // the series sheet stayed (modal) under the notice
        bool closedByItsOk = false;
        bool seriesStayed = false; // the series sheet outlived the notice's close
    };
    std::vector<std::pair<Close, Outcome>> outcomes{{Close::kClick, {}}, {Close::kEscape, {}}};
    std::vector<QPoint> stackedAt;
    bool laterClick = false; // the notice took its click over a modal window opened after it
    // A box that comes modal in a notice's place is closed, and the test fails.
    const apptest::ModalBoxesFail modalInstead;
    QTimer::singleShot(0, &series, [&] {
        for (auto& [close, outcome] : outcomes) {
            SCOPED_TRACE(close == Close::kClick ? "a click on OK" : "Escape");
            {
                QPointer<QDialog> field = new QDialog(&series);
                field->setWindowTitle("Modify Field");
                QTimer::singleShot(0, field, [&dialogs, field] {
                    // The watch: the notice, then the field sheet ends as its Cancel.
                    const foundation::ClientCauseScope watch;
                    dialogs.Warn(field, "Field Deleted", "This field was deleted while this dialog was open.");
                    field->reject();
                });
                field->exec();
                delete field;
            }
            ASSERT_EQ(ShownNotices().size(), 1u);
            QPointer<QMessageBox> notice = ShownNotices().front();
            outcome.seriesUp = series.isVisible() && QApplication::activeModalWidget() == &series;
            if (close == Close::kClick) {
                QAbstractButton* ok = notice->button(QMessageBox::Ok);
                // As the window system gives it: through the window, where a blocked window drops it.
                QTest::mouseClick(notice->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  ok->mapTo(notice, ok->rect().center()));
            } else {
                ASSERT_TRUE(QTest::qWaitFor([&] { return KeyboardWindow() == notice->windowHandle(); }))
                    << "the notice never had the keyboard";
                QTest::keyClick(KeyboardWindow(), Qt::Key_Escape);
            }
            outcome.closedByItsOk = !notice || !notice->isVisible();
            outcome.seriesStayed = series.isVisible();
            if (notice && notice->isVisible())
                notice->button(QMessageBox::Ok)->click();
        }
        // Two notices at once: each is seen, the later one off the first.
        {
            const foundation::ClientCallScope call;
            dialogs.Warn(&series, "Data Series Deleted", "first");
            dialogs.Warn(&series, "Data Series Deleted", "second");
        }
        for (QMessageBox* notice : ShownNotices())
            stackedAt.push_back(notice->pos());
        for (QMessageBox* notice : ShownNotices())
            notice->button(QMessageBox::Ok)->click();
        // A modal window opened after the notice: the notice stands over it too.
        {
            const foundation::ClientCallScope call;
            dialogs.Warn(&series, "Data Series Deleted", "before the next sheet");
        }
        QPointer<QMessageBox> earlier = ShownNotices().empty() ? nullptr : ShownNotices().front();
        QDialog later(&series);
        later.setWindowTitle("Select Fields");
        QTimer::singleShot(0, &later, [&] {
            if (earlier) {
                QAbstractButton* ok = earlier->button(QMessageBox::Ok);
                QTest::mouseClick(earlier->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  ok->mapTo(earlier, ok->rect().center()));
            }
            laterClick = !earlier || !earlier->isVisible();
            later.reject();
        });
        later.exec();
        if (earlier && earlier->isVisible())
            earlier->button(QMessageBox::Ok)->click();
        series.reject();
    });
    series.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& [close, outcome] : outcomes) {
        SCOPED_TRACE(close == Close::kClick ? "a click on OK" : "Escape");
        EXPECT_TRUE(outcome.seriesUp);
        EXPECT_TRUE(outcome.closedByItsOk) << "the notice did not take it";
        EXPECT_TRUE(outcome.seriesStayed) << "it went to the sheet under the notice";
    }
    ASSERT_EQ(stackedAt.size(), 2u);
    EXPECT_NE(stackedAt[0], stackedAt[1]) << "one notice lies exactly over the other";
    EXPECT_TRUE(laterClick) << "a modal window opened after the notice blocked it";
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
// the box of the user's own command has it.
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
        {
            // The watch's box of a client's deletion while the user is away; the user's own box.
            std::optional<foundation::ClientCauseScope> watch;
            if (!userInProgram)
                watch.emplace();
            dialogs.Warn(&frame, userInProgram ? "Export Functions" : "Data Series Deleted", "Told.");
        }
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
// pane, and a client on the bus deleting the series. The "Data Series Deleted" box is a notice
// (the client caused it) that stays after the sheet under it has ended, until its OK: while the
// user types in another X client it leaves the input focus there; with the user in the program it
// takes the keyboard. Told once either way.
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
        // A notice either way: the client deleted the series, not the user.
        EXPECT_FALSE(row.modal) << "a box of the client's act waits in a loop of its own";
        EXPECT_TRUE(row.withoutActivating);
        EXPECT_TRUE(row.outlivedTheSheet) << "the notice stays until its OK";
        if (row.elsewhere)
            EXPECT_EQ(row.focus, other.window) << "the next key would have gone to the box";
        else
            EXPECT_EQ(row.focus, row.boxWindow) << "with the program holding the keyboard, the notice has it";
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
