// What an import leaves in the work directory, as the user brings a file in through the import
// wizard: its warnings in "VQImport.log", and no working copies once the program has ended, however
// it ended.

#include "ChildProgram.h"
#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "dialogs/import/ImportSheet.h"

#include <QProcess>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

namespace apptest {
namespace {

// The import's working copies ("IMPnnnn_<process>.TXT") in the folder.
std::vector<std::string> WorkingCopies(const fs::path& folder)
{
    static const std::regex name("IMP[0-9]+_[0-9]+\\.TXT", std::regex::icase);
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(folder))
        if (std::regex_match(entry.path().filename().string(), name))
            copies.push_back(entry.path().filename().string());
    std::sort(copies.begin(), copies.end());
    return copies;
}
// The lock files and the lists of a run's copies left in the folder.
std::vector<std::string> LockFiles(const fs::path& folder)
{
    static const std::regex list("IMP_[0-9]+\\.LST", std::regex::icase);
    std::vector<std::string> locks;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".lock" || std::regex_match(entry.path().filename().string(), list))
            locks.push_back(entry.path().filename().string());
    std::sort(locks.begin(), locks.end());
    return locks;
}
std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
// The names of the working copies' sections in the folder's schema.ini.
std::vector<std::string> CopySections(const fs::path& folder)
{
    static const std::regex section("\\[(IMP[0-9]+_[0-9]+\\.TXT)\\]", std::regex::icase);
    const std::string text = ReadAll(folder / "schema.ini");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), section); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    std::sort(names.begin(), names.end());
    return names;
}

class ImportFilesInTheWorkDirectory : public userpath::UserPathTest {};

// Set in the environment of a child started on the test below.
constexpr const char* kChildVariable = "ORVANTA_TEST_IMPORTING_CHILD";

// What the child does once its imports are through: nothing more, or the import wizard opened again
// and left open.
constexpr const char* kChildIdle = "idle";
constexpr const char* kChildInWizard = "wizard";

// The program in a child process, as the user runs it: it takes the signals as the program does,
// starts as a first start does, imports two files through the wizard, says where its folders are
// and then runs the event loop as the program's main does, to its end. Started by ProgramChild only.
class ImportingChild : public ChildProgramTest {};

TEST_F(ImportingChild, DISABLED_ChildProgram)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "the program of a child process";
    ASSERT_GT(ImportTextSeries("ONE", "Date,Close\n01/06/2025,10\n01/07/2025,11\n"), 0);
    ASSERT_GT(ImportTextSeries("TWO", "Date,Close\n01/06/2025,20\n01/07/2025,21\n"), 0);
    std::cout << "SCRATCH " << Scratch().string() << "\nWORK " << WorkDirectory().string() << std::endl;
    userpath::DialogWatch wizard;
    if (qgetenv(kChildVariable) == kChildInWizard) {
        wizard = WhenOpens<dialogs::CImportSheet>([](dialogs::CImportSheet&) { std::cout << "READY" << std::endl; });
        QTimer::singleShot(0, &Frame(), [this] { Trigger(app::kCmdImportData); });
    } else {
        std::cout << "READY" << std::endl;
    }
    RunChildProgramToItsEnd(*this);
}

// This test binary started again on the child test above.
class ProgramChild : public ChildRun {
public:
    // Started and through its imports (and, as asked, in the wizard); false (with a test failure)
    // when it ended before.
    bool Start(const char* then = kChildIdle)
    {
        QProcessEnvironment environment = userpath::ChildTestEnvironment();
        environment.insert(kChildVariable, then);
        if (!ChildRun::Start("ImportingChild.DISABLED_ChildProgram", environment)) {
            ADD_FAILURE() << "the child did not start";
            return false;
        }
        const bool ready = ReadUntil("READY");
        if (!ready || Work().empty())
            ADD_FAILURE() << "the child ended before it was ready:\n" << Output();
        return ready && !Work().empty();
    }
};

// A value that cannot be read and a line that does not fit the layout are warned of in a message
// and written to the import log too, naming the file.
TEST_F(ImportFilesInTheWorkDirectory, TheImportsWarningsGoToTheImportLog)
{
    std::string text = "Date,Close\n";
    for (int day = 6; day <= 20; ++day)
        text += "01/" + std::to_string(day) + "/2025," + std::to_string(10 + day) + "\n";
    text += "01/21/2025,abc\n01/22/2025,31\nPrices in US dollars\n";
    const long id = ImportTextSeries("WARN", text);
    ASSERT_GT(id, 0);
    const fs::path log = WorkDirectory() / "VQImport.log";
    ASSERT_TRUE(fs::exists(log)) << "no import log after an import with warnings";
    const std::string written = ReadAll(log);
    EXPECT_NE(written.find("WARN.csv : 1 line that does not fit the file's layout was skipped (line 19). 1 value "
                           "could not be read and was left empty.\n"),
              std::string::npos)
        << written;
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "WARN.csv - 1 line that does not fit%"),
              1);
}

