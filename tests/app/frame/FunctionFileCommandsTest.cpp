// The function and quantiset file commands of the main frame, driven through the dialog services.

#include "TestPaths.h"
#include "AppTestFixture.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/FunctionFileCommands.h"
#include "app/services/ShellServices.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "dialogs/common/checktree/CheckTreeDialogs.h"
#include "dialogs/common/checktree/CheckTreeNode.h"
#include "files/function/FunctionFileImport.h"
#include "files/function/FunctionQueries.h"

#include <fstream>
#include <sstream>

namespace apptest {
namespace {

using Answer = app::DialogServices::Answer;

const fs::path kGolden = fs::path(testsupport::TestSourceDir()) / "tests/files/golden";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void CheckAll(CCheckTreeNode& node)
{
    for (CCheckTreeNode* child = node.GetFirstChild(); child; child = child->m_next) {
        child->m_state = kCheckChecked;
        CheckAll(*child);
    }
}

void UncheckNamed(CCheckTreeNode& node, const std::string& name, bool below = false)
{
    for (CCheckTreeNode* child = node.GetFirstChild(); child; child = child->m_next) {
        const bool hit = below || child->m_keyText == name;
        if (hit)
            child->m_state = kCheckUnchecked;
        UncheckNamed(*child, name, hit);
    }
}

class FileCommands : public StartedProgram {
protected:
    app::FunctionFileCommands& Commands() { return Frame().FileCommands(); }
    // Whether a definition of that name is in the work directory's function database.
    bool HasDefinition(const std::string& name)
    {
        CDatabaseManager& pool = *m_program->App().Pool();
        CMDBDatabase* database = pool.AcquireFunctionDatabase("Test:HAS");
        const bool found = database && files::FindFunctionDefByName(*database, name, false) != 0;
        if (database)
            pool.ReleaseDatabase("Test:HAS", database);
        return found;
    }
    // The import selection through the dialog itself, accepted as shown after unchecking a node.
    void AcceptImportSelectionWithout(const std::string& name)
    {
        Commands().SetImportSelectionRunner([this, name](CCheckTreeNode& root) {
            UncheckNamed(root, name);
            dialogs::CImportFunctionTreeDialog dialog(&root, *m_program->m_dialogs, nullptr);
            dialog.Initialise();
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        });
    }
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
    EXPECT_EQ(dialogs.CountTitled("Install Function Libraries?"), 1);
    EXPECT_EQ(dialogs.CountTitled("Import Error"), 1);
    EXPECT_EQ(LastBox().title, "Import Failed");
    EXPECT_EQ(LastBox().text, "No solutions have been imported.");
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
    dialogs.QueueAnswer(Answer::Yes);
    dialogs.QueueAnswer(Answer::Cancel);
    EXPECT_EQ(Frame().ImportSolutionFiles(), 0);
    EXPECT_EQ(dialogs.CountTitled("Import Quantiset with Duplicate Name"), 1);
    EXPECT_EQ(LastBox().title, "Import Skipped");

    // A file that is no quantiset file names itself in the error.
    const fs::path broken = m_scratch / "Broken.vqs";
    std::ofstream(broken) << "not a quantiset\n";
    dialogs.Clear();
    dialogs.QueueChoice(broken.string());
    EXPECT_EQ(Frame().ImportSolutionFiles(), 0);
    ASSERT_EQ(dialogs.CountTitled("Import Error"), 1);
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
        pool.ReleaseDatabase("Test:IF", database);
    }

    // Nothing ticked.
    dialogs.Clear();
    Commands().SetSelectionRunner([](CCheckTreeNode&) { return true; });
    EXPECT_FALSE(Commands().ExportFunctions());
    EXPECT_EQ(LastBox().text, "No functions were selected.");

    // Everything ticked; the first path cannot be created, the second can.
    dialogs.Clear();
    Commands().SetSelectionRunner([](CCheckTreeNode& root) {
        CheckAll(root);
        return true;
    });
    const fs::path unwritable = m_scratch / "missing" / "Functions.vqf";
    const fs::path target = m_scratch / "Exported.vqf";
    dialogs.QueueChoice(unwritable.string());
    dialogs.QueueChoice(target.string());
    EXPECT_TRUE(Commands().ExportFunctions());
    ASSERT_EQ(dialogs.CountTitled("Error Creating File"), 1);
    EXPECT_EQ(dialogs.Boxes().front().text,
              "There was an error creating the file:\n" + unwritable.string() + "\n\nTry another name or path.");
    EXPECT_EQ(dialogs.ChooserTitles(), (std::vector<std::string>{"Export Functions As", "Export Functions As"}));
    EXPECT_EQ(ReadAll(target).rfind("Orvanta Function File v.2", 0), 0u);
    EXPECT_NE(ReadAll(target).find("END OF FUNCTION FILE"), std::string::npos);
    EXPECT_EQ(m_program->App().Services().GetSetting("Function Directory", ""), m_scratch.generic_string());

