/*
 * Checks what decides which definitions of a function file reach a database: the update of the
 * system functions from a seed file in the install directory, the scan that marks a file's
 * definitions beforehand, and the import of several files in one call. The update speaks to the
 * user through a host object, here a scripted one that answers and records. A scan fills a file
 * node with groups and definitions that carry a state and a failure text, and the import of
 * several files works on such nodes, so a file is loaded into its node first. One test runs the
 * update with the processing managers started and therefore drains their dispatcher itself.
 */
#include "FilesFixture.h"

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "files/common/FunctionTree.h"
#include "files/function/FunctionFileSelection.h"
#include "foundation/dao/DaoRecordset.h"
#include "processing/MainThreadDispatcher.h"
#include "processing/ProcessingServices.h"
#include "processing/data/DataManager.h"
#include "support/PortfolioBuilder.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace filestest;

// Puts questions, information and warnings into one list as caption, bar and text, so a test can
// check wording and order across the kinds; the list does not tell which kind a box was. A
// question gets the same answer until m_answer is changed.
class ScriptedUpdateHost : public files::SystemFunctionUpdateHost {
public:
    bool AskYesNo(const std::string& caption, const std::string& text) override
    {
        m_boxes.push_back(caption + "|" + text);
        return m_answer;
    }
    void ShowInformation(const std::string& caption, const std::string& text) override
    {
        m_boxes.push_back(caption + "|" + text);
    }
    void ShowWarning(const std::string& caption, const std::string& text) override
    {
        m_boxes.push_back(caption + "|" + text);
    }
    bool m_answer = true;
    std::vector<std::string> m_boxes;
};

// 500 before the bar is the id the definition must get, and Spread is both its name and its
// formula name. The two INPUT blocks are what the stored number of inputs is later compared with.
const std::string kSeedText = "Orvanta Function Seed File v.2\n"
                              "GROUP: Spreads\n   G_TYPE: function\n   G_LOCKED\n\n"
                              "IFUNCTION: 500|Spread\n   FORMULA: Spread\n   DESC: High minus low.\n\n"
                              "   INPUT: High\n      TYPE: series\n\n   INPUT: Low\n      TYPE: series\n\n"
                              "END OF FUNCTION FILE\n";

class FunctionSelection : public FunctionDatabaseFixture {
protected:
    // The base runs first because m_root comes from it. The install directory is a setting of the
    // whole program, which is why TearDown takes it back.
    void SetUp() override
    {
        FunctionDatabaseFixture::SetUp();
        m_install = m_root / "install";
        fs::create_directories(m_install);
        foundation::App().SetInstallDirectory(m_install.string() + "/");
    }
    void TearDown() override
    {
        foundation::App().SetInstallDirectory({});
        FunctionDatabaseFixture::TearDown();
    }
    fs::path m_install;
};

