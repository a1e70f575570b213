/*
 * Runs the program with its real background managers on a scratch work directory and checks that
 * what they do reaches the panes, the dialogs and the portfolio. Most tests queue a dialog answer,
 * act through the services or a frame command, and then pump the Qt event loop until a window's
 * model shows the result, because the panes are filled from events. Compaction and repair restart
 * the managers with new windows, so the tests fetch the window again afterwards. Tests of a second
 * start stop the first program and build another on the same directory.
 */
#include "AppTestFixture.h"
#include "foundation/AppServices.h"
#include "support/ModelContract.h"
#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/messages/MessageListWindow.h"
#include "app/services/ShellServices.h"
#include "app/setup/ImportSetup.h"
#include "app/setup/ProgramProcessing.h"
#include "app/tasks/ProcessingPanes.h"
#include "app/tasks/TaskDetailDialog.h"
#include "app/tasks/TaskListWindow.h"
#include "app/tasks/TaskWindows.h"
#include "database/common/FieldTypes.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/dao/DaoRecordset.h"
#include "import/manager/ImportManager.h"
#include "processing/ProcessingRuntime.h"
#include "processing/messages/MessageManager.h"
#include "processing/tasks/Task.h"
#include "processing/tasks/TaskManager.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <thread>

namespace apptest {
namespace {

// The limit holds for one PumpUntil call, so a result that does not come fails the test after
// about five seconds and does not hang it.
constexpr int kPumpLimitMs = 5000;
constexpr int kTaskKind = 12;
constexpr int kTaskSteps = 10;

// Serves the main thread's events until the condition holds, and returns false on timeout. The
// condition is tested before the first event is handled, so one that already holds returns at once
// without serving anything. It has to be called on the main thread, whose events carry the
// results.
bool PumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > kPumpLimitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns as soon as no event is pending. Without the pause the loop would
        // spin and take processor time from the workers it waits for.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Compares the whole text and returns the first matching row, or -1. A row number is good until
// the model next changes, so callers look it up again after pumping.
int FindMessage(app::MessageListWindow& window, const std::string& text)
{
    for (int row = 0; row < window.Model().Count(); ++row)
        if (window.Model().Row(row).text == text)
            return row;
    return -1;
}

// The program with its own background managers on a fresh work directory.
class ProgramManagers : public StartedProgram {
protected:
    // Selects the program's own managers for this fixture; the tests below depend on their
    // windows, tables and settings.
    TestProgram::Managers ManagersToRun() const override { return TestProgram::Managers::Program; }

    // The application hands out its processing as an interface. The cast to a reference throws
    // std::bad_cast if another implementation is in place, so a wrong setup ends the test at once.
    app::ProgramProcessing& Processing()
    {
        return dynamic_cast<app::ProgramProcessing&>(m_program->App().Processing());
    }
    // Returns null when the pane holds no message list, which callers assert first. The result
    // belongs to the current run of the managers and has to be fetched again after they restart.
    app::MessageListWindow* MessagesWindow()
    {
        auto* window = dynamic_cast<app::MessageListWindow*>(Frame().PaneContent(app::kPaneMessages));
        if (window != nullptr)
            testsupport::HoldToModelContract(window->Model());
        return window;
    }
    app::TaskListWindow* TasksWindow()
    {
        auto* window = dynamic_cast<app::TaskListWindow*>(Frame().PaneContent(app::kPaneTasks));
        if (window != nullptr)
            testsupport::HoldToModelContract(window->Model());
        return window;
    }
};

class ProcessingAsTheUserDoes : public userpath::UserPathTest {};

TEST_F(ProgramManagers, AMessageAddedFromAWorkerThroughTheServicesAppearsInTheMessagesWindow)
{
    // The worker below reaches the program through this global, so it must be the program's own
    // services object.
    EXPECT_EQ(&foundation::App(), &m_program->App().Services());
    app::MessageListWindow* window = MessagesWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Processing().Panes(), nullptr);
    EXPECT_EQ(Processing().Panes()->messages, window);