// The working copies and their schema.ini sections are the program's scratch: they are gone once
// the program has ended; a section of anyone else's stays, and so does a file of the user's own
// that only has a working copy's kind of name (no process has such a number).
TEST_F(ImportFilesInTheWorkDirectory, TheWorkingCopiesGoWhenTheProgramEnds)
{
    const fs::path work = WorkDirectory();
    const std::string own = "IMP0001_99999999.TXT";
    std::ofstream(work / own, std::ios::binary) << "Date,Close\n01/06/2025,10\n";
    std::ofstream(work / "schema.ini", std::ios::binary | std::ios::app)
        << "[OTHER.TXT]\nColNameHeader=True\n[" << own << "]\nColNameHeader=True\n";
    ASSERT_GT(ImportTextSeries("ONE", "Date,Close\n01/06/2025,10\n01/07/2025,11\n"), 0);
    ASSERT_GT(ImportTextSeries("TWO", "Date,Close\n01/06/2025,20\n01/07/2025,21\n"), 0);
    ASSERT_GT(WorkingCopies(work).size(), 1u) << "the imports made their working copies here";

    Program().Stop();
    EXPECT_EQ(WorkingCopies(work), std::vector<std::string>{own});
    EXPECT_EQ(ReadAll(work / own), "Date,Close\n01/06/2025,10\n");
    const std::string schema = ReadAll(work / "schema.ini");
    EXPECT_EQ(schema.find("[IMP"), schema.find("[" + own + "]\nColNameHeader=True\n")) << schema;
    EXPECT_EQ(schema.find("[IMP", schema.find("[IMP") + 1), std::string::npos) << "only the user's section: " << schema;
    EXPECT_NE(schema.find("[OTHER.TXT]\nColNameHeader=True\n"), std::string::npos) << schema;
    EXPECT_TRUE(fs::exists(work / "BWVQPort.mdb"));
    EXPECT_EQ(LockFiles(work), std::vector<std::string>{}) << "the lock files go with the program";
}

// A working copy is made new: the user's files that have the names the copies would take stay as
// they are, and so does a section of schema.ini under such a name; the copy takes the next name.
TEST_F(ImportFilesInTheWorkDirectory, TheUsersFilesOfTheCopiesNamesStayAsTheyAre)
{
    const fs::path work = WorkDirectory();
    const std::string process = std::to_string(::getpid());
    const std::vector<std::string> own = {"IMP0001_" + process + ".TXT", "IMP0002_" + process + ".TXT"};
    for (const std::string& name : own)
        std::ofstream(work / name, std::ios::binary) << "the user's " << name << "\n";
    const std::string list = "IMP_" + process + ".LST";
    std::ofstream(work / list, std::ios::binary) << "the user's list\n";
    const std::string section = "IMP0003_" + process + ".TXT";
    const std::string sectionText = "[" + section + "]\nColNameHeader=False\nCol1=\"Mine\" text\n";
    std::ofstream(work / "schema.ini", std::ios::binary | std::ios::app) << sectionText;

    const long id = ImportTextSeries("ONE", "Date,Close\n01/06/2025,10\n01/07/2025,11\n01/08/2025,12\n");
    ASSERT_GT(id, 0);
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Data Series:" + std::to_string(id) + "]", ""), 3)
        << "the file's own rows were imported";
    const std::vector<std::string> copies = WorkingCopies(work);
    EXPECT_GT(copies.size(), own.size()) << "the import made its copies beside the user's files";
    EXPECT_EQ(std::count(copies.begin(), copies.end(), section), 0) << "no copy under a name schema.ini describes";

    Program().Stop();
    EXPECT_EQ(WorkingCopies(work), own);
    for (const std::string& name : own)
        EXPECT_EQ(ReadAll(work / name), "the user's " + name + "\n");
    EXPECT_NE(ReadAll(work / "schema.ini").find(sectionText), std::string::npos) << ReadAll(work / "schema.ini");
    EXPECT_EQ(CopySections(work), std::vector<std::string>{section});
    EXPECT_EQ(LockFiles(work), std::vector<std::string>{list}) << "the program's list of its copies went too";
    EXPECT_EQ(ReadAll(work / list), "the user's list\n");
}

