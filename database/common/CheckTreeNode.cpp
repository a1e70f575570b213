#include "database/common/CheckTreeNode.h"

#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr std::int32_t kTopologyBits = 64;
constexpr std::int32_t kWordBits = 32;

// Calls visit on the node, its following siblings and all their descendants, depth first.
// visit returns whether to descend into the node.
template <typename Node, typename Visit> void WalkChain(Node* node, Visit&& visit)
{
    for (; node != nullptr; node = node->m_next)
        if (visit(node))
            WalkChain(node->m_firstChild, visit);
}

} // namespace

CCheckTreeNode::~CCheckTreeNode()
{
    // Following siblings go one by one rather than through each other's destructors, so a long
    // chain never deepens the stack.
    CCheckTreeNode* sibling = m_next;
    m_next = nullptr;
    while (sibling != nullptr) {
        CCheckTreeNode* after = sibling->m_next;
        sibling->m_next = nullptr;
        delete sibling;
        sibling = after;
    }
    delete m_firstChild;
}

bool CCheckTreeNode::HasMessage() const
{
    return !m_message.empty() && m_state != kCheckFailed && m_state != kCheckNoted;
}

void CCheckTreeNode::AddChild(CCheckTreeNode* child)
{
    child->m_parent = this;
    child->m_next = nullptr;
    if (m_firstChild == nullptr) {
        child->m_previous = nullptr;
        m_firstChild = child;
        return;
    }
    CCheckTreeNode* last = m_firstChild;
    while (last->m_next != nullptr)
        last = last->m_next;
    last->m_next = child;
    child->m_previous = last;
}

void CCheckTreeNode::SetCancelled()
{
    m_keyText = "Cancelled.";
    m_state = kCheckCancelled;
}

void CCheckTreeNode::SetFailed(const std::string& text)
{
    m_message = text;
    m_state = kCheckFailed;
}

bool CCheckTreeNode::SetName(const std::string& text)
{
    m_name = text;
    return true;
}

bool CCheckTreeNode::IsSelected(std::int32_t state)
{
    return state == kCheckChecked || state == kCheckUnderWay || state == kCheckFixed;
}

void CCheckTreeNode::DeleteChildren()
{
    delete m_firstChild;
    m_firstChild = nullptr;
}

void CCheckTreeNode::Unlink()
{
    if (m_parent != nullptr && m_parent->m_firstChild == this)
        m_parent->m_firstChild = m_next;
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    m_next = nullptr;
    m_previous = nullptr;
    m_parent = nullptr;
}

void CCheckTreeNode::UnlinkAndDelete()
{
    Unlink();
    delete this;
}

void CCheckTreeNode::RemoveChild(CCheckTreeNode* child)
{
    if (child != nullptr && child->m_parent == this)
        child->Unlink();
}

int CCheckTreeNode::GetChildCount() const
{
    int count = 0;
    for (const CCheckTreeNode* child = m_firstChild; child != nullptr; child = child->m_next)
        ++count;
    return count;
}

int CCheckTreeNode::GetDescendantCount() const
{
    int count = 0;
    WalkChain(m_firstChild, [&count](const CCheckTreeNode*) {
        ++count;
        return true;
    });
    return count;
}

CCheckTreeNode* CCheckTreeNode::FindCheckedNodeById(std::int32_t type) const
{
    for (CCheckTreeNode* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (child->m_typeCode == type) {
            if (child->IsSelected())
                return child;
        } else if (CCheckTreeNode* found = child->FindCheckedNodeById(type)) {
            return found;
        }
    }
    return nullptr;
}

int CCheckTreeNode::CountCheckedById(std::int32_t type) const
{
    int count = 0;
    for (const CCheckTreeNode* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (child->m_typeCode == type)
            count += child->IsSelected() ? 1 : 0;
        else
            count += child->CountCheckedById(type);
    }
    return count;
}

void CCheckTreeNode::PruneUnchecked()
{
    // Children are pruned below a node before it is judged; an unselected node goes with its
    // subtree.
    const auto pruneChildren = [](CCheckTreeNode* parent, const auto& self) -> void {
        for (CCheckTreeNode* child = parent->m_firstChild; child != nullptr;) {
            CCheckTreeNode* next = child->m_next;
            self(child, self);
            if (!child->IsSelected())
                child->UnlinkAndDelete();
            child = next;
        }
    };
    pruneChildren(this, pruneChildren);
    for (CCheckTreeNode* sibling = m_next; sibling != nullptr;) {
        CCheckTreeNode* next = sibling->m_next;
        pruneChildren(sibling, pruneChildren);
        if (!sibling->IsSelected())
            sibling->UnlinkAndDelete();
        sibling = next;
    }
}

void CCheckTreeNode::ExtractNodesWithType(CCheckTreeNode* target, std::int32_t type)
{
    while (CCheckTreeNode* child = m_firstChild) {
        child->Unlink();
        if (child->m_typeCode == type) {
            target->AddChild(child);
        } else {
            child->ExtractNodesWithType(target, type);
            delete child;
        }
    }
}

void CCheckTreeNode::ClearFieldChecks()
{
    WalkChain(this, [](CCheckTreeNode* node) {
        if (node->m_typeCode != kCheckTreeFieldType)
            return true;
        if (node->m_state == kCheckChecked)
            node->m_state = kCheckUnchecked;
        return false;
    });
}

bool CCheckTreeNode::CheckFieldByName(const std::string& name)
{
    bool any = false;
    WalkChain(this, [&](CCheckTreeNode* node) {
        if (node->m_typeCode == kCheckTreeFieldType && foundation::EqualsIgnoringCase(node->m_name, name)) {
            node->m_state = kCheckChecked;
            any = true;
        }
        return true;
    });
    return any;
}