TEST_F(FunctionSelection, TheSystemUpdateRenamesAClashingUserFunctionAndKeepsIt)
{
    const auto group = AddGroup(m_db, "Mine", kFunctionDefFunction);
    // Selection name and formula name both equal those of the seed's definition, so both have to
    // change: Spread becomes Spread #2 in the one and Spread_2 in the other.
    const auto mine = AddDefinition(m_db, group, kFunctionDefFunction, "Spread", "Spread");
    AddInput(m_db, mine, 1, "Value", kFunctionInputNumeric, 0.0);
    AddStep(m_db, mine, 1, kMultiply, {{1, 0.0}, {0, 2.0}});
    WriteFile(m_install / "BWVQSeed.vqf", kSeedText);

    ScriptedUpdateHost host;
    ASSERT_TRUE(files::CheckSystemFunctionUpdate(m_db, nullptr, host));
    ASSERT_EQ(host.m_boxes.size(), 3u);
    EXPECT_EQ(host.m_boxes[0].substr(0, host.m_boxes[0].find('|')), "Update System Functions?");
    EXPECT_EQ(host.m_boxes[1],
              "User Functions Modified|The names of the following functions were modified since they\n"
              "duplicated the names of new system functions that were imported:\n\n\tSpread #2 (Spread_2)"
              "\n\nNote: Any solutions using these functions may not resolve properly."
              "\nThe functions associated with invalidated solutions can be updated"
              "\nby updating the solution from its definition field.");
    EXPECT_EQ(host.m_boxes[2], "Update Complete|The system functions have been updated.");

    // The user's definition keeps its id, and with it the fields and steps that use it.
    EXPECT_EQ(FindDefinition(m_db, "Spread #2"), mine);
    EXPECT_EQ(FindDefinition(m_db, "Spread_2", true), mine);
    EXPECT_EQ(FindDefinition(m_db, "Spread"), 500);
    CMDBFunctionStepsSet step(&m_db);
    step.SetFilterId("[Function Def ID]", mine);
    step.Open(kDaoReadOnly);
    ASSERT_FALSE(step.IsEOF());
    EXPECT_EQ(step.m_performFunctionDefId, kMultiply);
    step.Close();
    CMDBFunctionDefsSet system(&m_db);
    system.SetFilterId("[Function Def ID]", 500);
    system.Open(kDaoReadOnly);
    // The mask drops other flags, and the comparison demands both bits; testing the masked value
    // for non-zero would pass with either one.
    EXPECT_EQ(system.m_flags & (kFunctionDefLocked | kFunctionDefFromSeed), kFunctionDefLocked | kFunctionDefFromSeed);
    EXPECT_EQ(system.m_numberOfInputs, 2);
    system.Close();

    // Done: the next start does not ask again; "No" would have asked again.
    ScriptedUpdateHost again;
    EXPECT_FALSE(files::CheckSystemFunctionUpdate(m_db, nullptr, again));
    EXPECT_TRUE(again.m_boxes.empty());
}

// The update of the system functions holds the data manager only while it runs: a series queued
// afterwards is served.
TEST_F(FunctionSelection, TheDataManagerServesWhatIsQueuedAfterTheSystemUpdate)
{
    using namespace std::chrono_literals;
    WriteFile(m_install / "BWVQSeed.vqf", kSeedText);
    // Pool and dispatcher are declared before the services that get pointers to them. C++ destroys
    // locals in reverse order, so they outlive the services.
    CDatabaseManager pool;
    processing::QueuedMainThreadDispatcher dispatcher;
    processing::ProcessingServices::Parts parts;
    parts.pool = &pool;
    parts.dispatcher = &dispatcher;
    parts.pauseStep = 1ms;
    processing::ProcessingServices services(parts);
    services.SetWorkDirectory(m_work.string() + "/");
    services.SetInstallDirectory(m_install.string() + "/");
    // From here foundation::App() leads to these services, so the request queued below reaches
    // their data manager. The previous ones are put back at the end for the tests that follow.
    foundation::AppServices* previous = foundation::InstallAppServices(&services);
    CUDBDatabase* portfolio = pool.AcquirePortfolioDatabase("T", kAcquireNoMessageBox | CUDBDatabase::kOpenCreate |
                                                                     CUDBDatabase::kOpenCheckSchema);
    ASSERT_NE(portfolio, nullptr);
    // The flag alone, without the queuing a membership change adds: the series waits for the test's own request.
    const long added = testsupport::PortfolioBuilder(*portfolio).AddSeries("S");
    EXPECT_EQ(portfolio->StoreSeriesSettings(added, {.flags = CUDBDataSet::kFlagGroupUpdatePending}, true),
              database::SeriesSettingsCheck::kStored);
    // Opens a new recordset on each call, so that the loop below sees what has been written in the
    // meantime.
    auto seriesFlags = [&] {
        CDaoRecordset set(portfolio);
        set.Open(kScan, "SELECT [Data ID], [Flags] FROM [Data] WHERE [Ticker] = 'S'");
        return std::pair{static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()),
                         static_cast<long>(set.GetFieldVariantByIndex(1).AsInt())};
    };
    services.StartManagers();

    ScriptedUpdateHost host;
    ASSERT_TRUE(files::CheckSystemFunctionUpdate(m_db, nullptr, host));
    ASSERT_EQ(FindDefinition(m_db, "Spread"), 500) << "the import ran";
    // A count above 0 would mean a suspend without its resume, and the request queued next would
    // be left waiting.
    EXPECT_EQ(services.DataManager()->GetSuspendCount(), 0);

    const long series = seriesFlags().first;
    foundation::App().QueueSeriesUpdate(series);
    // Waits for at most 5000 rounds of at least 1 ms and stops as soon as the flag is gone. Work
    // queued for the main thread runs when this thread drains it, so sleeping alone could wait in
    // vain.
    for (int i = 0; i < 5000 && (seriesFlags().second & CUDBDataSet::kFlagGroupUpdatePending) != 0; ++i) {
        dispatcher.Drain();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(seriesFlags().second & CUDBDataSet::kFlagGroupUpdatePending, 0) << "the series was served";

    // The managers stop first, then what they had queued runs, and only then is the portfolio
    // given back, since either could still use it.
    EXPECT_TRUE(services.ShutdownManagers(0).empty());
    dispatcher.DrainAll();
    pool.ReleaseDatabase("T", portfolio);
    foundation::InstallAppServices(previous);
}