    // The message is added off the main thread. The worker is joined before pumping starts, so the
    // row has to appear through the main thread's events alone.
    std::thread worker([] {
        foundation::App().AddMessage(foundation::kSourceProcessing, "Series refreshed", foundation::kMessageWarning);
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return FindMessage(*window, "Series refreshed") >= 0; }));
    const processing::MessageRow& row = window->Model().Row(FindMessage(*window, "Series refreshed"));
    EXPECT_EQ(row.type, foundation::kMessageWarning);
    EXPECT_EQ(row.groupId, foundation::kSourceProcessing);
    EXPECT_EQ(row.sourceName, "(Processing)");
    // Kept in the portfolio's Messages table, unchecked, and announced with the warning sound.
    EXPECT_EQ(Processing().MessageManager().CountMessages(false, nullptr), window->Model().CountUnchecked());
    EXPECT_TRUE(PumpUntil([&] { return !m_program->m_sounds->m_played.empty(); }));
    // The toolbar's message list shows it too, with its type and source.
    QComboBox* combo = Frame().MessageCombo();
    ASSERT_NE(combo, nullptr);
    // An entry also carries the type and source, so the text is looked for inside it and not as
    // the whole entry.
    EXPECT_TRUE(PumpUntil([&] { return combo->findText("Series refreshed", Qt::MatchContains) >= 0; }))
        << (combo->count() ? combo->itemText(0).toStdString() : "the list is empty");
    EXPECT_EQ(combo->currentIndex(), 0);
}

// Returns the first column of the first row, or -1 if the set did not open or is empty. A COUNT
// query yields a row even when nothing matches, so there -1 means that the query failed and 0 is a
// true count.
long Scalar(CUDBDatabase& database, const std::string& select)
{
    CDaoRecordset set(&database);
    set.Open(kDaoReadOnly | kDaoForwardOnly, select);
    return set.IsOpen() && !set.IsEOF() ? static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()) : -1;
}

