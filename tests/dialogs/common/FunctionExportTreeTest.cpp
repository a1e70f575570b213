// The function export tree over a copy of the installed function database.

#include "dialogs/common/checktree/FunctionExportTree.h"

#include "BuildDir.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test works on its own fresh copy of the seed database, so rows can be inserted without
// touching the seed itself.
class FunctionExportTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path seed = testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb";
        // A fatal failure in SetUp keeps the test body from running, so a missing seed is reported
        // once and not as a row of later errors.
        ASSERT_TRUE(std::filesystem::exists(seed)) << "the build makes the seed";
        const std::filesystem::path copy = std::filesystem::path(::testing::TempDir()) / "FunctionExportTree.mdb";
        // A copy left by an earlier run is overwritten; otherwise its inserted rows would clash
        // with the ids used here.
        std::filesystem::copy_file(seed, copy, std::filesystem::copy_options::overwrite_existing);
        m_database.Open(copy.string(), false, false);
    }
    void TearDown() override { m_database.Close(); }

    // The test's own rows, with the ids it names (the record set would number them itself).
    void AddDefinition(std::int32_t id, std::int32_t group, short type, const std::string& name, std::int32_t flags)
    {
        // The table and column names contain spaces, which is why they stand in square brackets.
        m_database.Execute("INSERT INTO [Function Defs] ([Function Def ID], [Function Group ID], [Type], "
                           "[Name In Selection], [Flags]) VALUES (" +
                           std::to_string(id) + ", " + std::to_string(group) + ", " + std::to_string(type) + ", '" +
                           name + "', " + std::to_string(flags) + ")");
    }

    CMDBDatabase m_database;
};

TEST_F(FunctionExportTreeTest, OnlyUserDefinitionsAppearUnderTheirGroups)
{
    // Only built-in definitions: no category outside the diagnostic mode.
    EXPECT_EQ(BuildFunctionExportTree(m_database, "Root", false)->GetChildCount(), 0);
    const auto diagnostic = BuildFunctionExportTree(m_database, "Root", true);
    ASSERT_GT(diagnostic->GetChildCount(), 0);
    EXPECT_EQ(diagnostic->GetFirstChild()->m_name, "Functions");

    // Zeta goes in before Alpha, both by row and by id, so that finding Alpha first proves the
    // sort by name. The rule set and the seeded definition must not show up outside the diagnostic
    // mode.
    AddDefinition(10002, 1, kDefinitionFunction, "Zeta", kFunctionDefExternalDll);
    AddDefinition(10001, 1, kDefinitionFunction, "Alpha", 0);
    AddDefinition(10003, 1, kDefinitionRuleSet, "Rules", 0);
    AddDefinition(10004, 1, kDefinitionFunction, "Seeded", kFunctionDefFromSeed);
    const auto tree = BuildFunctionExportTree(m_database, "Root", false);
    ASSERT_EQ(tree->GetChildCount(), 1);
    const CCheckTreeNode* functions = tree->GetFirstChild();
    EXPECT_EQ(functions->m_name, "Functions");
    ASSERT_EQ(functions->GetChildCount(), 1);
    const CCheckTreeNode* group = functions->GetFirstChild();
    EXPECT_EQ(group->m_name, "Arithmetic");
    // For these nodes m_name is the label shown, while GetName gives the database id as text.
    EXPECT_EQ(group->GetName(), "1");
    EXPECT_TRUE(group->StaysCollapsed());
    ASSERT_EQ(group->GetChildCount(), 2);
    // The cast is not checked at run time; it relies on the children of a group being definition
    // nodes.
    const auto* alpha = static_cast<const CExportFunctionTreeNode*>(group->GetFirstChild());
    EXPECT_EQ(alpha->m_name, "Alpha") << "definitions by selection name";
    EXPECT_EQ(alpha->GetName(), "10001");
    EXPECT_EQ(alpha->m_state, kCheckUnchecked);
    EXPECT_TRUE(tree->AnyNodeFlagged()) << "Zeta needs a newer function file";
    EXPECT_TRUE(tree->CheckNodesInIdList({10002}));
    // Only the listed definition is checked, so Alpha stays out of the count.
    EXPECT_EQ(tree->CountCheckedById(kCheckTreeDefinitionType), 1);
}

} // namespace
