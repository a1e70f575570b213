// Check-tree nodes: ownership, the searches callers run on a confirmed tree, and topology sets.

#include "dialogs/common/checktree/CheckTreeNode.h"
#include "dialogs/common/checktree/TopologyTree.h"

#include "BuildDir.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBTopologiesTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// A node that counts its destructions.
class CountedNode : public CExportDataTreeNode {
public:
    CountedNode(std::int32_t type, const std::string& name, int& destroyed)
        : CExportDataTreeNode(type, name), m_destroyed(destroyed)
    {
    }
    ~CountedNode() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

// Root (0) > group "G" (3) > series "A", "B" (4) with fields (7) "Date", "Close", "Signal".
struct ExportTree {
    std::unique_ptr<CExportDataTreeNode> root = std::make_unique<CExportDataTreeNode>(0, "Root");
    CExportDataTreeNode* group = Add(root.get(), 3, "G");
    CExportDataTreeNode* a = Add(group, 4, "A");
    CExportDataTreeNode* b = Add(group, 4, "B");

    ExportTree()
    {
        for (CExportDataTreeNode* series : {a, b})
            for (const char* field : {"Date", "Close", "Signal"})
                Add(series, 7, field);
    }
    static CExportDataTreeNode* Add(CCheckTreeNode* parent, std::int32_t type, const std::string& name)
    {
        auto* node = new CExportDataTreeNode(type, name);
        parent->AddChild(node);
        return node;
    }
};

TEST(CheckTreeNodeTest, DestroyingALinkedNodeTakesItsFollowingSiblingsButUnlinkAndDeleteDoesNot)
{
    int destroyed = 0;
    CExportDataTreeNode parent(0, "Root");
    auto* first = new CountedNode(4, "1", destroyed);
    auto* second = new CountedNode(4, "2", destroyed);
    auto* third = new CountedNode(4, "3", destroyed);
    for (CCheckTreeNode* node : {first, second, third})
        parent.AddChild(node);
    second->AddChild(new CountedNode(7, "child", destroyed));

    second->UnlinkAndDelete();
    EXPECT_EQ(destroyed, 2) << "the node and its child only";
    EXPECT_EQ(parent.GetChildCount(), 2);
    EXPECT_EQ(first->m_next, third);
    EXPECT_EQ(third->m_previous, first);

    parent.RemoveChild(first); // unlinked, not destroyed: now it owns nothing
    EXPECT_EQ(parent.GetFirstChild(), third);
    delete first;
    EXPECT_EQ(destroyed, 3);
    parent.DeleteChildren();
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(parent.GetChildCount(), 0);
}

TEST(CheckTreeNodeTest, CountFindPruneAndExtract)
{
    ExportTree tree;
    EXPECT_EQ(tree.root->GetDescendantCount(), 9);
    EXPECT_EQ(tree.group->StaysCollapsed(), false);
    EXPECT_TRUE(tree.a->StaysCollapsed());

    tree.a->m_state = kCheckUnchecked;
    EXPECT_EQ(tree.root->FindCheckedNodeById(4), tree.b);
    EXPECT_EQ(tree.root->CountCheckedById(4), 1);
    EXPECT_EQ(tree.root->CountCheckedById(7), 6) << "a node of another type is searched whatever its state";
    EXPECT_EQ(tree.root->FindCheckedNodeById(5), nullptr);

    tree.b->GetFirstChild()->m_next->m_state = kCheckUnchecked; // B's "Close"
    tree.root->PruneUnchecked();
    EXPECT_EQ(tree.group->GetChildCount(), 1);
    EXPECT_EQ(tree.group->GetFirstChild(), tree.b);
    EXPECT_EQ(tree.b->GetChildCount(), 2);
    EXPECT_EQ(tree.b->GetFirstChild()->m_state, kCheckFixed) << "\"Date\" is fixed and stays";

    CExportDataTreeNode target(0, "Fields");
    tree.root->ExtractNodesWithType(&target, 7);
    EXPECT_EQ(tree.root->GetChildCount(), 0);
    ASSERT_EQ(target.GetChildCount(), 2);
    EXPECT_EQ(target.GetFirstChild()->m_name, "Date");
    EXPECT_EQ(target.GetFirstChild()->m_parent, &target);
}

TEST(CheckTreeNodeTest, FieldChecksIdListsAndNames)
{
    ExportTree tree;
    tree.root->ClearFieldChecks();
    EXPECT_EQ(tree.root->CountCheckedById(7), 2) << "only the fixed \"Date\" fields stay selected";
    EXPECT_TRUE(tree.root->CheckFieldByName("close"));
    EXPECT_FALSE(tree.root->CheckFieldByName("Volume"));
    EXPECT_EQ(tree.root->CountCheckedById(7), 4);

    // Function trees: definitions carry their id as key text.
    CExportFunctionTreeNode root(0, 0, "Root");
    auto* category = new CExportFunctionTreeNode(2, 0, "Functions");
    auto* group = new CExportFunctionTreeNode(3, 12, "Mine");
    auto* defA = new CExportFunctionTreeNode(4, 10001, "Alpha");
    auto* defB = new CExportFunctionTreeNode(4, 10002, "Beta");
    root.AddChild(category);
    category->AddChild(group);
    group->AddChild(defA);
    group->AddChild(defB);
    EXPECT_TRUE(root.CheckNodesInIdList({10002}));
    EXPECT_EQ(defB->m_state, kCheckChecked);
    EXPECT_EQ(defA->m_state, kCheckUnchecked);
    EXPECT_EQ(group->m_state, kCheckChecked) << "an ancestor of a listed node is checked too";
    EXPECT_EQ(category->m_state, kCheckChecked);
    EXPECT_FALSE(root.CheckNodesInIdList({7}));
    EXPECT_FALSE(root.AnyNodeFlagged());
    defA->m_needsNewFileVersion = true;
    EXPECT_TRUE(root.AnyNodeFlagged());

    EXPECT_EQ(root.FindByTypeAndName(4, "Beta"), defB);
    EXPECT_EQ(root.FindByTypeAndName(4, "beta"), nullptr) << "names compare exactly";
    // A definition below a node of a higher type code is never found.
    auto* odd = new CExportFunctionTreeNode(9, 0, "Odd");
    root.AddChild(odd);
    odd->AddChild(new CExportFunctionTreeNode(4, 10003, "Hidden"));
    EXPECT_EQ(root.FindByTypeAndName(4, "Hidden"), nullptr);
}

TEST(CheckTreeNodeTest, ImportFunctionNodesFlagMatchAndFailOnce)
{
    CImportFunctionTreeNode file(1);
    auto* def = new CImportFunctionTreeNode(4);
    file.AddChild(def);
    def->m_name = "Alpha";
    def->m_dllName = "libalpha.so";
    def->m_state = kCheckUnchecked;
    def->m_exists = true;
    EXPECT_FALSE(file.MatchesName("libalpha.so"));
    file.CheckFlaggedNodes();
    EXPECT_EQ(def->m_state, kCheckChecked);
    EXPECT_TRUE(file.MatchesName("libalpha.so"));

    def->SetFailed("bad");
    def->SetFailed("worse");
    EXPECT_EQ(def->m_name, "Alpha   (bad)");
    EXPECT_EQ(def->m_message, "bad");
    EXPECT_EQ(def->m_state, kCheckFailed);
    EXPECT_FALSE(def->HasMessage()) << "a failed node shows its failure, not a message";

    file.SetCancelled();
    EXPECT_EQ(file.GetName(), "Cancelled.");
    EXPECT_EQ(file.m_state, kCheckCancelled);
}

TEST(CheckTreeNodeTest, TopologySetsRoundTripWithinIndexes1To63)
{
    CTopologyTreeNode root(CTopologyTreeNode::kRoot, 0, "Root", 0);
    auto* layers = new CTopologyTreeNode(CTopologyTreeNode::kLayers, 0x0100, "One", 0);
    root.AddChild(layers);
    std::vector<CTopologyTreeNode*> leaves;
    for (std::int32_t index : {0, 1, 31, 32, 63, 64}) {
        leaves.push_back(new CTopologyTreeNode(CTopologyTreeNode::kTopology, 0x0101, "T", index));
        layers->AddChild(leaves.back());
    }
    CTopologyTreeNode::TopologySet set{0xFFFFFFFFu, 0xFFFFFFFFu};
    root.ApplyTopologySet({0x80000002u, 0x80000000u}); // bits 1, 31 and 63
    const std::int32_t expected[] = {kCheckNotAvailable, kCheckChecked, kCheckChecked,
                                     kCheckUnchecked,    kCheckChecked, kCheckUnchecked};
    for (std::size_t i = 0; i < leaves.size(); ++i)
        EXPECT_EQ(leaves[i]->m_state, expected[i]) << "index " << leaves[i]->m_topologyIndex;

    leaves[5]->m_state = kCheckChecked; // the user checks index 64: never collected
    leaves[3]->m_state = kCheckChecked;
    root.CollectTopologySet(set);
    EXPECT_EQ(set, (CTopologyTreeNode::TopologySet{0x80000002u, 0x80000001u}));
}

TEST(CheckTreeNodeTest, TopologyTreeSortsTheTopologyRowsByFamilyAndLayers)
{
    // A function database whose Topologies rows are ours: index in [TopologyID], code in [Flags].
    const std::filesystem::path seed = testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb";
    ASSERT_TRUE(std::filesystem::exists(seed)) << "the build makes the seed";
    const std::filesystem::path copy = std::filesystem::path(::testing::TempDir()) / "TopologyTreeSeed.mdb";
    std::filesystem::copy_file(seed, copy, std::filesystem::copy_options::overwrite_existing);
    CMDBDatabase database;
    database.Open(copy.string(), false, false);
    database.Execute("DELETE FROM [Topologies]");
    {
        CMDBTopologiesSet set(&database);
        set.Open();
        const struct {
            std::int32_t id;
            const char* name;
            std::int16_t flags;
        } rows[] = {{3, "Modular two", 0x1201},
                    {1, "MLP one", 0x0101},
                    {2, "MLP one shortcuts", 0x0111},
                    {70, "Jordan one", 0x2101}};
        for (const auto& row : rows) {
            set.AddNew();
            set.m_topologyId = row.id;
            set.m_name = row.name;
            set.m_flags = row.flags;
            set.Update();
        }
        set.Close();
    }

    const std::unique_ptr<CTopologyTreeNode> root = BuildTopologyTree(database);
    ASSERT_EQ(root->GetChildCount(), 5);
    const CCheckTreeNode* mlp = root->GetFirstChild();
    EXPECT_EQ(mlp->m_name, "Multilayer Perceptrons (MLP's)");
    const CCheckTreeNode* mlpOne = mlp->GetFirstChild();
    EXPECT_EQ(mlpOne->m_name, "One Hidden Layer Networks");
    ASSERT_EQ(mlpOne->GetChildCount(), 2);
    EXPECT_EQ(mlpOne->GetFirstChild()->m_name, "MLP one") << "rows in [TopologyID] order";
    EXPECT_EQ(mlp->GetFirstChild()->m_next->GetChildCount(), 0);
    const CCheckTreeNode* modularTwo = root->FindByTypeAndName(CTopologyTreeNode::kTopology, "Modular two");
    ASSERT_NE(modularTwo, nullptr);
    EXPECT_EQ(modularTwo->m_parent->m_name, "Two Hidden Layer Networks");
    EXPECT_EQ(modularTwo->m_parent->m_parent->m_name, "Modular Networks");

    CTopologyTreeNode::TopologySet set{};
    root->CollectTopologySet(set);
    EXPECT_EQ(set, (CTopologyTreeNode::TopologySet{0xEu, 0u})) << "index 70 is never collected";
    database.Close();
}

} // namespace
