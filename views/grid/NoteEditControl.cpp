/*
 * Edits a note in place through a plain text editor and draws it wrapped. The editor is filled
 * from the cell and then watched by eventFilter, which turns Enter into a commit and a close; the
 * commit brings the text back to the model through setModelData. Escape goes to the pane's handler
 * instead of ending the edit.
 */
#include "views/grid/NoteEditControl.h"

#include "views/grid/GridCells.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace {

const char* const kEditedIndex = "orvantaNoteIndex";

} // namespace

QWidget* CNoteEditControl::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QPlainTextEdit(parent);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // eventFilter receives only the widget, so the cell travels with it; the persistent index
    // follows the cell when rows are added or removed.
    editor->setProperty(kEditedIndex, QVariant::fromValue(QPersistentModelIndex(index)));
    return editor;
}

void CNoteEditControl::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* text = qobject_cast<QPlainTextEdit*>(editor);
    if (!text)
        return;
    // Plain text: a note is the user's, never markup.
    text->setPlainText(index.data(views::kValueTextRole).toString());
    text->moveCursor(QTextCursor::End);
}

void CNoteEditControl::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, EditorText(editor), views::kValueTextRole);
}

QString CNoteEditControl::EditorText(const QWidget* editor)
{
    const auto* text = qobject_cast<const QPlainTextEdit*>(editor);
    return text ? text->toPlainText() : QString();
}

void CNoteEditControl::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    opt.features |= QStyleOptionViewItem::WrapText;
    QStyledItemDelegate::paint(painter, opt, index);
}

bool CNoteEditControl::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Only Shift is tested, so Enter on the keypad or with Ctrl commits as well. The commit
        // must come first, while the editor still holds the text.
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
        // Consumed even without a handler: the base filter would close the editor and drop the
        // typed text.
        if (key->key() == Qt::Key_Escape) {
            if (m_onEscape)
                m_onEscape(editor->property(kEditedIndex).value<QPersistentModelIndex>());
            return true;
        }
        if (enter)
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
