/*
 * Keeps a changing subset of five pages, built by the caller, as tabs. ShowPages rebuilds the tabs
 * when the mask differs from the last one, picks a target page and hands it to Activate, which
 * gets that page's OnSetActive run whether or not the tab changes. While tabs are being swapped,
 * m_rebuilding mutes the currentChanged handler.
 */
#include "dialogs/definitions/formula/FormulaTabSheet.h"

#include "definitions/FunctionDefFormulaEdit.h"
#include "dialogs/definitions/formula/FormulaFunctionPage.h"
#include "dialogs/definitions/formula/FormulaInputPage.h"
#include "dialogs/definitions/formula/FormulaNumberPage.h"
#include "dialogs/definitions/formula/FormulaReadOnlyPage.h"
#include "dialogs/definitions/formula/FormulaSpecialPage.h"

CFormulaTabSheet::CFormulaTabSheet(CFormulaFunctionPage* function, CFormulaInputPage* input, CFormulaNumberPage* number,
                                   CFormulaReadOnlyPage* readOnly, CFormulaSpecialPage* special, QWidget* parent)
    : QTabWidget(parent), m_function(function), m_input(input), m_number(number), m_readOnly(readOnly),
      m_special(special)
{
    setObjectName("Formula Tab Sheet");
    for (CFormulaPage* page : {static_cast<CFormulaPage*>(function), static_cast<CFormulaPage*>(input),
                               static_cast<CFormulaPage*>(number), static_cast<CFormulaPage*>(special)})
        page->hide();
    AddPage(readOnly);
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!m_rebuilding)
            if (CFormulaPage* page = ActivePage())
                page->OnSetActive();
    });
}

CFormulaPage* CFormulaTabSheet::ActivePage() const
{
    return qobject_cast<CFormulaPage*>(currentWidget());
}

void CFormulaTabSheet::AddPage(CFormulaPage* page)
{
    addTab(page, page->Title());
}

void CFormulaTabSheet::Activate(CFormulaPage* page)
{
    if (currentWidget() != page) {
        setCurrentWidget(page); // the page's activation follows from the change
        return;
    }
    page->OnSetActive();
}

void CFormulaTabSheet::ShowPages(int allowed, int preferred)
{
    // Read before the tabs are taken out, because removing them changes currentWidget. A mask of 0
    // has no special page to stay on.
    const bool keepSpecial = count() > 0 && allowed != 0 && currentWidget() == m_special;
    // m_shown starts at -1, so a first call with mask 0 still builds the tabs.
    const bool changed = allowed != m_shown;
    if (changed) {
        m_rebuilding = true;
        setUpdatesEnabled(false);
        while (count() > 0) {
            QWidget* page = widget(0);
            // removeTab only detaches the page and does not delete it, so the same page object can
            // be added again later.
            removeTab(0);
            page->hide();
        }
        m_function->ResetChooser();
        if (allowed == 0)
            AddPage(m_readOnly);
        if (allowed & kFormulaPageInput)
            AddPage(m_input);
        if (allowed & kFormulaPageNumber)
            AddPage(m_number);
        if (allowed & kFormulaPageFunction)
            AddPage(m_function);
        if (allowed != 0)
            AddPage(m_special);
        m_rebuilding = false;
    }
    CFormulaPage* target = allowed == 0 ? static_cast<CFormulaPage*>(m_readOnly) : nullptr;
    if (!target) {
        // Tab 0 exists here, since a nonzero mask adds at least the special page. Later tests
        // override earlier ones: with both content bits set and both tabs present, the function
        // page wins over the number page, and a special page that was in front beats both.
        target = static_cast<CFormulaPage*>(widget(0));
        if ((preferred & kFormulaContentNumber) && indexOf(m_number) >= 0)
            target = m_number;
        if ((preferred & kFormulaContentFunction) && indexOf(m_function) >= 0)
            target = m_function;
        if (keepSpecial)
            target = m_special;
    }
    // Must come after m_rebuilding is cleared, or the handler would swallow the tab change and the
    // page would not be activated.
    Activate(target);
    if (changed) {
        setUpdatesEnabled(true);
        update();
        m_shown = allowed;
    }
}

void CFormulaTabSheet::CommitNumberEntry()
{
    if (currentWidget() == m_number && m_number->IsEdited())
        m_number->Insert();
}
