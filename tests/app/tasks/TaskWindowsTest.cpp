#include "app/tasks/TaskWindows.h"
#include "BuildDir.h"
#include "app/tasks/ActivityAnimation.h"
#include "app/tasks/TaskDetailDialog.h"
#include "app/tasks/TaskListWindow.h"
#include "foundation/AppServices.h"
#include "processing/tasks/HeadlessTaskHost.h"
#include "processing/tasks/TaskManager.h"
#include "support/RecordingStreamingCheck.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

using namespace processing;

// A host whose streaming can be switched on; the user's answers to the detail dialogs' questions
// are scripted.
class StreamingHost : public HeadlessTaskHost, public testsupport::RecordingStreamingCheck {
public:
    int Ask(const std::string&, const std::string& caption, int) override
    {
        m_questions.push_back(caption);
        return m_answer;
    }
    int m_answer = TaskHost::kAnswerNo;
    std::vector<std::string> m_questions;
};

QPushButton* buttonNamed(QWidget& parent, const QString& text)
{
    for (QPushButton* button : parent.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

class CurrentTasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = foundation::InstallAppServices(&m_app);
        m_manager = std::make_unique<CTaskManager>(m_host);
        m_manager->AttachWindow(true);
        m_display = std::make_unique<app::TaskWindows>(*m_manager, m_list, nullptr);
        m_display->m_onStatusLines = [this](const std::vector<std::string>& lines) { m_lines = lines; };
        m_manager->SetDisplay(m_display.get());
    }
    void TearDown() override
    {
        m_manager->SetDisplay(nullptr);
        m_display.reset();
        m_manager.reset();
        foundation::InstallAppServices(m_previous);
    }
    static void Pump()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    foundation::AppServices m_app;
    foundation::AppServices* m_previous = nullptr;
    StreamingHost m_host;
    std::unique_ptr<CTaskManager> m_manager;
    app::TaskListWindow m_list;
    std::unique_ptr<app::TaskWindows> m_display;
    std::vector<std::string> m_lines;
};

TEST_F(CurrentTasks, RunningTrainingShowsItsRowProgressAndLearningCurve)
{
    const int id = m_manager->AddTask(0, kKindTraining, "Net One", 100);
    ASSERT_EQ(id, -1);
    Pump();
    ASSERT_EQ(m_list.Model().Count(), 1);
    EXPECT_EQ(m_list.Model().Row(0).taskId, id);
    EXPECT_FALSE(m_list.IsEmptyNoticeShown());
    EXPECT_EQ(m_list.StatusText().rfind("Tasks: 1", 0), 0u) << m_list.StatusText();
    app::TaskDetailDialog* dialog = m_display->Dialog(id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("orvantaTaskDetail").toBool());
    EXPECT_TRUE(dialog->IsChartShown());

    // A worker reports progress and 150 epochs, the last without cross-validation.
    std::thread worker([&] {
        m_manager->SetTaskProgressPercent(id, 40);
        for (int epoch = 0; epoch < 150; ++epoch)
            m_manager->AddTaskLearningCurvePoint(id, 1.0 / (epoch + 1), epoch < 149 ? 2.0 / (epoch + 1) : -1.0, -1.0);
    });
    worker.join();
    Pump();
    EXPECT_EQ(dialog->PercentShown(), 40);
    EXPECT_EQ(dialog->TrainingPointCount(), 150);
    EXPECT_EQ(dialog->ValidationPointCount(), 149);
    EXPECT_EQ(dialog->Curve().Extent(), 200);
    EXPECT_EQ(m_list.Model().Row(0).status.rfind("Training", 0), 0u) << m_list.Model().Row(0).status;
    EXPECT_NE(m_list.Model().Row(0).name.find("Net One"), std::string::npos);

    m_manager->CompleteTask(id);
    Pump();
    EXPECT_EQ(m_list.Model().Count(), 0);
    EXPECT_EQ(m_display->Dialog(id), nullptr);
    EXPECT_EQ(m_lines, (std::vector<std::string>{"Processing STOPPED"}));
}

