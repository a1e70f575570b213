#pragma once

#include <QTreeWidget>

#include <cstdint>
#include <string>

class CCheckTreeNode;
class QMenu;

namespace dialogs {

class DialogServices;

// The check-box picture of a check-tree item.
enum CheckImage : int {
    kImageUnchecked = 1,
    kImageChecked = 2,
    kImagePartly = 3, // some descendants unchecked
    kImageFixed = 4,  // checked and fixed
    kImageNotAvailable = 5,
};

// The context menus of the check trees: "Import" (import this item / skip it) and "Export".
enum class CheckTreeMenu { Import, Export };

class CCheckTreeHandler;

// The tree control of a check tree: two columns (the second shows an import request's key text),
// check boxes that the handler alone toggles, and label edits the handler may refuse.
class CheckTreeWidget : public QTreeWidget {
public:
    CheckTreeWidget(CCheckTreeHandler& handler, QWidget* parent);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    CCheckTreeHandler& m_handler;
};

// Shows a tree of check-tree nodes with tri-state check boxes, lets the user check and uncheck
// items with their subtrees (clicks, a context menu, "select all" and "clear all"), lets some names
// be edited, and copies the final states and names back into the nodes when the owner confirms
// (ReadTreeAndFindDuplicates). The caller builds, keeps and destroys the nodes; until then they
// are left as they were, so Cancel changes nothing.
class CCheckTreeHandler {
public:
    enum class Click { Single, Double };

    explicit CCheckTreeHandler(DialogServices& dialogs, CheckTreeMenu menu = CheckTreeMenu::Import);
    virtual ~CCheckTreeHandler();
    CCheckTreeHandler(const CCheckTreeHandler&) = delete;
    CCheckTreeHandler& operator=(const CCheckTreeHandler&) = delete;

    // Makes the tree control as a child of the owner (before InitTree).
    CheckTreeWidget* CreateTree(QWidget* owner);
    CheckTreeWidget* Tree() const { return m_tree; }
    // Shows the nodes below root; the nodes of an earlier root, which must still exist, are let go.
    void InitTree(QWidget* owner, CCheckTreeNode* root);
    // Lets go of the nodes shown (before their owner destroys or replaces them): no node points at
    // an item any more, no item at a node, and the handler keeps no root.
    void ReleaseTree();
    void InsertTree();

    // The picture and icon of an item; the node an item shows.
    static int StateImage(const QTreeWidgetItem* item);
    static int Icon(const QTreeWidgetItem* item);
    static CCheckTreeNode* NodeOf(const QTreeWidgetItem* item);
    static QTreeWidgetItem* ItemOf(const CCheckTreeNode* node);

    void SetItemCheck(QTreeWidgetItem* item, int state);
    void OnClickItem(QTreeWidgetItem* item, Click click);
    void OnCheckAll();
    void OnUncheckAll();
    // The context menu of an item, its entries greyed by the item's picture; the caller shows it.
    QMenu* ContextMenu(QTreeWidgetItem* item, QWidget* parent);
    // True when the new text is taken.
    bool OnEndLabelEdit(QTreeWidgetItem* item, const std::string& text);
    // Whether the user may start editing the item's name (a refusal tells why).
    virtual bool OnBeginLabelEdit(QTreeWidgetItem* item);

    // Copies the pictures and names into the nodes of the chain and below; true when two selected
    // export or function-import nodes of one chain share a name.
    bool ReadTreeAndFindDuplicates(CCheckTreeNode* node);
    bool CheckByTypeAndName(const std::string& name, std::int32_t type, CCheckTreeNode* start = nullptr);
    static void RenameDuplicateRequests(CCheckTreeNode* node, CCheckTreeNode* searchRoot);

    virtual bool ValidateSelection() { return true; }
    virtual bool CanEditLabels() const { return false; }

protected:
    DialogServices& Dialogs() const { return m_dialogs; }
    QWidget* Owner() const { return m_owner; }
    CCheckTreeNode* Root() const { return m_root; }
    // Tells that the name cannot be changed.
    void RefuseLabelEdit();

private:
    friend class CheckTreeWidget;

    // Clears every shown node's link to its item.
    void unlinkNodes();
    bool InsertNodes(CCheckTreeNode* first, QTreeWidgetItem* parent);
    void ExpandTree(CCheckTreeNode* node);
    void SetSubtreeState(QTreeWidgetItem* item, int state);
    static void SetStateImage(QTreeWidgetItem* item, int image);
    void UpdateAncestorsAfterCheck(QTreeWidgetItem* item);
    void UpdateAncestorsAfterUncheck(QTreeWidgetItem* item);
    void OnItemChanged(QTreeWidgetItem* item, int column);

    DialogServices& m_dialogs;
    CheckTreeMenu m_menu;
    CheckTreeWidget* m_tree = nullptr;
    QWidget* m_owner = nullptr;
    CCheckTreeNode* m_root = nullptr;
    bool m_updating = false; // set while the handler writes items
};

} // namespace dialogs
