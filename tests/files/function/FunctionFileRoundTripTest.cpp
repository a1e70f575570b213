/*
 * Checks that function definitions written out as text come back from it unchanged, and that an
 * import or export that cannot finish leaves the database, the library folder and the target file
 * as they were. Data goes from a filled database through an export tree and the writer into text,
 * and from there through the importer into a second database or back into the first. Whole exports
 * or whole database dumps are then compared. The answer about embedded libraries and the message
 * list belong to the whole program, so a test installs its answer before an import that needs one
 * and clears the messages before it counts them.
 */
#include "FilesFixture.h"

#include "files/common/FunctionTree.h"
#include "files/function/FunctionFileImport.h"
#include "files/function/FunctionFileWriter.h"
#include "foundation/text/FileRewrite.h"
#include "platform/SqliteConnection.h"
#include "platform/WriteGate.h"

#include <cstdlib>

namespace {

using namespace filestest;

constexpr std::int32_t kAdd = 2;
// Above 9 so that orders with two digits occur. The first test looks for rule 12 by name, so a
// smaller number fails there.
constexpr int kManyRules = 12;
// The length is given because the text holds a zero byte, at which construction from a plain
// literal would stop. 30 counts the 29 characters written here and the literal's closing zero. The
// literal is split after the first escape because E is a hexadecimal digit and would be read as
// part of it.
const std::string kLibraryBytes = std::string("\x7f"
                                              "ELF fake library\n\0\x01\x02 bytes\r\n",
                                              30);

// Every kind of definition a function file carries.
class FunctionFileRoundTrip : public FunctionDatabaseFixture {
protected:
    // Adds things in order of use, since later calls need the ids that earlier ones return. The
    // export of this content is compared with all-kinds.vqf byte by byte, so a change here needs
    // that file renewed; the scan test of FunctionSelection reads it too.
    void BuildAllKinds(CMDBDatabase& db)
    {
        const auto formulas = AddGroup(db, "My Formulas", kFunctionDefFunction, "Formulas\r\nof mine");
        const auto systems = AddGroup(db, "My Systems", kFunctionDefSystem);
        const auto libraries = AddGroup(db, "Library Functions", kFunctionDefFunction, "Native code");
        const auto alerts = AddGroup(db, "My Alerts", kFunctionDefAlert);

        const auto doubleIt = AddDefinition(db, formulas, kFunctionDefFunction, "Double It", "DoubleIt");
        AddInput(db, doubleIt, 1, "Value", kFunctionInputNumeric, 0.0);
        // A pair is an input column and a number. {1, 0.0} takes column 1, {0, 2.0} names no
        // column and supplies the constant, so this step is column 1 times 2.
        AddStep(db, doubleIt, 1, kMultiply, {{1, 0.0}, {0, 2.0}});

        const auto nested = AddDefinition(db, formulas, kFunctionDefFunction, "Nested Sum", "NestedSum", 0, 0,
                                          kFunctionDefLocked | kFunctionDefHasBuffer);
        // The notes contain a line that reads like an end marker, the same line with a tilde, and
        // an empty line. All three have to come back as plain text, or the second export would
        // differ from the first.
        SetDefinitionText(db, nested, "First line\r\nSecond line",
                          "Note one\r\nEND OF NOTES\r\n~END OF NOTES\r\n\r\nlast");
        AddInput(db, nested, 1, "Series", kFunctionInputSeries);
        AddInput(db, nested, 2, "Period", kFunctionInputInteger, 10.0, 2.0, 50.0);
        AddStep(db, nested, 1, doubleIt, {{1, 0.0}});
        AddStep(db, nested, 2, kAdd, {{-1, 0.0}, {0, 0.5}}, kFunctionStepBufferProp);

        const auto system = AddDefinition(db, systems, kFunctionDefSystem, "Breakout", "Breakout");
        AddInput(db, system, 1, "Price", kFunctionInputSeries);
        // Rule sets have group 0 and are tied to their owner by id and order. The selection name
        // holds the owner's id as well: were the system 1000, this one would be 1000-1. That name
        // depends on the database, ~RS1 does not.
        const auto first = AddDefinition(db, 0, kFunctionDefRuleSet, std::to_string(system) + "-1", "~RS1", system, 1);
        const auto second = AddDefinition(db, 0, kFunctionDefRuleSet, std::to_string(system) + "-2", "~RS2", system, 2);
        AddStep(db, system, 1, first, {{1, 0.0}});
        AddStep(db, system, 2, second, {{1, 0.0}});
        // Rule and step share the number. With order 10 the rule's name ends in -10, its formula
        // name is ~R10, it adds 10 to column 1, and step 10 of the rule set performs it. The
        // constant differs from rule to rule, so swapped rules would show in the export.
        for (short order = 1; order <= kManyRules; ++order) {
            const auto rule =
                AddDefinition(db, 0, kFunctionDefRule, std::to_string(first) + "-" + std::to_string(order),
                              "~R" + std::to_string(order), first, order);
            AddStep(db, rule, 1, kAdd, {{1, 0.0}, {0, static_cast<double>(order)}});
            AddStep(db, first, order, rule, {{1, 0.0}});
        }
        const auto lastRule = AddDefinition(db, 0, kFunctionDefRule, std::to_string(second) + "-1", "~R1", second, 1);
        AddStep(db, lastRule, 1, kMultiply, {{1, 0.0}, {0, -1.25}});
        AddStep(db, second, 1, lastRule, {{1, 0.0}});

        const auto alert = AddDefinition(db, alerts, kFunctionDefAlert, "Price Alert", "PriceAlert");
        AddInput(db, alert, 1, "Level", kFunctionInputFloat, 100.5);
        AddStep(db, alert, 1, kAdd, {{1, 0.0}, {0, 1.0}}, kFunctionStepBufferRecalc);

        const std::string folder = foundation::App().GetUserFunctionDllDirectory();
        fs::create_directories(folder);
        WriteFile(fs::path(folder) / "extlib.so", kLibraryBytes);
        for (const char* name : {"Ext One", "Ext Two"}) {
            // Index 4 is the first letter after the blank: O in Ext One gives ExtOne, T in Ext Two
            // gives ExtTwo.
            const auto ext =
                AddDefinition(db, libraries, kFunctionDefFunction, name,
                              std::string("Ext") + (name[4] == 'O' ? "One" : "Two"), 0, 0, kFunctionDefExternalDll);
            AddInput(db, ext, 1, "In", kFunctionInputNumeric, 0.0);
            // Both definitions get a row for the same library, which lets the tests see that its
            // bytes are embedded and confirmed once. The fields are set between AddNew and Update
            // because Update stores the row.
            CMDBFunctionDLLsSet library(&db);
            library.Open();
            library.AddNew();
            library.m_functionDefId = ext;
            library.m_flags = 0x3000;
            library.m_functionPrefix = "ext_";
            library.m_dllName = "extlib";
            library.m_dllPath = folder;
            library.Update();
        }
    }