TEST_F(CurrentTasks, EndOfATaskWithDetailsShowsTheGeneralDetailsWhileFieldsWait)
{
    m_manager->AttachWindow(false);
    const int id = m_manager->AddTask(0, kKindTraining, "Net One", 100);
    // A field waits for processing; its start is posted and not yet served. Dialog 0 is the
    // general details.
    ASSERT_NE(m_manager->AddFieldProcessingTask(7, nullptr, false, false, false), 0);
    Pump();
    ASSERT_NE(m_display->Dialog(id), nullptr);
    ASSERT_EQ(m_display->Dialog(0), nullptr);

    m_manager->CompleteTask(id);
    Pump();
    EXPECT_EQ(m_display->Dialog(id), nullptr);
    EXPECT_NE(m_display->Dialog(0), nullptr);
}

TEST_F(CurrentTasks, DetailDialogNamesTheStepAndSaysWhyNoTimesShow)
{
    const int id = m_manager->AddTask(10002, 5, "Quotes", 10);
    Pump();
    app::TaskDetailDialog* dialog = m_display->Dialog(id);
    ASSERT_NE(dialog, nullptr);
    const TaskRef task = m_manager->GetTask(id);
    task->SetIterationInfo(3, 10, 0, 0, 0, 0);
    auto* child = new CTask(id, 12, 0, 0, 0, 4, 0, "Prices", 1, nullptr, &m_host);
    task->SetChild(child);
    child->SetChild(new CTask(child->GetId(), 13, 0, 0, 0, 1, 0, "Bars", 1, nullptr, &m_host));
    dialog->Refresh();
    EXPECT_EQ(dialog->LineText(0), "Updating: Step 3 of 10 Quotes");
    EXPECT_EQ(dialog->LineText(1), "Importing Prices");
    EXPECT_EQ(dialog->LineText(2), "Loading Bars");
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Updating Quotes") << "the caption at opening";
    EXPECT_EQ(dialog->NoticeText(), "") << "a known length shows the times";
    task->SetStepCount(0);
    dialog->Refresh();
    EXPECT_EQ(dialog->NoticeText(), "The length of this task is unknown.");
    task->SetChild(nullptr);
    m_manager->CompleteTask(id);
    Pump();

    // A field task that waits: for nothing, then for a field that no database can name.
    auto* field = new CTask(0, kKindProcessing, 7, 0, 0, -1, 0, {}, 0, nullptr, &m_host);
    const int fieldTask = m_manager->InsertTask(field, false, true);
    ASSERT_GT(fieldTask, 0);
    m_display->ShowTaskDetails(fieldTask);
    Pump();
    dialog = m_display->Dialog(fieldTask);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(field->GetState(), kTaskPending);
    EXPECT_EQ(dialog->NoticeText(), "Task Awaiting Processing");
    field->SetBlockingInput(12);
    dialog->Refresh();
    EXPECT_EQ(dialog->NoticeText(), "Pending: Unknown Field");

    // The general dialog: the "?" of a worker line shows only with a worker's task.
    m_display->ShowTaskDetails(0);
    Pump();
    ASSERT_NE(m_display->Dialog(0), nullptr);
    EXPECT_FALSE(m_display->Dialog(0)->IsWorkerButtonShown(0));
    EXPECT_FALSE(m_display->Dialog(0)->IsWorkerButtonShown(1));
}

TEST_F(CurrentTasks, ChartCaptionsFollowTheKindOfRun)
{
    struct Case {
        int kind;
        const char* title;
        const char* box;
        const char* stop;
    };
    const Case cases[] = {
        {kKindTraining, "Learning Curve", "Improvement", "Stop Training"},
        {16, "Optimization", "Best Fitness", "Stop Genetic"},
        {17, "Optimization", "Improvement", "Stop Genetic"},
        {19, "Optimization", "Best Fitness", "Stop Genetic"},
        {20, "Optimization", "Improvement", "Stop Genetic"},
    };
    for (const Case& c : cases) {
        const int id = m_manager->AddTask(10002, c.kind, "Net", 10);
        Pump();
        app::TaskDetailDialog* dialog = m_display->Dialog(id);
        ASSERT_NE(dialog, nullptr) << c.kind;
        EXPECT_TRUE(dialog->IsChartShown()) << c.kind;
        EXPECT_EQ(dialog->ChartTitle(), c.title) << c.kind;
        EXPECT_EQ(dialog->ChartBoxTitle(), c.box) << c.kind;
        bool stopFound = false;
        for (const QPushButton* button : dialog->findChildren<QPushButton*>())
            stopFound = stopFound || button->text().toStdString() == c.stop;
        EXPECT_TRUE(stopFound) << c.kind;
        m_manager->CompleteTask(id);
        Pump();
    }
}

