/*
 * Starts the program against scratch folders and checks which work directory it opens, creates,
 * stores in its profile or refuses. A test queues dialog answers and folder choices, runs
 * InitInstance or ChangeWorkDirectory, then inspects the recorded boxes, the profile and the
 * database files. Answers must be queued before the call that shows the boxes, because the dialogs
 * come up inside it. Two programs built on one scratch folder stand for two starts by the same
 * user: in separate scopes they follow one another, and side by side they compete for the folder's
 * claim. The last test exercises the claim with bare lock objects and no program.
 */
#include "AppTestFixture.h"

#include "app/platform/WorkDirectoryLock.h"
#include "app/services/ShellServices.h"
#include "app/welcome/WelcomeDialog.h"
#include "database/common/CompactionFiles.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>

namespace apptest {
namespace {

using app::DialogServices;

// The fixture holds nothing but the scratch folder. Programs are locals of the test bodies, so a
// test decides by its scopes whether two of them overlap.
class WorkDirectory : public testing::Test {
protected:
    void SetUp() override { m_scratch = ScratchFolder("orvanta-wd-"); }
    // Runs after the test body has returned and its local programs are destroyed, so their files
    // are closed before the folder goes.
    void TearDown() override { fs::remove_all(m_scratch); }
    // Has no trailing slash, while the program reports and stores its folders with one;
    // comparisons therefore append "/".
    fs::path DefaultWork() const { return m_scratch / "data/orvanta/Work"; }
    // Checks presence and file type, not content: an empty or damaged file passes, a folder of
    // that name does not. Tests that care about the content open the file with SQLite.
    static bool HasDatabases(const fs::path& folder)
    {
        return fs::is_regular_file(folder / "BWVQMain.mdb") && fs::is_regular_file(folder / "BWVQPort.mdb");
    }
    fs::path m_scratch;
};

TEST_F(WorkDirectory, FirstStartOffersTheDefaultFolderCreatesItWithTheSeedAndTheSecondStartReopensIt)
{
    {
        // The inner scope ends this program before the second one starts. Were both alive, the
        // second would meet the first one's claim on the folder instead of reopening it.
        TestProgram program(m_scratch);
        program.m_dialogs->QueueAnswer(DialogServices::Answer::Yes);
        ASSERT_TRUE(program.App().InitInstance());
        ASSERT_EQ(program.m_dialogs->CountTitled("Choose a Work Directory"), 1);
        // The count asserted just before guarantees at least one box, so index 0 exists here.
        EXPECT_NE(program.m_dialogs->Boxes()[0].text.find(DefaultWork().string()), std::string::npos);
        EXPECT_TRUE(program.App().IsWorkDirectoryOpen());
        EXPECT_EQ(program.App().GetWorkDirectory(), DefaultWork().string() + "/");
        EXPECT_TRUE(HasDatabases(DefaultWork()));
        // Masks out the owner's bits and demands that nothing is left. Mode 0700 gives 0 and
        // passes; 0750 would leave 050 and fail.
        EXPECT_EQ(fs::status(DefaultWork()).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << "the work directory is its owner's only";
        EXPECT_EQ(program.m_profile->GetString("Settings", "Work 4.0"), DefaultWork().string() + "/");
        EXPECT_TRUE(program.Frame().IsInterfaceReady());
        EXPECT_EQ(program.App().RecentWorkDirectories(), std::vector<std::string>{DefaultWork().string() + "/"});
    }
    TestProgram second(m_scratch);
    ASSERT_TRUE(second.App().InitInstance());
    // No answer was queued for this start, and none may be needed: the folder comes from the
    // profile entry the first start stored.
    EXPECT_TRUE(second.m_dialogs->Boxes().empty()) << "no question on the second start";
    EXPECT_EQ(second.App().GetWorkDirectory(), DefaultWork().string() + "/");
    EXPECT_TRUE(second.App().IsWorkDirectoryOpen());
}

TEST_F(WorkDirectory, FirstStartCanChooseAnotherFolderOrEnd)
{
    {
        TestProgram program(m_scratch);
        program.m_dialogs->QueueAnswer(DialogServices::Answer::Cancel);
        EXPECT_FALSE(program.App().InitInstance());
        EXPECT_EQ(program.App().ExitCode(), 0) << "the user's choice, not a failure";
        EXPECT_FALSE(fs::exists(DefaultWork()));
        // App().Frame() is a pointer and can be compared with null. A start ended at the first
        // question must not have built a main window.
        EXPECT_EQ(program.App().Frame(), nullptr);
    }
    const fs::path chosen = m_scratch / "Chosen Work";
    TestProgram program(m_scratch);
    // The script follows the order of the questions: No to the default folder, then the folder
    // picked, then the reply to the sample offer.
    program.m_dialogs->QueueAnswer(DialogServices::Answer::No);
    program.m_dialogs->QueueChoice(chosen.string());
    // The new folder's offer of the sample portfolio.
    program.m_dialogs->QueueAnswer(DialogServices::Answer::No);
    ASSERT_TRUE(program.App().InitInstance());
    EXPECT_EQ(program.App().GetWorkDirectory(), chosen.string() + "/");
    EXPECT_TRUE(HasDatabases(chosen));
    EXPECT_EQ(program.m_profile->GetString("Settings", "Work 4.0"), chosen.string() + "/");
}

// "No, another folder" at the first start: the new folder is offered the sample portfolio, as the
// default folder gets it, and the answer decides what its portfolio holds.
TEST_F(WorkDirectory, FirstStartInAnotherFolderOffersTheSamplePortfolio)
{
    // Pairs the reply to the sample offer with the rows expected in the portfolio's Data table:
    // Yes gives 6, No gives 0.
    const struct {
        DialogServices::Answer answer;
        int series;
    } cases[] = {{DialogServices::Answer::Yes, 6}, {DialogServices::Answer::No, 0}};
    for (const auto& c : cases) {
        // A fresh scratch folder per case keeps the second pass a first start too. With a shared
        // one, the folder stored by the Yes case would be reopened and no question asked.
        const fs::path scratch = ScratchFolder("orvanta-wd-first-");
        const fs::path chosen = scratch / "My Work";
        {
            // The scope closes the program before the test opens the portfolio with a connection
            // of its own.
            TestProgram program(scratch);
            program.m_dialogs->QueueAnswer(DialogServices::Answer::No);
            program.m_dialogs->QueueChoice(chosen.string());
            program.m_dialogs->QueueAnswer(c.answer);
            ASSERT_TRUE(program.App().InitInstance());
            EXPECT_EQ(program.m_dialogs->CountTitled("Preload Sample Data?"), 1);
            ASSERT_TRUE(HasDatabases(chosen));
        }
        sqlite3* db = nullptr;
        // Read-only mode without the create flag makes a missing file an error, where the default
        // open would create an empty database in its place.
        ASSERT_EQ(sqlite3_open_v2((chosen / "BWVQPort.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* count = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM [Data]", -1, &count, nullptr), SQLITE_OK);
        // count(*) without grouping yields one row even for an empty table, so the No case also
        // gets SQLITE_ROW, with the value 0.
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(count, 0), c.series) << static_cast<int>(c.answer);
        sqlite3_finalize(count);
        sqlite3_close(db);
        fs::remove_all(scratch);
    }
}

// The same start as a user makes it: the offer of the sample stays up longer than the splash, which
// runs out behind it (its Start Working result handled while the box waits). The start still
// preloads the sample, asks about no symbol database, and its welcome menu starts the work.
TEST_F(WorkDirectory, TheSplashRunningOutBehindTheSampleOfferLeavesThePreloadWhole)
{
    const fs::path chosen = m_scratch / "My Work";
    fs::create_directories(chosen);
    TestProgram program(m_scratch);
    program.m_dialogs->QueueAnswer(DialogServices::Answer::No);
    program.m_dialogs->QueueChoice(chosen.string());
    program.m_dialogs->QueueAnswer(DialogServices::Answer::Yes);
    // Any later question (the symbol database box of the fault) is answered Yes, as the user did.
    for (int i = 0; i < 4; ++i)
        program.m_dialogs->QueueAnswer(DialogServices::Answer::Yes);
    // Set from inside the callback. Without it the test could pass although the splash had already
    // ended, or had not yet begun, when the offer came up.
    bool splashRanOut = false;
    program.m_dialogs->WhileShown([&](const app::ScriptedDialogServices::Shown& box) {
        // Other boxes are ignored, and the frame pointer is tested first because a box can come up
        // before a main window exists.
        if (box.title != "Preload Sample Data?" || !program.App().Frame())
            return;
        auto* welcome = program.Frame().findChild<CWelcomeDialog*>();
        if (!welcome || !welcome->IsSplashRunning())
            return;
        // As its timer ends it; then the posted result is carried out while the box is up.
        welcome->FinishSplash();
        // Delivers posted events at once, without a return to the event loop, so the splash's
        // result is handled while InitInstance is still waiting for the reply to the box.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        splashRanOut = !welcome->IsSplashRunning();
    });
    ASSERT_TRUE(program.App().InitInstance());
    // Drops the callback before the test goes on. It refers to splashRanOut, which is declared
    // after the program and so destroyed before it; a box shown during teardown must not reach it.
    program.m_dialogs->WhileShown({});
    EXPECT_TRUE(splashRanOut) << "the splash ran out while the offer was up";
    // Carries out what the start has left posted, so a late question would be counted by the
    // checks below.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(program.m_dialogs->CountTitled("Preload Sample Data?"), 1);
    EXPECT_EQ(program.m_dialogs->CountTitled("Symbol Database Could Not Be Opened"), 0);
    EXPECT_TRUE(program.App().IsWorkDirectoryOpen());
    EXPECT_EQ(program.App().GetWorkDirectory(), chosen.string() + "/");
    // The welcome menu is there to start working from.
    auto* welcome = program.Frame().findChild<CWelcomeDialog*>();
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->CurrentPage(), CWelcomeDialog::kPageWelcome);
    // The start as the user sees it (build/test-artifacts/first-start-own-folder.png and its
    // welcome menu first-start-welcome.png, for a look by eye).
    {
        // Lies in the build folder, not in the scratch folder, so the pictures outlast TearDown.
        const fs::path artifacts = testsupport::BuildDir() / "test-artifacts";
        fs::create_directories(artifacts);
        program.Frame().resize(1000, 640);
        // A resize takes effect through events: layout and painting follow in later rounds, so
        // several are run before the window is grabbed.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        program.Frame().grab().save(QString::fromStdString((artifacts / "first-start-own-folder.png").string()));
        welcome->grab().save(QString::fromStdString((artifacts / "first-start-welcome.png").string()));
    }
    CDatabaseManager& pool = *program.App().Pool();
    // The program is still running here, unlike in the test before, so its idle database entries
    // are closed before the test opens its own connection.
    pool.CloseIdleEntries();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((chosen / "BWVQPort.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM [Data]", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 6) << "the six sample series";
    sqlite3_finalize(count);
    sqlite3_close(db);
}

TEST_F(WorkDirectory, TheNewestStoredFolderWinsAndAVanishedOneFallsBackToTheDefault)
{
    const fs::path older = m_scratch / "Older";
    fs::create_directories(older);
    {
        TestProgram program(m_scratch);
        // Stores two older keys and no "Work 4.0". The entry for 3.1 has to beat the one for 2.1,
        // whose folder is not created by this test.
        program.m_profile->SetString("Settings", "Work 3.1", older.string());
        program.m_profile->SetString("Settings", "Work 2.1", (m_scratch / "Oldest").string());
        ASSERT_TRUE(program.App().InitInstance());
        EXPECT_EQ(program.App().GetWorkDirectory(), older.string() + "/");
        EXPECT_FALSE(program.m_profile->Contains("Settings", "Work 4.0")) << "an older version's folder is not copied";
    }
    // Removed once the first program has ended. The profile still names the folder, so the next
    // start finds an entry with nothing behind it and has to store the default under "Work 4.0".
    fs::remove_all(older);
    TestProgram program(m_scratch);
    ASSERT_TRUE(program.App().InitInstance());
    EXPECT_EQ(program.App().GetWorkDirectory(), DefaultWork().string() + "/");
    EXPECT_EQ(program.m_profile->GetString("Settings", "Work 4.0"), DefaultWork().string() + "/");
}

TEST_F(WorkDirectory, ASecondCopyOnTheSameWorkDirectoryIsRefusedWithAClearMessage)
{
    const fs::path work = m_scratch / "Shared";
    // Stays alive to the end of the test and so keeps its claim. Both programs run in one process,
    // which means the claim has to tell holders apart, not just processes.
    TestProgram first(m_scratch, {"--work-dir", work.string()});
    ASSERT_TRUE(first.App().InitInstance());
    // Taken after the first program has finished starting and before the second begins, so a later
    // change of the time would point to the second start.
    const auto portfolioWritten = fs::last_write_time(work / "BWVQPort.mdb");

    TestProgram second(m_scratch, {"--work-dir", work.string()});
    second.m_dialogs->QueueAnswer(DialogServices::Answer::Cancel);
    EXPECT_FALSE(second.App().InitInstance());
    EXPECT_FALSE(second.App().IsWorkDirectoryOpen());
    // Differs from cancelling the very first question, which ends with code 0: here the start was
    // refused its folder and reports a failure.
    EXPECT_NE(second.App().ExitCode(), 0);
    const auto& boxes = second.m_dialogs->Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Work Directory in Use");
    // rfind with position 0 can match at index 0 alone, so this is a prefix test: the message must
    // begin with this text, and whatever follows it is left open.
    EXPECT_EQ(boxes[0].text.rfind("Another copy of Orvanta is currently open.\n\nThe following Orvanta work directory "
                                  "is currently in use:\n" +
                                      work.string() +
                                      "/\n\nWork directories can only be used by one copy of Orvanta "
                                      "at a time.",
                                  0),
              0u)
        << boxes[0].text;
    EXPECT_EQ(boxes[1].text, "Orvanta was not able to open the current Work directory.\n\nIt is now going to close.");
    EXPECT_EQ(fs::last_write_time(work / "BWVQPort.mdb"), portfolioWritten) << "the second copy wrote nothing";
    EXPECT_TRUE(first.App().IsWorkDirectoryOpen());
}

// The question about the folder in use waits for the user while the start's splash runs out:
// the user is asked once, and after Cancel nothing is left to answer.
TEST_F(WorkDirectory, ASecondCopyAsksOnceWhileItsSplashRunsOutAndEndsAfterCancel)
{
    const fs::path work = m_scratch / "Shared";
    TestProgram first(m_scratch, {"--work-dir", work.string()});
    ASSERT_TRUE(first.App().InitInstance());

    TestProgram second(m_scratch, {"--work-dir", work.string()});
    // Runs for whichever box is up, the closing notice included. The IsSplashRunning check keeps a
    // second pass from finishing the splash again.
    second.m_dialogs->WhileShown([&](const app::ScriptedDialogServices::Shown&) {
        if (!second.App().Frame())
            return;
        if (auto* welcome = second.Frame().findChild<CWelcomeDialog*>(); welcome && welcome->IsSplashRunning())
            welcome->FinishSplash();
        // The first call delivers posted events; processEvents then also handles timers and window
        // events, as a waiting box would.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    });
    second.m_dialogs->QueueAnswer(DialogServices::Answer::Cancel);
    EXPECT_FALSE(second.App().InitInstance());
    // Drains the queue once more after the refused start. A splash result still pending would
    // bring its second question now, and the list of titles below would show it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    std::vector<std::string> titles;
    // Joins the title and the first line of the text. If the text has no line break, find returns
    // npos and substr keeps the whole of it.
    for (const auto& box : second.m_dialogs->Boxes())
        titles.push_back(box.title + ": " + box.text.substr(0, box.text.find('\n')));
    EXPECT_EQ(titles, (std::vector<std::string>{"Work Directory in Use: Another copy of Orvanta is currently open.",
                                                "Orvanta: Orvanta was not able to open the current Work directory."}));
    EXPECT_EQ(second.Frame().findChild<CWelcomeDialog*>(), nullptr) << "no splash left to report back";
    EXPECT_TRUE(first.App().IsWorkDirectoryOpen());
}

// A portfolio file the database engine does not recognise: compacting is offered; Cancel ends
// the start, Yes tries it and, when it cannot help, the user may pick another folder.
TEST_F(WorkDirectory, ADamagedPortfolioOffersCompactingFirst)
{
    const fs::path work = m_scratch / "Damaged";
    {
        // A normal start makes valid databases first, and its scope closes them, so the damage
        // done below is the sole difference for the next start.
        TestProgram program(m_scratch, {"--work-dir", work.string()});
        ASSERT_TRUE(program.App().InitInstance());
    }
    // SQLite keeps recent changes in these side files and could replay them into the overwritten
    // portfolio, blurring the damage. Removing one that does not exist is no error.
    for (const char* extra : {"-wal", "-shm"})
        fs::remove(work / (std::string("BWVQPort.mdb") + extra));
    // Replaces the content with 8192 bytes that lack SQLite's header text. The temporary stream
    // closes at the end of the statement, so the bytes are written before the next start.
    std::ofstream(work / "BWVQPort.mdb", std::ios::binary | std::ios::trunc) << std::string(8192, 'x');

    {
        // Cancel must leave the damaged file as it is, because the next block starts on the same
        // folder and expects the same offer.
        TestProgram program(m_scratch, {"--work-dir", work.string()});
        program.m_dialogs->QueueAnswer(DialogServices::Answer::Cancel);
        EXPECT_FALSE(program.App().InitInstance());
        ASSERT_GE(program.m_dialogs->Boxes().size(), 1u);
        EXPECT_EQ(program.m_dialogs->Boxes()[0].title, "Compact the Portfolio?");
        EXPECT_EQ(program.m_dialogs->Boxes()[0].buttons, DialogServices::Buttons::YesNoCancel);
        EXPECT_EQ(program.m_dialogs->CountTitled("Initialization Error"), 0) << "Cancel asks for no other folder";
    }
    {
        TestProgram program(m_scratch, {"--work-dir", work.string()});
        // Two replies are needed: Yes lets the compaction try, and Cancel declines the new folder
        // offered once it has failed.
        program.m_dialogs->QueueAnswer(DialogServices::Answer::Yes);
        program.m_dialogs->QueueAnswer(DialogServices::Answer::Cancel);
        EXPECT_FALSE(program.App().InitInstance());
        const auto& boxes = program.m_dialogs->Boxes();
        ASSERT_GE(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].title, "Compact the Portfolio?");
        EXPECT_EQ(program.m_dialogs->CountTitled("Compact Successful"), 0);
        // The compaction's own text says why, and another folder is offered.
        EXPECT_EQ(boxes[1].title, "Initialization Error");
        EXPECT_NE(boxes[1].text.find("Please select a new work directory"), std::string::npos) << boxes[1].text;
    }
}

// A compaction killed before its swap leaves its copy (empty or whole) and the backup beside the
// intact files; the next start removes them and opens the files in place. Beside a file that is
// not a database the copy may be the only one left: it stays.
TEST_F(WorkDirectory, AStartRemovesWhatAKilledCompactionLeftBesideIntactFiles)
{
    const fs::path work = m_scratch / "Killed";
    const std::vector<std::string> arguments{"--work-dir", work.string()};
    {
        TestProgram program(m_scratch, arguments);
        ASSERT_TRUE(program.App().InitInstance());
    }
    // The copies are made while no program has the portfolio open. The portfolio gets whole
    // leftovers and the main database an empty one, which covers both states.
    fs::copy_file(work / "BWVQPort.mdb", work / "BWVQPort.mdb_compacted");
    fs::copy_file(work / "BWVQPort.mdb", work / "BWVQPort.mdb_backup");
    std::ofstream(work / "BWVQMain.mdb_compacted", std::ios::binary).close();
    // A subfolder of the work directory, so the start above it is not concerned with these files;
    // the direct call at the end checks them.
    fs::create_directory(work / "Other");
    std::ofstream(work / "Other" / "BWVQPort.mdb", std::ios::binary) << "not a database";
    std::ofstream(work / "Other" / "BWVQPort.mdb_compacted", std::ios::binary) << "the copy";
    {
        TestProgram program(m_scratch, arguments);
        ASSERT_TRUE(program.App().InitInstance());
        EXPECT_TRUE(program.App().IsWorkDirectoryOpen());
        for (const char* leftover : {"BWVQPort.mdb_compacted", "BWVQPort.mdb_backup", "BWVQMain.mdb_compacted"})
            EXPECT_FALSE(fs::exists(work / leftover)) << leftover;
        EXPECT_TRUE(HasDatabases(work));
    }
    // The text "not a database" has no SQLite header, so the file beside the copy does not count
    // as intact and the copy has to remain.
    EXPECT_TRUE(database::RemoveCompactionLeftovers((work / "Other" / "BWVQPort.mdb").string()).empty());
    EXPECT_TRUE(fs::exists(work / "Other" / "BWVQPort.mdb_compacted"));
}

TEST_F(WorkDirectory, ARefusedCopyCanPickAnotherFolder)
{
    const fs::path work = m_scratch / "Shared";
    const fs::path other = m_scratch / "Other";
    TestProgram first(m_scratch, {"--work-dir", work.string()});
    ASSERT_TRUE(first.App().InitInstance());

    TestProgram second(m_scratch, {"--work-dir", work.string()});
    // Ok accepts the offer to pick another folder, where Cancel in the tests above ends the start.
    // The choice queued next supplies that folder.
    second.m_dialogs->QueueAnswer(DialogServices::Answer::Ok);
    second.m_dialogs->QueueChoice(other.string());
    ASSERT_TRUE(second.App().InitInstance());
    EXPECT_EQ(second.App().GetWorkDirectory(), other.string() + "/");
    EXPECT_TRUE(second.App().IsWorkDirectoryOpen());
    EXPECT_TRUE(HasDatabases(other));
    EXPECT_TRUE(second.Frame().IsInterfaceReady());
    // The refused first attempt must not leave the managers stopped once the second folder is
    // open.
    EXPECT_FALSE(second.App().AreManagersStopped());
}

TEST_F(WorkDirectory, ChangingToAnotherFolderAndBack)
{
    const fs::path first = m_scratch / "First";
    const fs::path second = m_scratch / "Second";
    TestProgram program(m_scratch, {"--work-dir", first.string()});
    ASSERT_TRUE(program.App().InitInstance());
    // A new folder: the program offers the sample portfolio, and Yes brings it.
    program.m_dialogs->QueueAnswer(DialogServices::Answer::Yes);
    // The last argument is the quiet flag. False lets the change ask its questions, so the queued
    // Yes is used here.
    EXPECT_TRUE(program.App().ChangeWorkDirectory(second.string(), app::kAskToConvert, false, false, false));
    EXPECT_EQ(program.m_dialogs->CountTitled("Preload Sample Data?"), 1);
    EXPECT_TRUE(fs::exists(second / "BWVQPort.mdb"));
    EXPECT_EQ(program.App().GetWorkDirectory(), second.string() + "/");
    EXPECT_TRUE(HasDatabases(second));
    EXPECT_FALSE(program.App().AreManagersStopped());
    // With no holder given, a claim by anyone counts as another's. The program's own claim on the
    // second folder therefore shows up as true in the next check.
    EXPECT_FALSE(app::WorkDirectoryLock::IsClaimedByOther(first.string(), nullptr)) << "the old claim is released";
    EXPECT_TRUE(app::WorkDirectoryLock::IsClaimedByOther(second.string(), nullptr));
    EXPECT_EQ(program.App().RecentWorkDirectories().front(), second.string() + "/");

    // The current, open folder: nothing to do.
    const int starts = program.m_processing->m_starts;
    // Returns true although nothing is done. The unchanged start counter shows that processing was
    // not stopped and started again for a folder already open.
    EXPECT_TRUE(program.App().ChangeWorkDirectory(second.string(), app::kAskToConvert, false, false, false));
    EXPECT_EQ(program.m_processing->m_starts, starts);

    // The most recent list changes back to the first folder.
    program.App().OnOpenRecentFile(1);
    EXPECT_EQ(program.App().GetWorkDirectory(), first.string() + "/");
}

// A client's change of work directory (quiet) asks nothing of a user who may not be there; the
// user's own change runs the start of day with its questions.
TEST_F(WorkDirectory, AQuietChangeRunsTheStartOfDayWithoutAQuestion)
{
    TestProgram program(m_scratch, {"--work-dir", (m_scratch / "First").string()});
    ASSERT_TRUE(program.App().InitInstance());
    program.Frame().show();
    // Forgets the boxes of the start itself, so the check for an empty list covers the quiet
    // change alone.
    program.m_dialogs->Clear();
    EXPECT_TRUE(
        program.App().ChangeWorkDirectory((m_scratch / "Second").string(), app::kAskToConvert, false, false, true));
    // The text after << is evaluated on failure only, so front() is not called on an empty list.
    EXPECT_TRUE(program.m_dialogs->Boxes().empty()) << program.m_dialogs->Boxes().front().title;
    // The user's change into a new folder first offers the sample portfolio.
    program.m_dialogs->QueueAnswer(DialogServices::Answer::No);
    EXPECT_TRUE(
        program.App().ChangeWorkDirectory((m_scratch / "Third").string(), app::kAskToConvert, false, false, false));
    EXPECT_EQ(program.m_dialogs->CountTitled("Preload Sample Data?"), 1);
    const auto& boxes = program.m_dialogs->Boxes();
    // Looks for some box other than the sample offer without naming it, so the test does not
    // depend on which reminder is due.
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const auto& box) {
        return box.title != "Preload Sample Data?";
    })) << "the user's change reminds as a start does";
}

// The portfolio's upgrade asks for the new toolbar buttons while the work directory opens: the
// start offers the default toolbars once.
TEST_F(WorkDirectory, AnUpgradeWithNewToolbarButtonsOffersTheDefaultToolbars)
{
    const fs::path work = m_scratch / "Work";
    {
        TestProgram program(m_scratch, {"--work-dir", work.string()});
        ASSERT_TRUE(program.App().InitInstance());
        EXPECT_EQ(program.m_dialogs->CountTitled("Update Toolbar Buttons?"), 0) << "nothing new without an upgrade";
    }
    TestProgram program(m_scratch, {"--work-dir", work.string()});
    // Sets the request by hand before the start, in the place of an upgrade that would raise it
    // while the folder opens.
    program.App().Services().RequestNewToolbarButtons();
    program.m_dialogs->QueueAnswer(DialogServices::Answer::Yes);
    ASSERT_TRUE(program.App().InitInstance());
    EXPECT_EQ(program.m_dialogs->CountTitled("Update Toolbar Buttons?"), 1);
    EXPECT_FALSE(program.App().Services().NewToolbarButtonsRequested()) << "asked once";
}

TEST_F(WorkDirectory, ADefaultFolderThatCannotBeMadeFallsBackToTheInstallationsWorkFolder)
{
    // The data folder is a file, so nothing can be made below it.
    const fs::path blocked = m_scratch / "not-a-folder";
    // A folder cannot be created beneath a regular file, so making orvanta/Work below this path
    // fails whatever rights the test runs with.
    std::ofstream(blocked) << "x";
    const fs::path install = m_scratch / "install";
    // The program will create its Work folder inside the installation, so the test gives it a
    // private copy and leaves the build's data folder unchanged.
    fs::copy(testsupport::BuildDataDir(), install, fs::copy_options::recursive);

    // The third argument takes the place of the data folder and the fourth that of the
    // installation, so DefaultWork() does not apply in this test.
    TestProgram program(m_scratch, {"--no-first-start-questions"}, blocked, install);
    ASSERT_TRUE(program.App().InitInstance());
    EXPECT_EQ(program.App().GetWorkDirectory(), install.string() + "/Work/");
    EXPECT_TRUE(HasDatabases(install / "Work"));
    EXPECT_EQ(program.m_profile->GetString("Settings", "Work 4.0"), install.string() + "/Work/");
    ASSERT_EQ(program.m_dialogs->CountTitled("Orvanta Could Not Open Portfolio"), 1);
    const std::string& text = program.m_dialogs->Boxes()[0].text;
    EXPECT_NE(text.find("could not be created/accessed:\n" + (blocked / "orvanta/Work").string() + "/"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The following location is being used instead:\n" + install.string() + "/Work/"),
              std::string::npos)
        << text;
}

// Needs no program and so uses a plain TEST, which makes and removes its own folder.
TEST(WorkDirectoryLockTest, OneHolderAtATimeAndTheClaimGoesWithItsHolder)
{
    const fs::path folder = ScratchFolder("orvanta-lock-");
    {
        // Two lock objects in one process compete here, so a claim must belong to the object and
        // not to the process as a whole.
        app::WorkDirectoryLock first;
        app::WorkDirectoryLock second;
        ASSERT_TRUE(first.Claim(folder.string()));
        EXPECT_TRUE(first.Claim(folder.string())) << "claiming again is harmless";
        // The second argument names the holder to leave out: the same claim is not another's when
        // asked for first, but is when asked for second.
        EXPECT_FALSE(app::WorkDirectoryLock::IsClaimedByOther(folder.string(), &first));
        EXPECT_TRUE(app::WorkDirectoryLock::IsClaimedByOther(folder.string(), &second));
        EXPECT_FALSE(second.Claim(folder.string()));
        first.Release();
        EXPECT_FALSE(app::WorkDirectoryLock::IsClaimedByOther(folder.string(), nullptr));
        // Succeeds because first has let go. This claim is left unreleased on purpose of the next
        // check, which expects the end of the scope to drop it.
        EXPECT_TRUE(second.Claim(folder.string()));
    }
    EXPECT_FALSE(app::WorkDirectoryLock::IsClaimedByOther(folder.string(), nullptr)) << "released with its holder";
    fs::remove_all(folder);
}

} // namespace
} // namespace apptest
