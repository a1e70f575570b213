/*
 * Shows a tree of linked nodes as a two-column check tree and carries ticks and names back into
 * the nodes. InitTree fills the widget; each item then keeps its node, picture and names in data
 * roles, while the node keeps its item, so either leads to the other. The stored picture decides
 * whether an item is ticked, and Qt's check box is only drawn from it. User clicks and edits
 * arrive through itemChanged, which the handler's own changes fire too, so those run with
 * m_updating set. ReadTreeAndFindDuplicates finally copies the result into the nodes.
 */
#include "dialogs/common/checktree/CheckTreeHandler.h"

#include "dialogs/common/DialogServices.h"
#include "dialogs/common/checktree/CheckTreeNode.h"
#include "dialogs/common/widgets/TreeItemNode.h"
#include "foundation/AppServices.h"
#include "foundation/text/StringHelpers.h"
#include "import/table/UDBImportDataTable.h"
#include "import/tree/ImportDataTreeNode.h"

#include <QHeaderView>
#include <QMenu>

#include <algorithm>

namespace dialogs {

namespace {

// Holds the kImage value. It has to be stored apart from Qt's check state, which cannot tell fixed
// from checked or not available from unchecked.
constexpr int kImageRole = kTreeNodeRole + 1;
constexpr int kIconRole = kTreeNodeRole + 2;
constexpr int kTextRole = kTreeNodeRole + 3;  // the name the item last accepted
// Stays as it was at the fill, while kTextRole moves on with each accepted edit. Comparing with it
// shows whether the name was changed at all since the fill.
constexpr int kShownRole = kTreeNodeRole + 4; // the text the item was given

// Icons of the item pictures.
enum IconIndex : int {
    kIconPlain = 0,
    kIconImportData = 1,
    kIconMetaStock = 2,
    kIconImportFunction = 4,
    kIconFolder = 5,
    kIconSeries = 6,
    kIconFixed = 7,
    kIconNotAvailable = 8,
    kIconField = 9,
    kIconTextColumn = 10,
    kIconFixedText = 11,
    kIconFunction = 12,
    kIconEntryExit = 13,
    kIconAlert = 14,
};
// Type codes with a picture or look of their own.
constexpr std::int32_t kTypeSource = 1;
// The numeric order of these codes matters: CheckByTypeAndName and RenameDuplicateRequests compare
// them with "<" to decide whether to look below a node.
constexpr std::int32_t kTypeCategory = 2;
constexpr std::int32_t kTypeGroup = 3;
constexpr std::int32_t kTypeDefinition = 4;
constexpr std::int32_t kTypeRequest = 5;
constexpr std::int32_t kTypeSection = 6;
constexpr std::int32_t kTypeField = 7;
constexpr std::int32_t kTypeBold = 8;

struct Look {
    int image;
    int icon;
    bool counted; // counts as checked for the parent
};

// Gives the first picture of a node from its state. Fixed items count as checked, so a parent
// whose children are all fixed appears ticked. An unknown state gets the not available picture and
// cannot be ticked.
Look LookOfState(std::int32_t state)
{
    switch (state) {
    case kCheckUnchecked:
        return {kImageUnchecked, kIconPlain, false};
    case kCheckChecked:
        return {kImageChecked, kIconPlain, true};
    case kCheckFixed:
        return {kImageFixed, kIconFixed, true};
    case kCheckNotAvailableIcon:
        return {kImageNotAvailable, kIconNotAvailable, false};
    case kCheckFixedText:
    case kCheckFixedOther:
        return {kImageFixed, kIconFixedText, true};
    default:
        return {kImageNotAvailable, kIconPlain, false};
    }
}

int DefinitionIcon(std::int16_t kind)
{
    return kind == kDefinitionEntryExitSystem ? kIconEntryExit : kind == kDefinitionAlert ? kIconAlert : kIconFunction;
}

bool IsFunctionNode(const CCheckTreeNode* node)
{
    return node->IsExportFunctionNode() || node->IsImportFunctionNode();
}

// The check box that shows a picture.
Qt::CheckState ShownCheck(int image)
{
    // Several pictures share one check state, so this cannot be reversed. OnItemChanged uses it to
    // work out what the box should show and so to notice a click.
    return image == kImageChecked || image == kImageFixed ? Qt::Checked
           : image == kImagePartly                        ? Qt::PartiallyChecked
                                                          : Qt::Unchecked;
}

template <typename Visit> void ForEachChild(QTreeWidgetItem* item, Visit&& visit)
{
    for (int i = 0; i < item->childCount(); ++i)
        visit(item->child(i));
}

} // namespace

CheckTreeWidget::CheckTreeWidget(CCheckTreeHandler& handler, QWidget* parent) : QTreeWidget(parent), m_handler(handler)
{
    setColumnCount(2);
    setHeaderHidden(true);
    // A double click already goes to OnClickItem, which changes the tick; it should not open or
    // close the branch as well.
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The names column is as wide as its longest name (a scroll bar where the dialog is too
    // narrow), never cut to a default width; what a line reads takes the rest.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
}

bool CheckTreeWidget::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Qt also calls edit for triggers that are not enabled, such as a plain selection change. The
    // handler may answer with a message box, so it is asked only when an editor could really open.
    // AllEditTriggers is what a direct call of edit(index) passes.
    const bool asked = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger) != 0;
    if (asked && index.column() == 0 && !m_handler.OnBeginLabelEdit(itemFromIndex(index)))
        return false;
    return QTreeWidget::edit(index, trigger, event);
}

