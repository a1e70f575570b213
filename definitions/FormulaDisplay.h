#pragma once

#include <string>

namespace definitions {

// Character effects of a piece of formula text; plain is none.
enum FormulaTextEffects : unsigned {
    kFormulaTextPlain = 0,
    kFormulaTextBold = 0x1,
    kFormulaTextItalic = 0x2,
    kFormulaTextUnderline = 0x4,
};

// The rich-text control that shows a formula: the formula editor implements it over its text
// widget, tests over a string. Positions count characters of the control's text from 0.
class FormulaDisplay {
public:
    virtual ~FormulaDisplay() = default;

    virtual int GetTextLength() const = 0;
    // Appends text at the end with the given effects (FormulaTextEffects).
    virtual void AppendText(const std::string& text, unsigned effects) = 0;
    virtual void SetSelection(int start, int end) = 0;
    virtual int GetFirstVisibleLine() const = 0;
    virtual int GetLineFromPosition(int position) const = 0;
    // Scrolls the view down by lines.
    virtual void ScrollLines(int lines) = 0;
};

} // namespace definitions