// Unlike FindMessage this matches part of a text, so one call counts the whole numbered series
// "Handled 0" to "Handled 100".
int CountMessagesContaining(app::MessageListWindow& window, const std::string& part)
{
    int count = 0;
    for (int row = 0; row < window.Model().Count(); ++row)
        count += window.Model().Row(row).text.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// The start of day refreshes the exchanges' zone rules, lets the portfolio advise compacting and,
// with more than a hundred handled messages, removes them when the user agrees.
TEST_F(ProgramManagers, StartOfDayRefreshesZonesAdvisesCompactingAndRemovesHandledMessages)
{
    app::MessageListWindow* window = MessagesWindow();
    ASSERT_NE(window, nullptr);
    CDatabaseManager& pool = *m_program->App().Pool();
    CUDBDatabase* portfolio = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(portfolio, nullptr);
    // Every exchange's rule is a little off, and more than 10 MB could be reclaimed.
    const std::string offRules = "SELECT COUNT(*) FROM [Exchanges] WHERE [TZI Bias] Mod 15 <> 0";
    ASSERT_EQ(Scalar(*portfolio, offRules), 0);
    // Adding 7 to a multiple of 15 leaves a remainder, so the query then counts the shifted rows:
    // 60 becomes 67, and 67 Mod 15 is 7. The assertion before it made sure that no rule was off to
    // begin with.
    portfolio->Execute("UPDATE [Exchanges] SET [TZI Bias] = [TZI Bias] + 7");
    const long off = Scalar(*portfolio, offRules);
    ASSERT_GT(off, 0);
    portfolio->Execute("CREATE TABLE [Scratch] ([Blob] BLOB)");
    portfolio->Execute("INSERT INTO [Scratch] VALUES (zeroblob(12000000))");
    // Dropping the table leaves its pages in the file as free space. The 12,000,000 bytes are
    // about 11.4 MB, enough to pass the 10 MB mark.
    portfolio->Execute("DROP TABLE [Scratch]");
    pool.ReleaseDatabase("TEST", portfolio);

    // One more than a hundred, the smallest count for which the question about handled messages is
    // put.
    constexpr int kHandled = 101;
    for (int i = 0; i < kHandled; ++i)
        foundation::App().AddMessage(foundation::kSourceProcessing, "Handled " + std::to_string(i),
                                     foundation::kMessageInfo);
    ASSERT_TRUE(PumpUntil([&] { return CountMessagesContaining(*window, "Handled ") == kHandled; }));
    // Messages count as handled once they are checked, and the unchecked count must reach zero
    // before the start of day runs.
    window->CheckAllMessages();
    ASSERT_TRUE(PumpUntil([&] { return window->Model().CountUnchecked() == 0; }));
    // Forgets the boxes shown so far, so the count after the start of day covers its own question
    // alone. The Yes is queued after this and answers it.
    m_program->m_dialogs->Clear();
    m_program->m_dialogs->QueueAnswer(app::DialogServices::Answer::Yes);
    // The user has declined the solution service's sign-up reminder for good.
    portfolio = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    portfolio->SetSetting("Remind Service Signup", "False");
    pool.ReleaseDatabase("TEST", portfolio);

    Frame().RunStartOfDayTasks(true);
    EXPECT_EQ(m_program->m_dialogs->CountTitled("Delete Handled Messages?"), 1);
    ASSERT_TRUE(PumpUntil([&] { return CountMessagesContaining(*window, "Handled ") == 0; }));
    portfolio = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(portfolio, nullptr);
    // The test asks for fewer wrong rules than before, not for none, so an exchange that the
    // refresh leaves alone does not fail it.
    EXPECT_LT(Scalar(*portfolio, offRules), off);
    pool.ReleaseDatabase("TEST", portfolio);
    EXPECT_EQ(CountMessagesContaining(*window, "Compacting the portfolio files will reclaim unused disk space."), 1);
}

// At midnight the messages pane shows yesterday's messages with their date.
TEST_F(ProgramManagers, MidnightMovesTheMessagesPaneOnToTheNewDay)
{
    app::MessageListWindow* window = MessagesWindow();
    ASSERT_NE(window, nullptr);
    foundation::App().AddMessage(foundation::kSourceProcessing, "Before midnight", foundation::kMessageInfo);
    ASSERT_TRUE(PumpUntil([&] { return FindMessage(*window, "Before midnight") >= 0; }));
    // Looks the row up on each call, because its place may change, and returns the When column as
    // the user sees it.
    const auto when = [&] {
        const int row = FindMessage(*window, "Before midnight");
        return window->Model().data(window->Model().index(row, app::MessageListModel::kColumnWhen), Qt::DisplayRole);
    };
    constexpr double kTwoDays = 2.0;
    const foundation::DateTime now = foundation::DateTime::Now();
    window->Model().SetToday(now);
    const QVariant today = when();
    // Date values count days, so adding 2.0 makes the message two days old for the model. The
    // assertion that the text differs proves that the column depends on today; otherwise the
    // comparison after midnight would pass without showing anything.
    window->Model().SetToday(foundation::DateTime(now.Value() + kTwoDays));
    ASSERT_NE(when(), today);

    Frame().OnMidnight();
    // The midnight handler sets the model's day back to the real one, so the text returns to what
    // it was for the current day.
    EXPECT_EQ(when(), today);
    // The timer must be running after the handler too, or the following midnight would pass
    // unnoticed.
    EXPECT_TRUE(Frame().IsTimerRunning(app::CMainFrame::kMidnightTimer));
}

// Stop/Restart Task Processing says that processing stopped; the restart says nothing.
TEST_F(ProcessingAsTheUserDoes, StoppingProcessingSaysSoAndRestartingIsSilent)
{
    ASSERT_FALSE(Processing().IsProcessingStopped());
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    EXPECT_TRUE(Processing().IsProcessingStopped());
    ASSERT_EQ(Dialogs().Boxes().size(), 1u);
    EXPECT_EQ(Dialogs().Boxes()[0].title, "Processing Stopped");
    EXPECT_EQ(Dialogs().Boxes()[0].icon, app::DialogServices::Icon::Information);
    // Stopping what is stopped, or quietly, shows nothing.
    EXPECT_TRUE(Processing().StopProcessing(false));
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    EXPECT_FALSE(Processing().IsProcessingStopped());
    EXPECT_TRUE(Processing().StopProcessing(true));
    EXPECT_TRUE(Processing().RestartProcessing(true));
    EXPECT_FALSE(Processing().IsProcessingStopped());
    EXPECT_EQ(Dialogs().Boxes().size(), 1u);
}

// What the frame asks of the task manager through the application: a modal detail dialog, the
// system slots, the long task.
TEST_F(ProgramManagers, TaskForwardersAnswerFromTheTaskManager)
{
    EXPECT_FALSE(Processing().IsTaskDetailDialogModal());
    EXPECT_FALSE(Processing().IsSystemTaskActive(3));
    // The slot is given as an offset from the base and comes back as a negative task id: base + 3
    // gives -3. IsSystemTaskActive takes the plain slot number 3.
    const int import = Processing().TaskManager().AddTask(processing::kProgressSlotBase + 3, processing::kKindImporting,
                                                          "Prices", kTaskSteps);
    ASSERT_EQ(import, -3);
    EXPECT_TRUE(Processing().IsSystemTaskActive(3));
    EXPECT_FALSE(Processing().IsSystemTaskActive(2));
    EXPECT_FALSE(Processing().IsSystemTaskActive(1)); // the user's slot is no system slot
    // A training in the user's slot opens its modal detail dialog.
    const int training = Processing().TaskManager().AddTask(0, processing::kKindTraining, "Net", kTaskSteps);
    ASSERT_EQ(training, -1);
    // The result is not looked at here because the assertions below decide. The dialog is tested
    // before its modality, so a failure tells a missing dialog from one that is not modal.
    PumpUntil([&] { return Processing().IsTaskDetailDialogModal(); });
    ASSERT_NE(Processing().Panes()->taskDisplay->Dialog(training), nullptr);
    ASSERT_TRUE(Processing().IsTaskDetailDialogModal());
    // Neither runs on a worker: no long task to ask about before closing.
    EXPECT_EQ(Processing().GetRunningTaskText(), "");
    // Completing the training must close its modal dialog, which happens through events and is
    // therefore waited for. The system slot is tested last, once both tasks are complete.
    Processing().TaskManager().CompleteTask(training);
    Processing().TaskManager().CompleteTask(import);
    EXPECT_TRUE(PumpUntil([&] { return !Processing().IsTaskDetailDialogModal(); }));
    EXPECT_FALSE(Processing().IsSystemTaskActive(3));
}

// Processing > Display Task Details, with processing stopped and an import running in a system
// slot: the command is offered and opens the import's own dialog. When the import ends, Current
// Tasks says that nothing needs processing.
TEST_F(ProcessingAsTheUserDoes, DisplayTaskDetailsOpensTheRunningTasksDialogAndTheEmptyListSaysSo)
{
    ASSERT_TRUE(Trigger(app::kCmdToggleProcessing));
    ASSERT_TRUE(Processing().IsProcessingStopped());
    const int import = Processing().TaskManager().AddTask(processing::kProgressSlotBase + 3, processing::kKindImporting,
                                                          "Prices", kTaskSteps, true);
    ASSERT_EQ(import, -3);
    app::TaskWindows& windows = *Processing().Panes()->taskDisplay;
    // No dialog may exist before the command runs; otherwise the one found afterwards would not
    // prove that the command opened it.
    ASSERT_EQ(windows.Dialog(import), nullptr);
    ASSERT_TRUE(Trigger(app::kCmdDisplayTaskDetails));
    ASSERT_TRUE(PumpUntil([&] { return windows.Dialog(import) != nullptr; }));
    EXPECT_TRUE(windows.Dialog(import)->isVisible());

    Processing().TaskManager().CompleteTask(import);
    auto* tasks = dynamic_cast<app::TaskListWindow*>(Frame().PaneContent(app::kPaneTasks));
    ASSERT_NE(tasks, nullptr);
    // Both conditions have to hold in the same pass, since the list can be empty a moment before
    // the notice is shown.
    EXPECT_TRUE(PumpUntil([&] { return tasks->Model().Count() == 0 && tasks->IsEmptyNoticeShown(); }))
        << tasks->StatusText();
}

TEST(LongTask, OnlyATaskThatRanAWholeMinuteIsNamedBeforeClosing)
{
    // Durations are given in days, so one second is 1/86400. 59.9 seconds gives no text, 60.01
    // seconds gives the name, and 2.0 means two days. The exact minute is left out because
    // rounding could put it on either side.
    constexpr double kSecond = 1.0 / 86400;
    EXPECT_EQ(app::LongTaskText(0.0, "Training Net"), "");
    EXPECT_EQ(app::LongTaskText(59.9 * kSecond, "Training Net"), "");
    EXPECT_EQ(app::LongTaskText(60.01 * kSecond, "Training Net"), "Training Net");
    EXPECT_EQ(app::LongTaskText(2.0, "Training Net"), "Training Net");
}

TEST_F(ProgramManagers, ATaskAddedThroughTheServicesShowsInCurrentTasksUntilItCompletes)
{
    app::TaskListWindow* tasks = TasksWindow();
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(Processing().Panes()->tasks, tasks);

    const foundation::TaskHandle task = foundation::App().AddTask(0, kTaskKind, "Prices", kTaskSteps);
    ASSERT_NE(task, 0);
    ASSERT_TRUE(PumpUntil([&] { return tasks->Model().Count() == 1; }));
    // The handle given out by the services is the task's id in the window, so a caller can find
    // its own row.
    EXPECT_EQ(tasks->Model().Row(0).taskId, static_cast<int>(task));
    EXPECT_TRUE(m_program->App().Processing().HasTasks());

    // The row goes away when the main thread serves the resulting events, so its removal is waited
    // for like its appearance.
    foundation::App().CompleteTask(task, false);
    EXPECT_TRUE(PumpUntil([&] { return tasks->Model().Count() == 0; }));
}

TEST_F(ProgramManagers, AGapFillOfAStreamingSeriesReachesTheTaskManager)
{
    constexpr int kOneMinuteIntraday = 0x10001;
    constexpr long kSource = 3;
    constexpr int kGapFillStage = 1;
    // The update is expected to reach the task manager while processing runs, so that state and
    // the import are made sure of first.
    ASSERT_FALSE(m_program->App().Processing().IsProcessingStopped());
    ASSERT_NE(m_program->App().Import(), nullptr);

    // The update enters through the import's host, and the record is then looked up in the task
    // manager under the same interval, source and flag. A record found there shows that the call
    // was passed on.
    m_program->App().Import()->Host().OnStreamingClusterUpdated(kOneMinuteIntraday, kSource, 9, kGapFillStage, false);
    const processing::CStreamingDataSourceRecord* record =
        Processing().TaskManager().FindStreamingRecord(kOneMinuteIntraday, kSource, false);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->skipNext) << "the cluster after a gap fill is not timed";
}

