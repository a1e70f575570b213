/*
 * Shows the node tree that m_model builds as tree widget items, and answers questions about what
 * the user selected. Reload hands the caret and the first visible node to the model, lets it build
 * new nodes, and Rebuild then makes one item per node. The items point at nodes that the model
 * owns, so they must be replaced whenever the model replaces its nodes. Expanding an item that has
 * only a placeholder child loads the real children through OnExpanded. The getters look at one
 * selected item, while Collect walks whole subtrees and expands them on the way.
 */
#include "dialogs/common/selection/SelectionTreeCtrl.h"

#include "database/common/IDList.h"
#include "dialogs/common/widgets/TreeItemNode.h"

#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace dialogs {

namespace {

// GetSelectedFieldName erases two characters for this mark, so its length and that count must stay
// equal.
constexpr const char* kSelectedMark = "* ";

// The trees that exist now, for the deleted fields' notices (main thread only).
std::vector<CSelectionTreeCtrl*>& LiveTrees()
{
    static std::vector<CSelectionTreeCtrl*> trees;
    return trees;
}

} // namespace

CSelectionTreeCtrl::CSelectionTreeCtrl(CDatabaseManager* pool, CUDBDatabase* given, QWidget* parent)
    : QTreeWidget(parent), m_model(pool, given)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setRootIsDecorated(true);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnExpanded(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { OnExpanded(item, false); });
    LiveTrees().push_back(this);
}

CSelectionTreeCtrl::~CSelectionTreeCtrl()
{
    std::erase(LiveTrees(), this);
}

void CSelectionTreeCtrl::ForgetDeletedField(long fieldId)
{
    // Folders carry id 0 and saved views a negated id, so a number of 0 or below cannot name a
    // deleted field.
    if (fieldId <= 0)
        return;
    // A reload may open a box that ends another tree's dialog: each tree is looked up again.
    const std::vector<CSelectionTreeCtrl*> trees = LiveTrees();
    for (CSelectionTreeCtrl* tree : trees) {
        // The pointer is looked up before m_loaded is read through it, because a tree of the
        // copied list may have been destroyed by an earlier Reload.
        if (std::ranges::find(LiveTrees(), tree) == LiveTrees().end() || !tree->m_loaded)
            continue;
        bool listed = false;
        // Searches the items that exist now. A folder that has not been opened needs no reload, as
        // it reads the database when it opens. The iterator ends with this loop, before Reload
        // deletes the items it walks.
        for (QTreeWidgetItemIterator it(tree); *it && !listed; ++it)
            if (const SelectionNode* node = tree->NodeOf(*it))
                listed = node->data.id == fieldId && node->data.kind >= 0 && node->data.kind < kSelectionFirstChart &&
                         node->data.category != kCategoryViews;
        if (listed)
            tree->Reload(true);
    }
}

void CSelectionTreeCtrl::SetContentFlags(std::uint32_t flags, bool keepSelection)
{
    m_model.SetContentFlags(flags, keepSelection);
    if (m_loaded)
        Reload(keepSelection);
}

SelectionNode* CSelectionTreeCtrl::NodeOf(const QTreeWidgetItem* item) const
{
    return TreeItemNode<SelectionNode>(item);
}

long CSelectionTreeCtrl::SetSelectedFieldId(long fieldId)
{
    const long series = m_model.SetSelectedFieldId(fieldId);
    // This leaves the current item where it is, which is why Reload also asks whether that item is
    // selected.
    if (m_model.SelectsNothing())
        clearSelection();
    return series;
}

void CSelectionTreeCtrl::Reload(bool keepSelection)
{
    m_loaded = true;
    QTreeWidgetItem* current = currentItem();
    // Only an item the user selected ends a selection of nothing; a caret is no choice.
    if (m_model.SelectsNothing() && !(current && current->isSelected()))
        current = nullptr;
    if (const SelectionNode* caret = NodeOf(current))
        m_model.RememberSelection(caret->data, keepSelection);
    // The topmost visible row is remembered by its id, since its node does not survive the reload.
    if (const SelectionNode* first = NodeOf(itemAt(0, 0)))
        m_model.RememberFirstVisible(m_model.ValidId(first->data));
    // Destroys the nodes behind the present items. Whatever is wanted from them has to be read
    // above, and Rebuild has to follow before an item's node is used again.
    m_model.Reload();
    setEnabled(m_model.ContentFlags() != 0);
    Rebuild();
}

QTreeWidgetItem* CSelectionTreeCtrl::MakeItem(SelectionNode* node)
{
    // The item has no owner yet; it belongs to the tree once the caller has added it.
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(node->text)));
    SetTreeItemNode(item, node);
    if (node->bold) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    return item;
}

void CSelectionTreeCtrl::AddItems(QTreeWidgetItem* parentItem, SelectionNode* node)
{
    // Placeholder nodes get an item as well: that child is what lets the user expand a folder that
    // has not been loaded.
    for (auto& child : node->children) {
        QTreeWidgetItem* item = MakeItem(child.get());
        parentItem->addChild(item);
        AddItems(item, child.get());
    }
}

