#pragma once

#include <QTreeWidgetItem>
#include <QVariant>

namespace dialogs {

// A tree item keeps the model node it shows in its first column's user role; the node outlives
// the item, which only borrows it.
inline constexpr int kTreeNodeRole = Qt::UserRole;

template <class Node> Node* TreeItemNode(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<Node*>(item->data(0, kTreeNodeRole).value<quintptr>()) : nullptr;
}

inline void SetTreeItemNode(QTreeWidgetItem* item, const void* node)
{
    item->setData(0, kTreeNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
}

} // namespace dialogs
