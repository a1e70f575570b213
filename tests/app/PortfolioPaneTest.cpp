// The portfolio pane in the started program: the frame hands it the program's change notices from
// any thread, its loading steps, the user's input and the selection; the import takes its group.

#include "AppTestFixture.h"

#include "app/ImportSetup.h"
#include "app/ShellServices.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/PortfolioPane.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/import/ImportSheet.h"
#include "import/manager/ImportManager.h"
#include "processing/services/NotificationCenter.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <fstream>
#include <functional>
#include <thread>

namespace apptest {
namespace {

constexpr int kEventWaitMs = 10000;

bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < kEventWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

class PortfolioPaneInTheProgram : public StartedProgram {
protected:
    app::PortfolioPane& Pane()
    {
        app::PortfolioPane* pane = Frame().PortfolioPaneWindow();
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    views::CPortfolioTreeWindow& Tree() { return Pane().Tree(); }
    // A group under the root, made through the portfolio and shown after the pane reloads.
    long AddGroup(const std::string& name)
    {
        CUDBDatabase* db = m_program->App().Pool()->AcquirePortfolioDatabase("TEST:G", 0);
        const long id = db->AddGroup(name, 1);
        m_program->App().Pool()->ReleaseDatabase("TEST:G", db);
        return id;
    }
    int RowOfGroup(long group)
    {
        for (int r = 3; r < Tree().Model().RowCount(); ++r)
            if (Tree().GetRowGroupId(r) == group && Tree().GetRowSeriesId(r) == 0)
                return r;
        return -1;
    }
};

TEST_F(PortfolioPaneInTheProgram, TheFrameLoadsThePortfolioIntoThePaneStepByStep)
{
    EXPECT_EQ(Pane().Caption(), "My Portfolio");
    ASSERT_TRUE(WaitFor([&] { return !Tree().IsLoading(); })) << "the frame runs the posted loading steps";
    EXPECT_EQ(Tree().Model().Row(3).tree.text, "My Portfolio");
    EXPECT_EQ(Tree().Model().Row(0).tree.text, " Portfolio View");
}

TEST_F(PortfolioPaneInTheProgram, NoticesOfAnyThreadReachTheTreeThroughTheFrame)
{
    ASSERT_TRUE(WaitFor([&] { return !Tree().IsLoading(); }));
    const long group = AddGroup("Energy"); // the portfolio announces the new group
    std::thread worker([&] {
        m_program->App().Services().NotifySeriesChanged(0, 1, 0x2000000, foundation::DateTime::Null(),
                                                        foundation::DateTime::Null(), 0);
    });
    worker.join();
    EXPECT_TRUE(Tree().Notices().m_rebuildNeeded) << "the worker's notice was recorded";
    // The pending-updates request rebuilds the tree on the main thread.
    ASSERT_TRUE(WaitFor([&] { return RowOfGroup(group) > 0; }));
    EXPECT_FALSE(Tree().Notices().m_rebuildNeeded);

    // Streaming starting runs the pane's live date; stopping ends it.
    std::thread streaming([&] { m_program->App().Services().SetProcessingState(5); });
    streaming.join();
    ASSERT_TRUE(WaitFor([&] { return Tree().IsLiveTimerRunning(); }));
    m_program->App().Services().SetProcessingState(6);
    EXPECT_FALSE(Tree().IsLiveTimerRunning());
}

TEST_F(PortfolioPaneInTheProgram, TheFramesDayCommandsMoveThePanesDisplayDate)
{
    ASSERT_TRUE(WaitFor([&] { return !Tree().IsLoading(); }));
    Frame().UpdateCommandStates();
    const foundation::DateTime today = foundation::DateTime::Now().DatePart();
    ASSERT_TRUE(Frame().RunCommand(app::kCmdViewPreviousDay));
    ASSERT_TRUE(Frame().RunCommand(app::kCmdViewPreviousDay));
    EXPECT_EQ(Tree().DisplayDate(), today - 2.0);
    ASSERT_TRUE(Frame().RunCommand(app::kCmdViewNextDay));
    EXPECT_EQ(Tree().DisplayDate(), today - 1.0);
    ASSERT_TRUE(Frame().RunCommand(app::kCmdViewToday));
    EXPECT_EQ(Tree().DisplayDate(), today);
    EXPECT_TRUE(Frame().Command(app::kCmdExportData)->isEnabled());
    // Cut and Paste act in the pane's name editor only while the pane has the focus.
    EXPECT_FALSE(Frame().Command(app::kCmdEditPaste)->isEnabled());
}

TEST_F(PortfolioPaneInTheProgram, KeysAndMouseEventsCountAsPendingInputForAMoment)
{
    EXPECT_FALSE(Frame().IsUserInputPending());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&Frame(), &key);
    EXPECT_TRUE(Frame().IsUserInputPending());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(Frame().IsUserInputPending());
}

TEST_F(PortfolioPaneInTheProgram, ImportDataTakesTheGroupSelectedInThePane)
{
    const long energy = AddGroup("Energy");
    ASSERT_TRUE(WaitFor([&] { return RowOfGroup(energy) > 0; }));
    Frame().SelectInPortfolioPane(0, energy);
    EXPECT_EQ(Frame().GetCurrentSelection(true).groupId, energy);

    // The frame's command opens the wizard on the selected group.
    std::string target;
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<dialogs::CImportSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        target = sheet->GetTargetGroupName();
        sheet->PressCancel();
    });
    Frame().UpdateCommandStates();
    ASSERT_TRUE(Frame().RunCommand(app::kCmdImportData));
    EXPECT_EQ(target, "Energy");

    // A file imported for "the selected group" lands in Energy.
    const fs::path file = m_scratch / "XYZ.csv";
    {
        std::ofstream out(file);
        out << "Date,Open,High,Low,Close,Volume\n"
               "01/02/2025,10,11,9,10.5,1000\n"
               "01/03/2025,10.5,12,10,11.5,1200\n";
    }
    ASSERT_TRUE(m_program->App().Import()->Manager()->ImportDataFromFile(0, {file.string()}, false, 0));
    auto members = [&] {
        CUDBDatabase* db = m_program->App().Pool()->AcquirePortfolioDatabase("TEST:M", 0);
        CIDList ids;
        db->GetGroupSeriesIds(energy, ids, false);
        m_program->App().Pool()->ReleaseDatabase("TEST:M", db);
        return ids.size();
    };
    EXPECT_TRUE(WaitFor([&] { return members() == 1; }));
}

} // namespace
} // namespace apptest
