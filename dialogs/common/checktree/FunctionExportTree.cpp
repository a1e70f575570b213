/*
 * Builds the export tree of function definitions from the function database, in three levels below
 * a root: category, group and definition. BuildFunctionExportTree makes one category per exported
 * kind, AddGroups fills it with the groups of that kind, and AddDefinitions fills a group with the
 * rows that LeftOut lets pass. Categories and groups are attached to their parent after their own
 * children are in, so an empty branch is dropped by not attaching it.
 */
#include "dialogs/common/checktree/FunctionExportTree.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "foundation/Guarded.h"

#include <vector>

namespace {

// The order here is the order in which the categories are added to the root.
constexpr std::int16_t kExportedCategories[] = {kDefinitionFunction, kDefinitionEntryExitSystem, kDefinitionAlert};

// Rule sets and rules are tested before the diagnostic mode, so that mode cannot bring them back.
// Otherwise either sign is enough: a row with the seed flag is left out even when its id is
// kFirstUserFunctionDefId or higher.
bool LeftOut(const CMDBFunctionDefsSet& row, bool diagnosticMode)
{
    if (row.m_type == kDefinitionRuleSet || row.m_type == kDefinitionRule)
        return true;
    if (diagnosticMode)
        return false;
    return (row.m_flags & kFunctionDefFromSeed) != 0 || row.m_functionDefId < kFirstUserFunctionDefId;
}

void AddDefinitions(CKDBDatabase& database, CExportFunctionTreeNode& group, long groupId, bool diagnosticMode)
{
    foundation::Guarded([&] {
        CMDBFunctionDefsSet set(&database);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionGroupId, groupId);
        set.SetSortOrder(CMDBFunctionDefsTable::kNameInSelection);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext()) {
            if (LeftOut(set, diagnosticMode))
                continue;
            auto* definition = new CExportFunctionTreeNode(CExportFunctionTreeNode::kDefinition, set.m_functionDefId,
                                                           set.m_nameInSelection);
            definition->m_definitionKind = set.m_type;
            definition->m_needsNewFileVersion = (set.m_flags & kFunctionDefExternalDll) != 0;
            group.AddChild(definition);
        }
        set.Close();
    });
}

void AddGroups(CKDBDatabase& database, CExportFunctionTreeNode& category, bool diagnosticMode)
{
    struct Group {
        long id;
        std::string name;
    };
    // The groups are copied out and their set is closed before definitions are read, so the group
    // set is not held open while AddDefinitions opens its own set for each group.
    std::vector<Group> groups;
    foundation::Guarded([&] {
        CMDBFunctionGroupsSet set(&database);
        set.SetFilterId(CMDBFunctionGroupsTable::kType, category.m_definitionKind);
        set.SetSortOrder(CMDBFunctionGroupsTable::kOrder);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext())
            groups.push_back({set.m_functionGroupId, set.m_name});
        set.Close();
    });
    for (const Group& group : groups) {
        auto node = std::make_unique<CExportFunctionTreeNode>(CExportFunctionTreeNode::kGroup, group.id, group.name);
        node->m_definitionKind = category.m_definitionKind;
        AddDefinitions(database, *node, group.id, diagnosticMode);
        // release() hands the node to the category; a group left without definitions is destroyed
        // here with its unique_ptr.
        if (node->GetFirstChild() != nullptr)
            category.AddChild(node.release());
    }
}

} // namespace

std::unique_ptr<CExportFunctionTreeNode> BuildFunctionExportTree(CKDBDatabase& functionDatabase,
                                                                 const std::string& rootName, bool diagnosticMode)
{
    auto root = std::make_unique<CExportFunctionTreeNode>(CExportFunctionTreeNode::kRoot, 0, rootName);
    for (std::int16_t kind : kExportedCategories) {
        auto category = std::make_unique<CExportFunctionTreeNode>(CExportFunctionTreeNode::kCategory, kind,
                                                                  std::string(DefinitionKindName(kind)) + "s");
        category->m_definitionKind = kind;
        AddGroups(functionDatabase, *category, diagnosticMode);
        if (category->GetFirstChild() != nullptr)
            root->AddChild(category.release());
    }
    return root;
}