bool CCheckTreeNode::AnyNodeFlagged() const
{
    bool any = false;
    WalkChain(this, [&any](const CCheckTreeNode* node) {
        if (node->IsExportFunctionNode() && static_cast<const CExportFunctionTreeNode*>(node)->m_needsNewFileVersion)
            any = true;
        return !any;
    });
    return any;
}

bool CCheckTreeNode::CheckNodesInIdList(const std::vector<long>& ids)
{
    // Returns whether the node or a descendant was checked, walking the chain from `node`.
    const auto checkChain = [&ids](CCheckTreeNode* node, const auto& self) -> bool {
        bool anyInChain = false;
        for (; node != nullptr; node = node->m_next) {
            bool hit = self(node->m_firstChild, self);
            if (node->m_typeCode == kCheckTreeDefinitionType) {
                long id = 0;
                const std::string& key = node->m_keyText;
                const auto parsed = std::from_chars(key.data(), key.data() + key.size(), id);
                if (parsed.ec == std::errc() && parsed.ptr == key.data() + key.size() &&
                    std::find(ids.begin(), ids.end(), id) != ids.end())
                    hit = true;
            }
            if (hit) {
                node->m_state = kCheckChecked;
                anyInChain = true;
            }
        }
        return anyInChain;
    };
    return checkChain(this, checkChain);
}

void CCheckTreeNode::CheckFlaggedNodes()
{
    WalkChain(this, [](CCheckTreeNode* node) {
        if (node->IsImportFunctionNode() && node->m_state == kCheckUnchecked &&
            static_cast<CImportFunctionTreeNode*>(node)->m_exists)
            node->m_state = kCheckChecked;
        return true;
    });
}

CCheckTreeNode* CCheckTreeNode::FindByTypeAndName(std::int32_t type, const std::string& name) const
{
    // Type codes rise with depth: a node of a higher code ends the search of its chain.
    for (const CCheckTreeNode* node = this; node != nullptr; node = node->m_next) {
        if (node->m_typeCode == type) {
            if (node->m_name == name)
                return const_cast<CCheckTreeNode*>(node);
        } else if (node->m_typeCode < type) {
            if (node->m_firstChild != nullptr)
                if (CCheckTreeNode* found = node->m_firstChild->FindByTypeAndName(type, name))
                    return found;
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

bool CCheckTreeNode::MatchesName(const std::string& text) const
{
    bool any = false;
    WalkChain(this, [&](const CCheckTreeNode* node) {
        if (node->m_state == kCheckChecked && node->IsImportFunctionNode() &&
            static_cast<const CImportFunctionTreeNode*>(node)->m_dllName == text)
            any = true;
        return !any;
    });
    return any;
}

const char* DefinitionKindName(std::int16_t kind)
{
    static const char* const kNames[] = {"Function", "Entry/Exit System", "Rule Set",
                                         "Rule",     "Alert Definition",  "Quantiset"};
    return kind >= 0 && kind <= kDefinitionQuantiset ? kNames[kind] : "";
}

CExportDataTreeNode::CExportDataTreeNode(std::int32_t typeCode, const std::string& name)
{
    m_typeCode = typeCode;
    m_name = name;
    m_keyText = name;
    m_state = name == "Date" ? kCheckFixed : kCheckChecked;
}

CExportFunctionTreeNode::CExportFunctionTreeNode(std::int32_t typeCode, long id, const std::string& name)
{
    m_typeCode = typeCode;
    m_name = name;
    m_keyText = std::to_string(id);
    m_state = kCheckUnchecked;
}

CImportFunctionTreeNode::CImportFunctionTreeNode(std::int32_t typeCode)
{
    m_typeCode = typeCode;
    m_state = kCheckChecked;
}

void CImportFunctionTreeNode::SetFailed(const std::string& text)
{
    if (m_state == kCheckFailed || m_state == kCheckNoted)
        return;
    m_message = text;
    m_name += "   (" + text + ")";
    m_state = kCheckFailed;
}

CTopologyTreeNode::CTopologyTreeNode(std::int32_t typeCode, std::int16_t topologyCode, const std::string& name,
                                     std::int32_t index)
{
    m_typeCode = typeCode;
    m_topologyCode = topologyCode;
    m_name = name;
    m_topologyIndex = index;
    m_state = kCheckChecked;
}

void CTopologyTreeNode::CollectTopologySet(TopologySet& set) const
{
    if (m_typeCode == kRoot)
        set = {0, 0};
    WalkChain(static_cast<const CCheckTreeNode*>(this), [&set](const CCheckTreeNode* node) {
        if (node->m_firstChild != nullptr || !node->IsTopologyNode())
            return true;
        const std::int32_t index = static_cast<const CTopologyTreeNode*>(node)->m_topologyIndex;
        if (index >= 1 && index < kTopologyBits && node->IsSelected())
            set[index / kWordBits] |= 1u << (index % kWordBits);
        return false;
    });
}

void CTopologyTreeNode::ApplyTopologySet(const TopologySet& set)
{
    WalkChain(static_cast<CCheckTreeNode*>(this), [&set](CCheckTreeNode* node) {
        if (node->m_firstChild != nullptr || !node->IsTopologyNode())
            return true;
        const std::int32_t index = static_cast<CTopologyTreeNode*>(node)->m_topologyIndex;
        if (index >= 1 && index < kTopologyBits)
            node->m_state = (set[index / kWordBits] >> (index % kWordBits)) & 1u ? kCheckChecked : kCheckUnchecked;
        else if (index >= kTopologyBits)
            node->m_state = kCheckUnchecked;
        else if (index == 0 && node->m_typeCode == kTopology)
            node->m_state = kCheckNotAvailable;
        return false;
    });
}
