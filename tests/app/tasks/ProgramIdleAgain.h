#pragma once

// What a test of a refused write reads of the program after it: no window left up, and Compact,
// which needs the portfolio to itself, goes.

#include "userpath/ScriptedDialogServices.h"
#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace apptest {

// The message source of the compaction's messages in the portfolio's Messages table.
inline constexpr int kCompactMessageSource = -3;

// The visible windows besides the frame (a task window, a box, a dialog left up), each as its
// title and class.
inline std::vector<std::string> WindowsUp(userpath::UserProgram& program)
{
    std::vector<std::string> up;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget != &program.Frame() && !qobject_cast<QMenu*>(widget))
            up.push_back(widget->windowTitle().toStdString() + " (" + widget->metaObject()->className() + ")");
    return up;
}

// The frame's Compact, its question answered Yes, completes: its newest message says so.
inline void ExpectCompactGoes(userpath::UserProgram& program)
{
    program.Dialogs().QueueAnswer(app::DialogServices::Answer::Yes);
    ASSERT_TRUE(program.Trigger(app::kCmdCompactPortfolio));
    ASSERT_TRUE(program.WaitUntilIdle());
    const auto compacted = [&] {
        return program.ReadRow(
            "SELECT [Text] FROM [Messages] WHERE [Group ID] = CAST(? AS INTEGER) ORDER BY rowid DESC",
            std::to_string(kCompactMessageSource));
    };
    ASSERT_TRUE(userpath::WaitFor([&] { return !compacted().empty(); }));
    EXPECT_EQ(compacted().rfind("The compact operation completed successfully.", 0), 0u) << compacted();
}

} // namespace apptest
