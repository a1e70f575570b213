/*
 * Stores settings as a tree of nodes and turns that tree into line-based text and back. WriteTree
 * emits the header, then walks depth first, giving every node a line with its full path followed
 * by its entries. ReadTree rebuilds the tree by following each path with Ensure and storing the
 * entry lines that come after it with Set. Lookups are linear scans, so entries and children keep
 * the order in which they were first added.
 */
#include "app/workspace/WorkspaceTree.h"

#include <charconv>
#include <sstream>

std::string WorkspaceNode::Get(const std::string& key, const std::string& fallback) const
{
    for (const auto& [name, value] : m_entries)
        if (name == key)
            return value;
    return fallback;
}

bool WorkspaceNode::Has(const std::string& key) const
{
    for (const auto& entry : m_entries)
        if (entry.first == key)
            return true;
    return false;
}

long long WorkspaceNode::GetInt(const std::string& key, long long fallback) const
{
    const std::string text = Get(key);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number that fits: "12" gives 12, while "12x" stops early, "+5"
    // and " 5" are not accepted by from_chars, and an overflowing number reports an error. All of
    // these give the fallback.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return fallback;
    return value;
}

void WorkspaceNode::Set(const std::string& key, const std::string& value)
{
    // Replacing in place keeps keys unique and leaves the entry at its old position in the written
    // text.
    for (auto& entry : m_entries)
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    m_entries.emplace_back(key, value);
}

const WorkspaceNode* WorkspaceNode::Child(const std::string& name) const
{
    for (const auto& child : m_children)
        if (child->Name() == name)
            return child.get();
    return nullptr;
}

WorkspaceNode& WorkspaceNode::Ensure(const std::string& name)
{
    for (auto& child : m_children)
        if (child->Name() == name)
            return *child;
    // Each child is allocated on its own, so references handed out earlier stay valid when the
    // vector grows.
    m_children.push_back(std::make_unique<WorkspaceNode>(name));
    return *m_children.back();
}

namespace workspace {
namespace {

bool IsPlainLine(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

void WriteNode(std::ostringstream& out, const WorkspaceNode& node, const std::string& path)
{
    out << '[' << path << "]\n";
    for (const auto& [key, value] : node.Entries()) {
        // The reader splits at the first '=', so key "a=b" with value "c" would come back as key
        // "a" with value "b=c". A line break would end the entry early, and the reader rejects an
        // empty key.
        if (key.empty() || key.find('=') != std::string::npos || !IsPlainLine(key) || !IsPlainLine(value))
            throw WorkspaceFormatError("The workspace entry \"" + key + "\" cannot be written.");
        out << key << '=' << value << '\n';
    }
    // Children follow the node's own entries, because a child's path line makes the child the
    // target of later entry lines.
    for (const auto& child : node.Children())
        WriteNode(out, *child, path + '/' + child->Name());
}

} // namespace

std::string WriteTree(const WorkspaceNode& root)
{
    std::ostringstream out;
    out << kFileHeader << '\n';
    for (const auto& child : root.Children()) {
        if (child->Name().empty() || child->Name().find_first_of("/[]") != std::string::npos)
            throw WorkspaceFormatError("The workspace node \"" + child->Name() + "\" cannot be written.");
        WriteNode(out, *child, child->Name());
    }
    return out.str();
}

WorkspaceNode ReadTree(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kFileHeader)
        throw WorkspaceFormatError("This is not an Orvanta workspace file.");
    WorkspaceNode root;
    // Null until the first node line, which is how an entry ahead of any node is detected.
    WorkspaceNode* current = nullptr;
    int lineNumber = 1;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // The shortest node line is three characters, such as "[A]"; "[]" is malformed.
            if (line.back() != ']' || line.size() < 3)
                throw WorkspaceFormatError("Workspace line " + std::to_string(lineNumber) + " is malformed.");
            const std::string path = line.substr(1, line.size() - 2);
            current = &root;
            std::size_t start = 0;
            // For "DockState/Bar-0" the slash is at 9, so the first part is "DockState" and the
            // next search starts at 10. The comparison includes the end so that "A/" still yields
            // its empty last part and is rejected.
            while (start <= path.size()) {
                const std::size_t slash = path.find('/', start);
                const std::string part =
                    path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
                if (part.empty())
                    throw WorkspaceFormatError("Workspace line " + std::to_string(lineNumber) + " names no node.");
                // A path that appears twice leads to the same node, so its entries merge and a
                // repeated key takes the later value.
                current = &current->Ensure(part);
                if (slash == std::string::npos)
                    break;
                start = slash + 1;
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        if (current == nullptr || equals == std::string::npos || equals == 0)
            throw WorkspaceFormatError("Workspace line " + std::to_string(lineNumber) + " is malformed.");
        // Later '=' characters belong to the value, and an empty value is allowed.
        current->Set(line.substr(0, equals), line.substr(equals + 1));
    }
    return root;
}

} // namespace workspace