// Every other kind of work plays its clip in place of the chart; a sub-step's clip decides while
// it runs and stays when its parent decides again; a training sub-step brings the chart.
TEST_F(CurrentTasks, TheActivityDisplayPlaysTheClipOfTheKindOfWork)
{
    const std::pair<int, app::ActivityClip> cases[] = {
        {2, app::kClipAnalyzing},
        {25, app::kClipAnalyzing},
        {27, app::kClipAnalyzing},
        {kKindProcessing, app::kClipCalculating},
        {5, app::kClipCalculating},
        {8, app::kClipDeleting},
        {22, app::kClipDeleting},
        {24, app::kClipDeleting},
        {kKindShuttingDown, app::kClipDeleting},
        {9, app::kClipDownloading},
        {10, app::kClipSaving},
        {26, app::kClipSaving},
        {kKindImporting, app::kClipImporting},
        {13, app::kClipLoading},
        {14, app::kClipChecking},
        {28, app::kClipChecking},
        {1, app::kClipWorking},
        {21, app::kClipWorking},
        {33, app::kClipWorking},
    };
    for (const auto& [kind, clip] : cases) {
        const int id = m_manager->AddTask(0, kind, "Work", 10);
        Pump();
        app::TaskDetailDialog* dialog = m_display->Dialog(id);
        ASSERT_NE(dialog, nullptr) << kind;
        EXPECT_EQ(dialog->ShownClip(), clip) << kind;
        EXPECT_TRUE(dialog->IsAnimationShown()) << kind;
        EXPECT_FALSE(dialog->IsChartShown()) << kind;
        auto* animation = dialog->findChild<app::ActivityAnimation*>();
        ASSERT_NE(animation, nullptr);
        EXPECT_TRUE(animation->IsPlaying()) << kind;
        EXPECT_TRUE(animation->HasPicture()) << "the clip's own drawing, kind " << kind;
        m_manager->CompleteTask(id);
        Pump();
    }

    // An import that loads: the loading sub-step decides while it runs.
    const int import = m_manager->AddTask(0, kKindImporting, "Import", 10);
    Pump();
    app::TaskDetailDialog* dialog = m_display->Dialog(import);
    ASSERT_NE(dialog, nullptr);
    const int loading = m_manager->AddFieldTask(import, 13, 7, 10, 0);
    dialog->Refresh();
    EXPECT_EQ(dialog->ShownClip(), app::kClipLoading);
    // The dialog as the user sees it (build/test-artifacts/task-details-activity.png, for a look by eye).
    const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString((artifacts / "task-details-activity.png").string())));
    // The sub-step ends: its parent decides again, and the clip showing stays.
    m_manager->CompleteTask(loading);
    Pump();
    dialog->Refresh();
    EXPECT_EQ(dialog->ShownClip(), app::kClipLoading);
    // A training sub-step: the chart in place of the clip.
    m_manager->AddFieldTask(import, kKindTraining, 7, 10, 0);
    dialog->Refresh();
    EXPECT_EQ(dialog->ShownClip(), app::kClipNone);
    EXPECT_FALSE(dialog->IsAnimationShown());
    EXPECT_TRUE(dialog->IsChartShown());
}

TEST_F(CurrentTasks, MinimisedTitleSaysStreamingBeforeThePercent)
{
    std::string title;
    m_display->m_isFrameMinimised = [] { return true; };
    m_display->m_onMinimisedTitle = [&](const std::string& text) { title = text; };
    m_display->UpdateMainWindowTitle();
    EXPECT_EQ(title, "Orvanta");
    const int id = m_manager->AddTask(10002, 5, "Quotes", 10, true);
    m_display->UpdateMainWindowTitle();
    EXPECT_EQ(title, "0% Complete - Orvanta");
    m_host.streaming = true;
    m_display->UpdateMainWindowTitle();
    EXPECT_EQ(title, "Orvanta Streaming");
    m_manager->CompleteTask(id);
    Pump();
}