    // A failed write is reported with EXPECT_TRUE because the ASSERT macros return without a value
    // and do not compile in a function that returns a string. The caller then gets whatever was
    // written so far.
    std::string ExportAll(CMDBDatabase& db)
    {
        auto root = files::BuildFunctionExportTree(db, "Root", false);
        std::ostringstream out;
        files::FunctionFileWriter writer(db);
        EXPECT_TRUE(writer.WriteFunctionFile(*root, out, files::FunctionFileWriter::kCurrentFileVersion, 0, false));
        return out.str();
    }

    bool Import(CMDBDatabase& db, const std::string& text, std::string& error)
    {
        std::istringstream in(text);
        files::FunctionFileImport import(db);
        return import.ImportFunctionFile(in, nullptr, 0, error, false, nullptr, false, nullptr, "all.vqf");
    }
};

TEST_F(FunctionFileRoundTrip, ExportImportExportGivesTheSameBytes)
{
    // The file embeds a library, so without an agreeing answer the import further down would be
    // refused. The answer is installed by address and has to outlive the imports that ask it.
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);
    BuildAllKinds(m_db);
    const std::string exported = ExportAll(m_db);
    const fs::path golden = GoldenDir() / "all-kinds.vqf";
    // Setting this variable renews the golden file from the present export. The comparison after
    // it then holds by construction, so such a run says nothing about whether the format has
    // changed.
    if (std::getenv("ORVANTA_UPDATE_GOLDEN"))
        WriteFile(golden, exported);
    EXPECT_EQ(exported, ReadFile(golden));
    // A text file of the Windows kind around the library's bytes, which are embedded once, unchanged.
    const FileParts parts = SplitEmbeddedBytes(exported);
    EXPECT_TRUE(TextLinesEndWithCrLf(parts));
    EXPECT_EQ(parts.bytes, std::vector<std::string>{kLibraryBytes});

