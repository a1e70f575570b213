#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMDBDatabase;

namespace files {

// Kinds of the nodes of a function selection tree.
enum FunctionTreeNodeType : int {
    kTreeRoot = 0,
    kTreeFile = 1,       // import trees only: one chosen function file
    kTreeSection = 2,    // "Functions", "Entry/Exit Systems", "Alerts" / "Alert Definitions"
    kTreeGroup = 3,      // a function group
    kTreeDefinition = 4, // a definition
};

// Check states of a node.
enum FunctionTreeCheckState : int {
    kTreeUnchecked = 1,
    kTreeChecked = 2,
    kTreePartlyChecked = 3,
    kTreeFailed = 5, // cannot be ticked; the node carries its failure message
    kTreeCheckedFixed = 7,
};

// One node of the tree in which the user picks the groups and definitions to export or import.
// The selection dialogs show and tick it; the function-file export and import read it. It is a
// plain tree (no user interface) so that the file operations and their tests work without one.
class FunctionTreeNode {
public:
    FunctionTreeNode(int type, std::string name, std::int32_t id = 0);

    FunctionTreeNode* AddChild(std::unique_ptr<FunctionTreeNode> child);
    // Removes the child and everything below it.
    void RemoveChild(const FunctionTreeNode* child);

    int GetType() const { return m_type; }
    const std::string& GetName() const { return m_name; }
    // The shown text: the name, and "   (" + message + ")" after a failure.
    const std::string& GetText() const { return m_text; }
    std::int32_t GetId() const { return m_id; }
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    // Checked, partly checked, or checked and fixed.
    bool IsSelected() const;
    FunctionTreeNode* GetParent() const { return m_parent; }
    const std::vector<std::unique_ptr<FunctionTreeNode>>& GetChildren() const { return m_children; }
    bool HasChildren() const { return !m_children.empty(); }

    // ---- marks of definition and file nodes ----
    short GetDefinitionType() const { return m_definitionType; }
    void SetDefinitionType(short type) { m_definitionType = type; }
    // The definition is computed by an external-function library.
    bool UsesLibrary() const { return m_usesLibrary; }
    void SetUsesLibrary(bool uses) { m_usesLibrary = uses; }
    const std::string& GetLibraryName() const { return m_libraryName; }
    void SetLibraryName(const std::string& name) { m_libraryName = name; }
    bool Exists() const { return m_exists; }
    // Marks an existing definition; it is unchecked, so that it is replaced only when ticked.
    void SetExists();
    bool IsProtected() const { return m_protected; }
    void SetProtected(bool isProtected) { m_protected = isProtected; }
    bool IsSeedFile() const { return m_seedFile; }
    void SetSeedFile(bool seed) { m_seedFile = seed; }
    // Stores the first failure message, shows it after the name and makes the node unselectable.
    void Fail(const std::string& message);
    const std::string& GetFailure() const { return m_failure; }

    // ---- tree operations ----
    // Checks the definition nodes whose ids are listed together with their ancestors and
    // unchecks every other node. True when any node was checked.
    bool CheckNodesInIdList(const std::vector<long>& ids);
    // Removes every child (at any depth) that is not selected.
    void PruneUnchecked();
    // Whether this node or one below it uses an external-function library.
    bool AnyNodeFlagged() const;
    // Selected definition nodes at or below this node.
    int CountCheckedDefinitions() const;
    // Checks every node below that carries the exists mark (an overwriting import).
    void CheckFlaggedNodes();
    // The first group node (or definition node) of that name at or below this node.
    const FunctionTreeNode* FindNode(int type, const std::string& name) const;

private:
    int m_type;
    std::string m_name;
    std::string m_text;
    std::int32_t m_id;
    int m_state = kTreeChecked;
    short m_definitionType = 0;
    bool m_usesLibrary = false;
    std::string m_libraryName;
    bool m_exists = false;
    bool m_protected = false;
    bool m_seedFile = false;
    std::string m_failure;
    FunctionTreeNode* m_parent = nullptr;
    std::vector<std::unique_ptr<FunctionTreeNode>> m_children;
};

// The export tree of the function database under a root named rootName: the sections
// "Functions", "Entry/Exit Systems" and "Alert Definitions", their groups in [Order] and each
// group's offered definitions by name. User definitions are offered, built-in and seed ones only
// in the diagnostic mode, rule sets and rules never (they travel with their system). Sections and
// groups without definitions are left out. Every node is checked.
std::unique_ptr<FunctionTreeNode> BuildFunctionExportTree(CMDBDatabase& database, const std::string& rootName,
                                                          bool diagnostic);

} // namespace files
