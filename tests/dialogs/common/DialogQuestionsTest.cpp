// The lower layers' questions shown through the dialog services.

#include "dialogs/common/DialogQuestions.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

using Q = foundation::UserQuestions;
using D = dialogs::DialogServices;

// Each row queues one answer, asks through the lower layer's question type and then checks both
// directions: the icon, buttons and title that reached the box, and the answer that came back.
TEST(DialogQuestions, BoxesAndAnswersCarryOverUnchanged)
{
    dialogs::test::ScriptedDialogs boxes;
    dialogs::DialogQuestions questions(boxes, nullptr);
    struct Case {
        Q::Icon icon;
        Q::Buttons buttons;
        D::Icon shownIcon;
        D::Buttons shownButtons;
        D::Answer pressed;
        Q::Answer answer;
    };
    // The last row offers just an Ok button yet scripts a Yes, so it shows that the answer is
    // passed on without being matched against the buttons offered.
    const Case cases[] = {
        {Q::Icon::Warning, Q::Buttons::OkCancel, D::Icon::Warning, D::Buttons::OkCancel, D::Answer::Ok, Q::Answer::Ok},
        {Q::Icon::Information, Q::Buttons::YesNoCancel, D::Icon::Information, D::Buttons::YesNoCancel,
         D::Answer::Cancel, Q::Answer::Cancel},
        {Q::Icon::Question, Q::Buttons::YesNo, D::Icon::Question, D::Buttons::YesNo, D::Answer::No, Q::Answer::No},
        {Q::Icon::Error, Q::Buttons::Ok, D::Icon::Error, D::Buttons::Ok, D::Answer::Yes, Q::Answer::Yes},
    };
    for (const Case& c : cases) {
        boxes.QueueAnswer(c.pressed);
        EXPECT_EQ(questions.Ask("Title", "Text", c.icon, c.buttons), c.answer);
        // An assertion rather than an expectation, because back() on an empty list is undefined
        // behaviour.
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().icon, c.shownIcon);
        EXPECT_EQ(boxes.Boxes().back().buttons, c.shownButtons);
        EXPECT_EQ(boxes.Boxes().back().title, "Title");
    }
}

} // namespace