    CMDBDatabase& empty = NewDatabase("second");
    std::string error;
    ASSERT_TRUE(Import(empty, exported, error)) << error;
    EXPECT_EQ(ExportAll(empty), exported);
    // The user saw the one library once, by name, size and digest.
    ASSERT_EQ(agree.m_shown.size(), 1u);
    EXPECT_EQ(agree.m_shown[0].name, "extlib");
    EXPECT_EQ(agree.m_shown[0].size, static_cast<std::int64_t>(kLibraryBytes.size()));
    EXPECT_EQ(agree.m_shown[0].sha256.size(), 64u);
    EXPECT_EQ(ReadFile(m_root / "second/Functions/extlib.so"), kLibraryBytes);

    // Twelve rules keep twelve names and orders: 10 is not 0 and 11 is not 1.
    const auto system = FindDefinition(empty, "Breakout");
    // The names of rule sets and rules contain ids of this database, so they are built from what
    // was found here and not taken over from the first database.
    const auto ruleSet = FindDefinition(empty, std::to_string(system) + "-1");
    ASSERT_NE(ruleSet, 0);
    for (int order : {1, 10, 11, 12})
        EXPECT_NE(FindDefinition(empty, std::to_string(ruleSet) + "-" + std::to_string(order)), 0) << order;
}

// Files written with line feeds alone (by an earlier version or an editor) read like their CR LF form.
TEST_F(FunctionFileRoundTrip, ALineFeedFileImportsLikeItsCrLfForm)
{
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);
    BuildAllKinds(m_db);
    const std::string exported = ExportAll(m_db);
    // The embedded bytes are split off first so that only line ends of the text are converted; the
    // library has a CR LF of its own that must survive.
    const std::string lineFeeds = WithLineFeeds(SplitEmbeddedBytes(exported));
    // Proves the conversion before it is used: the first CR LF in the file has to be the one
    // inside the library, 27 bytes after the library's start. One left in the text before it would
    // be found earlier.
    ASSERT_EQ(lineFeeds.find("\r\n"), lineFeeds.find(kLibraryBytes) + kLibraryBytes.find("\r\n"));

    CMDBDatabase& other = NewDatabase("second");
    std::string error;
    ASSERT_TRUE(Import(other, lineFeeds, error)) << error;
    EXPECT_EQ(ExportAll(other), exported);
    EXPECT_EQ(ReadFile(m_root / "second/Functions/extlib.so"), kLibraryBytes);
}

TEST_F(FunctionFileRoundTrip, AFailingImportLeavesTheDatabaseAsItWas)
{
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);
    BuildAllKinds(m_db);
    std::string text = ExportAll(m_db);
    // The same file with a definition at its end that performs a function nobody has: the earlier
    // definitions replace existing ones (children deleted) before the failure is met.
    const auto end = text.rfind("END OF FUNCTION FILE");
    text.insert(end, "GROUP: Late\n   G_TYPE: function\n\nFUNCTION: Broken\n   FORMULA: Broken\n\n"
                     "   STEP: 1\n      PERFORM: NoSuchFunction\n\n      INPUT VALUE: 1\n\n");
    // Removed after the export, which needed its bytes, and before the import. The import then has
    // to place the file itself, so its absence at the end shows that the placing was undone.
    fs::remove(m_work / "Functions/extlib.so");
    const std::string before = DumpDatabase(m_db);
    std::string error;
    EXPECT_FALSE(Import(m_db, text, error));
    EXPECT_EQ(error, "Reference to unknown function: NoSuchFunction");
    EXPECT_EQ(DumpDatabase(m_db), before);
    // The library that the failed import had placed is gone again.
    EXPECT_FALSE(fs::exists(m_work / "Functions/extlib.so"));
}

