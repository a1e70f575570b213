/*
 * Turns the help list into a tree of groups and topics plus named contexts that point into that
 * tree, and answers requests to show or play them. The constructor picks the HelpUi and then reads
 * the list; a line becomes a node put in by Place, or a context entry looked up in the tree read
 * so far. Contexts and the cache of installed videos hold bare pointers to nodes, so the tree must
 * outlive both. Requests to show something go to the HelpUi with the root, while questions about
 * videos check the video folder once and then answer from the cache.
 */
#include "app/help/HelpContextManager.h"

#include "foundation/Guarded.h"

#include <QApplication>

#include <algorithm>

#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kWhitespace = " \t\r\n\f\v";

std::string TrimRight(const std::string& text)
{
    // An empty or all-blank text has no such character and gives an empty string.
    const std::size_t end = text.find_last_not_of(kWhitespace);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string TrimLeft(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(kWhitespace);
    return start == std::string::npos ? std::string() : text.substr(start);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of a long text
    // is not scanned.
    return text.rfind(prefix, 0) == 0;
}

// The reader's place in the file.
enum class Section { None, Tree, Context, Ignored };

// The node must not be null; a node without a next sibling is its own last one.
CHelpEntry* LastSibling(CHelpEntry* node)
{
    while (node->nextSibling)
        node = node->nextSibling.get();
    return node;
}

const CHelpEntry* Find(const CHelpEntry* node, const std::string& name)
{
    // Siblings iteratively, children recursively: a long top level costs no stack.
    for (; node != nullptr; node = node->nextSibling.get()) {
        if (node->name == name)
            return node;
        if (const CHelpEntry* found = Find(node->firstChild.get(), name))
            return found;
    }
    return nullptr;
}

} // namespace

CHelpEntry::~CHelpEntry()
{
    // Unlink the sibling chain one by one so a long list is not destroyed recursively.
    std::unique_ptr<CHelpEntry> next = std::move(nextSibling);
    // For siblings B and C the assignment first takes C out of B and then deletes B, whose own
    // link is empty by then. Children still go recursively, one step for each level of nesting.
    while (next)
        next = std::move(next->nextSibling);
}

// Case and underscore count: "HowTo_Print" gives kHelpHowTo, while "howto_Print" and "HowToPrint"
// stay plain topics.
int HelpKindFromName(const std::string& name)
{
    if (StartsWith(name, "Approach_"))
        return kHelpApproach;
    if (StartsWith(name, "Concept_"))
        return kHelpConcept;
    if (StartsWith(name, "HowTo_"))
        return kHelpHowTo;
    if (StartsWith(name, "Tour_"))
        return kHelpTour;
    return kHelpTopic;
}

int HelpKindIcon(const CHelpEntry& entry)
{
    switch (entry.kind) {
    case kHelpGroup:
    case kHelpSubgroup:
        return kHelpIconFolder;
    case kHelpTopic:
        return kHelpIconVideo;
    case kHelpApproach:
        return kHelpIconApproach;
    case kHelpConcept:
        return kHelpIconQuestion;
    case kHelpHowTo:
        return kHelpIconInformation;
    case kHelpTour:
        return kHelpIconHand;
    default:
        return kHelpIconBlank;
    }
}

int HelpItemIcon(const CHelpEntry& entry)
{
    if (entry.IsTopic())
        return kHelpIconVideo;
    if (entry.kind == kHelpSubgroup)
        return kHelpIconFolder;
    // A group takes the icon of its first topic's kind, looking one level down when its first
    // child has children. A group that starts with a subgroup whose first topic is "Tour_Main"
    // gets the hand; one that starts with an empty subgroup gets the folder.
    if (entry.kind == kHelpGroup) {
        const CHelpEntry* child = entry.firstChild.get();
        if (child == nullptr)
            return kHelpIconFolder;
        return HelpKindIcon(child->firstChild ? *child->firstChild : *child);
    }
    return HelpKindIcon(entry);
}