CCheckTreeHandler::CCheckTreeHandler(DialogServices& dialogs, CheckTreeMenu menu) : m_dialogs(dialogs), m_menu(menu) {}

CCheckTreeHandler::~CCheckTreeHandler()
{
    // The items go with the tree; the nodes must not point at them afterwards.
    unlinkNodes();
}

// Clears the item pointers with a stack of sibling chains instead of recursion, so a deep tree
// costs no call depth. Null children are pushed too and end their loop at once. The root is left
// out because InsertTree gives it no item.
void CCheckTreeHandler::unlinkNodes()
{
    if (!m_tree || !m_root)
        return;
    std::vector<CCheckTreeNode*> pending{m_root->m_firstChild};
    while (!pending.empty()) {
        CCheckTreeNode* node = pending.back();
        pending.pop_back();
        for (; node; node = node->m_next) {
            node->m_treeItem = nullptr;
            pending.push_back(node->m_firstChild);
        }
    }
}

void CCheckTreeHandler::ReleaseTree()
{
    // Must come before m_root is cleared, because the walk starts from it and would otherwise
    // return without doing anything.
    unlinkNodes();
    m_root = nullptr;
    if (m_tree) {
        m_updating = true;
        m_tree->clear();
        m_updating = false;
    }
}

CheckTreeWidget* CCheckTreeHandler::CreateTree(QWidget* owner)
{
    m_tree = new CheckTreeWidget(*this, owner);
    // The tree is also the context object of these connections, so they end with it.
    QObject::connect(m_tree, &QTreeWidget::itemChanged, m_tree,
                     [this](QTreeWidgetItem* item, int column) { OnItemChanged(item, column); });
    QObject::connect(m_tree, &QTreeWidget::itemDoubleClicked, m_tree,
                     [this](QTreeWidgetItem* item) { OnClickItem(item, Click::Double); });
    QObject::connect(m_tree, &QTreeWidget::customContextMenuRequested, m_tree, [this](const QPoint& at) {
        // A click on empty space has no item and opens no menu. exec blocks until the menu closes,
        // so it can be deleted right after.
        if (QTreeWidgetItem* item = m_tree->itemAt(at)) {
            QMenu* menu = ContextMenu(item, m_tree);
            menu->exec(m_tree->viewport()->mapToGlobal(at));
            delete menu;
        }
    });
    return m_tree;
}

// Can be called again. A different root first releases the old one, whose nodes would otherwise
// keep pointers to deleted items; the same root is simply filled anew, which overwrites the
// pointers. CreateTree may be called earlier to place the tree in a layout; if it was not, the
// tree is made here under the owner.
void CCheckTreeHandler::InitTree(QWidget* owner, CCheckTreeNode* root)
{
    m_owner = owner;
    if (m_tree && m_root && m_root != root)
        ReleaseTree();
    m_root = root;
    if (!m_tree)
        CreateTree(owner);
    if (m_root && m_root->m_firstChild) {
        InsertTree();
    } else {
        // No items of an earlier tree are left to be clicked.
        m_updating = true;
        m_tree->clear();
        m_updating = false;
    }
    m_tree->show();
}

int CCheckTreeHandler::StateImage(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kImageRole).toInt() : 0;
}

int CCheckTreeHandler::Icon(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kIconRole).toInt() : 0;
}

CCheckTreeNode* CCheckTreeHandler::NodeOf(const QTreeWidgetItem* item)
{
    return TreeItemNode<CCheckTreeNode>(item);
}