TEST_F(FunctionFileRoundTrip, EmbeddedLibrariesNeedTheUsersConsent)
{
    BuildAllKinds(m_db);
    const std::string text = ExportAll(m_db);
    CMDBDatabase& empty = NewDatabase("second");
    const std::string before = DumpDatabase(empty);
    std::string error;
    // Headless: nobody to ask, nothing installed.
    EXPECT_FALSE(Import(empty, text, error));
    EXPECT_EQ(DumpDatabase(empty), before);
    ScriptedLibraryConfirmation refuse(false);
    files::InstallLibraryConfirmation(&refuse);
    EXPECT_FALSE(Import(empty, text, error));
    // One question for the whole file, although two definitions use the library. The headless
    // import is not counted, as this object was not installed then.
    EXPECT_EQ(refuse.m_asked, 1);
    EXPECT_EQ(refuse.m_fileName, "all.vqf");
    EXPECT_EQ(DumpDatabase(empty), before);
    EXPECT_FALSE(fs::exists(m_root / "second/Functions/extlib.so"));
}

} // namespace

namespace {

using namespace filestest;

class FunctionFileEdges : public FunctionDatabaseFixture {};

TEST_F(FunctionFileEdges, RefusalsOfTheExportAndTheImport)
{
    files::FunctionFileWriter writer(m_db);
    // A built-in function is not offered outside the diagnostic mode: no file is left.
    const fs::path builtIn = m_root / "add.vqf";
    EXPECT_FALSE(writer.ExportFunctionDefToFile(2, builtIn.string(), files::FunctionFileWriter::kCurrentFileVersion));
    EXPECT_FALSE(fs::exists(builtIn));

    // A library definition cannot go into a version 1 file: nothing is written.
    const auto group = AddGroup(m_db, "Native", kFunctionDefFunction);
    const auto ext = AddDefinition(m_db, group, kFunctionDefFunction, "Ext", "Ext", 0, 0, kFunctionDefExternalDll);
    {
        CMDBFunctionDLLsSet library(&m_db);
        library.Open();
        library.AddNew();
        library.m_functionDefId = ext;
        library.m_dllName = "missinglib";
        library.m_dllPath = foundation::App().GetUserFunctionDllDirectory();
        library.Update();
    }
    auto root = files::BuildFunctionExportTree(m_db, "Root", false);
    std::ostringstream versionOne;
    EXPECT_FALSE(writer.WriteFunctionFile(*root, versionOne, 1, 0, false));
    EXPECT_TRUE(versionOne.str().empty());
    // A missing library file leaves its block without bytes; the export succeeds.
    const fs::path one = m_root / "ext.vqf";
    ASSERT_TRUE(writer.ExportFunctionDefToFile(ext, one.string(), files::FunctionFileWriter::kCurrentFileVersion));
    const std::string text = ReadFile(one);
    EXPECT_NE(text.find("   DLLNAME: missinglib\r\n\r\nEND OF FUNCTION FILE\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("FUNCTIONDLL_CODEBEGIN"), std::string::npos);

    // A file of a later version is refused before any group is read.
    const std::string before = DumpDatabase(m_db);
    // Apart from the 3 in its first line this text equals the one used for the lock below, so the
    // version is the one reason for the refusal.
    std::istringstream later("Orvanta Function File v.3\nGROUP: New\n   G_TYPE: function\n\n"
                             "FUNCTION: F\n   FORMULA: F\n\nEND OF FUNCTION FILE\n");
    files::FunctionFileImport import(m_db);
    std::string error;
    EXPECT_FALSE(import.ImportFunctionFile(later, nullptr, 0, error, false, nullptr, false, nullptr));
    EXPECT_EQ(error, "File created with later version of Orvanta.");
    EXPECT_EQ(DumpDatabase(m_db), before);

    // Another program holds the function database's write lock: nothing is imported, and why is told.
    std::istringstream held("Orvanta Function File v.2\nGROUP: New\n   G_TYPE: function\n\n"
                            "FUNCTION: F\n   FORMULA: F\n\nEND OF FUNCTION FILE\n");
    // Refused after a short patience, not the default's seconds.
    const platform::ScopedWritePatience refusing(std::chrono::milliseconds(200));
    platform::SqliteConnection hold(m_db.GetName(), platform::SqliteConnection::Options{});
    // BEGIN IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would take it only at the
    // first write, and the import would find nothing in its way.
    hold.Exec("BEGIN IMMEDIATE");
    files::FunctionFileImport refused(m_db);
    EXPECT_FALSE(refused.ImportFunctionFile(held, nullptr, 0, error, false, nullptr, false, nullptr));
    hold.Exec("ROLLBACK");
    EXPECT_EQ(error, "The functions could not be imported because the function database is in use by another "
                     "program.");
    EXPECT_EQ(DumpDatabase(m_db), before);
}

// An export over a file the user already has replaces it only with a whole file: a refusal, a
// full disk or a folder in the way leave what was there, and a failed write is reported.
TEST_F(FunctionFileEdges, AFailedExportKeepsTheFileThatWasThere)
{
    const auto group = AddGroup(m_db, "My Formulas", kFunctionDefFunction);
    const auto doubleIt = AddDefinition(m_db, group, kFunctionDefFunction, "Double It", "DoubleIt");
    AddInput(m_db, doubleIt, 1, "Value", kFunctionInputNumeric, 0.0);
    AddStep(m_db, doubleIt, 1, kMultiply, {{1, 0.0}, {0, 2.0}});
    constexpr int kVersion = files::FunctionFileWriter::kCurrentFileVersion;
    files::FunctionFileWriter writer(m_db);
    const fs::path target = m_root / "mine.vqf";
    // The test relies on the export writing to this path first: a link planted here catches its
    // output, and anything left behind would be found here.
    const std::string temporary = foundation::TemporaryPathBeside(target.string());
    const std::string kept = "my older functions\r\n";
    const std::string prefix = "Processing of " + target.string() + " failed because ";

    struct Case {
        const char* what;
        std::int32_t id;
        bool fullDisk;
        std::string message; // empty: the refusal is not reported
    };
    const Case cases[] = {
        {"a definition not offered", kAdd, false, ""},
        {"a full disk", doubleIt, true, prefix + "the file could not be written; the disk may be full"},
    };
    for (const auto& c : cases) {
        // /dev/full is a Linux device on which writes fail for lack of space; where it does not
        // exist the case is left out.
        if (c.fullDisk && !fs::exists("/dev/full"))
            continue;
        WriteFile(target, kept);
        // Through the link the export writes to the device, so it meets a full disk without one
        // being filled.
        if (c.fullDisk)
            fs::create_symlink("/dev/full", temporary);
        foundation::App().ClearMessages();
        EXPECT_FALSE(writer.ExportFunctionDefToFile(c.id, target.string(), kVersion)) << c.what;
        EXPECT_EQ(ReadFile(target), kept) << c.what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << c.what;
        const auto messages = foundation::App().Messages();
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty()) << c.what;
        } else {
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0].text, c.message) << c.what;
        }
    }

    // A folder with something in it where the file should go cannot be replaced.
    const fs::path folder = m_root / "folder.vqf";
    fs::create_directories(folder);
    // The file inside makes the folder non-empty, so it cannot give way to a file as an empty one
    // might.
    WriteFile(folder / "inside", kept);
    foundation::App().ClearMessages();
    EXPECT_FALSE(writer.ExportFunctionDefToFile(doubleIt, folder.string(), kVersion));
    EXPECT_EQ(ReadFile(folder / "inside"), kept);
    EXPECT_FALSE(fs::exists(foundation::TemporaryPathBeside(folder.string())));
    ASSERT_EQ(foundation::App().Messages().size(), 1u);
    // rfind with position 0 can match only at the very beginning, so this tests a prefix. The
    // reason after the colon is left open.
    EXPECT_EQ(foundation::App().Messages()[0].text.rfind(
                  "Processing of " + folder.string() + " failed because the written file could not replace it: ", 0),
              0u);

    // A whole export replaces the older file with the bytes the writer gives.
    auto root = files::BuildFunctionExportTree(m_db, "Root", false);
    // Marks the one definition and cuts away the rest, which gives the tree that the export of a
    // single id has to match. Pruning goes by the marks, so they are set first.
    root->CheckNodesInIdList({doubleIt});
    root->PruneUnchecked();
    std::ostringstream expected;
    ASSERT_TRUE(writer.WriteFunctionFile(*root, expected, kVersion, 0, false));
    ASSERT_TRUE(writer.ExportFunctionDefToFile(doubleIt, target.string(), kVersion));
    EXPECT_EQ(ReadFile(target), expected.str());
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

} // namespace