void CSelectionTreeCtrl::Rebuild()
{
    // Expanding items below emits itemExpanded. With this flag up OnExpanded ignores it, so no
    // load changes the tree under the iterator and the remembered category states are not
    // overwritten.
    m_building = true;
    clear();
    std::vector<QTreeWidgetItem*> expand;
    for (const auto& root : m_model.Roots()) {
        QTreeWidgetItem* item = MakeItem(root.get());
        addTopLevelItem(item);
        AddItems(item, root.get());
    }
    // A second pass is needed because an item can be expanded only after it belongs to the tree.
    QTreeWidgetItemIterator it(this);
    QTreeWidgetItem* select = nullptr;
    QTreeWidgetItem* show = nullptr;
    for (; *it; ++it) {
        const SelectionNode* node = NodeOf(*it);
        if (node->expand)
            (*it)->setExpanded(true);
        if (node == m_model.ItemToSelect())
            select = *it;
        if (node == m_model.ItemToShow())
            show = *it;
    }
    m_building = false;
    // The old top row is scrolled to first and the selected item last, so the selection ends up
    // visible and the former position is kept as far as that allows. Without an item to select,
    // the view is not scrolled.
    if (select) {
        if (show)
            scrollToItem(show);
        clearSelection();
        setCurrentItem(select);
        select->setSelected(true);
        scrollToItem(select);
    }
}

void CSelectionTreeCtrl::OnExpanded(QTreeWidgetItem* item, bool expanded)
{
    SelectionNode* node = NodeOf(item);
    if (!node || m_building)
        return;
    // Remembers how the user left a category heading, so that the next load with a single source
    // opens or closes it in the same way.
    if (node->bold && node->data.category >= 0 && node->data.category < kCategoryCount && node->data.id == 0)
        m_model.CategoryExpanded(node->data.category) = expanded;
    // LoadChildren answers true once per node, as it clears the placeholder mark; expanding the
    // item again does not load again.
    if (expanded && node->placeholder && m_model.LoadChildren(node)) {
        m_building = true;
        // takeChildren hands over the items, so they are deleted here. Their nodes are gone
        // already, and nothing may look at them in between.
        qDeleteAll(item->takeChildren());
        AddItems(item, node);
        for (int i = 0; i < item->childCount(); ++i)
            if (NodeOf(item->child(i))->expand)
                item->child(i)->setExpanded(true);
        m_building = false;
    }
}

