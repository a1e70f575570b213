#pragma once

#include <QStyledItemDelegate>

#include <map>

// The delegate of a grid view: hands each cell to the control registered under the id the cell
// names (kControlRole), or draws it as a plain text cell. Editors of every control report to the
// view through this one delegate.
class CGridControlDispatcher : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Registers a control under an id; the dispatcher does not own it.
    void RegisterControl(int id, QAbstractItemDelegate* control);
    QAbstractItemDelegate* Control(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    // Keys, focus and closing of an editor go to the control that made it.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::map<int, QAbstractItemDelegate*> m_controls;
};
