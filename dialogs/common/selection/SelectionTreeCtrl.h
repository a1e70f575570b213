#pragma once

#include "dialogs/common/selection/SelectionTreeModel.h"

#include <QTreeWidget>

#include <string>
#include <vector>

namespace dialogs {

// The tree in which the user picks a group, a series, a field, a built-in column, a saved view or a
// composite chart. The host sets the source, the content word and optionally a field to select,
// calls Reload (a dialog does so when it opens), and reads the selection back. Children of groups
// and series load when the user expands them.
class CSelectionTreeCtrl : public QTreeWidget {
public:
    CSelectionTreeCtrl(CDatabaseManager* pool, CUDBDatabase* given, QWidget* parent = nullptr);
    ~CSelectionTreeCtrl() override;
    // A field was deleted (by a client, another window): every open tree that lists it loads
    // again without it, keeping the user's place. Main thread only.
    static void ForgetDeletedField(long fieldId);

    SelectionTreeModel& Model() { return m_model; }
    void SetSource(long seriesId, long groupId) { m_model.SetSource(seriesId, groupId); }
    // Stores the word; a tree that has loaded before loads again.
    void SetContentFlags(std::uint32_t flags, bool keepSelection);
    // A field that is gone clears the selection (see SelectionTreeModel::SetSelectedFieldId).
    long SetSelectedFieldId(long fieldId);
    void Reload(bool keepSelection);

    // The first selected item's answers.
    // 0 nothing selected, 2 several items or a container, 1 otherwise.
    int GetSelectionKind() const;
    long GetSelectedSeriesId() const;
    long GetSelectedGroupId() const;
    long GetSelectedFieldId() const;
    long GetSelectedFunctionId() const;
    long GetSelectedItemKind() const;
    bool IsSelectedItemTopLevel() const;
    bool HasValidSelection() const;
    // The field's bare name (without the "* " mark and status suffix); "" without a field word.
    std::string GetSelectedFieldName() const;
    // With the whole portfolio: the series or group of a selected field.
    std::string GetSelectedSourceName() const;
    // Every id the selected items stand for (containers give their children's).
    std::vector<long> CollectSelection();
    // Every id the tree's items stand for, as if all of them were selected.
    std::vector<long> CollectAll();
    // Selects the nearest item with a valid id around the caret (before its object is removed);
    // its id, or 0 when there is none.
    long SelectNearestValidItem();

    // The item of a node, and the node of an item.
    SelectionNode* NodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* FindItem(const std::string& text) const;

private:
    void Rebuild();
    void AddItems(QTreeWidgetItem* parentItem, SelectionNode* node);
    QTreeWidgetItem* MakeItem(SelectionNode* node);
    void OnExpanded(QTreeWidgetItem* item, bool expanded);
    QTreeWidgetItem* FirstSelected() const;
    // opened, when given, receives the folders opened to load their children.
    void Collect(QTreeWidgetItem* item, bool recursing, std::vector<long>& ids,
                 std::vector<QTreeWidgetItem*>* opened = nullptr);

    SelectionTreeModel m_model;
    bool m_loaded = false;   // the tree has loaded once: later content words load at once
    bool m_building = false; // set while the items are rebuilt
};

} // namespace dialogs