TEST_F(ProgramManagers, ShutDownWithATaskOpenEndsAndRecordsThatProcessingStopped)
{
    CDatabaseManager* pool = m_program->App().Pool();
    // The setting reads "True" while the managers run. A start that finds it still "True" with
    // work waiting takes the last end for abnormal, as a later test shows.
    EXPECT_EQ(pool->GetSetting("Task Manager Started", ""), "True");
    // Kept for comparing addresses. After Stop the object may be gone, so the pointer must not be
    // followed.
    const foundation::AppServices* services = &m_program->App().Services();
    foundation::App().AddTask(0, kTaskKind, "Left open", kTaskSteps);
    // Serves the pending events once, so that the task's dialog can open before the program ends.
    QCoreApplication::processEvents();

    // The task's modal progress dialog is open; the end closes it rather than refusing.
    m_program->m_app->ExitInstance();
    EXPECT_TRUE(m_program->App().AreManagersStopped());
    EXPECT_EQ(Processing().Panes(), nullptr) << "the windows let go of the managers";
    EXPECT_FALSE(Processing().HasLiveThreads());
    m_program->Stop();
    EXPECT_NE(&foundation::App(), services);

    // The next start finds a normal end: processing is not stopped.
    TestProgram next(m_scratch, {"--work-dir", m_work.string()}, {}, {}, TestProgram::Managers::Program);
    ASSERT_TRUE(next.App().InitInstance());
    EXPECT_FALSE(next.App().Processing().IsProcessingStopped());
}

