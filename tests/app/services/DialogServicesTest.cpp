#include "app/services/DialogServices.h"
#include "userpath/ScriptedDialogServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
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

    void Arm()
    {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return Arm();
            seen = true;
            format = box->textFormat();
            text = box->text();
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