    // Cancelling the chooser leaves no file.
    dialogs.Clear();
    EXPECT_FALSE(Commands().ExportFunctions());
    EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(FileCommands, ExportQuantisetWritesTheChosenQuantisetAndAFailureLeavesTheFileAsItWas)
{
    auto& dialogs = *m_program->m_dialogs;
    Frame().UpdateCommandStates();
    // The frame's own quantiset selection is there from the start.
    EXPECT_TRUE(Frame().Command(app::kCmdExportQuantiset)->isEnabled());
    dialogs.QueueChoice((kGolden / "trend-v5.vqs").string());
    dialogs.QueueAnswer(Answer::Yes);
    const long imported = Frame().ImportSolutionFiles();
    ASSERT_GT(imported, 0);

    long chosen = imported;
    Commands().SetQuantisetChooser([&](long& id, int& version) {
        id = chosen;
        version = 5;
        return true;
    });
    Frame().UpdateCommandStates();
    EXPECT_TRUE(Frame().Command(app::kCmdExportQuantiset)->isEnabled());

    dialogs.Clear();
    const fs::path target = m_scratch / "Trend.vqs";
    dialogs.QueueChoice(target.string());
    EXPECT_TRUE(Commands().ExportQuantiset());
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(ReadAll(target).rfind("Orvanta Solution File v.5\r\nS_NAME: Trend", 0), 0u);
    // The written file imports back as a quantiset of its own.
    dialogs.Clear();
    dialogs.QueueChoice(target.string());
    dialogs.QueueAnswer(Answer::Yes); // its function libraries
    dialogs.QueueAnswer(Answer::Yes); // imported under a new name beside the original
    const long reimported = Frame().ImportSolutionFiles();
    EXPECT_GT(reimported, 0);
    EXPECT_NE(reimported, imported);
    dialogs.Clear();

    // A quantiset that is gone: reported, and no file is left.
    chosen = imported + 1000;
    const fs::path failed = m_scratch / "Gone.vqs";
    dialogs.QueueChoice(failed.string());
    EXPECT_FALSE(Commands().ExportQuantiset());
    ASSERT_EQ(dialogs.CountTitled("Export Failed"), 1);
    EXPECT_EQ(dialogs.Boxes().back().text.rfind("An error occurred during export.\n\n", 0), 0u);
    EXPECT_FALSE(fs::exists(failed));

    // The same failure over a file that was there: choosing it and failing leave its bytes.
    const std::string before = ReadAll(target);
    dialogs.QueueChoice(target.string());
    EXPECT_FALSE(Commands().ExportQuantiset());
    EXPECT_EQ(dialogs.CountTitled("Export Failed"), 2);
    EXPECT_EQ(ReadAll(target), before);
    EXPECT_FALSE(fs::exists(m_scratch / "Trend.vqs.tmp"));
}

TEST(FunctionFileNames, TheDefaultNameFollowsWhatIsExported)
{
    using Commands = app::FunctionFileCommands;
    EXPECT_EQ(Commands::DefaultFunctionFileName({"Functions"}, {"My/Average"}), "My_Average.vqf");
    EXPECT_EQ(Commands::DefaultFunctionFileName({"Entry/Exit Systems"}, {"A", "B"}), "System.vqf");
    EXPECT_EQ(Commands::DefaultFunctionFileName({"Alert Definitions"}, {"A", "B"}), "Alert.vqf");
    EXPECT_EQ(Commands::DefaultFunctionFileName({"Functions", "Alert Definitions"}, {"A", "B"}), "Functions.vqf");
    EXPECT_EQ(Commands::DefaultFunctionFileName({"Rules, mine"}, {"A", "B"}), "Function.vqf");
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

TEST_F(FileCommands, ImportFunctionsBringsTheTickedDefinitionsIntoTheFunctionDatabase)
{
    auto& dialogs = *m_program->m_dialogs;
    const std::string file = (kGolden / "all-kinds.vqf").string();
    // Cancelled chooser: nothing happens.
    EXPECT_EQ(Frame().ImportFunctionFiles(), 0);
    EXPECT_TRUE(dialogs.Boxes().empty());
    ASSERT_EQ(dialogs.ChooserTitles().back(), "Select Files With Functions To Import");

    // The alerts are left out; the file's libraries are refused, so its import fails whole.
    AcceptImportSelectionWithout("Alerts");
    dialogs.Clear();
    dialogs.QueueChoice(file);
    EXPECT_EQ(Frame().ImportFunctionFiles(), 0);
    EXPECT_EQ(dialogs.CountTitled("Install Function Libraries?"), 1);
    EXPECT_EQ(LastBox().title, "Import Encountered Errors");
    EXPECT_EQ(LastBox().text.rfind("Importing the selected functions encountered errors.\n\nall-kinds.vqf: ", 0), 0u);
    EXPECT_FALSE(HasDefinition("Double It"));
    EXPECT_EQ(m_program->App().Services().GetSetting("Function Directory", ""), kGolden.generic_string());

    // Agreed: the ticked definitions arrive, the unticked alert does not.
    dialogs.Clear();
    dialogs.QueueChoice(file);
    dialogs.QueueAnswer(Answer::Yes);
    EXPECT_GT(Frame().ImportFunctionFiles(), 0);
    EXPECT_EQ(dialogs.CountTitled("Import Encountered Errors"), 0);
    for (const char* name : {"Double It", "Nested Sum", "Ext One", "Ext Two", "Breakout"})
        EXPECT_TRUE(HasDefinition(name)) << name;
    // The import ends with a word of what came in.
    EXPECT_EQ(LastBox().title, "Import Complete");
    EXPECT_EQ(LastBox().text, "The 5 selected functions have been imported.");
    EXPECT_FALSE(HasDefinition("Price Alert"));

    // Again: what exists is offered unticked, so only the alert is new and imported, no overwrite asked.
    // (The reader asks for the file's libraries whatever is ticked.)
    AcceptImportSelectionWithout("");
    dialogs.Clear();
    dialogs.QueueChoice(file);
    dialogs.QueueAnswer(Answer::Yes);
    EXPECT_GT(Frame().ImportFunctionFiles(), 0);
    EXPECT_EQ(dialogs.CountTitled("Overwrite Existing Functions"), 0);
    EXPECT_TRUE(HasDefinition("Price Alert"));
    EXPECT_EQ(LastBox().text, "The selected function has been imported.");

    // A third time nothing is new.
    dialogs.Clear();
    dialogs.QueueChoice(file);
    EXPECT_EQ(Frame().ImportFunctionFiles(), 0);
    EXPECT_EQ(LastBox().title, "No Functions Selected");
    EXPECT_EQ(LastBox().text, "No functions were selected for import.");
}

TEST_F(FileCommands, ImportFunctionsRefusesAFileThatCannotBeRead)
{
    auto& dialogs = *m_program->m_dialogs;
    const fs::path broken = m_scratch / "Broken.vqf";
    std::ofstream(broken) << "not a function file\n";
    bool shown = false;
    Commands().SetImportSelectionRunner([&shown](CCheckTreeNode&) { return shown = true; });
    dialogs.QueueChoice(broken.string());
    EXPECT_EQ(Frame().ImportFunctionFiles(), 0);
    EXPECT_FALSE(shown);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(LastBox().title, "File Corrupted");
    EXPECT_EQ(LastBox().text, "The file could not be loaded.");
}

TEST_F(FileCommands, TheSeedFileIsImportedWholeAndRenamesAClashingUserFunction)
{
    auto& dialogs = *m_program->m_dialogs;
    const fs::path mine = m_scratch / "Mine.vqf";
    std::ofstream(mine) << "Orvanta Function File v.2\nGROUP: Mine\n   G_TYPE: function\n\nFUNCTION: Spread\n"
                           "   FORMULA: Spread\n\n   INPUT: Value\n      TYPE: numeric\n      DEFAULT: 0\n\n"
                           "   STEP: 1\n      PERFORM: Multiply\n\n      INPUT COLUMN: 1\n\n      INPUT VALUE: 2\n\n"
                           "END OF FUNCTION FILE\n";
    const fs::path seed = m_scratch / "BWVQSeed.vqf";
    std::ofstream(seed) << "Orvanta Function Seed File v.2\nGROUP: Spreads\n   G_TYPE: function\n   G_LOCKED\n\n"
                           "IFUNCTION: 500|Spread\n   FORMULA: Spread\n   DESC: High minus low.\n\n"
                           "   INPUT: High\n      TYPE: series\n\n   INPUT: Low\n      TYPE: series\n\n"
                           "END OF FUNCTION FILE\n";
    AcceptImportSelectionWithout("");
    dialogs.QueueChoice(mine.string());
    EXPECT_GT(Frame().ImportFunctionFiles(), 0);
    ASSERT_TRUE(HasDefinition("Spread"));

    // The seed file is not shown for ticking: a question, and No leaves everything as it was.
    bool shown = false;
    Commands().SetImportSelectionRunner([&shown](CCheckTreeNode&) { return shown = true; });
    dialogs.Clear();
    dialogs.QueueChoice(seed.string());
    dialogs.QueueAnswer(Answer::No);
    EXPECT_EQ(Frame().ImportFunctionFiles(), 0);
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialogs.CountTitled("Import Function Seed File"), 1);
    EXPECT_FALSE(HasDefinition("Spread #2"));

    // The start of day's update imports it whole; the user's function makes way under a new name.
    dialogs.Clear();
    std::string error;
    EXPECT_TRUE(Commands().ImportSystemFunctionFile(seed.string(), error)) << error;
    EXPECT_TRUE(HasDefinition("Spread"));
    EXPECT_TRUE(HasDefinition("Spread #2"));
    ASSERT_EQ(dialogs.CountTitled("User Functions Modified"), 1);
    EXPECT_NE(dialogs.Boxes().front().text.find("\n\tSpread #2 (Spread_2)"), std::string::npos);

    // A file that cannot be read is refused with its reason.
    error.clear();
    EXPECT_FALSE(Commands().ImportSystemFunctionFile((m_scratch / "Missing.vqf").string(), error));
    EXPECT_EQ(error, "The file could not be loaded.");
}

} // namespace
} // namespace apptest
