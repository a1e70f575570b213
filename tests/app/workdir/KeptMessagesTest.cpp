// Messages the program could not store while another program held the portfolio stay with the
// portfolio they came from: the end of the program leaves them beside it for the next start, and
// a change of work directory never stores them into the other folder's portfolio.

#include "ChildProgram.h"
#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/services/ShellServices.h"
#include "app/setup/ProgramProcessing.h"
#include "foundation/MessageService.h"
#include "platform/WriteGate.h"
#include "processing/messages/MessageManager.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace apptest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How many messages of the text the portfolio of the folder holds, read past the program.
long StoredMessages(const fs::path& folder, const std::string& text)
{
    sqlite3* db = nullptr;
    long count = -1;
    if (sqlite3_open_v2((folder / "BWVQPort.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM [Messages] WHERE [Text] = ?", -1, &statement, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(statement, 1, text.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                count = static_cast<long>(sqlite3_column_int64(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path KeptFile(const fs::path& folder)
{
    return folder / CMessageManager::kKeptFileName;
}

// A message added as the program adds one, kept because another program holds the portfolio.
bool AddKeptMessage(userpath::UserProgram& program, const std::string& text)
{
    CMessageManager& messages = program.Processing().MessageManager();
    const std::size_t before = messages.GetKeptMessageCount();
    program.App().Services().AddMessage(foundation::kSourceExternal, text, foundation::kMessageInfo, 0);
    return userpath::WaitFor([&] { return messages.GetKeptMessageCount() > before; });
}

// Set in the environment of the child started by the test below: its write patience in ms.
constexpr const char* kChildVariable = "ORVANTA_TEST_KEEPING_CHILD";
// Set in the environment of the next start's child: the work directory it opens.
constexpr const char* kNextVariable = "ORVANTA_TEST_NEXT_START_CHILD";
constexpr const char* kNextScratchVariable = "ORVANTA_TEST_NEXT_START_SCRATCH";
constexpr const char* kKeptText = "Kept while another program held the portfolio";

// The program in a child process: it takes the signals as the program does, starts as a first
// start does, brings a series in and opens a chart and a spreadsheet of it (windows whose close
// writes their views), says where its folders are, waits for the parent's hold of its portfolio,
// adds a message that the hold keeps from the portfolio, and runs the event loop to its end.
class KeepingChild : public ChildProgramTest {};

TEST_F(KeepingChild, DISABLED_ChildProgram)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "the program of a child process";
    platform::SetWritePatience(milliseconds(qEnvironmentVariableIntValue(kChildVariable)));
    const long series = ImportTextSeries("KEEP", "Date,Close\n01/06/2025,10\n01/07/2025,11\n01/08/2025,12\n");
    ASSERT_GT(series, 0);
    for (const int command : {app::kCmdNewChart, app::kCmdNewSpreadsheet}) {
        ASSERT_TRUE(ClickPortfolioRow(series, 1));
        const auto fields = WhenOpens<CViewSelectDialog>([](CViewSelectDialog& dialog) { dialog.OkButton()->click(); });
        const auto before = Frame().MdiArea()->subWindowList().size();
        ASSERT_TRUE(Trigger(command));
        ASSERT_TRUE(userpath::WaitFor([&] { return Frame().MdiArea()->subWindowList().size() > before; }));
        ASSERT_TRUE(WaitUntilIdle());
    }
    std::cout << "SCRATCH " << Scratch().string() << "\nWORK " << WorkDirectory().string() << "\nREADY" << std::endl;
    std::string line;
    std::getline(std::cin, line); // the parent holds the portfolio now
    ASSERT_TRUE(AddKeptMessage(*this, kKeptText));
    std::cout << "KEPT" << std::endl;
    RunChildProgramToItsEnd(*this);
}

// SIGTERM while another program holds the portfolio far longer than the patience, with a message
// kept: the program ends within one patience (not one per step of its end), leaves the message in
// the file beside the portfolio, and the next start on the folder stores it and removes the file.
TEST(KeptMessagesAtTheEnd, ASignalDuringALongOutsideHoldEndsWithinOnePatienceAndTheNextStartStoresTheKept)
{
    constexpr milliseconds kPatience{3000};
    ChildRun child;
    QProcessEnvironment environment = userpath::ChildTestEnvironment();
    environment.insert(kChildVariable, QString::number(kPatience.count()));
    ASSERT_TRUE(child.Start("KeepingChild.DISABLED_ChildProgram", environment));
    ASSERT_TRUE(child.ReadUntil("READY")) << child.Output();
    const fs::path scratch = child.Scratch();
    const fs::path work = child.Work();
    {
        userpath::OutsideWriteHold hold(work / "BWVQPort.mdb");
        ASSERT_TRUE(hold.Held());
        child.Write("held\n");
        ASSERT_TRUE(child.ReadUntil("KEPT")) << child.Output();
        const auto asked = Clock::now();
        child.Signal(SIGTERM);
        ASSERT_TRUE(child.WaitForEnd());
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - asked);
        EXPECT_TRUE(child.EndedNormally());
        // The end waits for the lock once: under two patiences (a patience per step took four).
        EXPECT_LT(took.count(), kPatience.count() * 2) << "the end took " << took.count() << " ms";
        EXPECT_NE(ReadAll(KeptFile(work)).find(kKeptText), std::string::npos) << "the kept message waits beside";
        EXPECT_EQ(StoredMessages(work, kKeptText), 0);
    }

    // The next start on the folder, with the folders of the user that the child had: a second
    // child, so that nothing of the program runs in this process after a child was started.
    QProcess next;
    QProcessEnvironment nextEnvironment = userpath::ChildTestEnvironment();
    nextEnvironment.insert(kNextVariable, QString::fromStdString(work.string()));
    nextEnvironment.insert(kNextScratchVariable, QString::fromStdString(scratch.string()));
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        nextEnvironment.insert(variable, QString::fromStdString((scratch / std::string(variable).substr(4)).string()));
    next.setProcessEnvironment(nextEnvironment);
    next.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    next.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=NextStartChild.DISABLED_ChildProgram", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(next.waitForStarted());
    ASSERT_TRUE(userpath::WaitFor([&] { return next.state() == QProcess::NotRunning; }, std::chrono::seconds(120)))
        << "the next start did not end";
    const std::string told = next.readAllStandardOutput().toStdString();
    EXPECT_EQ(next.exitCode(), 0) << told;
    EXPECT_NE(told.find("OPENED"), std::string::npos) << told;
    EXPECT_EQ(StoredMessages(work, kKeptText), 1);
    EXPECT_FALSE(fs::exists(KeptFile(work)));
}

// The next start of the test above, in a child process of its own: opens the folder it is given
// (with the child's scratch folder) as the program opens its work directory, and says so.
TEST(NextStartChild, DISABLED_ChildProgram)
{
    if (qEnvironmentVariableIsEmpty(kNextVariable))
        GTEST_SKIP() << "the next start of a child process";
    const fs::path work = qEnvironmentVariable(kNextVariable).toStdString();
    const fs::path scratch = qEnvironmentVariable(kNextScratchVariable).toStdString();
    TestProgram next(scratch, {"--work-dir", work.string()}, {}, {}, TestProgram::Managers::Program);
    ASSERT_TRUE(next.App().InitInstance());
    ASSERT_TRUE(next.App().IsWorkDirectoryOpen());
    std::cout << "OPENED" << std::endl;
    next.Stop();
}

class KeptMessages : public userpath::UserPathTest {
protected:
    void TearDown() override
    {
        platform::SetWritePatience(platform::kDefaultWritePatience);
        UserPathTest::TearDown();
    }
};

// A message kept for the first folder's portfolio (another program holds it) while the user
// changes to a second folder: it is never stored into the second portfolio, waits beside the
// first, and is stored into the first once it opens again.
TEST_F(KeptMessages, AChangeOfWorkDirectoryLeavesThemWithTheirOwnPortfolio)
{
    platform::SetWritePatience(milliseconds(500));
    const fs::path first = WorkDirectory();
    const fs::path second = Scratch() / "Second";
    const std::string text = "Kept for the first portfolio";
    {
        userpath::OutsideWriteHold hold(PortfolioFile());
        ASSERT_TRUE(AddKeptMessage(*this, text));
        Dialogs().QueueAnswer(app::DialogServices::Answer::No); // no sample data in the new folder
        ASSERT_TRUE(App().ChangeWorkDirectory(second.string(), app::kAskToConvert, false, false, true));
        ASSERT_EQ(WorkDirectory(), second.string() + "/");
    }
    // The first portfolio is free now; the keeper's retries come and go.
    ASSERT_TRUE(WaitUntilIdle());
    QTest::qWait(2 * static_cast<int>(CMessageManager::kKeptRetry.count()));
    EXPECT_EQ(StoredMessages(second, text), 0) << "a message of the first portfolio in the second";
    EXPECT_EQ(Processing().MessageManager().GetKeptMessageCount(), 0U);
    EXPECT_NE(ReadAll(KeptFile(first)).find(text), std::string::npos);

    ASSERT_TRUE(App().ChangeWorkDirectory(first.string(), app::kAskToConvert, false, false, true));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(StoredMessages(first, text), 1);
    EXPECT_EQ(StoredMessages(second, text), 0);
    EXPECT_FALSE(fs::exists(KeptFile(first)));
}

} // namespace
} // namespace apptest
