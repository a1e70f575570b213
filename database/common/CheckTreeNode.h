#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Check states of every check-box tree ("selected" means checked, under way or checked and fixed).
enum CheckTreeState : std::int32_t {
    kCheckNotAvailable = 0,
    kCheckUnchecked = 1,
    kCheckChecked = 2,
    kCheckUnderWay = 3,
    kCheckCancelled = 4,
    kCheckFailed = 5,
    kCheckNoted = 6,
    kCheckFixed = 7,
    kCheckNotAvailableIcon = 8,
    kCheckFixedText = 9,
    kCheckFixedOther = 10,
    kCheckNotSupported = 11
};

// The type code of a field node of the data export tree (also the column of an import request).
inline constexpr std::int32_t kCheckTreeFieldType = 7;
// The type code of a definition of the function trees (also a data series of the export tree).
inline constexpr std::int32_t kCheckTreeDefinitionType = 4;

// One node of a tree of check boxes: built by the code that offers a choice, shown and edited by
// the check-tree handler, and walked by the caller once the user has confirmed. A node owns its
// first child and its next sibling: destroying a node destroys its children and every following
// sibling, so a node still linked into a chain is unlinked first (UnlinkAndDelete).
class CCheckTreeNode {
public:
    CCheckTreeNode() = default;
    CCheckTreeNode(const CCheckTreeNode&) = delete;
    CCheckTreeNode& operator=(const CCheckTreeNode&) = delete;
    virtual ~CCheckTreeNode();

    virtual bool IsExportDataNode() const { return false; }
    virtual bool IsExportFunctionNode() const { return false; }
    virtual bool IsImportDataNode() const { return false; }
    virtual bool IsImportFunctionNode() const { return false; }
    virtual bool IsTopologyNode() const { return false; }
    virtual std::string GetDisplayText() const { return m_name; }
    // The level the tree display leaves collapsed when it first shows the tree.
    virtual bool StaysCollapsed() const = 0;
    virtual bool HasMessage() const;
    virtual void AddChild(CCheckTreeNode* child);
    virtual void SetCancelled();
    virtual void SetFailed(const std::string& text);
    virtual bool SetName(const std::string& text);

    static bool IsSelected(std::int32_t state);
    bool IsSelected() const { return IsSelected(m_state); }

    void DeleteChildren();
    void Unlink();
    void UnlinkAndDelete();
    void RemoveChild(CCheckTreeNode* child);
    int GetChildCount() const;
    int GetDescendantCount() const;
    CCheckTreeNode* FindCheckedNodeById(std::int32_t type) const;
    int CountCheckedById(std::int32_t type) const;
    // Destroys every node of the subtree and of the following siblings that is not selected. The
    // node itself is kept (its owner holds it), whatever its state.
    void PruneUnchecked();
    void ExtractNodesWithType(CCheckTreeNode* target, std::int32_t type);
    void ClearFieldChecks();
    bool CheckFieldByName(const std::string& name);
    bool AnyNodeFlagged() const;
    bool CheckNodesInIdList(const std::vector<long>& ids);
    void CheckFlaggedNodes();
    CCheckTreeNode* FindByTypeAndName(std::int32_t type, const std::string& name) const;
    bool MatchesName(const std::string& text) const;
    std::string GetName() const { return m_keyText; }
    CCheckTreeNode* GetFirstChild() const { return m_firstChild; }
    CCheckTreeNode* GetNextSibling() const { return m_next; }
    // The key the caller acts on, or the shown text when the node has no key.
    std::string GetNameOrText() const { return m_keyText.empty() ? m_name : m_keyText; }

    void* m_treeItem = nullptr; // the display's item for the node; null until shown
    std::int32_t m_state = kCheckNotAvailable;
    std::int32_t m_typeCode = 0; // level and kind of the node within its tree
    std::string m_keyText;       // id, path or symbol the caller acts on
    std::string m_name;          // text shown in the tree
    std::string m_message;       // error text or note
    CCheckTreeNode* m_parent = nullptr;
    CCheckTreeNode* m_firstChild = nullptr; // owned
    CCheckTreeNode* m_next = nullptr;       // owned
    CCheckTreeNode* m_previous = nullptr;
};

// Definition categories of the function trees.
enum DefinitionKind : std::int16_t {
    kDefinitionFunction = 0,
    kDefinitionEntryExitSystem = 1,
    kDefinitionRuleSet = 2,
    kDefinitionRule = 3,
    kDefinitionAlert = 4,
    kDefinitionQuantiset = 5
};
const char* DefinitionKindName(std::int16_t kind);

// A data series, group, section or field of the data export tree.
class CExportDataTreeNode : public CCheckTreeNode {
public:
    static constexpr std::int32_t kRoot = 0, kGroup = 3, kSeries = 4, kSection = 6, kField = 7;
    CExportDataTreeNode(std::int32_t typeCode, const std::string& name);
    bool IsExportDataNode() const override { return true; }
    bool StaysCollapsed() const override { return m_typeCode == kSeries; }

    long m_seriesId = 0; // 0 for a group or a section
    long m_groupId = 0;
    std::string m_columnName; // a field node's value column in the series being exported
};

// A category, function group or definition of the function export tree.
class CExportFunctionTreeNode : public CCheckTreeNode {
public:
    static constexpr std::int32_t kRoot = 0, kCategory = 2, kGroup = 3, kDefinition = 4;
    CExportFunctionTreeNode(std::int32_t typeCode, long id, const std::string& name);
    bool IsExportFunctionNode() const override { return true; }
    bool StaysCollapsed() const override { return m_typeCode == kGroup; }

    std::int16_t m_definitionKind = kDefinitionFunction;
    bool m_needsNewFileVersion = false; // the function file needs version 2 or later for it
};

// A node of the function import tree (the function file, categories, groups, definitions).
class CImportFunctionTreeNode : public CCheckTreeNode {
public:
    static constexpr std::int32_t kRoot = 1, kCategory = 2, kGroup = 3, kDefinition = 4;
    explicit CImportFunctionTreeNode(std::int32_t typeCode);
    bool IsImportFunctionNode() const override { return true; }
    bool StaysCollapsed() const override { return m_typeCode == kDefinition; }
    void SetFailed(const std::string& text) override;

    std::int16_t m_definitionKind = kDefinitionFunction;
    std::string m_dllName;     // the external library a definition refers to
    bool m_exists = false;     // a definition of that name exists: importing overwrites it
    bool m_readerFlag = false; // owned by the function-file reader
};

// A family, hidden-layer count or topology of the topology choice tree.
class CTopologyTreeNode : public CCheckTreeNode {
public:
    static constexpr std::int32_t kRoot = 0, kFamily = 8, kLayers = 9, kTopology = 10;
    // Bit i of the set (two 32-bit words, low word first) stands for topology index i.
    using TopologySet = std::array<std::uint32_t, 2>;

    CTopologyTreeNode(std::int32_t typeCode, std::int16_t topologyCode, const std::string& name, std::int32_t index);
    bool IsTopologyNode() const override { return true; }
    bool StaysCollapsed() const override { return m_typeCode == kLayers; }

    void CollectTopologySet(TopologySet& set) const;
    void ApplyTopologySet(const TopologySet& set);

    std::int32_t m_topologyIndex = 0; // [TopologyID]: the bit of the topology in a set
    std::int16_t m_topologyCode = 0;  // [Flags]: the engine library's topology code
};
