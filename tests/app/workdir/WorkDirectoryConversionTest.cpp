// A work directory made by an older version: the conversion question and its copy, backup,
// conversion in place and refusal, and a client's open modes that choose them beforehand.

#include "AppTestFixture.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include "app/platform/WorkDirectoryLock.h"
#include "app/workdir/MigratePortfolioDialog.h"
#include "app/workdir/WorkDirectoryCopy.h"
#include "automation/AutoResult.h"
#include "database/functiondb/MDBDatabase.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <set>

namespace apptest {
namespace {

// Kept as text because the stored version is bound and compared as text. The tests need it to
// differ from CMDBDatabase::kCurrentVersion, otherwise a converted folder could not be told from
// an untouched one.
constexpr const char* kOldVersion = "8";

// Reads or writes the function database's stored version directly, as an older program left it.
std::string StoredVersion(const fs::path& work, const char* newValue = nullptr)
{
    // sqlite3_open creates a missing file by default, so asking about a folder without a database
    // gives an empty string and leaves an empty file behind. In a folder that does not exist the
    // open fails, and the result is empty too.
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open((work / CMDBDatabase::kFileName).c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // Both statements take the key as ?2, so one bind call serves reading and writing. The
        // SELECT has no ?1, and the value is bound only when there is one to write.
        const char* sql = newValue ? "UPDATE \"Settings\" SET \"Value\" = ?1 WHERE \"Key\" = ?2"
                                   : "SELECT \"Value\" FROM \"Settings\" WHERE \"Key\" = ?2";
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            if (newValue)
                sqlite3_bind_text(statement, 1, newValue, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, CMDBDatabase::kVersionKey, -1, SQLITE_TRANSIENT);
            // An UPDATE steps to SQLITE_DONE and not to a row, so a writing call returns an empty
            // string even when it worked. It also says nothing when no row had the key, which is
            // why callers read the version again after writing it.
            if (sqlite3_step(statement) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    // SQLite usually hands out a handle even when opening fails, so the close stands outside the
    // success branch. It comes after the finalize because a connection with a live statement
    // refuses to close.
    sqlite3_close(db);
    return value;
}

// Gives each test a genuine work directory, made by running the program once, whose stored version
// is then set back to kOldVersion. Apart from that mark, its contents are those of the current
// version.
class WorkDirectoryConversion : public testing::Test {
protected:
    void SetUp() override
    {
        m_scratch = ScratchFolder("orvanta-convert-");
        m_work = m_scratch / "Work";
        {
            // The inner block ends this first program before the database is written from outside
            // and before a test starts a second program on the same folder.
            TestProgram first(m_scratch, Arguments());
            ASSERT_TRUE(first.App().InitInstance());
        }
        // Seeing the current version first proves that the key exists and is read correctly, so
        // the write that follows has a row to change.
        ASSERT_EQ(StoredVersion(m_work), std::to_string(CMDBDatabase::kCurrentVersion));
        StoredVersion(m_work, kOldVersion);
        ASSERT_EQ(StoredVersion(m_work), kOldVersion);
    }
    // Also called from within a test to start afresh. remove_all accepts a path that is already
    // gone.
    void TearDown() override { fs::remove_all(m_scratch); }
    std::vector<std::string> Arguments() const { return {"--work-dir", m_work.string()}; }

    // Starts the program on the old folder with the conversion question answered so.
    std::unique_ptr<TestProgram> StartAnswering(int answer, bool* started)
    {
        auto program = std::make_unique<TestProgram>(m_scratch, Arguments());
        // The runner has to be in place before InitInstance, which is where the question comes up.
        // It copies the answer because the returned program, and the runner with it, outlives this
        // call; it holds the fixture by pointer, so the program must end before the fixture does.
        program->App().SetMigrateDialogRunner([this, answer](const std::string& folder) {
            m_askedFor = folder;
            return answer;
        });
        *started = program->App().InitInstance();
        return program;
    }

    fs::path m_scratch;
    fs::path m_work;
    // The folder named by the latest question, written by the runner in StartAnswering.
    std::string m_askedFor;
};

TEST_F(WorkDirectoryConversion, EachAnswerConvertsTheRightFolderAndKeepsWhatItShould)
{
    struct Case {
        int answer;
        const char* openFolder;    // the work directory afterwards ("" when the program did not start)
        const char* keptOldFolder; // a folder still holding the old version ("" for none)
    };
    // For example, the copy answer leaves "Work" at version 8 and opens a converted "Work #2",
    // while the backup answer puts the version 8 state into "Backup of Work" and converts "Work"
    // itself. Converting in place keeps no old folder, and cancelling leaves "Work" old with no
    // program running.
    const Case cases[] = {
        {CMigratePortfolioDialog::kAnswerConvert, "Work", ""},
        {CMigratePortfolioDialog::kAnswerBackup, "Work", "Backup of Work"},
        {CMigratePortfolioDialog::kAnswerCopy, "Work #2", "Work"},
        {CMigratePortfolioDialog::kAnswerCancel, "", "Work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // GoogleTest has already run SetUp once before the body. Each round discards that folder
        // and builds another, since the previous answer may have converted it or put copies beside
        // it.
        TearDown();
        SetUp();
        bool started = false;
        auto program = StartAnswering(c.answer, &started);
        // Appending an empty path adds a trailing separator. Path comparison tells "Work/" from
        // "Work", so both sides need the same form.
        EXPECT_EQ(fs::path(m_askedFor).lexically_normal(), (m_work / "").lexically_normal());
        EXPECT_EQ(started, *c.openFolder != '\0');
        if (started) {
            const fs::path open = m_scratch / c.openFolder;
            EXPECT_EQ(fs::path(program->App().GetWorkDirectory()).lexically_normal(), (open / "").lexically_normal());
            EXPECT_TRUE(program->App().IsWorkDirectoryOpen());
            EXPECT_EQ(StoredVersion(open), std::to_string(CMDBDatabase::kCurrentVersion));
        } else {
            EXPECT_EQ(program->m_dialogs->CountTitled("Orvanta"), 1) << "the program says it cannot go on";
        }
        if (*c.keptOldFolder) {
            EXPECT_EQ(StoredVersion(m_scratch / c.keptOldFolder), kOldVersion);
        }
        // Ends the program while its folder still exists; the next TearDown deletes that folder.
        program.reset();
    }
}

TEST_F(WorkDirectoryConversion, ACopyThatCannotBeMadeIsReportedAndNothingIsConverted)
{
    // Every numbered name is taken up to the last one tried.
    fs::create_directories(m_scratch / "Backup of Work");
    // The first backup name carries no number and the numbered ones begin at 2, so the loop
    // together with the folder above uses up the whole range.
    for (int number = 2; number <= app::WorkDirectoryCopy::kLastNumber; ++number)
        fs::create_directories(m_scratch / ("Backup of Work #" + std::to_string(number)));
    bool started = true;
    auto program = StartAnswering(CMigratePortfolioDialog::kAnswerBackup, &started);
    EXPECT_FALSE(started);
    EXPECT_EQ(program->m_dialogs->CountTitled("Copy Failed"), 1);
    // The order matters here: the backup must succeed before the conversion touches the database,
    // so a failed backup leaves version 8 in place.
    EXPECT_EQ(StoredVersion(m_work), kOldVersion);
}

TEST_F(WorkDirectoryConversion, AQuietChangeNeverAsksAndReturnsToTheOpenFolder)
{
    const fs::path other = m_scratch / "Other";
    // The program starts on a different folder, so the old one is reached only through
    // ChangeWorkDirectory and there is an open folder to return to.
    TestProgram program(m_scratch, {"--work-dir", other.string()});
    bool asked = false;
    // The runner would answer with a conversion, so a question asked by mistake shows up twice: in
    // the flag and in the stored version.
    program.App().SetMigrateDialogRunner([&](const std::string&) {
        asked = true;
        return static_cast<int>(CMigratePortfolioDialog::kAnswerConvert);
    });
    ASSERT_TRUE(program.App().InitInstance());
    // Even the mode that would normally ask is refused here. As a refusal leaves the old folder
    // untouched, the second mode starts from the same state as the first.
    for (const unsigned mode : {app::kAskToConvert, app::kNeverConvert}) {
        EXPECT_FALSE(program.App().ChangeWorkDirectory(m_work.string(), mode, false, false, true)) << mode;
        EXPECT_FALSE(asked);
        EXPECT_EQ(fs::path(program.App().GetWorkDirectory()).lexically_normal(), (other / "").lexically_normal());
        EXPECT_TRUE(program.App().IsWorkDirectoryOpen());
        EXPECT_EQ(StoredVersion(m_work), kOldVersion);
    }
}

// A client opens folders of an earlier version with each of its open modes, on the running program
// with its frame: the answer, the folders on disk afterwards and their function databases'
// versions, the folder the program is on, and the frame left where it was.
class OlderFolderFromAClient : public userpath::UserPathTest {
protected:
    // Returns the whole reply, so that a test can read either its result code or its error text.
    QDBusMessage Open(userpath::BusClient& bus, const fs::path& folder, int mode)
    {
        return bus.Call("/com/brelwick/Orvanta/Application", "OpenWorkDirectory",
                        {QString::fromStdString(folder.string()), mode});
    }
    // The folders of the scratch folder whose names hold the text.
    std::set<std::string> FoldersNamed(const std::string& text) const
    {
        // Matches part of a name, so "Old2" finds "Old2", "Old2 #2" and any "Backup of Old2". The
        // set makes the comparison independent of the order in which the directory is listed.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Scratch()))
            if (entry.is_directory() && entry.path().filename().string().find(text) != std::string::npos)
                names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(OlderFolderFromAClient, EachModeConvertsCopiesBacksUpOrRefusesAsItSays)
{
    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const fs::path own = fs::path(App().GetWorkDirectory()).lexically_normal();
    const std::string current = std::to_string(CMDBDatabase::kCurrentVersion);
    struct Case {
        int mode;
        long result;
        const char* openFolder;                                   // the folder the program is on ("": its own)
        std::vector<std::pair<std::string, std::string>> folders; // every folder made of it, and its version
    };
    // In mode 2, for instance, "Old2" stays at version 8 and the program ends up on the converted
    // "Old2 #2"; in mode 3 the old state moves to "Backup of Old3" and the program opens "Old3"
    // itself.
    const Case cases[] = {
        {0, automation::E_FAIL, "", {{"Old0", kOldVersion}}},
        {1, automation::S_OK, "Old1", {{"Old1", current}}},
        {2, automation::S_OK, "Old2 #2", {{"Old2", kOldVersion}, {"Old2 #2", current}}},
        {3, automation::S_OK, "Old3", {{"Backup of Old3", kOldVersion}, {"Old3", current}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each mode gets a folder name of its own, and none is part of another, so folders left by
        // earlier rounds neither take up a name nor appear in FoldersNamed.
        const std::string name = "Old" + std::to_string(c.mode);
        const fs::path old = Scratch() / name;
        // A work directory this version made, then left with an earlier version's mark.
        ASSERT_EQ(userpath::BusClient::ResultOf(Open(bus, old, 1)), automation::S_OK);
        // The program goes back to its own folder before the version is rewritten, so the later
        // open is a real change of folder that has to look at the stored version.
        ASSERT_EQ(userpath::BusClient::ResultOf(Open(bus, own, 1)), automation::S_OK);
        StoredVersion(old, kOldVersion);
        ASSERT_EQ(StoredVersion(old), kOldVersion);
        const QRect placed = Frame().geometry();
        // Placed anew, a shown window may be shifted by the window manager (by its title bar, and
        // stored so): the mark shows whether the frame was placed at all.
        Frame().setAttribute(Qt::WA_Moved, false);
        // As a conversion of an older portfolio asks for it: offered to a user, never to a client.
        App().Services().RequestNewToolbarButtons();

        EXPECT_EQ(userpath::BusClient::ResultOf(Open(bus, old, c.mode)), c.result);
        // Work queued by the call may still move the frame or show a box after the reply has come,
        // so the checks wait for it.
        ASSERT_TRUE(WaitUntilIdle());
        const fs::path expected = *c.openFolder ? Scratch() / c.openFolder : own;
        // If the path already ends in a separator, as the program's own folder may, appending an
        // empty path changes nothing.
        EXPECT_EQ(fs::path(App().GetWorkDirectory()).lexically_normal(), (expected / "").lexically_normal());
        EXPECT_TRUE(App().IsWorkDirectoryOpen());
        std::set<std::string> names;
        for (const auto& [folder, version] : c.folders) {
            names.insert(folder);
            EXPECT_EQ(StoredVersion(Scratch() / folder), version) << folder;
        }
        // Compares the exact set, so an unexpected extra folder fails as well, such as a backup
        // made in mode 1 or a copy made in mode 0.
        EXPECT_EQ(FoldersNamed(name), names);
        EXPECT_EQ(Frame().geometry(), placed);
        EXPECT_FALSE(Frame().testAttribute(Qt::WA_Moved))
            << "the frame, already where its layout puts it, is not placed again";
        EXPECT_TRUE(Dialogs().Boxes().empty()) << "a client's call shows no box";
        EXPECT_TRUE(App().Services().NewToolbarButtonsRequested()) << "the offer waits for the user";
        // The next round expects to begin on the program's own folder, whichever folder this mode
        // ended on.
        ASSERT_EQ(userpath::BusClient::ResultOf(Open(bus, own, 1)), automation::S_OK);
    }
}

// Every way a client's open is refused leaves the program on its folder and the frame where it was:
// the layout read again after the refusal places nothing anew.
TEST_F(OlderFolderFromAClient, ARefusedOpenChangesNothingOnTheScreen)
{
    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const fs::path own = fs::path(App().GetWorkDirectory()).lexically_normal();
    // Declared outside the cases so that the claim made by one of them lasts until the test ends.
    app::WorkDirectoryLock otherCopy;
    struct Case {
        const char* name;
        // Called inside the loop and not while the table is built, so each folder is prepared just
        // before its own open.
        std::function<fs::path()> make; // the folder the client asks for
        int mode;
        const char* why; // what the refusal says after its code
    };
    // Opens the folder to have it created, then leaves it so that the program no longer holds it.
    // The checks are EXPECT because ASSERT returns without a value, which a lambda returning a
    // path does not allow.
    const auto madeByTheProgram = [&](const char* name) {
        const fs::path folder = Scratch() / name;
        EXPECT_EQ(userpath::BusClient::ResultOf(Open(bus, folder, 1)), automation::S_OK);
        EXPECT_EQ(userpath::BusClient::ResultOf(Open(bus, own, 1)), automation::S_OK);
        return folder;
    };
    const Case cases[] = {
        {"an older folder not to be converted",
         [&] {
             const fs::path folder = madeByTheProgram("Older");
             StoredVersion(folder, kOldVersion);
             return folder;
         },
         0,
         "the work directory holds the databases of an earlier version of Orvanta, and this open mode does not "
         "convert them: open it with a mode that converts it in place, a copy of it or after a backup of it"},
        // Every name the backup could take is in use: nothing is converted without it.
        {"an older folder whose backup cannot be made",
         [&] {
             const fs::path folder = madeByTheProgram("Unsaved");
             StoredVersion(folder, kOldVersion);
             fs::create_directories(Scratch() / "Backup of Unsaved");
             for (int number = 2; number <= app::WorkDirectoryCopy::kLastNumber; ++number)
                 fs::create_directories(Scratch() / ("Backup of Unsaved #" + std::to_string(number)));
             return folder;
         },
         3,
         "the backup copy of the work directory could not be made"},
        {"a folder another copy holds",
         [&] {
             const fs::path folder = madeByTheProgram("Held");
             // This folder keeps the current version, so no conversion is involved and the refusal
             // can come only from the claim.
             EXPECT_TRUE(otherCopy.Claim(folder.string() + "/"));
             return folder;
         },
         1,
         "Another copy of Orvanta is currently open."},
        {"a file where the folder would be",
         [&] {
             const fs::path file = Scratch() / "Plain File";
             // The temporary stream is closed at the end of the statement, so the file is complete
             // before the client asks for its path.
             std::ofstream(file) << "not a folder";
             return file;
         },
         1,
         "the requested work directory could not be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preparing the folder may itself open and leave it in the program, so the frame and the
        // number of boxes are recorded only afterwards.
        const fs::path folder = c.make();
        const QRect placed = Frame().geometry();
        Frame().setAttribute(Qt::WA_Moved, false);
        const std::size_t boxes = Dialogs().Boxes().size();
        const QDBusMessage reply = Open(bus, folder, c.mode);
        EXPECT_EQ(userpath::BusClient::ResultOf(reply), automation::E_FAIL);
        // The message begins with E_FAIL in hexadecimal, followed by the reason. Only the start is
        // compared, so further text may follow.
        EXPECT_TRUE(reply.errorMessage().startsWith(QString("0x80004005: ") + c.why))
            << reply.errorMessage().toStdString();
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(fs::path(App().GetWorkDirectory()).lexically_normal(), (own / "").lexically_normal());
        EXPECT_TRUE(App().IsWorkDirectoryOpen());
        EXPECT_EQ(Frame().geometry(), placed);
        EXPECT_FALSE(Frame().testAttribute(Qt::WA_Moved)) << "the frame is not placed again";
        EXPECT_EQ(Dialogs().Boxes().size(), boxes);
    }
    EXPECT_EQ(StoredVersion(Scratch() / "Older"), kOldVersion);
    EXPECT_EQ(StoredVersion(Scratch() / "Unsaved"), kOldVersion);
}

// Needs no running program: Destination works out a name from the source path, the kind and the
// folders found on disk.
TEST(WorkDirectoryCopyNames, DestinationsAreNumberedPastExistingFolders)
{
    const fs::path scratch = ScratchFolder("orvanta-copy-");
    const std::string base = scratch.generic_string();
    fs::create_directories(scratch / "MyWork");
    fs::create_directories(scratch / "Backup of MyWork");
    fs::create_directories(scratch / "Old #4");
    fs::create_directories(scratch / "Old #5");
    fs::create_directories(scratch / "Backup of Other");
    using Kind = app::WorkDirectoryCopy::Kind;
    // "Old #4" becomes "Old #6": its number is not extended to "Old #4 #2", counting goes on from
    // 4 although "Old #2" is free, and 5 is taken. Backing up "Backup of Other" adds a number and
    // no second prefix. "Fresh" does not exist, yet still gets a name, and every result keeps the
    // trailing slash.
    struct Case {
        const char* source;
        Kind kind;
        const char* destination;
    } cases[] = {
        {"MyWork/", Kind::Backup, "Backup of MyWork #2/"},
        {"MyWork/", Kind::Copy, "MyWork #2/"},
        {"Old #4/", Kind::Copy, "Old #6/"},
        {"Backup of Other/", Kind::Backup, "Backup of Other #2/"},
        {"Fresh/", Kind::Backup, "Backup of Fresh/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::WorkDirectoryCopy::Destination(base + "/" + c.source, c.kind), base + "/" + c.destination)
            << c.source;
    fs::remove_all(scratch);
}

TEST(MigratePortfolioDialog, AnswersTheChosenOptionOrCancelAndShowsTheFolderAsText)
{
    // The markup in the name would vanish if the field treated it as rich text; the text read back
    // must still contain the tags.
    const std::string folder = "/home/user/<b>Work</b>/";
    CMigratePortfolioDialog dialog(folder);
    EXPECT_EQ(dialog.windowTitle(), "Portfolio Update Required");
    EXPECT_EQ(dialog.FolderField()->text().toStdString(), folder);
    EXPECT_TRUE(dialog.FolderField()->isReadOnly());
    EXPECT_EQ(dialog.Choice(CMigratePortfolioDialog::kAnswerSelectOther)->text(),
              "Select a different Work directory to open at this time.");
    // The position of a choice is also its answer value, so each button is checked and accepted in
    // turn without showing the dialog.
    for (int index = 0; index < CMigratePortfolioDialog::kChoiceCount; ++index) {
        dialog.Choice(index)->setChecked(true);
        dialog.accept();
        EXPECT_EQ(dialog.GetAnswer(), index);
    }
    // The last button is still checked at this point, so this shows that rejecting overrides the
    // selection and the answer accepted before it.
    dialog.reject();
    EXPECT_EQ(dialog.GetAnswer(), CMigratePortfolioDialog::kAnswerCancel);
    unsigned long helped = 0;
    dialog.SetHelpHandler([&](unsigned long context) { helped = context; });
    // click() runs the handler before it returns, so the context can be checked on the next line.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
    EXPECT_EQ(helped, CMigratePortfolioDialog::kHelpContext);
}

} // namespace
} // namespace apptest