// A run killed after its imports (kill -9, a crash) leaves its working copies, their sections and
// its list of them: the next start on the folder removes them, and leaves the user's files of the
// same kind of name (a number of the dead run's that it never used) with their sections.
TEST(ImportFilesOfAKilledRun, TheNextStartRemovesTheCopiesTheKilledRunMade)
{
    ProgramChild child;
    ASSERT_TRUE(child.Start());
    const fs::path work = child.Work();
    const std::vector<std::string> copies = WorkingCopies(work);
    ASSERT_GE(copies.size(), 2u);
    ASSERT_FALSE(CopySections(work).empty());
    child.Signal(SIGKILL);
    ASSERT_TRUE(child.WaitForEnd());
    ASSERT_EQ(WorkingCopies(work), copies) << "the killed run left its copies";

    const std::string own = "IMP0099_" + child.Pid() + ".TXT";
    std::ofstream(work / own, std::ios::binary) << "Date,Close\n01/06/2025,10\n";
    std::ofstream(work / "schema.ini", std::ios::binary | std::ios::app)
        << "[" << own << "]\nColNameHeader=True\n[OTHER.TXT]\nColNameHeader=True\n";
    // A file of a list's kind of name without the program's mark, naming the user's file.
    const std::string ownList = "IMP_1.LST";
    std::ofstream(work / ownList, std::ios::binary) << own << " 0 0\n";

    // The next start, on the folder and with the folders of the user that the child had.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        setenv(variable, (child.Scratch() / std::string(variable).substr(4)).c_str(), 1);
    TestProgram next(child.Scratch(), {"--work-dir", work.string()});
    ASSERT_TRUE(next.App().InitInstance());
    ASSERT_TRUE(next.App().IsWorkDirectoryOpen());
    EXPECT_EQ(WorkingCopies(work), std::vector<std::string>{own});
    EXPECT_EQ(ReadAll(work / own), "Date,Close\n01/06/2025,10\n");
    EXPECT_EQ(CopySections(work), std::vector<std::string>{own});
    EXPECT_NE(ReadAll(work / "schema.ini").find("[OTHER.TXT]\nColNameHeader=True\n"), std::string::npos);
    std::vector<std::string> lists = LockFiles(work);
    lists.erase(
        std::remove_if(lists.begin(), lists.end(), [](const std::string& name) { return name.rfind("IMP_", 0) != 0; }),
        lists.end());
    EXPECT_EQ(lists, std::vector<std::string>{ownList}) << "the dead run's list went with what it named";
    EXPECT_EQ(ReadAll(work / ownList), own + " 0 0\n");
    next.Stop();
}

// A signal that asks the program to end (a desktop's log-out, `kill`, Ctrl+C, a closed terminal)
// ends it as File > Exit does: the exit code 0, the working copies, their sections and the lock
// files gone, the workspace saved. A dialog the user is in goes as its Cancel does.
TEST(ImportFilesOfAKilledRun, ARunAskedToEndBySignalEndsAsExitDoes)
{
    const struct {
        int signal;
        const char* then;
    } cases[] = {{SIGTERM, kChildIdle}, {SIGINT, kChildIdle}, {SIGHUP, kChildIdle}, {SIGTERM, kChildInWizard}};
    for (const auto& [signal, then] : cases) {
        SCOPED_TRACE(std::to_string(signal) + " " + then);
        ProgramChild child;
        ASSERT_TRUE(child.Start(then));
        const fs::path work = child.Work();
        ASSERT_FALSE(WorkingCopies(work).empty());
        const fs::path workspace = work / "BWVQWork.vqw";
        const auto saved = fs::exists(workspace) ? fs::last_write_time(workspace) : fs::file_time_type::min();
        child.Signal(signal);
        ASSERT_TRUE(child.WaitForEnd());
        EXPECT_TRUE(child.EndedNormally()) << "the signal ended the program on the spot";
        EXPECT_EQ(child.ExitCode(), 0);
        EXPECT_EQ(WorkingCopies(work), std::vector<std::string>{});
        EXPECT_EQ(CopySections(work), std::vector<std::string>{});
        EXPECT_EQ(LockFiles(work), std::vector<std::string>{});
        ASSERT_TRUE(fs::exists(workspace));
        EXPECT_GT(fs::last_write_time(workspace), saved) << "the workspace was saved at the end";
    }
}

} // namespace
} // namespace apptest
