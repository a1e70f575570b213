#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The workspace file as a tree of named nodes, each with named text entries, written as lines:
//
//     Orvanta Workspace 1
//     [Frame]
//     Maximized=1
//     [DockState]
//     Bars=4
//     [DockState/Bar-0]
//     Name=PortfolioView
//
// A node line names the node by its path from the top; entries follow their node. Entry names
// and values are single lines (binary states are stored as base64).
class WorkspaceNode {
public:
    explicit WorkspaceNode(std::string name = {}) : m_name(std::move(name)) {}

    const std::string& Name() const { return m_name; }
    // The entry's value, or the fallback when there is none.
    std::string Get(const std::string& key, const std::string& fallback = {}) const;
    bool Has(const std::string& key) const;
    // Whole-number entry; the fallback when missing or not a number.
    long long GetInt(const std::string& key, long long fallback) const;
    void Set(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, long long value) { Set(key, std::to_string(value)); }
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return m_entries; }

    // The child of that name, or null.
    const WorkspaceNode* Child(const std::string& name) const;
    // The child of that name, made when missing.
    WorkspaceNode& Ensure(const std::string& name);
    const std::vector<std::unique_ptr<WorkspaceNode>>& Children() const { return m_children; }

private:
    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_entries;
    std::vector<std::unique_ptr<WorkspaceNode>> m_children;
};

// A workspace text that cannot be read.
class WorkspaceFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace workspace {

inline constexpr const char* kFileHeader = "Orvanta Workspace 1";

// The text of a tree (the root's own entries are not written; the root is nameless).
std::string WriteTree(const WorkspaceNode& root);
// Reads the text of WriteTree; throws WorkspaceFormatError for anything else.
WorkspaceNode ReadTree(const std::string& text);

} // namespace workspace
