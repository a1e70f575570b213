#pragma once

#include <QStyledItemDelegate>

#include <functional>

// The multi-line note cell: word-wrapped text, edited in place. Enter ends the edit and keeps the
// text (Shift+Enter breaks the line); Escape leaves the editor open and lets the pane tidy its rows.
class CNoteEditControl : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Called for Escape with the cell being edited.
    void SetEscapeHandler(std::function<void(const QModelIndex&)> handler) { m_onEscape = std::move(handler); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text of an open editor.
    static QString EditorText(const QWidget* editor);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::function<void(const QModelIndex&)> m_onEscape;
};
