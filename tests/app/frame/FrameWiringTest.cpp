// The program's own welcome screen, workspace file, start-of-day chain and field-model questions,
// as the started program has them.

#include "AppTestFixture.h"
#include "app/frame/FrameCommands.h"
#include "app/help/HelpContextManager.h"
#include "app/welcome/WelcomeDialog.h"
#include "app/workspace/WorkspaceManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "fieldmodel/FieldModelServices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QToolBar>

#include <functional>

namespace apptest {
namespace {

constexpr int kFrameEventWaitMs = 3000;

// Runs the event loop until the condition holds or the wait ends.
bool WaitForFrameEvents(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < kFrameEventWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

CWelcomeDialog* Welcome(app::CMainFrame& frame)
{
    return frame.findChild<CWelcomeDialog*>();
}

class FrameWiring : public StartedProgram {
protected:
    // Closes the program as the user does (which saves the workspace) and starts it again on the
    // same registry and work directory.
    void Restart()
    {
        Frame().CloseApplication();
        m_program->Stop();
        m_program = std::make_unique<TestProgram>(m_scratch, std::vector<std::string>{"--work-dir", m_work.string()});
        ASSERT_TRUE(m_program->App().InitInstance());
    }
};

TEST_F(FrameWiring, WorkspaceSavedAtCloseBringsBackAMovedPaneAndAHiddenToolbar)
{
    QDockWidget* tasks = Frame().Pane(app::kPaneTasks);
    ASSERT_NE(tasks, nullptr);
    ASSERT_NE(Frame().dockWidgetArea(tasks), Qt::RightDockWidgetArea);
    Frame().addDockWidget(Qt::RightDockWidgetArea, tasks);
    QToolBar* hidden = nullptr;
    for (QToolBar* bar : Frame().Toolbars())
        if (bar->isVisibleTo(&Frame()) && bar->findChild<QComboBox*>("MessageCombo") == nullptr) {
            hidden = bar;
            break;
        }
    ASSERT_NE(hidden, nullptr);
    const QString hiddenName = hidden->objectName();
    hidden->hide();

    Restart();

    EXPECT_TRUE(fs::is_regular_file(m_work / workspace::kWorkspaceFileName));
    EXPECT_EQ(Frame().dockWidgetArea(Frame().Pane(app::kPaneTasks)), Qt::RightDockWidgetArea);
    auto* restored = Frame().findChild<QToolBar*>(hiddenName);
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(restored->isVisibleTo(&Frame()));
    // The toolbar lists come back in their toolbars, not dropped by the reordering of buttons.
    ASSERT_NE(Frame().MessageCombo(), nullptr);
    EXPECT_NE(qobject_cast<QToolBar*>(Frame().MessageCombo()->parentWidget()), nullptr);
    EXPECT_TRUE(Frame().MessageCombo()->isVisibleTo(Frame().MessageCombo()->parentWidget()));
    EXPECT_EQ(m_program->m_dialogs->CountTitled("Workspace File Corrupted"), 0);
    EXPECT_EQ(m_program->m_dialogs->CountTitled("Problems Restoring Workspace"), 0);
}

// "Close All Windows" and the closing of the program go through the workspace, which prunes the
// old automatically saved views, keeping one per series and kind.
TEST_F(FrameWiring, ClosingTheViewsPrunesTheOldLastViews)
{
    CDatabaseManager& pool = *m_program->App().Pool();
    CUDBDatabase* portfolio = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(portfolio, nullptr);
    // Views belong to a series that exists.
    const long series = testsupport::PortfolioBuilder(*portfolio).AddSeries("VWA");
    const auto addView = [&](short restoreOrder) {
        EXPECT_NE(
            portfolio->SaveDataView({.dataId = series, .name = "' LAST '", .source = 1, .restoreOrder = restoreOrder}),
            0);
    };
    const auto count = [&] {
        CUDBDataViewsSet set(portfolio);
        set.Open(kDaoReadOnly);
        int rows = 0;
        for (; !set.IsEOF(); set.MoveNext())
            ++rows;
        return rows;
    };
    for (short order : {3, 1, 2})
        addView(order);
    ASSERT_EQ(count(), 3);
    pool.ReleaseDatabase("TEST", portfolio);

    // What "Close All Windows" runs.
    Frame().CloseAllViews(false, false, false);

    portfolio = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(portfolio, nullptr);
    EXPECT_EQ(count(), 1);
    pool.ReleaseDatabase("TEST", portfolio);
}

TEST_F(FrameWiring, StartShowsTheSplashThenTheWelcomeMenuUnlessTheSettingSaysNone)
{
    CWelcomeDialog* welcome = Welcome(Frame());
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->IsSplashRunning());
    EXPECT_EQ(welcome->PageAfterSplash(), CWelcomeDialog::kPageWelcome);
    EXPECT_FALSE(Frame().isEnabled());

    m_program->App().Pool()->SetSetting("Startup Option", "None");
    Restart();

    welcome = Welcome(Frame());
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->IsSplashRunning());
    EXPECT_EQ(welcome->PageAfterSplash(), CWelcomeDialog::kPageNone);
    EXPECT_TRUE(Frame().isEnabled());
}

TEST_F(FrameWiring, SplashEndingStartsWorkingThroughTheFrame)
{
    CWelcomeDialog* welcome = Welcome(Frame());
    ASSERT_NE(welcome, nullptr);
    m_program->App().Pool()->SetSetting("Startup Option", "None");
    Restart();
    welcome = Welcome(Frame());
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(Frame().ArePanesPending());

    // Without a welcome menu to show, the end of the splash is "Start Working".
    welcome->FinishSplash();
    ASSERT_TRUE(WaitForFrameEvents([&] { return Welcome(Frame()) == nullptr; }));
    EXPECT_TRUE(Frame().isEnabled());
    EXPECT_FALSE(Frame().ArePanesPending());
    EXPECT_TRUE(Frame().IsPaneVisible(app::kPanePortfolio));
    // The start-of-day chain ran: it reminded the unregistered user of the solution service (which
    // takes the place of the messages reminder in that run) and stored the answer.
    CUDBDatabase* portfolio = m_program->App().Pool()->AcquirePortfolioDatabase("test", kAcquireNoMessageBox);
    ASSERT_NE(portfolio, nullptr);
    EXPECT_EQ(m_program->m_dialogs->CountTitled("Register for the Solution Service Reminder"), 1);
    EXPECT_EQ(portfolio->GetSetting("Remind Service Signup", "none"), "True");
    m_program->App().Pool()->ReleaseDatabase("test", portfolio);
    EXPECT_EQ(m_program->m_dialogs->CountTitled("Update System Functions?"), 0);
}

TEST_F(FrameWiring, WebSiteResultsKeepTheWelcomeScreenAndClosingResultsCloseIt)
{
    CWelcomeDialog* welcome = Welcome(Frame());
    ASSERT_NE(welcome, nullptr);
    welcome->FinishSplash();
    ASSERT_EQ(welcome->CurrentPage(), CWelcomeDialog::kPageWelcome);

    emit Frame().welcomeResult(CWelcomeDialog::kResultMakerSite);
    EXPECT_EQ(Welcome(Frame()), welcome);

    // The tutorials entry of the welcome menu: the screen closes and the frame lays itself out
    // beside the help panel.
    Frame().PostFrameMessage(app::kFrameWelcomeResult, CWelcomeDialog::kResultTutorialBasics);
    ASSERT_TRUE(WaitForFrameEvents([&] { return Welcome(Frame()) == nullptr; }));
    EXPECT_TRUE(Frame().isEnabled());
}

TEST_F(FrameWiring, FieldModelAsksThroughTheDialogsWhileTheProgramRuns)
{
    fieldmodel::FieldModelQuestions* questions = fieldmodel::GetQuestions();
    ASSERT_NE(questions, nullptr);
    EXPECT_NE(fieldmodel::GetDatabaseAccess(), nullptr);
    EXPECT_FALSE(questions->ConfirmForeignLibrary("/home/user/lib/VQB_1234.so"));
    m_program->m_dialogs->QueueAnswer(app::DialogServices::Answer::Yes);
    EXPECT_TRUE(questions->ConfirmForeignLibrary("/home/user/lib/VQB_1234.so"));
    ASSERT_FALSE(m_program->m_dialogs->Boxes().empty());
    EXPECT_NE(m_program->m_dialogs->Boxes().back().text.find("/home/user/lib/VQB_1234.so"), std::string::npos);

    m_program->Stop();
    EXPECT_EQ(fieldmodel::GetQuestions(), nullptr);
    EXPECT_EQ(fieldmodel::GetDatabaseAccess(), nullptr);
}

TEST(FrameWiringData, HelpListIsInTheDataFolder)
{
    CHelpContextManager help(nullptr, testsupport::BuildDataDir().string() + "/");
    EXPECT_NE(help.Root(), nullptr);
    EXPECT_FALSE(help.Contexts().empty());
}

} // namespace
} // namespace apptest