CHelpContextManager::CHelpContextManager(QWidget* owner, const std::string& installDirectory, HelpUi* ui)
    : m_owner(owner), m_installDirectory(installDirectory)
{
    // The manager owns only the HelpUi it makes itself; one passed in must outlive it. The list is
    // read afterwards, so MakeDialogHelpUi gets a manager that has no topics yet.
    if (ui == nullptr) {
        m_ownUi = MakeDialogHelpUi(*this);
        ui = m_ownUi.get();
    }
    m_ui = ui;
    ReadHelpList(m_installDirectory + kHelpListFile);
}

// Members are destroyed in reverse order of declaration, so the contexts and the cached set go
// before the tree they point into.
CHelpContextManager::~CHelpContextManager() = default;

void CHelpContextManager::ReadHelpList(const std::string& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::in);
    if (!in)
        return;
    ReadHelpList(in);
}

// Position follows from file order: a node joins whatever is last in the tree. Groups go to the
// top level, and so do other nodes while the last top-level node is not a group. For group A,
// topic x, subgroup B, topic y: x becomes A's first child, B the sibling of x, and y the first
// child of B.
bool CHelpContextManager::Place(std::unique_ptr<CHelpEntry> node)
{
    if (!m_root) {
        // Nothing to join yet: the node starts the tree (a group as well as a topic).
        m_root = std::move(node);
        return true;
    }
    CHelpEntry* last = LastSibling(m_root.get());
    if (node->kind == kHelpGroup || last->kind != kHelpGroup) {
        node->parent = nullptr;
        last->nextSibling = std::move(node);
        return true;
    }
    node->parent = last;
    if (!last->firstChild) {
        last->firstChild = std::move(node);
        return true;
    }
    CHelpEntry* lastChild = LastSibling(last->firstChild.get());
    // The parent set above is the group, so a context view, which takes its headers from the
    // parent's title, shows the group's title and not the subgroup's.
    if (node->kind != kHelpSubgroup && lastChild->kind == kHelpSubgroup) {
        // A topic after a subgroup goes into it, keeping the group as its parent.
        if (!lastChild->firstChild)
            lastChild->firstChild = std::move(node);
        else
            LastSibling(lastChild->firstChild.get())->nextSibling = std::move(node);
        return true;
    }
    lastChild->nextSibling = std::move(node);
    return true;
}

void CHelpContextManager::ReadHelpList(std::istream& in)
{
    // Nodes may be added below, so the installed videos must be looked up again on the next
    // question.
    m_installedVideos.reset();
    foundation::Guarded([&] {
        Section section = Section::None;
        std::string line;
        while (std::getline(in, line)) {
            // Trimming also removes the "\r" left by Windows line ends and lets indented "//"
            // lines be skipped.
            line = TrimLeft(TrimRight(line));
            if (line.empty() || StartsWith(line, "//"))
                continue;
            // Only the first colon splits: "Tour_Main : Window: basics" gives the key "Tour_Main"
            // and the value "Window: basics". Without a colon the whole line is the key and the
            // value is empty.
            const std::size_t colon = line.find(':');
            const std::string key = TrimRight(line.substr(0, colon));
            const std::string value = colon == std::string::npos ? std::string() : TrimLeft(line.substr(colon + 1));
            if (key == "HELPTREE") {
                // A manager keeps its first tree: with nodes already present, this line ends the
                // reading.
                if (m_root)
                    return;
                section = Section::Tree;
            } else if (key == "HELPGROUP" || key == "HELPSUBGROUP") {
                auto node = std::make_unique<CHelpEntry>();
                node->title = value;
                node->kind = key == "HELPGROUP" ? kHelpGroup : kHelpSubgroup;
                if (!Place(std::move(node)))
                    return;
            } else if (key == "FUTUREIDLIST") {
                section = Section::Ignored;
            } else if (key == "CONTEXT") {
                section = Section::Context;
                auto context = std::make_unique<CHelpContext>();
                context->name = value;
                m_contexts.push_back(std::move(context));
            } else if (section == Section::Tree) {
                auto node = std::make_unique<CHelpEntry>();
                node->name = key;
                node->title = value;
                node->kind = HelpKindFromName(key);
                if (!Place(std::move(node)))
                    return;
            } else if (section == Section::Context) {
                // Topics are looked up in the tree as read so far, so the tree must come before
                // the contexts in the file.
                const CHelpEntry* entry = FindEntry(key);
                if (entry == nullptr)
                    return;
                // The pointer stays valid because nodes live on the heap and are not moved when
                // others are added.
                m_contexts.back()->entries.push_back(entry);
            } else if (section == Section::None) {
                return;
            }
        }
    });
}

