#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class QWidget;

// Kinds of the nodes of the help topic tree.
enum HelpEntryKind : int {
    kHelpGroup = 1,
    kHelpSubgroup = 2,
    kHelpTopic = 3,
    kHelpApproach = 4,
    kHelpConcept = 5,
    kHelpHowTo = 6,
    kHelpTour = 7,
};

// One node of the help topic tree. The tree owns its nodes through the first child and the
// next sibling; the parent is a back link.
struct CHelpEntry {
    CHelpEntry() = default;
    CHelpEntry(const CHelpEntry&) = delete;
    CHelpEntry& operator=(const CHelpEntry&) = delete;
    ~CHelpEntry();

    bool IsTopic() const { return kind >= kHelpTopic && kind <= kHelpTour; }

    std::string name;  // the topic identifier and video file's base name; empty for groups
    std::string title; // shown in the tree
    int kind = kHelpTopic;
    std::unique_ptr<CHelpEntry> firstChild;
    std::unique_ptr<CHelpEntry> nextSibling;
    CHelpEntry* parent = nullptr;
};

// A named list of the topics that matter for one activity (a window's menu, a dialog).
struct CHelpContext {
    std::string name;
    std::vector<const CHelpEntry*> entries; // into the tree, in file order
};

// Icons of the help tree, by their image index.
enum HelpIcon : int {
    kHelpIconBlank = 0,
    kHelpIconFolder = 1,
    kHelpIconVideo = 2,
    kHelpIconApproach = 3,
    kHelpIconInformation = 4,
    kHelpIconQuestion = 5,
    kHelpIconHand = 6,
    kHelpIconArrow = 8,
};

// The kind of a topic by its name's prefix ("HowTo_" a how-to topic); kHelpTopic otherwise.
int HelpKindFromName(const std::string& name);
// The icon of a node's kind, and the icon of the node as an item of the tree.
int HelpKindIcon(const CHelpEntry& entry);
int HelpItemIcon(const CHelpEntry& entry);

// What the help needs shown: boxes and the two dialogs (tests give their own).
class HelpUi {
public:
    virtual ~HelpUi() = default;
    virtual void ShowError(QWidget* owner, const std::string& caption, const std::string& text) = 0;
    // The modal help menu on a context (null: all topics); welcome plays the "Welcome" topic.
    virtual void RunHelpMenu(QWidget* owner, const CHelpContext* context, const CHelpEntry* root, bool welcome) = 0;
    virtual void RunVideo(QWidget* owner, const std::string& path) = 0;
};

// The help topics and contexts read from the help list file, and the requests for them.
class CHelpContextManager {
public:
    static constexpr const char* kHelpListFile = "BWVQHelp.lst";
    static constexpr const char* kVideoFolder = "Video/";
    static constexpr const char* kVideoExtension = ".WMV";
    static constexpr const char* kWelcomeTopic = "Welcome";

    // Reads the help list of the installation folder (ending with "/"); ui null: the program's
    // own boxes and dialogs. owner: the main frame, used when a caller gives no window.
    CHelpContextManager(QWidget* owner, const std::string& installDirectory, HelpUi* ui = nullptr);
    ~CHelpContextManager();
    CHelpContextManager(const CHelpContextManager&) = delete;
    CHelpContextManager& operator=(const CHelpContextManager&) = delete;

    // Reads the help list; a missing file leaves the manager empty, a malformed line ends the
    // reading and keeps what came before.
    void ReadHelpList(const std::string& path);
    void ReadHelpList(std::istream& in);

    // The context's topics in the help menu; an unknown name is reported, then all topics shown.
    void ShowContext(QWidget* owner, const std::string& name);
    void ShowAllTopics(QWidget* owner);
    void PlayWelcomeVideo(QWidget* owner);

    const CHelpEntry* Root() const { return m_root.get(); }
    const std::vector<std::unique_ptr<CHelpContext>>& Contexts() const { return m_contexts; }
    // The first context of that exact name, or null.
    const CHelpContext* FindContext(const std::string& name) const;
    // Whether a topic of the context (empty name: of the whole tree) has its video installed. The
    // video folder is looked at once per help list: the commands ask on every update of their state.
    bool HasVideos(const std::string& name) const;
    // Whether the welcome video (the topic PlayWelcomeVideo plays) is installed.
    bool HasWelcomeVideo() const;
    // Depth first from the root: a node, its children, then its following siblings.
    const CHelpEntry* FindEntry(const std::string& name) const;
    std::string VideoDirectory() const { return m_installDirectory + kVideoFolder; }
    HelpUi& Ui() { return *m_ui; }

private:
    // Places a node in the tree; false when there is no tree to join.
    bool Place(std::unique_ptr<CHelpEntry> node);
    // The topics whose video file is in the video folder, found on the first question.
    const std::unordered_set<const CHelpEntry*>& InstalledVideos() const;

    QWidget* m_owner;
    std::string m_installDirectory;
    std::unique_ptr<HelpUi> m_ownUi;
    HelpUi* m_ui;
    std::unique_ptr<CHelpEntry> m_root;
    std::vector<std::unique_ptr<CHelpContext>> m_contexts;
    mutable std::optional<std::unordered_set<const CHelpEntry*>> m_installedVideos;
};

// Plays one topic: its video file in the video folder, or the "not found" box.
void PlayHelpVideo(QWidget* owner, const CHelpEntry& topic, const std::string& videoDirectory, HelpUi& ui);

// The program's own boxes and dialogs.
std::unique_ptr<HelpUi> MakeDialogHelpUi(CHelpContextManager& manager);
