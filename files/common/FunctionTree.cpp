/*
 * Keeps the selection tree and builds its export form from the function database. A node owns its
 * children and holds a plain pointer back to its parent. Check states drive pruning and counting;
 * the failed state survives the bulk checking methods, though SetState can overwrite it. The
 * export tree grows from the leaves up: a group or section is attached only once its content is
 * known, which is how empty ones drop out.
 */
#include "files/common/FunctionTree.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"

#include <algorithm>

namespace files {

// m_text copies m_name, not the parameter, which has been moved from by then. This relies on
// m_name being declared before m_text.
FunctionTreeNode::FunctionTreeNode(int type, std::string name, std::int32_t id)
    : m_type(type), m_name(std::move(name)), m_text(m_name), m_id(id)
{
}

// The returned pointer stays valid while more children are added, since the vector moves only the
// owning pointers. It ends with the child's removal. The child must not be null.
FunctionTreeNode* FunctionTreeNode::AddChild(std::unique_ptr<FunctionTreeNode> child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

// Compares addresses among the direct children only; a pointer to a deeper node changes nothing.
// After a match the caller's pointer dangles.
void FunctionTreeNode::RemoveChild(const FunctionTreeNode* child)
{
    m_children.erase(std::remove_if(m_children.begin(), m_children.end(),
                                    [&](const auto& node) { return node.get() == child; }),
                     m_children.end());
}

bool FunctionTreeNode::IsSelected() const
{
    return m_state == kTreeChecked || m_state == kTreePartlyChecked || m_state == kTreeCheckedFixed;
}

// A failed node gets the mark too but keeps its failed state, so CheckFlaggedNodes will not tick
// it later either.
void FunctionTreeNode::SetExists()
{
    m_exists = true;
    if (m_state != kTreeFailed)
        m_state = kTreeUnchecked;
}

void FunctionTreeNode::Fail(const std::string& message)
{
    if (m_state == kTreeFailed)
        return;
    m_failure = message;
    // Name "Average" with message "protected" shows as "Average   (protected)"; m_name stays
    // unchanged, so FindNode still matches it.
    m_text = m_name + "   (" + message + ")";
    m_state = kTreeFailed;
}

bool FunctionTreeNode::CheckNodesInIdList(const std::vector<long>& ids)
{
    bool any = false;
    // The call stands left of || so that every child is visited. The other way round, the siblings
    // after the first hit would keep their old states.
    for (const auto& child : m_children)
        any = child->CheckNodesInIdList(ids) || any;
    // Only definitions are compared with the list, as group and section nodes carry other kinds of
    // ids: a group with id 12 must not match definition 12.
    if (m_type == kTreeDefinition)
        any = std::find(ids.begin(), ids.end(), static_cast<long>(m_id)) != ids.end();
    if (m_state != kTreeFailed)
        m_state = any ? kTreeChecked : kTreeUnchecked;
    // A listed definition that has failed stays failed but still returns true, so its ancestors
    // become checked.
    return any;
}

// Removal comes before the descent, so a checked definition below an unchecked group goes with the
// group. The node it is called on is not tested itself.
void FunctionTreeNode::PruneUnchecked()
{
    m_children.erase(std::remove_if(m_children.begin(), m_children.end(),
                                    [](const auto& node) { return !node->IsSelected(); }),
                     m_children.end());
    for (const auto& child : m_children)
        child->PruneUnchecked();
}

// Check states are ignored: an unticked library definition counts as long as it is still in the
// tree.
bool FunctionTreeNode::AnyNodeFlagged() const
{
    if (m_usesLibrary)
        return true;
    return std::any_of(m_children.begin(), m_children.end(), [](const auto& node) { return node->AnyNodeFlagged(); });
}

// Looks at each definition's own state, so a checked definition below an unchecked group is
// counted although PruneUnchecked would drop it.
int FunctionTreeNode::CountCheckedDefinitions() const
{
    int count = m_type == kTreeDefinition && IsSelected() ? 1 : 0;
    for (const auto& child : m_children)
        count += child->CountCheckedDefinitions();
    return count;
}

// Starts with this node itself. Unmarked nodes keep their state, so an unchecked group above a
// newly checked definition stays unchecked.
void FunctionTreeNode::CheckFlaggedNodes()
{
    if (m_exists && m_state != kTreeFailed)
        m_state = kTreeChecked;
    for (const auto& child : m_children)
        child->CheckFlaggedNodes();
}

// Depth first, a node before its children, with an exact match of the name. The tree keeps
// ownership of the result.
const FunctionTreeNode* FunctionTreeNode::FindNode(int type, const std::string& name) const
{
    if (m_type == type && m_name == name)
        return this;
    for (const auto& child : m_children)
        if (const auto* found = child->FindNode(type, name))
            return found;
    return nullptr;
}

std::unique_ptr<FunctionTreeNode> BuildFunctionExportTree(CMDBDatabase& database, const std::string& rootName,
                                                          bool diagnostic)
{
    struct Section {
        const char* name;
        short groupType;
    };
    static constexpr Section kSections[] = {{"Functions", kFunctionDefFunction},
                                            {"Entry/Exit Systems", kFunctionDefSystem},
                                            {"Alert Definitions", kFunctionDefAlert}};
    auto root = std::make_unique<FunctionTreeNode>(kTreeRoot, rootName);
    for (const auto& sectionInfo : kSections) {
        auto section = std::make_unique<FunctionTreeNode>(kTreeSection, sectionInfo.name, sectionInfo.groupType);
        CMDBFunctionGroupsSet groups(&database);
        groups.SetFilterId(CMDBFunctionGroupsTable::kType, sectionInfo.groupType);
        groups.SetSortOrder(CMDBFunctionGroupsTable::kOrder);
        groups.Open(kDaoForwardOnly | kDaoReadOnly);
        // The groups are copied out and their set closed before any definition set is opened, so
        // the two are not open at the same time.
        std::vector<std::pair<std::int32_t, std::string>> groupRows;
        for (; !groups.IsEOF(); groups.MoveNext())
            groupRows.emplace_back(groups.m_functionGroupId, groups.m_name);
        groups.Close();
        for (const auto& [groupId, groupName] : groupRows) {
            auto group = std::make_unique<FunctionTreeNode>(kTreeGroup, groupName, groupId);
            CMDBFunctionDefsSet defs(&database);
            defs.SetFilterId(CMDBFunctionDefsTable::kFunctionGroupId, groupId);
            defs.SetSortOrder(CMDBFunctionDefsTable::kNameInSelection);
            defs.Open(kDaoForwardOnly | kDaoReadOnly);
            for (; !defs.IsEOF(); defs.MoveNext()) {
                // These types are skipped in the diagnostic mode as well.
                if (defs.m_type == kFunctionDefRuleSet || defs.m_type == kFunctionDefRule ||
                    defs.m_type == kFunctionDefSolution)
                    continue;
                const bool system =
                    defs.m_functionDefId < kFirstUserFunctionDefId || (defs.m_flags & kFunctionDefFromSeed) != 0;
                if (system && !diagnostic)
                    continue;
                auto node = std::make_unique<FunctionTreeNode>(kTreeDefinition, defs.m_nameInSelection,
                                                               defs.m_functionDefId);
                node->SetDefinitionType(defs.m_type);
                node->SetUsesLibrary((defs.m_flags & kFunctionDefExternalDll) != 0);
                group->AddChild(std::move(node));
            }
            defs.Close();
            if (group->HasChildren())
                section->AddChild(std::move(group));
        }
        if (section->HasChildren())
            root->AddChild(std::move(section));
    }
    return root;
}

} // namespace files
