#include "views/grid/GridControlDispatcher.h"

#include "views/grid/GridCells.h"

#include <QWidget>

namespace {

const char* const kMakerProperty = "orvantaGridControl";

} // namespace

void CGridControlDispatcher::RegisterControl(int id, QAbstractItemDelegate* control)
{
    m_controls[id] = control;
    connect(control, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
    connect(control, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
    connect(control, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
}

QAbstractItemDelegate* CGridControlDispatcher::Control(const QModelIndex& index) const
{
    const auto found = m_controls.find(index.data(views::kControlRole).toInt());
    return found == m_controls.end() ? nullptr : found->second;
}

void CGridControlDispatcher::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    if (QAbstractItemDelegate* control = Control(index))
        control->paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
}

QSize CGridControlDispatcher::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (QAbstractItemDelegate* control = Control(index))
        return control->sizeHint(option, index);
    return QStyledItemDelegate::sizeHint(option, index);
}

QWidget* CGridControlDispatcher::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    QAbstractItemDelegate* control = Control(index);
    if (!control)
        return QStyledItemDelegate::createEditor(parent, option, index);
    QWidget* editor = control->createEditor(parent, option, index);
    if (editor)
        editor->setProperty(kMakerProperty, QVariant::fromValue(static_cast<QObject*>(control)));
    return editor;
}

void CGridControlDispatcher::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (QAbstractItemDelegate* control = Control(index))
        control->setEditorData(editor, index);
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void CGridControlDispatcher::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (QAbstractItemDelegate* control = Control(index))
        control->setModelData(editor, model, index);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

void CGridControlDispatcher::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const
{
    if (QAbstractItemDelegate* control = Control(index))
        control->updateEditorGeometry(editor, option, index);
    else
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

bool CGridControlDispatcher::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    if (QAbstractItemDelegate* control = Control(index))
        return control->editorEvent(event, model, option, index);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool CGridControlDispatcher::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (QAbstractItemDelegate* control = Control(index))
        return control->helpEvent(event, view, option, index);
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool CGridControlDispatcher::eventFilter(QObject* object, QEvent* event)
{
    if (auto* control = object->property(kMakerProperty).value<QObject*>())
        return control->eventFilter(object, event);
    return QStyledItemDelegate::eventFilter(object, event);
}
