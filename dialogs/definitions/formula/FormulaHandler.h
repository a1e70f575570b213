#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QWidget>

#include <functional>

class CFunctionDefEdit;
class CFormulaDisplay;
class CFormulaTabSheet;
class CFormulaFunctionPage;
class CFormulaInputPage;
class CFormulaNumberPage;
class CFormulaReadOnlyPage;
class CFormulaSpecialPage;
class QLabel;

// The formula editor: one line of guidance, the formula display with the current node selected,
// and the pages that fill the current node. It works on the definition its host gives it and
// keeps no formula of its own; the rule dialog and the formula page of the function sheet host it.
class CFormulaHandler : public QWidget {
    Q_OBJECT
public:
    explicit CFormulaHandler(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void SetDefinition(CFunctionDefEdit* edit);
    CFunctionDefEdit* Definition() const { return m_edit; }
    // Called by the host when it is shown; safe to call again.
    void CreateEditor();
    // Shows the formula again (the current node selected, or the old selection kept) and the
    // pages of the current node; false before the editor exists.
    bool RefreshFormula(bool highlightCurrent);
    // The display's caret moved (a click): the node under it becomes current.
    void SelectNodeAtCaret();
    void UpdatePages();
    // Called after every refresh.
    void SetFormulaChanged(std::function<void()> changed) { m_formulaChanged = std::move(changed); }

    CFormulaDisplay* Display() const { return m_display; }
    QLabel* Guidance() const { return m_guidance; }
    CFormulaTabSheet* Sheet() const { return m_sheet; }
    CFormulaFunctionPage* FunctionPage() const { return m_functionPage; }
    CFormulaInputPage* InputPage() const { return m_inputPage; }
    CFormulaNumberPage* NumberPage() const { return m_numberPage; }
    CFormulaSpecialPage* SpecialPage() const { return m_specialPage; }
    CFormulaReadOnlyPage* ReadOnlyPage() const { return m_readOnlyPage; }

private:
    dialogs::DefinitionContext m_context;
    CFunctionDefEdit* m_edit = nullptr; // borrowed from the host
    QLabel* m_guidance;
    CFormulaDisplay* m_display;
    CFormulaFunctionPage* m_functionPage;
    CFormulaInputPage* m_inputPage;
    CFormulaNumberPage* m_numberPage;
    CFormulaReadOnlyPage* m_readOnlyPage;
    CFormulaSpecialPage* m_specialPage;
    CFormulaTabSheet* m_sheet;
    std::function<void()> m_formulaChanged;
    bool m_refreshing = false; // the display is being rewritten
    bool m_suspended = false;
    bool m_focusing = false; // the handler moves the focus itself
    bool m_created = false;
};