TEST(TaskListMenu, HelpItemsAskForTheTopicAndTheVideos)
{
    app::TaskListWindow list;
    unsigned long topic = 0;
    QString video;
    QObject::connect(&list, &app::TaskListWindow::HelpRequested, [&](unsigned long t) { topic = t; });
    QObject::connect(&list, &app::TaskListWindow::VideoHelpRequested, [&](const QString& c) { video = c; });
    {
        // Without the program's answer that the help is installed, both stand disabled.
        QMenu bare;
        list.FillContextMenu(bare, -1);
        for (QAction* action : bare.actions())
            if (action->text() == "Current Tasks Window &Help..." || action->text() == "&Video Help...")
                EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    list.SetHelpAvailable([](unsigned long) { return true; }, [](const QString&) { return true; });
    QMenu menu;
    list.FillContextMenu(menu, -1);
    for (QAction* action : menu.actions()) {
        if (action->text() == "Current Tasks Window &Help...")
            action->trigger();
        if (action->text() == "&Video Help...")
            action->trigger();
    }
    EXPECT_EQ(topic, 0x20243u);
    EXPECT_EQ(video, "TaskMenu");
}

TEST(TaskTexts, StatusLinesOfTheTaskBox)
{
    app::TaskStatusInput input;
    EXPECT_EQ(app::TaskStatusLines(input), (std::vector<std::string>{"No tasks require processing."}));
    input.processingTasks = 11;
    input.overflow = true;
    input.progressLines = {"Importing Prices", "", ""};
    EXPECT_EQ(app::TaskStatusLines(input),
              (std::vector<std::string>{"Importing Prices", "Processing Updates (11+ Fields Remaining)"}));
    input = {};
    input.processingTasks = 1;
    EXPECT_EQ(app::TaskOverallLine(input), "Processing Updates (1 Field Remaining)");
    input.suspended = true;
    EXPECT_EQ(app::TaskOverallLine(input), "Updating Task Count");
    EXPECT_EQ(app::TaskStatusRowText(0, false, true, false), "Tasks:     PROCESSING STOPPED");
    EXPECT_EQ(app::TaskStatusRowText(3, true, false, true), "Tasks: 3+    (Updating)");
}

TEST(TaskTexts, LearningCurveExtentDoublesUpToTheMaximum)
{
    struct Case {
        int kind;
        int maxLength;
        int points;
        int extent;
    };
    const Case cases[] = {
        {kKindTraining, 0, 100, 100},     {kKindTraining, 0, 102, 200},          {kKindTraining, 0, 402, 800},
        {kKindTraining, 300, 402, 300},   {kKindOptimizeImprovement, 0, 12, 20}, {kKindOptimizeImprovement, 0, 42, 80},
        {kKindOptimizeFirst, 0, 50, 100},
    };
    for (const auto& c : cases) {
        app::LearningCurveExtent curve;
        curve.Reset(c.kind);
        for (int i = 0; i < c.points; ++i)
            curve.AddPoint(c.maxLength);
        EXPECT_EQ(curve.Extent(), c.extent) << c.kind << " " << c.points;
    }
    EXPECT_EQ(app::FormatElapsed(1.0 + 1.0 / 24 + 2.0 / 1440 + 3.0 / 86400), "25:02:03");
}

TEST(TaskTexts, RowsInsertAtPositionOrAppend)
{
    app::TaskListWindow list;
    EXPECT_TRUE(list.IsEmptyNoticeShown());
    list.AddTaskRow({1, "Pending", "a", kTaskPending}, -1);
    list.AddTaskRow({2, "Pending", "b", kTaskPending}, 9);
    list.AddTaskRow({3, "Running", "c", kTaskRunning}, 0);
    EXPECT_EQ(list.Model().Row(0).taskId, 3);
    EXPECT_EQ(list.Model().Row(2).taskId, 2);
    EXPECT_TRUE(list.UpdateTaskRow({2, "Running", "b2", kTaskRunning}));
    EXPECT_FALSE(list.UpdateTaskRow({7, "x", "y", 0}));
    EXPECT_EQ(list.Model().Row(2).name, "b2");
    list.RemoveTaskRow(3);
    EXPECT_EQ(list.Model().Count(), 2);
    EXPECT_EQ(list.StatusText(), "Tasks: 2");
}

} // namespace