// The result is valid only while the link is kept up: whoever deletes items must unlink their
// nodes, delete the nodes or fill the tree again.
QTreeWidgetItem* CCheckTreeHandler::ItemOf(const CCheckTreeNode* node)
{
    return node ? static_cast<QTreeWidgetItem*>(node->m_treeItem) : nullptr;
}

// Each of these calls can fire itemChanged, and after the first one the picture and the check box
// disagree, which OnItemChanged would take for a click. Callers therefore set m_updating first.
void CCheckTreeHandler::SetStateImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, kImageRole, image);
    item->setCheckState(0, ShownCheck(image));
    item->setForeground(0, image == kImageNotAvailable || image == kImageFixed ? QBrush(Qt::gray) : QBrush());
}

void CCheckTreeHandler::InsertTree()
{
    m_updating = true;
    // Painting is held back until all the items are in and expanded, so the tree is not redrawn
    // for each one.
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    foundation::AppServices& app = foundation::App();
    // The total matches InsertNodes, which makes one step for each node below the root.
    app.BeginProgress("Loading:", m_root->GetDescendantCount());
    InsertNodes(m_root->m_firstChild, m_tree->invisibleRootItem());
    app.EndProgress();
    // Has to follow the insertion, since it finds the items through the nodes.
    ExpandTree(m_root->m_firstChild);
    m_tree->setUpdatesEnabled(true);
    m_updating = false;
}

// Inserts a sibling chain with everything below it and returns whether anything in it counts as
// checked. Sorting can leave the items in another order than the nodes, so later code goes from
// node to item by pointer and not by position.
bool CCheckTreeHandler::InsertNodes(CCheckTreeNode* first, QTreeWidgetItem* parent)
{
    bool anyCounted = false;
    QTreeWidgetItem* firstItem = nullptr;
    for (CCheckTreeNode* node = first; node; node = node->m_next) {
        Look look = LookOfState(node->m_state);
        switch (node->m_typeCode) {
        case kTypeSource:
            if (const auto* source = dynamic_cast<const CImportDataTreeNode*>(node)) {
                look.icon = kIconImportData;
                // A MetaStock source starts unchecked whatever its state says; if it has children,
                // their ticks then decide its picture.
                if (source->data().kind == kSourceKindMetaStock)
                    look = {kImageUnchecked, kIconMetaStock, false};
            } else if (node->IsImportFunctionNode())
                look.icon = kIconImportFunction;
            break;
        case kTypeCategory:
        case kTypeGroup:
        case kTypeSection:
            look.icon = kIconFolder;
            break;
        case kTypeDefinition:
            if (const auto* exported = dynamic_cast<const CExportFunctionTreeNode*>(node))
                look.icon = DefinitionIcon(exported->m_definitionKind);
            else if (const auto* imported = dynamic_cast<const CImportFunctionTreeNode*>(node))
                look.icon = DefinitionIcon(imported->m_definitionKind);
            else
                look.icon = kIconSeries;
            break;
        case kTypeRequest:
            look.icon = kIconSeries;
            break;
        case kTypeField:
            // A picture already chosen by the state, such as fixed text, is kept. Otherwise a
            // numeric import column, or a field that is not an import node, gets the field icon,
            // and other import columns get the text icon.
            if (look.icon == kIconPlain) {
                const auto* column = dynamic_cast<const CImportDataTreeNode*>(node);
                look.icon = !column || column->data().importCode == kSourceTypeNumber ? kIconField : kIconTextColumn;
            }
            break;
        default:
            break;
        }
        std::string text = node->GetDisplayText();
        if (node->IsImportDataNode() && node->m_typeCode == kTypeField)
            std::replace(text.begin(), text.end(), '~', '.');
        auto* item = new QTreeWidgetItem;
        if (node->IsImportDataNode()) {
            // The second column shows what the request reads, one line.
            std::string key;
            // A line break becomes " : " and a "~" becomes ".", so a key of "A", line break, "B~C"
            // reads "A : B.C".
            for (char ch : node->m_keyText)
                key += ch == '\n' ? std::string(" : ") : std::string(1, ch == '~' ? '.' : ch);
            item->setText(1, QString::fromStdString(key));
        }
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setText(0, QString::fromStdString(text));
        item->setData(0, kTextRole, QString::fromStdString(text));
        item->setData(0, kShownRole, QString::fromStdString(text));
        SetTreeItemNode(item, node);
        item->setData(0, kIconRole, look.icon);
        SetStateImage(item, look.image);
        if (node->m_typeCode == kTypeCategory || node->m_typeCode == kTypeSection || node->m_typeCode == kTypeBold) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
        }
        // The item joins its parent before the series sort below, which therefore sees only what
        // was added so far. For series B and A followed by group X, the sort runs at A and gives
        // A, B; X is then appended behind them.
        parent->addChild(item);
        node->m_treeItem = item;
        if (!firstItem)
            firstItem = item;
        bool counted = look.counted;
        // The recursive call stands on the left of the "||" so that it runs even when this node
        // already counts; on the right, the children of a checked node would never be inserted.
        if (node->m_firstChild)
            counted = InsertNodes(node->m_firstChild, item) || counted;
        // The children are complete at this point, so one sort is enough.
        if (node->m_typeCode == kTypeGroup && IsFunctionNode(node) && node->m_firstChild)
            item->sortChildren(0, Qt::AscendingOrder);
        // The series of a group appear sorted, ahead of its subgroups in their own order.
        if (node->m_typeCode == CExportDataTreeNode::kSeries && node->IsExportDataNode() && node->m_parent &&
            (!node->m_next || node->m_next->m_typeCode != CExportDataTreeNode::kSeries))
            parent->sortChildren(0, Qt::AscendingOrder);
        anyCounted = anyCounted || counted;
        foundation::App().StepProgress();
    }
    if (firstItem) {
        // One walk up for the chain is enough, because it looks at all siblings of the first item.
        // Ancestors higher up may still be filling and get a provisional picture, which is set
        // again when the chain below them ends.
        if (anyCounted)
            UpdateAncestorsAfterCheck(firstItem);
        else
            UpdateAncestorsAfterUncheck(firstItem);
    }
    return anyCounted;
}