QTreeWidgetItem* CSelectionTreeCtrl::FirstSelected() const
{
    // With several items selected, the one with the caret speaks for the selection.
    if (QTreeWidgetItem* caret = currentItem(); caret && caret->isSelected())
        return caret;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

QTreeWidgetItem* CSelectionTreeCtrl::FindItem(const std::string& text) const
{
    // The iterator takes a non-const tree, but nothing is changed. The text must match exactly,
    // with mark and suffix, and items not loaded yet are not found.
    QTreeWidgetItemIterator it(const_cast<CSelectionTreeCtrl*>(this));
    for (; *it; ++it)
        if ((*it)->text(0).toStdString() == text)
            return *it;
    return nullptr;
}

int CSelectionTreeCtrl::GetSelectionKind() const
{
    const QTreeWidgetItem* item = FirstSelected();
    if (!item)
        return 0;
    // The condition covers both tests: two selected fields give 2, one selected folder gives 2,
    // one selected field gives 1.
    return selectedItems().size() > 1 || NodeOf(item)->data.IsContainer() ? 2 : 1;
}

long CSelectionTreeCtrl::GetSelectedSeriesId() const
{
    const SelectionNode* node = NodeOf(FirstSelected());
    return node ? node->data.seriesId : 0;
}

long CSelectionTreeCtrl::GetSelectedGroupId() const
{
    const SelectionNode* node = NodeOf(FirstSelected());
    return node && (m_model.ContentFlags() & kSelectGroups) ? node->data.groupId : 0;
}

long CSelectionTreeCtrl::GetSelectedFieldId() const
{
    const SelectionNode* node = NodeOf(FirstSelected());
    // This need not be a stored field: a saved view gives its negated id, the "(None)" item
    // kSelectionNoneId and a folder 0.
    return node && (m_model.ContentFlags() & (kSelectOneSource | kSelectPortfolio)) ? node->data.id : 0;
}

long CSelectionTreeCtrl::GetSelectedFunctionId() const
{
    const SelectionNode* node = NodeOf(FirstSelected());
    return node && (m_model.ContentFlags() & kSelectFunctions) ? node->data.id : 0;
}

long CSelectionTreeCtrl::GetSelectedItemKind() const
{
    const SelectionNode* node = NodeOf(FirstSelected());
    return node ? node->data.kind : 0;
}

bool CSelectionTreeCtrl::IsSelectedItemTopLevel() const
{
    const QTreeWidgetItem* item = FirstSelected();
    return item && !item->parent();
}

bool CSelectionTreeCtrl::HasValidSelection() const
{
    const SelectionNode* node = NodeOf(FirstSelected());
    return node && m_model.HasValidId(node->data);
}

std::string CSelectionTreeCtrl::GetSelectedFieldName() const
{
    const QTreeWidgetItem* item = FirstSelected();
    if (!item || !(m_model.ContentFlags() & (kSelectOneSource | kSelectPortfolio)))
        return {};
    std::string text = item->text(0).toStdString();
    // "* Price <pending>" becomes "Price <pending>" and then "Price". The last " <" is cut, so "*
    // A <B <error>" gives "A <B". An unmarked name is returned whole, even if it contains " <".
    if (text.rfind(kSelectedMark, 0) == 0) {
        text.erase(0, 2);
        if (const auto suffix = text.rfind(" <"); suffix != std::string::npos)
            text.erase(suffix);
    }
    return text;
}

std::string CSelectionTreeCtrl::GetSelectedSourceName() const
{
    const QTreeWidgetItem* item = FirstSelected();
    if (!item || !(m_model.ContentFlags() & kSelectPortfolio) || NodeOf(item)->data.id == 0)
        return {};
    // For a field in a category folder, the first step up is that folder and the second the series
    // or group.
    const QTreeWidgetItem* up = item->parent() ? item->parent()->parent() : nullptr;
    return up ? up->text(0).toStdString() : std::string();
}

void CSelectionTreeCtrl::Collect(QTreeWidgetItem* item, bool recursing, std::vector<long>& ids,
                                 std::vector<QTreeWidgetItem*>* opened)
{
    SelectionNode* node = NodeOf(item);
    const long id = m_model.ValidId(node->data);
    if (!node->data.IsContainer() && id != 0) {
        const bool negativeAllowed =
            (m_model.ContentFlags() & (kSelectViewsOnly | kSelectSignals | kSelectCommonDisplay)) != 0;
        // A negative id, such as that of a saved view, counts when the user selected the item
        // itself. Reached through a folder, it is dropped unless the content word allows it.
        if (!(recursing && id < 0 && !negativeAllowed))
            AddUniqueId(ids, id);
        return;
    }
    if (node->placeholder) {
        // The signal reaches OnExpanded before this call returns, so the loop below already sees
        // the real children.
        item->setExpanded(true); // loads the children
        if (opened)
            opened->push_back(item);
    }
    for (int i = 0; i < item->childCount(); ++i)
        Collect(item->child(i), true, ids, opened);
}

std::vector<long> CSelectionTreeCtrl::CollectSelection()
{
    std::vector<long> ids;
    for (QTreeWidgetItem* item : selectedItems())
        Collect(item, false, ids);
    return ids;
}

std::vector<long> CSelectionTreeCtrl::CollectAll()
{
    std::vector<long> ids;
    // The folders opened to load them are closed again: the user's view of the tree stays.
    std::vector<QTreeWidgetItem*> opened;
    for (int i = 0; i < topLevelItemCount(); ++i)
        Collect(topLevelItem(i), false, ids, &opened);
    // Closes in reverse order, so that inner folders are closed before the ones around them.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        (*it)->setExpanded(false);
    return ids;
}

long CSelectionTreeCtrl::SelectNearestValidItem()
{
    QTreeWidgetItem* caret = currentItem();
    auto valid = [this](QTreeWidgetItem* item) { return item && m_model.HasValidId(NodeOf(item)->data); };
    QTreeWidgetItem* found = nullptr;
    if (caret) {
        QTreeWidgetItem* parentItem = caret->parent();
        const int index = parentItem ? parentItem->indexOfChild(caret) : indexOfTopLevelItem(caret);
        // An index before the first or after the last item gives null, which valid rejects.
        auto sibling = [&](int at) -> QTreeWidgetItem* {
            if (at < 0)
                return nullptr;
            if (parentItem)
                return at < parentItem->childCount() ? parentItem->child(at) : nullptr;
            return topLevelItem(at);
        };
        // With the caret at index 3, index 4 is tried first and then 2. Only when both fail does
        // the search go on through the rows below and then those above.
        if (valid(sibling(index + 1)))
            found = sibling(index + 1);
        else if (valid(sibling(index - 1)))
            found = sibling(index - 1);
        for (QTreeWidgetItem* below = itemBelow(caret); !found && below; below = itemBelow(below))
            if (valid(below))
                found = below;
        for (QTreeWidgetItem* above = itemAbove(caret); !found && above; above = itemAbove(above))
            if (valid(above))
                found = above;
    }
    SelectionItemData restore;
    if (found) {
        restore = NodeOf(found)->data;
        clearSelection();
        setCurrentItem(found);
        found->setSelected(true);
    }
    // Without a find this stores empty data, so the next load does not look for the object that is
    // about to go.
    m_model.SetSelectionToRestore(restore);
    return found ? m_model.ValidId(restore) : 0;
}

} // namespace dialogs