// The build tree installs no help file: the details offer none.
TEST_F(ProgramManagers, DetailsOfAMessageShowItsTextAndOfferNoHelpThatIsNotInstalled)
{
    app::MessageListWindow* window = MessagesWindow();
    ASSERT_NE(window, nullptr);
    foundation::App().AddMessage(foundation::kSourceProcessing, "Field values were rebuilt.", foundation::kMessageInfo);
    ASSERT_TRUE(PumpUntil([&] { return FindMessage(*window, "Field values were rebuilt.") >= 0; }));
    // Drops boxes shown earlier, so the single box expected below is the one with the details.
    m_program->m_dialogs->Clear();

    window->ShowDetails(FindMessage(*window, "Field values were rebuilt."), false, true);
    const auto& boxes = m_program->m_dialogs->Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Message Details");
    EXPECT_EQ(boxes[0].text, "Information message from (Processing) module:\n\nField values were rebuilt.");
    EXPECT_EQ(boxes[0].buttons, app::DialogServices::Buttons::Ok);
}

TEST_F(ProgramManagers, ACompactionMessageRunsTheCompactionAndIsCheckedOffWhenItSucceeds)
{
    app::MessageListWindow* window = MessagesWindow();
    ASSERT_NE(window, nullptr);
    const std::string text = "Compacting the portfolio files may resolve processing delays (T:1:75).";
    // The source marks this as a compaction message. For such a message the details lead to the
    // compaction itself, while an ordinary processing message just shows its text.
    foundation::App().AddMessage(foundation::kSourceCompact, text, foundation::kMessageInfo);
    ASSERT_TRUE(PumpUntil([&] { return FindMessage(*window, text) >= 0; }));
    m_program->m_dialogs->Clear();
    m_program->m_dialogs->QueueAnswer(app::DialogServices::Answer::Yes);

    // The old window is used here for the last time: the compaction replaces it, so its pointer
    // must not be followed afterwards.
    window->ShowDetails(FindMessage(*window, text), false, true);
    ASSERT_TRUE(PumpUntil([&] { return m_program->m_dialogs->CountTitled("Compact Portfolio Files") == 1; }));
    // The compaction stopped and restarted the managers: a new window holds the messages.
    EXPECT_FALSE(m_program->App().AreManagersStopped());
    app::MessageListWindow* after = MessagesWindow();
    ASSERT_NE(after, nullptr);
    // The new window may not have loaded its messages yet, so a row of -1 means waiting on. The
    // row is looked up in each pass and its checked flag tested together with it.
    ASSERT_TRUE(PumpUntil([&] {
        const int row = FindMessage(*after, text);
        return row >= 0 && (after->Model().Row(row).flags & processing::kMessageChecked) != 0;
    }));
    // Zero means that no compaction message is waiting, which fits the message having been checked
    // off.
    EXPECT_EQ(Processing().MessageManager().GetPendingCompactionMessage(), 0);
}