void CCheckTreeHandler::ExpandTree(CCheckTreeNode* node)
{
    // A node that stays collapsed also ends the descent, so the branches below it are not expanded
    // either.
    for (; node; node = node->m_next)
        if (!node->StaysCollapsed()) {
            if (QTreeWidgetItem* item = ItemOf(node))
                item->setExpanded(true);
            ExpandTree(node->m_firstChild);
        }
}

// The state is kImageChecked or kImageUnchecked. The subtree comes first because the ancestors'
// pictures are worked out from their children.
void CCheckTreeHandler::SetItemCheck(QTreeWidgetItem* item, int state)
{
    if (!item)
        return;
    // The earlier value is put back instead of false, so a call made during another update does
    // not switch its protection off.
    const bool updating = m_updating;
    m_updating = true;
    SetSubtreeState(item, state);
    if (state == kImageChecked)
        UpdateAncestorsAfterCheck(item);
    else
        UpdateAncestorsAfterUncheck(item);
    m_updating = updating;
}

void CCheckTreeHandler::SetSubtreeState(QTreeWidgetItem* item, int state)
{
    const int image = StateImage(item);
    // Fixed and not available items keep their picture, but the walk still goes on to their
    // children. A partly ticked item takes the new state like the others.
    if (image != state && image != kImageFixed && image != kImageNotAvailable)
        SetStateImage(item, state);
    ForEachChild(item, [&](QTreeWidgetItem* child) { SetSubtreeState(child, state); });
}

// Gives each ancestor a new picture from its direct children, going up to the top level. Fixed and
// not available children do not stand in the way: checked plus fixed gives checked, checked plus
// unchecked gives partly.
void CCheckTreeHandler::UpdateAncestorsAfterCheck(QTreeWidgetItem* item)
{
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) {
        bool partly = false;
        ForEachChild(parent, [&](QTreeWidgetItem* child) {
            partly = partly || StateImage(child) == kImageUnchecked || StateImage(child) == kImagePartly;
        });
        SetStateImage(parent, partly ? kImagePartly : kImageChecked);
    }
}

// The counterpart for unticking: an ancestor stays partly ticked while a child is checked or
// partly so. Fixed children are not counted here, so unchecked plus fixed gives unchecked.
void CCheckTreeHandler::UpdateAncestorsAfterUncheck(QTreeWidgetItem* item)
{
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) {
        bool partly = false;
        ForEachChild(parent, [&](QTreeWidgetItem* child) {
            partly = partly || StateImage(child) == kImageChecked || StateImage(child) == kImagePartly;
        });
        SetStateImage(parent, partly ? kImagePartly : kImageUnchecked);
    }
}

