/*
 * Tests what ends the program and what keeps it running, through the frame's close and through
 * direct calls to StopManagers and StartManagers. Each test first sets the state in m_processing
 * (a running task, a manager that will not stop, pending work) and queues answers in m_dialogs,
 * then acts, and reads the outcome from the recorded boxes, stop counts, messages and signals. The
 * order matters: answers and signal spies must be in place before close(), because the results are
 * checked right after it returns.
 */
#include "AppTestFixture.h"

#include "database/pool/DatabaseManager.h"

#include <QSignalSpy>

namespace apptest {
namespace {

class Closing : public StartedProgram {};

TEST_F(Closing, WithATaskRunningTheUserIsAskedFirstAndNoKeepsTheProgram)
{
    // The task's name is all that makes the close ask here; it is quoted in the box text below.
    m_program->m_processing->m_runningTask = "Recalculating MSFT Close";
    QSignalSpy closed(&Frame(), &app::CMainFrame::applicationClosed);
    m_program->m_dialogs->QueueAnswer(app::DialogServices::Answer::No);
    Frame().close();

    const auto& boxes = m_program->m_dialogs->Boxes();
    // Fatal on a mismatch, since the next lines index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Close During Long Processing?");
    EXPECT_NE(boxes[0].text.find("The task \"Recalculating MSFT Close\"\nis currently being processed."),
              std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].buttons, app::DialogServices::Buttons::YesNo);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(Frame().IsInterfaceReady());
    EXPECT_FALSE(m_program->App().AreManagersStopped());
    EXPECT_EQ(closed.count(), 0);

    // Yes closes: the managers stop (the question is not asked a second time) and the program ends.
    m_program->m_dialogs->QueueAnswer(app::DialogServices::Answer::Yes);
    Frame().close();
    // Boxes accumulate over both closes: one from the No, one from the Yes. The total of 2 below
    // shows that no other box came up.
    EXPECT_EQ(m_program->m_dialogs->CountTitled("Close During Long Processing?"), 2);
    EXPECT_EQ(m_program->m_dialogs->Boxes().size(), 2u);
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_FALSE(Frame().IsInterfaceReady());
    EXPECT_TRUE(m_program->App().AreManagersStopped());
    // Counted over both closes, so the refused one added no stop.
    EXPECT_EQ(m_program->m_processing->m_taskStops, 1);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(Closing, WithoutTasksTheProgramEndsWithoutAQuestion)
{
    QSignalSpy closed(&Frame(), &app::CMainFrame::applicationClosed);
    Frame().close();
    EXPECT_TRUE(m_program->m_dialogs->Boxes().empty());
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_TRUE(m_program->App().AreManagersStopped());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(Closing, ATemporaryStopThatFailsLeavesTheLaterManagersRunningAndNamesTheFailure)
{
    // Stays false to the end of the test, so the final stop below meets this failure again.
    m_program->m_processing->m_importManagerStops = false;
    std::string reason;
    EXPECT_FALSE(m_program->App().StopManagers(true, true, &reason));
    EXPECT_EQ(reason, "Import Manager");
    EXPECT_EQ(m_program->m_processing->m_taskStops, 0) << "the task manager is left running";

    // The managers can be started again; a second start is refused.
    EXPECT_TRUE(m_program->App().StartManagers());
    EXPECT_FALSE(m_program->App().StartManagers());

    // A final stop tries every manager and names each failure.
    m_program->m_processing->m_taskManagerStops = false;
    EXPECT_FALSE(m_program->App().StopManagers(false, true, &reason));
    // The text is replaced, not appended to: the earlier "Import Manager" is not repeated in
    // front.
    EXPECT_EQ(reason, "Import Manager, Task Manager");
    // A final stop counts as done even when managers failed in it, so the repeat is refused.
    EXPECT_FALSE(m_program->App().StopManagers(false, true, &reason)) << "stopped already";
}

TEST_F(Closing, ACloseRefusedByTheUserKeepsTheManagersRunning)
{
    m_program->m_processing->m_runningTask = "Training Network";
    std::string reason;
    // With false as the second argument, the running task alone blocks the stop, and the reason
    // names it instead of a manager.
    EXPECT_FALSE(m_program->App().StopManagers(true, false, &reason));
    EXPECT_EQ(reason, "User Processing");
    EXPECT_FALSE(m_program->App().AreManagersStopped());
}

TEST_F(Closing, AnAbnormalEndStartsProcessingStoppedWhenAFieldWaits)
{
    // The task manager leaves "Task Manager Started" at "True" while processing runs.
    ASSERT_TRUE(m_program->App().StopManagers(false, true, nullptr));
    // Written between the stop and the start, so that the next start finds what a run that never
    // stopped would leave.
    m_program->App().Pool()->SetSetting("Task Manager Started", "True");
    foundation::App().ClearMessages();

    m_program->App().StartManagers();
    EXPECT_FALSE(m_program->m_processing->m_startedStopped) << "nothing waits: a normal start";
    EXPECT_TRUE(foundation::App().Messages().empty());

    ASSERT_TRUE(m_program->App().StopManagers(false, true, nullptr));
    // The setting is not written again; the pending work is what this start adds to the previous
    // one.
    m_program->m_processing->m_pending = true;
    m_program->App().StartManagers();
    EXPECT_TRUE(m_program->m_processing->m_startedStopped);
    const auto messages = foundation::App().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Orvanta was closed abnormally. Opening with processing stopped.");
    EXPECT_EQ(messages[0].type, foundation::kMessageWarning);
    EXPECT_EQ(messages[0].source, -6);
    EXPECT_EQ(messages[0].flags, 0x40000);
}

} // namespace
} // namespace apptest
