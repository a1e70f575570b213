// The function and quantiset file commands of the main frame, driven through the dialog services.

#include "AppTestFixture.h"

#include "app/ShellServices.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FunctionFileCommands.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "dialogs/common/checktree/CheckTreeNode.h"
#include "files/function/FunctionFileImport.h"

#include <fstream>
#include <sstream>

namespace apptest {
namespace {

using Answer = app::DialogServices::Answer;

const fs::path kGolden = fs::path(ORVANTA_TEST_SOURCE_DIR) / "tests/files/golden";

// Reads in binary mode so line ends reach the comparisons untouched. A file that cannot be opened
// gives an empty string, so a missing export shows up as a failed prefix check, not as an
// exception.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Walks the sibling chain and descends into each child, so every node below the one passed in is
// ticked. The starting node keeps its own state. The states are written directly, which is why
// inner nodes must be visited as well as leaves.
void CheckAll(CCheckTreeNode& node)
{
    for (CCheckTreeNode* child = node.GetFirstChild(); child; child = child->m_next) {
        child->m_state = kCheckChecked;
        CheckAll(*child);
    }
}

class FileCommands : public StartedProgram {
protected:
    app::FunctionFileCommands& Commands() { return Frame().FileCommands(); }
    // Needs at least one recorded box, since back() on an empty list is undefined.
    const app::ScriptedDialogServices::Shown& LastBox() { return m_program->m_dialogs->Boxes().back(); }
};

TEST_F(FileCommands, ImportQuantisetReportsEachOutcomeAndAsksBeforeItsLibraryIsInstalled)
{
    auto& dialogs = *m_program->m_dialogs;
    // Cancelled chooser: nothing happens.
    EXPECT_EQ(Frame().ImportSolutionFiles(), 0);
    EXPECT_TRUE(dialogs.Boxes().empty());
    ASSERT_EQ(dialogs.ChooserTitles().back(), "Select Files With Solutions To Import");

    // The file carries a prediction library: refused (the safe answer), the file fails and nothing is kept.
    dialogs.QueueChoice((kGolden / "trend-v5.vqs").string());
    EXPECT_EQ(Frame().ImportSolutionFiles(), 0);
    // No answer was queued, so the install question is refused. That yields an error box for the
    // file, then a summary box, which is why the summary is read as the last one.
    EXPECT_EQ(dialogs.CountTitled("Install Function Libraries?"), 1);
    EXPECT_EQ(dialogs.CountTitled("Import Error"), 1);
    EXPECT_EQ(LastBox().title, "Import Failed");
    EXPECT_EQ(LastBox().text, "No solutions have been imported.");
    // The chosen file's folder is remembered even though the import failed, and it is stored with
    // forward slashes.
    EXPECT_EQ(m_program->App().Services().GetSetting("Solution Directory", ""), kGolden.generic_string());

    // Agreed: imported.
    dialogs.Clear();
    dialogs.QueueChoice((kGolden / "trend-v5.vqs").string());
    dialogs.QueueAnswer(Answer::Yes);
    EXPECT_GT(Frame().ImportSolutionFiles(), 0);
    EXPECT_EQ(LastBox().title, "Import Complete");
    EXPECT_EQ(LastBox().text, "The selected solution has been imported.");

    // The same quantiset again: its libraries accepted, its name is taken; the user skips it.
    dialogs.Clear();
    dialogs.QueueChoice((kGolden / "trend-v5.vqs").string());
    // Answers are used up in the order queued: Yes goes to the library question, Cancel to the
    // duplicate name question that follows it.
    dialogs.QueueAnswer(Answer::Yes);
    dialogs.QueueAnswer(Answer::Cancel);
    EXPECT_EQ(Frame().ImportSolutionFiles(), 0);
    EXPECT_EQ(dialogs.CountTitled("Import Quantiset with Duplicate Name"), 1);
    EXPECT_EQ(LastBox().title, "Import Skipped");

    // A file that is no quantiset file names itself in the error.
    const fs::path broken = m_scratch / "Broken.vqs";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import opens the file.
    std::ofstream(broken) << "not a quantiset\n";
    dialogs.Clear();
    dialogs.QueueChoice(broken.string());
    EXPECT_EQ(Frame().ImportSolutionFiles(), 0);
    ASSERT_EQ(dialogs.CountTitled("Import Error"), 1);
    // The error box comes before the closing summary, hence front(). Only the start of the message
    // and the path are matched, leaving the stated reason free to vary.
    EXPECT_NE(dialogs.Boxes().front().text.find("An error occurred during the import of \"" + broken.string()),
              std::string::npos);
}

TEST_F(FileCommands, ExportFunctionsWritesTheTickedDefinitionsAndRetriesAFileThatCannotBeCreated)
{
    auto& dialogs = *m_program->m_dialogs;
    // A fresh work directory holds only built-in definitions.
    EXPECT_FALSE(Commands().ExportFunctions());
    EXPECT_EQ(LastBox().title, "No Functions Available");
    EXPECT_EQ(LastBox().text, "No non-internal functions are loaded.");

    {
        CDatabaseManager& pool = *m_program->App().Pool();
        CMDBDatabase* database = pool.AcquireFunctionDatabase("Test:IF");
        ASSERT_NE(database, nullptr);
        std::istringstream in(ReadAll(kGolden / "all-kinds.vqf"));
        std::string error;
        dialogs.QueueAnswer(Answer::Yes); // its libraries, when it carries any
        ASSERT_TRUE(files::FunctionFileImport(*database, &pool)
                        .ImportFunctionFile(in, nullptr, 0, error, false, nullptr, false, nullptr, "all-kinds.vqf"))
            << error;
        // Hands the database back under the name it was acquired with, before the export below
        // looks for loaded functions.
        pool.ReleaseDatabase("Test:IF", database);
    }

    // Nothing ticked.
    dialogs.Clear();
    // Accepts the selection without touching the tree, so the export goes on with nothing ticked.
    Commands().SetSelectionRunner([](CCheckTreeNode&) { return true; });
    EXPECT_FALSE(Commands().ExportFunctions());
    EXPECT_EQ(LastBox().text, "No functions were selected.");

    // Everything ticked; the first path cannot be created, the second can.
    dialogs.Clear();
    Commands().SetSelectionRunner([](CCheckTreeNode& root) {
        CheckAll(root);
        return true;
    });
    // The "missing" folder is never created, so opening a file inside it fails.
    const fs::path unwritable = m_scratch / "missing" / "Functions.vqf";
    const fs::path target = m_scratch / "Exported.vqf";
    dialogs.QueueChoice(unwritable.string());
    dialogs.QueueChoice(target.string());
    EXPECT_TRUE(Commands().ExportFunctions());
    ASSERT_EQ(dialogs.CountTitled("Error Creating File"), 1);
    EXPECT_EQ(dialogs.Boxes().front().text,
              "There was an error creating the file:\n" + unwritable.string() + "\n\nTry another name or path.");
    EXPECT_EQ(dialogs.ChooserTitles(), (std::vector<std::string>{"Export Functions As", "Export Functions As"}));
    // rfind with position 0 can only match at the very start, so a result of 0 means the text
    // begins with this header.
    EXPECT_EQ(ReadAll(target).rfind("Orvanta Function File v.2", 0), 0u);
    EXPECT_NE(ReadAll(target).find("END OF FUNCTION FILE"), std::string::npos);
    // The folder kept is that of the path that worked, not the one that failed first.
    EXPECT_EQ(m_program->App().Services().GetSetting("Function Directory", ""), m_scratch.generic_string());

    // Cancelling the chooser leaves no file.
    dialogs.Clear();
    // The runner that ticks everything is still set, so this call gets as far as the chooser,
    // where no path is queued.
    EXPECT_FALSE(Commands().ExportFunctions());
    EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(FileCommands, ExportQuantisetWritesTheChosenQuantisetAndRemovesAFailedFile)
{
    auto& dialogs = *m_program->m_dialogs;
    Frame().UpdateCommandStates();
    EXPECT_FALSE(Frame().Command(app::kCmdExportQuantiset)->isEnabled()) << "no quantiset selection yet";
    dialogs.QueueChoice((kGolden / "trend-v5.vqs").string());
    dialogs.QueueAnswer(Answer::Yes);
    // The import's return value serves below as the id of the quantiset to export.
    const long imported = Frame().ImportSolutionFiles();
    ASSERT_GT(imported, 0);

    long chosen = imported;
    // Captures chosen by reference, so assigning to it later redirects this same chooser. It may
    // only be called while the test body is running.
    Commands().SetQuantisetChooser([&](long& id, int& version) {
        id = chosen;
        version = 5;
        return true;
    });
    // Enabled states are refreshed by this call, so it must come after the chooser is set and
    // before the check.
    Frame().UpdateCommandStates();
    EXPECT_TRUE(Frame().Command(app::kCmdExportQuantiset)->isEnabled());

    dialogs.Clear();
    const fs::path target = m_scratch / "Trend.vqs";
    dialogs.QueueChoice(target.string());
    EXPECT_TRUE(Commands().ExportQuantiset());
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(ReadAll(target).rfind("Orvanta Solution File v.5\nS_NAME: Trend", 0), 0u);

    // A quantiset that is gone: reported, and no file is left.
    chosen = imported + 1000;
    const fs::path failed = m_scratch / "Gone.vqs";
    dialogs.QueueChoice(failed.string());
    EXPECT_FALSE(Commands().ExportQuantiset());
    ASSERT_EQ(dialogs.CountTitled("Export Failed"), 1);
    EXPECT_EQ(dialogs.Boxes().back().text.rfind("An error occurred during export.\n\n", 0), 0u);
    EXPECT_FALSE(fs::exists(failed));
}

// The name is worked out from the two lists alone, so no started program is needed.
TEST(FunctionFileNames, TheDefaultNameFollowsWhatIsExported)
{
    using Commands = app::FunctionFileCommands;
    // A single definition lends its own name, with the slash replaced because it would otherwise
    // split the path.
    EXPECT_EQ(Commands::DefaultFunctionFileName({"Functions"}, {"My/Average"}), "My_Average.vqf");
    EXPECT_EQ(Commands::DefaultFunctionFileName({"Entry/Exit Systems"}, {"A", "B"}), "System.vqf");
    EXPECT_EQ(Commands::DefaultFunctionFileName({"Alert Definitions"}, {"A", "B"}), "Alert.vqf");
    // Two different groups fall back to the general plural name.
    EXPECT_EQ(Commands::DefaultFunctionFileName({"Functions", "Alert Definitions"}, {"A", "B"}), "Functions.vqf");
    // One unrecognised group gives the singular name. The comma in it must not make it count as
    // two groups, which would give "Functions.vqf".
    EXPECT_EQ(Commands::DefaultFunctionFileName({"Rules, mine"}, {"A", "B"}), "Function.vqf");
}

} // namespace
} // namespace apptest
