#include "dialogs/common/checktree/TopologyTree.h"

#include "database/functiondb/MDBTopologiesTable.h"
#include "foundation/Guarded.h"

#include <vector>

namespace {

// The hidden-layer digit of a topology code, and the codes that select a family and layer count.
constexpr std::int16_t kFamilyMask = static_cast<std::int16_t>(0xFF00);
constexpr std::int16_t kOneHiddenLayer = 0x0100;
constexpr std::int16_t kTwoHiddenLayers = 0x0200;

struct Family {
    const char* name;
    std::int16_t code;
};
constexpr Family kFamilies[] = {
    {"Multilayer Perceptrons (MLP's)", 0x0000}, {"Modular Networks", 0x1000},  {"Jordan/Elman Networks", 0x2000},
    {"Time-Lag Recurrent Networks", 0x3000},    {"Recurrent Network", 0x4000},
};

struct TopologyRow {
    std::int32_t id;
    std::string name;
    std::int16_t flags;
};

std::vector<TopologyRow> ReadTopologies(CKDBDatabase& database)
{
    std::vector<TopologyRow> rows;
    foundation::Guarded([&] {
        CMDBTopologiesSet set(&database);
        set.SetSortOrder(CMDBTopologiesTable::kTopologyId);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext())
            rows.push_back({set.m_topologyId, set.m_name, set.m_flags});
        set.Close();
    });
    return rows;
}

} // namespace

std::unique_ptr<CTopologyTreeNode> BuildTopologyTree(CKDBDatabase& functionDatabase)
{
    const std::vector<TopologyRow> rows = ReadTopologies(functionDatabase);
    auto root = std::make_unique<CTopologyTreeNode>(CTopologyTreeNode::kRoot, 0, "Root", 0);
    for (const Family& family : kFamilies) {
        auto* familyNode = new CTopologyTreeNode(CTopologyTreeNode::kFamily, family.code, family.name, 0);
        root->AddChild(familyNode);
        const struct {
            const char* name;
            std::int16_t layers;
        } layerNodes[] = {{"One Hidden Layer Networks", kOneHiddenLayer},
                          {"Two Hidden Layer Networks", kTwoHiddenLayers}};
        for (const auto& layer : layerNodes) {
            const auto code = static_cast<std::int16_t>(family.code | layer.layers);
            auto* layerNode = new CTopologyTreeNode(CTopologyTreeNode::kLayers, code, layer.name, 0);
            familyNode->AddChild(layerNode);
            for (const TopologyRow& row : rows)
                if (static_cast<std::int16_t>(row.flags & kFamilyMask) == code)
                    layerNode->AddChild(
                        new CTopologyTreeNode(CTopologyTreeNode::kTopology, row.flags, row.name, row.id));
        }
    }
    return root;
}
