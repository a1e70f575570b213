/*
 * Installs the processing panes into the frame of a started program and checks that they follow a
 * task manager. The test builds its own host and manager, adds one task, lets the event queue run,
 * then reads the task row and the frame's combo. It takes the panes out again at the end.
 */
#include "AppTestFixture.h"

#include "app/messages/MessageListWindow.h"
#include "app/tasks/ProcessingPanes.h"
#include "app/tasks/TaskListWindow.h"
#include "app/tasks/TaskWindows.h"
#include "processing/tasks/HeadlessTaskHost.h"
#include "processing/tasks/TaskManager.h"

#include <QComboBox>
#include <QCoreApplication>

namespace apptest {
namespace {

class ProcessingPanesInFrame : public StartedProgram {};

TEST_F(ProcessingPanesInFrame, TheWindowsTakeTheirPanesAndFollowTheTaskManager)
{
    processing::HeadlessTaskHost host;
    processing::CTaskManager manager(host);
    manager.AttachWindow(true);
    app::ProcessingPanes panes =
        app::InstallProcessingPanes(Frame(), &manager, nullptr, *m_program->m_dialogs, m_program->App().Formats());
    EXPECT_EQ(Frame().PaneContent(app::kPaneTasks), panes.tasks);
    EXPECT_EQ(Frame().PaneContent(app::kPaneMessages), panes.messages);

    const int id = manager.AddTask(0, 12, "Prices", 10, true);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(panes.tasks->Model().Count(), 1);
    EXPECT_EQ(panes.tasks->Model().Row(0).taskId, id);
    QComboBox* combo = Frame().TaskCombo();
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(combo->count(), 1);
    EXPECT_EQ(combo->itemText(combo->count() - 1).toStdString(), "Processing STOPPED");

    manager.CompleteTask(id);
    // The manager and host are locals that go before the fixture's frame does, so the panes must
    // let go of the manager here.
    app::UninstallProcessingPanes(panes, &manager, nullptr);
}

} // namespace
} // namespace apptest
