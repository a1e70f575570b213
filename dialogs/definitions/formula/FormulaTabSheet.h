#pragma once

#include <QTabWidget>

class CFormulaPage;
class CFormulaFunctionPage;
class CFormulaInputPage;
class CFormulaNumberPage;
class CFormulaReadOnlyPage;
class CFormulaSpecialPage;

// The pages below the formula display; which are shown, and which is in front, follows the
// current node (ShowPages).
class CFormulaTabSheet : public QTabWidget {
    Q_OBJECT
public:
    CFormulaTabSheet(CFormulaFunctionPage* function, CFormulaInputPage* input, CFormulaNumberPage* number,
                     CFormulaReadOnlyPage* readOnly, CFormulaSpecialPage* special, QWidget* parent = nullptr);

    // Shows the pages of a FormulaPageMask (0: the read-only page alone) and activates the one
    // the node's content prefers.
    void ShowPages(int allowed, int preferred);
    // A number typed on the number page and not yet inserted is inserted now.
    void CommitNumberEntry();
    int ShownSet() const { return m_shown; }
    CFormulaPage* ActivePage() const;

private:
    void AddPage(CFormulaPage* page);
    void Activate(CFormulaPage* page);

    CFormulaFunctionPage* m_function;
    CFormulaInputPage* m_input;
    CFormulaNumberPage* m_number;
    CFormulaReadOnlyPage* m_readOnly;
    CFormulaSpecialPage* m_special;
    int m_shown = -1;
    bool m_rebuilding = false; // tabs come and go: no page is being chosen by the user
};
