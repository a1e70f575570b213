/*
 * Keeps the formula display, the guidance line and the pages in step with the current node of a
 * borrowed definition. SetDefinition comes first, then CreateEditor; until both have run,
 * RefreshFormula does nothing and returns false. After a change to the definition, RefreshFormula
 * redraws the text, picks the pages and tells the host. A caret move selects the node under it and
 * then takes the same path. Flags keep caret moves made while redrawing or focusing from being
 * taken for clicks.
 */
#include "dialogs/definitions/formula/FormulaHandler.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/definitions/formula/FormulaFunctionPage.h"
#include "dialogs/definitions/formula/FormulaInputPage.h"
#include "dialogs/definitions/formula/FormulaNumberPage.h"
#include "dialogs/definitions/formula/FormulaReadOnlyPage.h"
#include "dialogs/definitions/formula/FormulaSpecialPage.h"
#include "dialogs/definitions/formula/FormulaTabSheet.h"
#include "dialogs/definitions/formula/FormulaTextEdit.h"

#include <QLabel>
#include <QVBoxLayout>

CFormulaHandler::CFormulaHandler(const dialogs::DefinitionContext& context, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    m_guidance = new QLabel(this);
    m_guidance->setObjectName("guidance");
    m_guidance->setTextFormat(Qt::PlainText);
    m_guidance->setWordWrap(true);
    m_display = new CFormulaDisplay(this);
    m_display->setObjectName("formula");
    m_functionPage = new CFormulaFunctionPage(context, this);
    m_inputPage = new CFormulaInputPage(context, this);
    m_numberPage = new CFormulaNumberPage(context, this);
    m_readOnlyPage = new CFormulaReadOnlyPage(context, this);
    m_specialPage = new CFormulaSpecialPage(context, this);
    m_sheet = new CFormulaTabSheet(m_functionPage, m_inputPage, m_numberPage, m_readOnlyPage, m_specialPage, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_guidance);
    layout->addWidget(m_display, 1);
    layout->addWidget(m_sheet, 2);
    m_sheet->hide();
    // InsertAndAdvance refreshes through this pointer; without it a page would change the node but
    // leave the old formula on display.
    for (CFormulaPage* page : {static_cast<CFormulaPage*>(m_functionPage), static_cast<CFormulaPage*>(m_inputPage),
                               static_cast<CFormulaPage*>(m_numberPage), static_cast<CFormulaPage*>(m_readOnlyPage),
                               static_cast<CFormulaPage*>(m_specialPage)})
        page->SetHandler(this);
    connect(m_display, &QTextEdit::cursorPositionChanged, this, [this] { SelectNodeAtCaret(); });
}

void CFormulaHandler::SetDefinition(CFunctionDefEdit* edit)
{
    m_edit = edit;
    for (CFormulaPage* page : {static_cast<CFormulaPage*>(m_functionPage), static_cast<CFormulaPage*>(m_inputPage),
                               static_cast<CFormulaPage*>(m_numberPage), static_cast<CFormulaPage*>(m_readOnlyPage),
                               static_cast<CFormulaPage*>(m_specialPage)})
        page->SetDefinition(edit);
}

void CFormulaHandler::CreateEditor()
{
    if (!m_created) {
        m_sheet->show();
        m_created = true;
    }
    m_focusing = true;
    m_sheet->setFocus();
    m_focusing = false;
    RefreshFormula(true);
}

bool CFormulaHandler::RefreshFormula(bool highlightCurrent)
{
    if (!m_created || !m_edit)
        return false;
    // Clearing and rendering move the caret, which would enter SelectNodeAtCaret while the text is
    // half written; the flag stops that. A nested call skips the drawing but still updates the
    // pages and calls the host.
    if (!m_refreshing) {
        m_refreshing = true;
        m_display->setUpdatesEnabled(false);
        // Read before clear(), which drops the selection.
        const int start = m_display->SelectionStart();
        const int end = m_display->SelectionEnd();
        m_display->clear();
        m_edit->RenderFormula(*m_display);
        if (highlightCurrent)
            m_edit->GetRoot()->Highlight(*m_display, m_edit->GetCurrentIndex());
        else
            m_display->SetSelection(start, end);
        m_display->setUpdatesEnabled(true);
        m_display->update();
        m_refreshing = false;
    }
    UpdatePages();
    if (m_formulaChanged)
        m_formulaChanged();
    return true;
}

void CFormulaHandler::SelectNodeAtCaret()
{
    if (m_refreshing || m_suspended || m_focusing || !m_edit || !m_created)
        return;
    // Committed while the node being left is still current; after the selection below, a pending
    // number would meet the clicked node.
    m_sheet->CommitNumberEntry();
    m_edit->SelectNodeAtPosition(m_display->SelectionStart());
    RefreshFormula(true);
}

void CFormulaHandler::UpdatePages()
{
    // Needs a definition; RefreshFormula has checked for one before it calls this.
    m_guidance->setText(QString::fromStdString(m_edit->GetGuidanceText()));
    const std::int32_t id = m_edit->GetID();
    // Ids from 1 up to, but not including, kFirstUserFunctionDefId are built in; 0 is not.
    const bool builtIn = id >= 1 && id < kFirstUserFunctionDefId;
    const bool part = m_edit->GetKind() == kFunctionDefRuleSet || m_edit->GetKind() == kFunctionDefRule;
    // Locked, view-only and built-in definitions pass 0 as their allowed pages. Rule sets and
    // rules are exempt and pass those of the current node.
    if ((m_edit->IsLocked() || m_edit->IsViewOnly() || builtIn) && !part)
        m_sheet->ShowPages(0, 0);
    else
        m_sheet->ShowPages(m_edit->GetCurrentNode()->GetAllowedPages(), m_edit->GetCurrentNode()->GetContentKind());
}
