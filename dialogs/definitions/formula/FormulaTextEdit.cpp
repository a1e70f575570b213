/*
 * Shows formula text in a read-only QTextEdit and translates between character positions, lines
 * and the selection. Positions count QString characters from 0 to GetTextLength, and those passed
 * in are clamped to that range before a cursor is placed. Text goes in through a QTextCursor,
 * which still works while the widget refuses typing.
 */
#include "dialogs/definitions/formula/FormulaTextEdit.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

CFormulaDisplay::CFormulaDisplay(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette colours = palette();
    // The active highlight colours are copied to the inactive group, or the selection would be
    // drawn in the style's inactive colours.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
}

int CFormulaDisplay::GetTextLength() const
{
    // Qt counts the final paragraph separator too, so an empty document reports 1 and yields 0
    // here.
    return document()->characterCount() - 1;
}

void CFormulaDisplay::AppendText(const std::string& text, unsigned effects)
{
    AppendFormattedText(text, effects, -1);
}

void CFormulaDisplay::AppendFormattedText(const std::string& text, unsigned effects, int position)
{
    QTextCursor cursor(document());
    const int at = position < 0 ? GetTextLength() : std::min(position, GetTextLength());
    cursor.setPosition(at);
    QTextCharFormat format;
    // Weight, italic and underline are each set outright, so the new text inherits none of them
    // from its neighbours.
    format.setFontWeight((effects & definitions::kFormulaTextBold) ? QFont::Bold : QFont::Normal);
    format.setFontItalic((effects & definitions::kFormulaTextItalic) != 0);
    format.setFontUnderline((effects & definitions::kFormulaTextUnderline) != 0);
    // Outside text is plain text, never markup.
    cursor.insertText(QString::fromStdString(text), format);
    cursor.setPosition(at);
    // The length is taken from the QString, not the std::string: an accented letter can fill two
    // UTF-8 bytes but is one position.
    cursor.setPosition(at + static_cast<int>(QString::fromStdString(text).size()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void CFormulaDisplay::SetSelection(int start, int end)
{
    QTextCursor cursor(document());
    const int length = GetTextLength();
    cursor.setPosition(std::clamp(start, 0, length));
    cursor.setPosition(std::clamp(end, 0, length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

int CFormulaDisplay::GetLineFromPosition(int position) const
{
    const QTextBlock block = document()->findBlock(std::clamp(position, 0, GetTextLength()));
    int line = 0;
    // Wrapped paragraphs count once per laid-out line. If the first two take 2 and 1 lines, a
    // position on the second line of the third gives 2 + 1 + 1 = 4, counted from 0.
    for (QTextBlock b = document()->begin(); b.isValid() && b != block; b = b.next())
        line += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
    if (block.layout() && block.layout()->lineCount() > 0)
        line += block.layout()->lineForTextPosition(position - block.position()).lineNumber();
    return line;
}

int CFormulaDisplay::GetFirstVisibleLine() const
{
    return GetLineFromPosition(cursorForPosition(QPoint(0, 0)).position());
}

void CFormulaDisplay::ScrollLines(int lines)
{
    // The scroll bar moves in pixels, hence the line spacing; a negative count scrolls up and the
    // bar stops at its ends.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + lines * fontMetrics().lineSpacing());
}

int CFormulaDisplay::SelectionStart() const
{
    return textCursor().selectionStart();
}

int CFormulaDisplay::SelectionEnd() const
{
    return textCursor().selectionEnd();
}

void CFormulaDisplay::PlaceCaret(int position)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, GetTextLength()));
    setTextCursor(cursor);
}
