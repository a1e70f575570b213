#pragma once

#include <QDialog>

#include <functional>

struct CHelpContext;
struct CHelpEntry;
class QGroupBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The video help menu: the topics of the current activity or the whole topic tree, and the
// command that plays the selected topic.
class CHelpMenuDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kContextHeading = "Select from Topics Related to Current Activity";
    static constexpr const char* kAllHeading = "Select from All Available Topics";
    static constexpr const char* kToAllItem = "Select from All Available Topics";
    static constexpr const char* kToContextItem = "Return to Topics Related to Current Activity";

    // context null: all topics. welcome: plays the topic "Welcome" and closes when there is one.
    CHelpMenuDialog(QWidget* owner, const CHelpContext* context, const CHelpEntry* root, bool welcome,
                    std::function<void(const CHelpEntry&)> play);

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* PlayButton() const { return m_play; }
    QGroupBox* Heading() const { return m_heading; }
    bool IsShowingAll() const { return m_showingAll; }

    // The entry behind an item, null for the two switching items.
    static const CHelpEntry* EntryOf(const QTreeWidgetItem* item);

    // "Play" for a topic, "Select" for a switching item, disabled "Play" otherwise.
    void UpdatePlayButton();
    // Plays the selected topic, or switches between the context and all topics.
    void OnPlay();

private:
    void BuildContextView();
    void BuildAllTopicsView();
    void AddSubtree(QTreeWidgetItem* parent, const CHelpEntry* first);
    QTreeWidgetItem* AddSwitchItem(const char* text);

    const CHelpContext* m_context;
    const CHelpEntry* m_root;
    bool m_showingAll = false;
    bool m_welcome;
    std::function<void(const CHelpEntry&)> m_playTopic;
    QGroupBox* m_heading = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_play = nullptr;
};