const CHelpContext* CHelpContextManager::FindContext(const std::string& name) const
{
    for (const auto& context : m_contexts)
        if (context->name == name)
            return context.get();
    return nullptr;
}

bool CHelpContextManager::HasVideos(const std::string& name) const
{
    const std::unordered_set<const CHelpEntry*>& installed = InstalledVideos();
    if (name.empty())
        return !installed.empty();
    const CHelpContext* context = FindContext(name);
    return context && std::any_of(context->entries.begin(), context->entries.end(),
                                  [&](const CHelpEntry* entry) { return installed.count(entry) != 0; });
}

bool CHelpContextManager::HasWelcomeVideo() const
{
    const CHelpEntry* topic = FindEntry(kWelcomeTopic);
    return topic && InstalledVideos().count(topic) != 0;
}

const std::unordered_set<const CHelpEntry*>& CHelpContextManager::InstalledVideos() const
{
    if (m_installedVideos)
        return *m_installedVideos;
    // An empty set still counts as an answer, so a tree without videos is not scanned again. A
    // file copied in later is not noticed until a list is read again.
    m_installedVideos.emplace();
    const std::string folder = VideoDirectory();
    // Every node of the tree, without recursion: the siblings of a node and the siblings of its children.
    std::vector<const CHelpEntry*> pending{m_root.get()};
    while (!pending.empty()) {
        const CHelpEntry* node = pending.back();
        pending.pop_back();
        for (; node != nullptr; node = node->nextSibling.get()) {
            std::error_code error;
            // The error code overload makes a missing folder or unreadable file count as not
            // installed instead of throwing.
            if (node->IsTopic() && !node->name.empty() &&
                std::filesystem::is_regular_file(folder + node->name + kVideoExtension, error))
                m_installedVideos->insert(node);
            if (node->firstChild)
                pending.push_back(node->firstChild.get());
        }
    }
    return *m_installedVideos;
}

const CHelpEntry* CHelpContextManager::FindEntry(const std::string& name) const
{
    return Find(m_root.get(), name);
}

void CHelpContextManager::ShowContext(QWidget* owner, const std::string& name)
{
    if (owner == nullptr)
        owner = m_owner;
    const CHelpContext* context = FindContext(name);
    if (context == nullptr)
        m_ui->ShowError(owner, "Help Context Not Found", "Help Context \"" + name + "\" not found.");
    // After the error the context is still null, which makes the menu show all topics.
    m_ui->RunHelpMenu(owner, context, m_root.get(), false);
}

void CHelpContextManager::ShowAllTopics(QWidget* owner)
{
    m_ui->RunHelpMenu(owner != nullptr ? owner : m_owner, nullptr, m_root.get(), false);
}

void CHelpContextManager::PlayWelcomeVideo(QWidget* owner)
{
    m_ui->RunHelpMenu(owner != nullptr ? owner : m_owner, nullptr, m_root.get(), true);
}

void PlayHelpVideo(QWidget* owner, const CHelpEntry& topic, const std::string& videoDirectory, HelpUi& ui)
{
    const std::string path = videoDirectory + topic.name + CHelpContextManager::kVideoExtension;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), error)) {
        ui.ShowError(owner, "Help Video Not Found", "Help Video \"" + topic.name + "\" not found.");
        return;
    }
    // Override cursors form a stack, so this call needs exactly one restore; the return above
    // leaves before it is set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui.RunVideo(owner, path);
    QApplication::restoreOverrideCursor();
}