void CCheckTreeHandler::OnClickItem(QTreeWidgetItem* item, Click)
{
    if (!item)
        return;
    switch (StateImage(item)) {
    // A partly ticked item is treated as unticked: the first click ticks all it can below it, and
    // the next one clears it.
    case kImageUnchecked:
    case kImagePartly:
        SetItemCheck(item, kImageChecked);
        break;
    case kImageChecked:
        SetItemCheck(item, kImageUnchecked);
        break;
    case kImageNotAvailable:
        m_dialogs.Tell(m_owner, "Item Not Available", "This item is not available for selection.");
        break;
    // Fixed items end here: a click changes nothing and shows no message.
    default:
        break;
    }
}

void CCheckTreeHandler::OnItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_updating || column != 0)
        return;
    const int image = StateImage(item);
    // Qt has already flipped the box, while the stored picture still has the old state; that
    // difference marks a click. For an unchecked item the box says checked but ShownCheck says
    // unchecked, so the box is drawn back and OnClickItem then ticks the item with its subtree and
    // ancestors.
    if (item->checkState(0) != ShownCheck(image)) {
        // The box was clicked: the handler decides what it shows.
        m_updating = true;
        SetStateImage(item, image);
        m_updating = false;
        OnClickItem(item, Click::Single);
        return;
    }
    // The editor has already overwritten the item's text, so the name to compare with and to fall
    // back on comes from the role.
    const QString before = item->data(0, kTextRole).toString();
    if (item->text(0) != before) {
        const std::string text = item->text(0).toStdString();
        m_updating = true;
        // OnEndLabelEdit may replace the text with the node's own form of the name, so the item's
        // text is stored as accepted, not the string that was typed. m_updating is set because
        // both outcomes write to the item.
        if (OnEndLabelEdit(item, text))
            item->setData(0, kTextRole, item->text(0));
        else
            item->setText(0, before);
        m_updating = false;
    }
}

void CCheckTreeHandler::OnCheckAll()
{
    // Goes through SetItemCheck for each top item, so fixed and not available items are left alone
    // here as well.
    ForEachChild(m_tree->invisibleRootItem(), [&](QTreeWidgetItem* item) { SetItemCheck(item, kImageChecked); });
}

void CCheckTreeHandler::OnUncheckAll()
{
    ForEachChild(m_tree->invisibleRootItem(), [&](QTreeWidgetItem* item) { SetItemCheck(item, kImageUnchecked); });
}

// The caller shows the menu and deletes it. The actions keep the bare item pointer, so the item
// must live as long as the menu can be used.
QMenu* CCheckTreeHandler::ContextMenu(QTreeWidgetItem* item, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool import = m_menu == CheckTreeMenu::Import;
    QAction* check = menu->addAction(import ? "&Import this Item" : "&Export this Item");
    QAction* skip = menu->addAction("&Skip this Item");
    const int image = StateImage(item);
    // A fixed or not available item gets the menu with both commands disabled.
    check->setEnabled(image == kImageUnchecked || image == kImagePartly);
    skip->setEnabled(image == kImageChecked);
    QObject::connect(check, &QAction::triggered, menu, [this, item] { SetItemCheck(item, kImageChecked); });
    QObject::connect(skip, &QAction::triggered, menu, [this, item] { SetItemCheck(item, kImageUnchecked); });
    return menu;
}

void CCheckTreeHandler::RefuseLabelEdit()
{
    m_dialogs.Warn(m_owner, "Item Name Not Editable", "The name of this item cannot be modified.");
}

bool CCheckTreeHandler::OnBeginLabelEdit(QTreeWidgetItem*)
{
    return true;
}

// False makes OnItemChanged put the last accepted name back. An empty name is refused without a
// message.
bool CCheckTreeHandler::OnEndLabelEdit(QTreeWidgetItem* item, const std::string& text)
{
    if (text.empty())
        return false;
    CCheckTreeNode* node = NodeOf(item);
    // The icon tells a series from a field here. When labels can be edited, a series name goes to
    // its node at once and the node may refuse it; without that permission the text is accepted
    // and the node is not touched.
    if (Icon(item) == kIconSeries) {
        if (!CanEditLabels())
            return true;
        if (node && node->SetName(text)) {
            item->setText(0, QString::fromStdString(node->GetDisplayText()));
            return true;
        }
        const foundation::NameError error = foundation::ObjectNameError(text, "data", true);
        m_dialogs.Warn(m_owner, error.caption, error.text);
        return false;
    }
    // Other names are only checked here; the node receives them when the tree is read.
    if (!foundation::IsValidFieldName(text)) {
        const foundation::NameError error = foundation::FieldNameError(text);
        m_dialogs.Warn(m_owner, error.caption, error.text);
        return false;
    }
    return true;
}