TEST_F(ProgramManagers, RepairRunsWithTheInterfaceServedAndReportsItsSentence)
{
    app::MessageListWindow* window = MessagesWindow();
    ASSERT_NE(window, nullptr);
    bool servedWhileRepairing = false;
    // The timer is set before the command because RunCommand returns when the repair is over. It
    // fires at the first pass of the event loop and records whether the repair was running then,
    // so the flag becomes true if the loop is served during the repair. The frame as context drops
    // the call should the frame go first.
    QTimer::singleShot(0, &Frame(), [&] { servedWhileRepairing = m_program->App().IsRepairing(); });
    m_program->m_dialogs->QueueAnswer(app::DialogServices::Answer::Yes);

    ASSERT_TRUE(Frame().RunCommand(app::kCmdRepairPortfolio));
    EXPECT_EQ(m_program->m_dialogs->CountTitled("Repair Portfolio Files"), 1);
    EXPECT_TRUE(servedWhileRepairing) << "the event loop kept running during the repair";
    EXPECT_FALSE(m_program->App().IsRepairing());
    // The repair needs the managers out of the way, so it must also leave them running and the
    // progress display closed.
    EXPECT_FALSE(m_program->App().AreManagersStopped());
    EXPECT_FALSE(Frame().IsProgressShown());

    // The managers started again with new windows, which show the report.
    app::MessageListWindow* after = MessagesWindow();
    ASSERT_NE(after, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return FindMessage(*after, "Repair completed without locating any problems.") >= 0; }));
    const int row = FindMessage(*after, "Repair completed without locating any problems.");
    EXPECT_EQ(after->Model().Row(row).type, foundation::kMessageInfo);
    EXPECT_EQ(after->Model().Row(row).groupId, foundation::kSourceProcessing);
}