namespace {

TEST(TaskTexts, DetailDialogGoesBelowThenAboveRightLeft)
{
    const QRect screen(0, 0, 1000, 800);
    const QRect own(10, 10, 200, 100);
    // Room below the first dialog.
    EXPECT_EQ(app::PlaceDetailDialog(own, {QRect(100, 100, 200, 100)}, screen), QRect(100, 200, 200, 100));
    // At the bottom of the screen: above.
    EXPECT_EQ(app::PlaceDetailDialog(own, {QRect(100, 650, 200, 100)}, screen), QRect(100, 550, 200, 100));
    // Below and above taken or off screen: right.
    EXPECT_EQ(app::PlaceDetailDialog(own, {QRect(0, 0, 200, 400), QRect(0, 400, 200, 400)}, screen),
              QRect(200, 0, 200, 400));
    // Nothing fits: the dialog keeps its place.
    EXPECT_EQ(app::PlaceDetailDialog(own, {QRect(0, 0, 1000, 800)}, screen), own);
}

} // namespace

namespace {

TEST_F(CurrentTasks, EscapeHidesAModelessDialogAndTheDisplayClosesIt)
{
    const int id = m_manager->AddTask(10002, 9, "Quotes", 10);
    Pump();
    app::TaskDetailDialog* dialog = m_display->Dialog(id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    dialog->reject();
    EXPECT_TRUE(dialog->IsHiding());
    Pump();
    EXPECT_EQ(m_display->Dialog(id), nullptr);
    EXPECT_EQ(m_list.Model().Count(), 1) << "hiding the dialog leaves the task";
    m_manager->CompleteTask(id);
}

} // namespace

namespace {

// The dialog of a running training is closed and opened again and again while a worker reports
// progress and curve points through its bridge: the worker's calls never outlive the bridge they
// started on, and the dialog open at the end follows the task.
TEST_F(CurrentTasks, DialogClosedAndReopenedWhileAWorkerReports)
{
    const int id = m_manager->AddTask(0, kKindTraining, "Net One", 1000);
    Pump();
    ASSERT_NE(m_display->Dialog(id), nullptr);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int epoch = 0; epoch < 2000; ++epoch) {
            m_manager->SetTaskProgressPercent(id, epoch / 25);
            m_manager->AddTaskLearningCurvePoint(id, 1.0 / (epoch + 1), -1.0, -1.0);
            if (epoch % 50 == 0)
                m_manager->RefreshTaskDetail(id);
        }
        done = true;
    });
    int rounds = 0;
    while (!done) {
        m_display->CloseTaskDetailDialog(id);
        Pump();
        m_display->ShowTaskDetails(id);
        Pump();
        ++rounds;
    }
    worker.join();
    m_manager->SetTaskProgressPercent(id, 90);
    Pump();
    app::TaskDetailDialog* dialog = m_display->Dialog(id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->PercentShown(), 90) << rounds << " rounds";
    EXPECT_EQ(m_list.Model().Row(0).status.rfind("Training", 0), 0u) << m_list.Model().Row(0).status;
    m_manager->CompleteTask(id);
    Pump();
    EXPECT_EQ(m_display->Dialog(id), nullptr);
}