namespace {

using namespace filestest;

// A file that defines one system twice, an empty rule set of the first between them: the second
// definition replaces the first (with the rule set) and the import says so; it reports only
// definitions that are in the database afterwards.
TEST_F(FunctionFileEdges, ASystemDefinedTwiceReportsOnlyWhatRemains)
{
    const std::string system = "SYSTEM: Breakout\n   FORMULA: Breakout\n\n   INPUT: Price\n      TYPE: series\n\n";
    const std::string step = "   STEP: 1\n      PERFORM:  RULESET: 1\n\n      INPUT COLUMN: 1\n\n";
    const std::string head = "Orvanta Function File v.2\nGROUP: My Systems\n   G_TYPE: system\n\n";
    // The first block with and without a step that performs its rule set.
    for (const std::string& first : {system, system + step}) {
        // Both rounds use the same database, so in the second one Breakout exists already. One
        // notice is still expected, because it concerns two definitions within one file and not
        // the replacing of an older one.
        SCOPED_TRACE(first);
        std::istringstream in(head + first + " RULESET: 1\n\n" + system + "END OF FUNCTION FILE\n");
        files::FunctionFileImport import(m_db);
        std::string error;
        foundation::App().ClearMessages();
        ASSERT_TRUE(import.ImportFunctionFile(in, nullptr, 0, error, false, nullptr, false, nullptr, "twice.vqf"))
            << error;
        auto exists = [&](std::int32_t id) {
            CMDBFunctionDefsSet set(&m_db);
            set.SetFilterId("[Function Def ID]", id);
            set.Open();
            return !set.IsEOF();
        };
        for (const auto id : import.GetCreatedIds())
            EXPECT_TRUE(exists(id)) << id;
        ASSERT_NE(import.GetLastImportedDefId(), 0);
        EXPECT_TRUE(exists(import.GetLastImportedDefId()));
        CMDBFunctionDefsSet ruleSets(&m_db);
        // The later block has no rule set of its own, so a row owned by the last definition would
        // be a leftover of the first block.
        ruleSets.SetFilterId(CMDBFunctionDefsTable::kPrimaryFunctionDefId, import.GetLastImportedDefId());
        ruleSets.Open();
        EXPECT_TRUE(ruleSets.IsEOF()) << "the rule set went with the first definition";
        ASSERT_EQ(import.GetNotices().size(), 1u);
        EXPECT_EQ(import.GetNotices()[0], "\"Breakout\" is defined twice in twice.vqf: the later definition replaced "
                                          "the earlier one with its inputs, steps, rule sets and rules.");
        bool told = false;
        for (const auto& message : foundation::App().Messages())
            told = told || message.text == import.GetNotices()[0];
        EXPECT_TRUE(told);
    }
}

} // namespace
