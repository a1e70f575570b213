// The topology tree over the installation's seed: every engine library is offered under its family
// and layer count, and the default topology sets select what they name.

#include "dialogs/common/checktree/CheckTreeNode.h"
#include "dialogs/common/checktree/TopologyTree.h"

#include "BuildDir.h"
#include "database/functiondb/MDBDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// The codes of the engine libraries the installation ships (VQB_<code>.so).
const std::set<int> kEngineCodes = {
    0x0100, 0x0110, 0x0200, 0x0210, 0x1100, 0x1110, 0x1200, 0x1210, 0x1220, 0x1230, 0x2100, 0x2101, 0x2103,
    0x2110, 0x2111, 0x2113, 0x2200, 0x2201, 0x2202, 0x2203, 0x2210, 0x2211, 0x2212, 0x2213, 0x3101, 0x3102,
    0x3103, 0x3111, 0x3112, 0x3113, 0x3201, 0x3202, 0x3203, 0x3211, 0x3212, 0x3213, 0x4100, 0x4101, 0x4102,
    0x4103, 0x4110, 0x4111, 0x4112, 0x4113, 0x4200, 0x4201, 0x4202, 0x4210, 0x4211, 0x4212, 0x4213};

void collectLeaves(const CCheckTreeNode* node, std::vector<const CTopologyTreeNode*>& leaves)
{
    for (const CCheckTreeNode* child = node->GetFirstChild(); child; child = child->m_next) {
        if (child->m_typeCode == CTopologyTreeNode::kTopology)
            leaves.push_back(static_cast<const CTopologyTreeNode*>(child));
        collectLeaves(child, leaves);
    }
}

TEST(TopologyTreeSeed, TheSeedOffersEveryEngineLibraryUnderItsFamily)
{
    const std::filesystem::path seed = testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb";
    ASSERT_TRUE(std::filesystem::exists(seed)) << "the build makes the seed";
    CMDBDatabase database;
    database.Open(seed.string(), false, true);
    const std::unique_ptr<CTopologyTreeNode> root = BuildTopologyTree(database);
    database.Close();

    std::vector<const CTopologyTreeNode*> leaves;
    collectLeaves(root.get(), leaves);
    std::set<int> codes;
    for (const CTopologyTreeNode* leaf : leaves) {
        codes.insert(static_cast<std::uint16_t>(leaf->m_topologyCode));
        const auto* layers = static_cast<const CTopologyTreeNode*>(leaf->m_parent);
        EXPECT_EQ(leaf->m_topologyCode & 0xFF00, layers->m_topologyCode) << leaf->m_name;
        EXPECT_GE(leaf->m_topologyIndex, 1) << "bit 0 could never be selected";
        EXPECT_LE(leaf->m_topologyIndex, 63) << "beyond the set";
    }
    EXPECT_EQ(codes, kEngineCodes);
    EXPECT_EQ(leaves.size(), kEngineCodes.size());

    // The brief default set (bits 1, 2, 5, 6 and 25 to 30) ticks the ten one-hidden-layer networks;
    // the full one (bits 1 to 52) every topology.
    root->ApplyTopologySet({0x7E000066u, 0u});
    EXPECT_EQ(root->CountCheckedById(CTopologyTreeNode::kTopology), 10);
    for (const CTopologyTreeNode* leaf : leaves) {
        if (leaf->m_state == kCheckChecked) {
            EXPECT_EQ(leaf->m_topologyCode & 0x0F00, 0x0100) << leaf->m_name;
        }
    }
    root->ApplyTopologySet({0xFFFFFFFEu, 0x001FFFFFu});
    EXPECT_EQ(root->CountCheckedById(CTopologyTreeNode::kTopology), 51);
}

} // namespace