// A field's training runs as a child of the field's task: "Stop Training" in the field's detail
// dialog reaches it. "No" stops the pass it was asked in, and the next pass runs; "Yes" stops every
// pass. Each pass shows its own progress and learning curve.
TEST_F(CurrentTasks, StopTrainingReachesTheTrainingOfTheFieldAndEachPassStartsAfresh)
{
    constexpr int kEpochs = 50;
    // The field's task (here a progress task: processing stays stopped) and its training.
    const int field = m_manager->AddTask(0, kKindProcessing, "Net One", 1);
    const int training = m_manager->AddFieldTask(field, kKindTraining, 7, kEpochs, 0);
    Pump();
    app::TaskDetailDialog* dialog = m_display->Dialog(field);
    ASSERT_NE(dialog, nullptr);
    dialog->Refresh();
    ASSERT_TRUE(dialog->IsChartShown());
    QPushButton* stop = buttonNamed(*dialog, "Stop Training");
    ASSERT_NE(stop, nullptr);

    // Pass 1 runs to its end: 100 % of the pass, its curve drawn.
    m_manager->BeginTaskPass(training, kEpochs);
    for (int epoch = 0; epoch < kEpochs; ++epoch) {
        m_manager->AdvanceTaskProgress(training, 1);
        m_manager->AddTaskLearningCurvePoint(training, 1.0 / (epoch + 1), -1.0, -1.0);
    }
    Pump();
    EXPECT_EQ(m_manager->GetTask(training)->GetPercent(), 100);
    EXPECT_EQ(dialog->TrainingPointCount(), kEpochs);

    // Pass 2 starts from nothing; the user presses Stop Training and answers No.
    m_manager->BeginTaskPass(training, kEpochs);
    Pump();
    EXPECT_EQ(m_manager->GetTask(training)->GetPercent(), 0);
    EXPECT_EQ(dialog->TrainingPointCount(), 0) << "the curve of the new pass only";
    m_manager->AdvanceTaskProgress(training, 10);
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(m_manager->ShouldStopCurrentPass(training)) << "the epoch callback is told to end the pass";
    EXPECT_EQ(m_host.m_questions, std::vector<std::string>{"Stop Training"});
    EXPECT_FALSE(m_manager->ShouldStopAllPasses(training));

    // Pass 3 runs: the No was for pass 2 only, and the question is not asked again.
    m_manager->BeginTaskPass(training, kEpochs);
    EXPECT_FALSE(m_manager->ShouldStopCurrentPass(training));
    EXPECT_EQ(m_host.m_questions.size(), 1u);

    // Yes stops this pass and every later one.
    m_host.m_answer = TaskHost::kAnswerYes;
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(m_manager->ShouldStopCurrentPass(training));
    m_manager->BeginTaskPass(training, kEpochs);
    EXPECT_TRUE(m_manager->ShouldStopCurrentPass(training));
    EXPECT_TRUE(m_manager->ShouldStopAllPasses(training));
    EXPECT_EQ(m_host.m_questions.size(), 2u);
    EXPECT_FALSE(m_manager->ShouldStopCurrentPass(field)) << "the field's own processing goes on";
}

// When the last task ends the list says that nothing needs processing, not "Tasks: ".
TEST_F(CurrentTasks, TheEmptyListSaysSoOnceTheLastTaskEnds)
{
    const int id = m_manager->AddTask(0, kKindImporting, "Import", 10);
    Pump();
    EXPECT_FALSE(m_list.IsEmptyNoticeShown());
    m_manager->CompleteTask(id);
    Pump();
    EXPECT_EQ(m_list.Model().Count(), 0);
    EXPECT_TRUE(m_list.IsEmptyNoticeShown()) << m_list.StatusText();
}

// Display Task Details with a progress task first in line opens that task's dialog, also while
// processing is stopped; without one, the general dialog.
TEST_F(CurrentTasks, DisplayTaskDetailsOpensTheFirstProgressTasksDialog)
{
    const int id = m_manager->AddTask(0, kKindImporting, "Import", 10);
    Pump();
    m_display->CloseTaskDetailDialog(id);
    Pump();
    ASSERT_EQ(m_display->Dialog(id), nullptr);
    ASSERT_TRUE(m_manager->IsStopped());
    m_display->ShowTaskDetails(0);
    Pump();
    EXPECT_NE(m_display->Dialog(id), nullptr);
    EXPECT_EQ(m_display->Dialog(0), nullptr);

    m_manager->CompleteTask(id);
    Pump();
    m_display->ShowTaskDetails(0);
    Pump();
    EXPECT_NE(m_display->Dialog(0), nullptr) << "no progress task: the general dialog";
}

