#include "app/services/DialogServices.h"
#include "userpath/ScriptedDialogServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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

    void Arm()
    {
        QTimer::singleShot(0, [this] {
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

// A box shown while the program is not the active application (a client deleted the series of an
// open sheet while the user types in another program) does not take the keyboard; one shown while
// the user works in the program does, as every box.
TEST(QtDialogs, ABoxTakesTheKeyboardOnlyWhileTheProgramIsActive)
{
    app::QtDialogServices dialogs;
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active ? "the program is active" : "another program is active");
        QWidget window;
        if (active) {
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        } else {
            // The windows of earlier boxes have let go of the focus.
            QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; });
        }
        ASSERT_EQ(QGuiApplication::focusWindow() != nullptr, active);
        BoxAnswerer ok(QMessageBox::Ok);
        ok.Arm();
        dialogs.Warn(active ? &window : nullptr, "Data Series Deleted", "x");
        ASSERT_TRUE(ok.seen);
        EXPECT_EQ(ok.withoutActivating, !active);
    }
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