TEST_F(ProgramManagers, TheRepairsQuestionIsPutToTheUserAndItsAnswerReachesTheRepair)
{
    // A field that belongs to no series, group or definition: the repair asks about it.
    CDatabaseManager* pool = m_program->App().Pool();
    CUDBDatabase* portfolio = pool->AcquirePortfolioDatabase("T:SF", kAcquireNoMessageBox);
    ASSERT_NE(portfolio, nullptr);
    // Just the name is given, so the row is tied to nothing and becomes the one stranded field of
    // the report.
    portfolio->Execute("INSERT INTO [Fields] ([Name]) VALUES (?)", {foundation::DbValue(std::string("Orphan"))});
    pool->ReleaseDatabase("T:SF", portfolio);
    m_program->m_dialogs->QueueAnswer(app::DialogServices::Answer::No);

    std::string report;
    // The repair runs directly and not through the command, so its success and report text come
    // back to the test. Answering No still counts as success.
    EXPECT_TRUE(m_program->App().RepairPortfolio(false, &report));
    EXPECT_EQ(m_program->m_dialogs->CountTitled("Delete Stranded Fields?"), 1);
    // "No" keeps the field (a "Cancel", the answer of an unserved question, would cancel the repair).
    EXPECT_EQ(report, "Repair located 1 stranded fields.");
}

TEST_F(ProgramManagers, AfterAnAbnormalEndProcessingStartsStoppedAndTheNoticeRestartsIt)
{
    // A copy that ended while processing ran, with a field still waiting.
    m_program->Stop();
    {
        // This copy runs without the program's managers, so they neither work on the waiting field
        // nor write the setting that is forged below.
        TestProgram crashed(m_scratch, {"--work-dir", m_work.string()});
        ASSERT_TRUE(crashed.App().InitInstance());
        CDatabaseManager* pool = crashed.App().Pool();
        CUDBDatabase* portfolio = pool->AcquirePortfolioDatabase("T:AE", kAcquireNoMessageBox);
        ASSERT_NE(portfolio, nullptr);
        // The processing type gives the field work to do, so the next start finds something
        // waiting besides the setting.
        portfolio->Execute(
            "INSERT INTO [Fields] ([Name], [Processing Type]) VALUES (?, ?)",
            {foundation::DbValue(std::string("Waiting")), foundation::DbValue(static_cast<long>(kProcessRecalculate))});
        pool->ReleaseDatabase("T:AE", portfolio);
        // Written last, so it is what the next start reads. It imitates a run whose managers did
        // not get to record their end.
        pool->SetSetting("Task Manager Started", "True");
    }

    TestProgram next(m_scratch, {"--work-dir", m_work.string()}, {}, {}, TestProgram::Managers::Program);
    ASSERT_TRUE(next.App().InitInstance());
    EXPECT_TRUE(next.App().Processing().IsProcessingStopped());
    auto* window = dynamic_cast<app::MessageListWindow*>(next.Frame().PaneContent(app::kPaneMessages));
    ASSERT_NE(window, nullptr);
    const std::string notice = "Orvanta was closed abnormally. Opening with processing stopped.";
    ASSERT_TRUE(PumpUntil([&] { return FindMessage(*window, notice) >= 0; }));
    // The flag tells this notice from an ordinary message, whose details offer no restart.
    EXPECT_NE(window->Model().Row(FindMessage(*window, notice)).flags & processing::kMessageAbnormalClose, 0);

    next.m_dialogs->Clear();
    next.m_dialogs->QueueAnswer(app::DialogServices::Answer::Yes);
    // The details and the question share one box, and the queued Yes answers it. Exactly one box
    // may appear, so the restart must not announce itself.
    window->ShowDetails(FindMessage(*window, notice), false, true);
    ASSERT_EQ(next.m_dialogs->Boxes().size(), 1u);
    EXPECT_EQ(next.m_dialogs->Boxes()[0].title, "Message Details");
    EXPECT_NE(next.m_dialogs->Boxes()[0].text.find("Would you like to restart the processing now?"), std::string::npos);
    // Tested without pumping, so the restart has to be done when ShowDetails returns. The notice
    // is checked off later, through events. The same window is still used because this restart
    // does not replace the panes, unlike compaction and repair.
    EXPECT_FALSE(next.App().Processing().IsProcessingStopped());
    EXPECT_TRUE(PumpUntil([&] {
        const int row = FindMessage(*window, notice);
        return row >= 0 && (window->Model().Row(row).flags & processing::kMessageChecked) != 0;
    }));
}

} // namespace
} // namespace apptest