TEST_F(FunctionSelection, TheScanMarksWhatExistsAndWhatCannotBeImported)
{
    const auto group = AddGroup(m_db, "Mine", kFunctionDefFunction);
    AddDefinition(m_db, group, kFunctionDefFunction, "Plain", "Plain");
    AddDefinition(m_db, group, kFunctionDefFunction, "Locked", "Locked", 0, 0, kFunctionDefLocked);
    // The program's own protection holds even where the user's lock was lost.
    AddDefinition(m_db, group, kFunctionDefFunction, "Built In", "BuiltIn", 0, 0, kFunctionDefFromSeed);
    AddDefinition(m_db, group, kFunctionDefSystem, "Other Kind", "OtherKind");
    // The formula names given here for Locked, Built In and Other Kind differ from those in the
    // database, so their marks have to come from the selection name. The group has the type system
    // here but function in the database, which makes it an Incorrect Type.
    const std::string text = "Orvanta Function File v.2\n"
                             "FUNCTION: Before Any Group\n   FORMULA: Early\n\n"
                             "GROUP: Mine\n   G_TYPE: system\n\n"
                             "FUNCTION: Plain\n   FORMULA: Plain\n\n"
                             "FUNCTION: Locked\n   FORMULA: LockedToo\n\n"
                             "FUNCTION: Built In\n   FORMULA: BuiltInToo\n\n"
                             "FUNCTION: Other Kind\n   FORMULA: Other\n\n"
                             "FUNCTION: Fresh\n   FORMULA: Fresh\n\n"
                             "END OF FUNCTION FILE\n";
    // Line feeds alone, and CR LF as the program writes them, read the same.
    for (const bool crLf : {false, true}) {
        SCOPED_TRACE(crLf ? "CR LF" : "LF");
        std::string lines;
        for (const char c : text)
            lines += c == '\n' && crLf ? std::string("\r\n") : std::string(1, c);
        const fs::path file = m_root / "pick.vqf";
        WriteFile(file, lines);
        files::FunctionTreeNode root(files::kTreeRoot, "Root");
        // The tree owns the node through the unique_ptr; the plain pointer is good as long as root
        // lives.
        auto* node = root.AddChild(std::make_unique<files::FunctionTreeNode>(files::kTreeFile, file.string()));
        ASSERT_TRUE(files::LoadFunctionFileTree(m_db, *node));
        ASSERT_EQ(node->GetChildren().size(), 1u) << "one section: the group's type line places it";
        const auto* mine = node->FindNode(files::kTreeGroup, "Mine");
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->GetFailure(), "Incorrect Type");
        struct Expect {
            const char* name;
            int state;
            const char* failure;
        };
        // Plain exists and may be replaced, so it starts unchecked and is left to the user; Fresh
        // is new and starts checked. The other three cannot be imported and carry the reason.
        for (const auto& e :
             {Expect{"Plain", files::kTreeUnchecked, ""}, Expect{"Locked", files::kTreeFailed, "Protected"},
              Expect{"Built In", files::kTreeFailed, "Protected"},
              Expect{"Other Kind", files::kTreeFailed, "Name Used For Another Type"},
              Expect{"Fresh", files::kTreeChecked, ""}}) {
            const auto* def = node->FindNode(files::kTreeDefinition, e.name);
            ASSERT_NE(def, nullptr) << e.name;
            EXPECT_EQ(def->GetState(), e.state) << e.name;
            EXPECT_EQ(def->GetFailure(), e.failure) << e.name;
        }
        EXPECT_EQ(node->FindNode(files::kTreeDefinition, "Before Any Group"), nullptr);
    }

    // A written file (CR LF around an embedded library) and its line-feed form give the same tree.
    const std::string written = ReadFile(GoldenDir() / "all-kinds.vqf");
    std::vector<std::string> trees;
    for (const auto& form : {written, WithLineFeeds(SplitEmbeddedBytes(written))}) {
        const fs::path file = m_root / "all.vqf";
        WriteFile(file, form);
        files::FunctionTreeNode node(files::kTreeFile, file.string());
        ASSERT_TRUE(files::LoadFunctionFileTree(m_db, node)) << node.GetFailure();
        std::string tree;
        // A std::function because a lambda held by auto cannot name itself in its own body. A node
        // gives one line, indented by one blank per level, so that two trees can be compared as
        // text.
        const std::function<void(const files::FunctionTreeNode&, int)> describe = [&](const files::FunctionTreeNode& n,
                                                                                      int depth) {
            tree += std::string(static_cast<std::size_t>(depth), ' ') + n.GetName() + "|" +
                    std::to_string(n.GetState()) + "|" + n.GetLibraryName() + "|" + n.GetFailure() + "\n";
            for (const auto& child : n.GetChildren())
                describe(*child, depth + 1);
        };
        for (const auto& child : node.GetChildren())
            describe(*child, 0);
        trees.push_back(tree);
    }
    EXPECT_NE(trees[0].find("Ext One|"), std::string::npos) << trees[0];
    EXPECT_NE(trees[0].find("|extlib|"), std::string::npos) << trees[0];
    EXPECT_EQ(trees[0], trees[1]);

    const fs::path onlyRules = m_root / "rules.vqf";
    // A rule set without a system above it is no definition to offer, and with nothing to offer
    // the file is refused.
    WriteFile(onlyRules, "Orvanta Function File v.2\nGROUP: G\n   G_TYPE: system\n\n RULESET: 1\n\n"
                         "END OF FUNCTION FILE\n");
    files::FunctionTreeNode other(files::kTreeFile, onlyRules.string());
    EXPECT_FALSE(files::LoadFunctionFileTree(m_db, other));
    EXPECT_EQ(other.GetFailure(), "Invalid function file.");
}