// Copies pictures and names into the nodes and reports whether two selected siblings share a name.
// The comparison stays within one sibling chain, so the same name in two different groups is
// allowed, and so is a duplicate that is not selected.
bool CCheckTreeHandler::ReadTreeAndFindDuplicates(CCheckTreeNode* node)
{
    bool duplicates = false;
    CCheckTreeNode* first = node;
    for (; node; node = node->m_next) {
        if (QTreeWidgetItem* item = ItemOf(node)) {
            const int image = StateImage(item);
            // A partly ticked parent is stored as checked. Fixed and not available items match
            // neither branch, so their nodes keep the state they had.
            if (image == kImageUnchecked)
                node->m_state = kCheckUnchecked;
            else if (image == kImageChecked || image == kImagePartly)
                node->m_state = kCheckChecked;
            // An import item still showing what it was given keeps its node's name (its display
            // form writes "." for "~").
            if (!node->IsImportDataNode() || item->text(0) != item->data(0, kShownRole).toString())
                node->SetName(item->text(0).toStdString());
        }
        // The earlier siblings have already been read in this loop, so the comparison uses the
        // names as they now stand in the tree. Import data nodes are not among the kinds compared.
        if (node->IsSelected())
            for (CCheckTreeNode* earlier = first; earlier != node; earlier = earlier->m_next)
                if (earlier->IsSelected() &&
                    (earlier->IsExportDataNode() || earlier->IsExportFunctionNode() ||
                     earlier->IsImportFunctionNode()) &&
                    earlier->m_name == node->m_name)
                    duplicates = true;
        // The children are read even when a duplicate is already known; stopping early would leave
        // part of the nodes with old states.
        if (node->m_firstChild && ReadTreeAndFindDuplicates(node->m_firstChild))
            duplicates = true;
    }
    return duplicates;
}

bool CCheckTreeHandler::CheckByTypeAndName(const std::string& name, std::int32_t type, CCheckTreeNode* start)
{
    if (!start)
        start = m_root ? m_root->m_firstChild : nullptr;
    bool checked = false;
    for (CCheckTreeNode* node = start; node; node = node->m_next) {
        if (node->m_typeCode == type) {
            // The name is matched against the node's key text, not the label shown, so a renamed
            // item is still found.
            if (node->m_keyText == name && ItemOf(node)) {
                SetItemCheck(ItemOf(node), kImageChecked);
                checked = true;
            }
        } else if (node->m_typeCode < type) {
            checked = CheckByTypeAndName(name, type, node->m_firstChild) || checked;
        } else {
            // A higher type code ends the chain, so matching nodes must not stand behind such a
            // sibling.
            break;
        }
    }
    return checked;
}

// Gives selected requests with the same name distinct ones by adding their key texts. Two requests
// called Close with the keys K1 and K2 become "Close _K1" and "Close _K2". This changes the nodes
// only; the items' texts are not touched here.
void CCheckTreeHandler::RenameDuplicateRequests(CCheckTreeNode* node, CCheckTreeNode* searchRoot)
{
    // Visits the selected requests reachable from a chain, descending only below requests.
    auto walk = [](CCheckTreeNode* from, auto&& visit) {
        std::vector<CCheckTreeNode*> pending{from};
        while (!pending.empty()) {
            CCheckTreeNode* n = pending.back();
            pending.pop_back();
            for (; n; n = n->m_next) {
                if (n->m_typeCode == kTypeRequest && n->IsSelected())
                    visit(n);
                if (n->m_typeCode < kTypeRequest)
                    pending.push_back(n->m_firstChild);
            }
        }
    };
    walk(node, [&](CCheckTreeNode* request) {
        // The old name is kept for the whole search and for the request's own new name.
        const std::string name = request->m_name;
        bool renamed = false;
        walk(searchRoot, [&](CCheckTreeNode* other) {
            if (other != request && other->m_name == name) {
                other->SetName(name + " _" + other->m_keyText);
                renamed = true;
            }
        });
        // The request itself is renamed last, and only if another one had its name, so a unique
        // name stays as it is.
        if (renamed)
            request->SetName(name + " _" + request->m_keyText);
    });
}

} // namespace dialogs