// The task menu offers "Modify Field..." and "Delete Field..." on the row of a field's task only,
// and asks for that field.
TEST_F(CurrentTasks, FieldItemsOfTheTaskMenuNameTheRowsField)
{
    m_manager->AttachWindow(true);
    ASSERT_NE(m_manager->AddFieldProcessingTask(7, nullptr, false, false, false), 0);
    m_manager->AddTask(0, kKindImporting, "Import", 10, true);
    m_display->RefreshTaskList();
    Pump();
    ASSERT_EQ(m_list.Model().Count(), 2);
    std::vector<long> modified, deleted;
    QObject::connect(&m_list, &app::TaskListWindow::ModifyFieldRequested, [&](long id) { modified.push_back(id); });
    QObject::connect(&m_list, &app::TaskListWindow::DeleteFieldRequested, [&](long id) { deleted.push_back(id); });
    for (int row = 0; row < m_list.Model().Count(); ++row) {
        const bool fieldRow = m_list.Model().Row(row).fieldId == 7;
        QMenu menu;
        m_list.FillContextMenu(menu, row);
        for (QAction* action : menu.actions())
            if (action->text() == "&Modify Field..." || action->text() == "De&lete Field...") {
                EXPECT_EQ(action->isEnabled(), fieldRow) << "row " << row;
                if (action->isEnabled())
                    action->trigger();
            }
    }
    EXPECT_EQ(modified, std::vector<long>{7});
    EXPECT_EQ(deleted, std::vector<long>{7});
}

// A double click on the status row restarts processing while it is stopped, and does nothing
// while it runs.
TEST_F(CurrentTasks, DoubleClickOnTheStatusRowRestartsStoppedProcessing)
{
    m_manager->AddTask(0, kKindImporting, "Import", 10, true);
    Pump();
    ASSERT_TRUE(m_manager->IsStopped());
    QLabel* status = nullptr;
    for (QLabel* label : m_list.findChildren<QLabel*>())
        if (label->text().startsWith("Tasks:"))
            status = label;
    ASSERT_NE(status, nullptr);
    QTest::mouseDClick(status, Qt::LeftButton);
    EXPECT_FALSE(m_manager->IsStopped());
    QTest::mouseDClick(status, Qt::LeftButton);
    EXPECT_FALSE(m_manager->IsStopped()) << "running: the double click leaves it running";
}

// An operation of the main thread (Check All, Remove Checked, an export, an import of functions)
// shows its progress in the modal dialog while it runs, and "Cancel Task" pressed meanwhile
// reaches it: the operation stops at its next step.
TEST_F(CurrentTasks, AMainThreadOperationShowsProgressAndCanBeCancelledWhileItRuns)
{
    constexpr int kSteps = 60;
    const int id = m_manager->AddTask(0, kKindImporting, "Check All", kSteps);
    ASSERT_EQ(id, -1);
    Pump();
    app::TaskDetailDialog* dialog = m_display->Dialog(id);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isModal());
    QProgressBar* bar = dialog->findChild<QProgressBar*>();
    QPushButton* cancel = buttonNamed(*dialog, "Cancel Task");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->isVisible());

    int shownAtHalf = -1;
    int steps = 0;
    for (; steps < kSteps; ++steps) {
        if (m_manager->IsTaskCancelled(id, false))
            break;
        m_manager->AdvanceTaskProgress(id, 1);
        if (steps + 1 == kSteps / 2) {
            shownAtHalf = bar->value();
            // The user presses Cancel Task: the click waits in the queue like any input.
            const QPoint centre = cancel->rect().center();
            QCoreApplication::postEvent(cancel,
                                        new QMouseEvent(QEvent::MouseButtonPress, centre, cancel->mapToGlobal(centre),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(cancel,
                                        new QMouseEvent(QEvent::MouseButtonRelease, centre, cancel->mapToGlobal(centre),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        }
    }
    EXPECT_EQ(shownAtHalf, 50) << "the bar moved while the operation ran";
    EXPECT_LT(steps, kSteps) << "the operation was cancelled";
    EXPECT_GE(steps, kSteps / 2);
}

// A click on the "?" of a task's row opens that task's details.
TEST_F(CurrentTasks, TheQuestionMarkOfARowOpensItsTasksDetails)
{
    const int id = m_manager->AddTask(0, kKindImporting, "Import", 10, true);
    Pump();
    ASSERT_EQ(m_display->Dialog(id), nullptr);
    m_list.resize(400, 200);
    m_list.show();
    QTableView* table = m_list.Table();
    const QModelIndex mark = table->model()->index(0, app::TaskListModel::kColumnDetails);
    ASSERT_EQ(mark.data().toString(), "?");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(mark).center());
    Pump();
    EXPECT_NE(m_display->Dialog(id), nullptr);
}

} // namespace