TEST_F(FunctionSelection, OneFailedFileOfTwoAddsOneErrorLine)
{
    const fs::path good = m_root / "good.vqf";
    const fs::path bad = m_root / "bad.vqf";
    WriteFile(good, "Orvanta Function File v.2\nGROUP: G\n   G_TYPE: function\n\n"
                    "FUNCTION: Good\n   FORMULA: Good\n\n   STEP: 1\n      PERFORM: Multiply\n\n"
                    "      INPUT VALUE: 2\n\nEND OF FUNCTION FILE\n");
    WriteFile(bad, "Orvanta Function File v.2\nGROUP: G\n   G_TYPE: function\n\n"
                   "FUNCTION: Bad\n   FORMULA: Bad\n\n   STEP: 1\n      PERFORM: Nothing\n\n"
                   "END OF FUNCTION FILE\n");
    files::FunctionTreeNode root(files::kTreeRoot, "Root");
    auto* first = root.AddChild(std::make_unique<files::FunctionTreeNode>(files::kTreeFile, good.string()));
    auto* second = root.AddChild(std::make_unique<files::FunctionTreeNode>(files::kTreeFile, bad.string()));
    ASSERT_TRUE(files::LoadFunctionFileTree(m_db, *first));
    // The scan accepts bad.vqf although its step performs an unknown function; that reference is
    // found missing only by the import.
    ASSERT_TRUE(files::LoadFunctionFileTree(m_db, *second));
    std::string error;
    // The call gets the first node alone and yet reports on the second file, so it goes on from
    // there to the node beside it.
    EXPECT_FALSE(files::ImportFunctionFiles(m_db, nullptr, *first, 0, error, false, nullptr));
    EXPECT_EQ(error, "\nbad.vqf: Reference to unknown function: Nothing");
    // The good file stays imported although the call as a whole returns false: a failure undoes
    // the file it happened in, not the one before.
    EXPECT_NE(FindDefinition(m_db, "Good"), 0);
    EXPECT_EQ(FindDefinition(m_db, "Bad"), 0);
}

} // namespace
