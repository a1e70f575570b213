#pragma once

#include "definitions/FormulaDisplay.h"

#include <QTextEdit>

// The formula display of the formula editor: a read-only rich text whose pieces carry bold,
// italic and underline, with positions read from its cursor. It keeps showing its selection when
// it loses the focus, since the selection is the current node.
class CFormulaDisplay : public QTextEdit, public definitions::FormulaDisplay {
    Q_OBJECT
public:
    explicit CFormulaDisplay(QWidget* parent = nullptr);

    int GetTextLength() const override;
    void AppendText(const std::string& text, unsigned effects) override;
    void SetSelection(int start, int end) override;
    int GetFirstVisibleLine() const override;
    int GetLineFromPosition(int position) const override;
    void ScrollLines(int lines) override;

    // Inserts text at a position (-1: the end), selects it and gives it exactly these effects.
    void AppendFormattedText(const std::string& text, unsigned effects, int position);
    // Start and end of the selection.
    int SelectionStart() const;
    int SelectionEnd() const;
    // Where the caret is (a click moves it there).
    void PlaceCaret(int position);
};
