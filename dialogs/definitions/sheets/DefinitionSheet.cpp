/*
 * Holds what the definition sheets share: the edit, the pages that point at it, and the choice
 * between wizard and tabs. A derived constructor prepares its pages and then adds them; an
 * external-library page can later be exchanged for the logic page.
 */
#include "dialogs/definitions/sheets/DefinitionSheet.h"

#include "definitions/FunctionDefEdit.h"
#include "dialogs/definitions/sheets/FunctionDefNewNamePage.h"

#include <QPushButton>

// The mode is read from the edit before the pointer is moved into the member. m_isNew is fixed
// here, so it stays true even after the edit receives an id.
CDefinitionSheet::CDefinitionSheet(std::unique_ptr<CFunctionDefEdit> edit, bool readOnly, bool usedByOthers,
                                   const dialogs::DefinitionContext& context, QWidget* parent)
    : dialogs::PropertySheet(edit->GetID() == 0 ? Mode::Wizard : Mode::Tabbed, "Modify Definition", parent),
      m_edit(std::move(edit)), m_context(context), m_isNew(m_edit->GetID() == 0)
{
    m_edit->SetViewOnly(readOnly);
    m_edit->SetInputsFrozen(usedByOthers);
    if (ApplyButton())
        ApplyButton()->hide();
    resize(860, 620);
}

CDefinitionSheet::~CDefinitionSheet()
{
    // Pages are taken off before deletion so the base sheet keeps none of them. The edit is a
    // member and outlives this body, so the pages can still reach it while they are destroyed.
    while (PageCount() > 0)
        RemovePage(0);
    for (CFunctionDefPropertyPage* page : m_ownedPages)
        delete page;
}

std::int32_t CDefinitionSheet::GetDefinitionId() const
{
    return m_edit->GetID();
}

bool CDefinitionSheet::IsModified() const
{
    return m_edit->IsModified();
}

bool CDefinitionSheet::IsProcessingChanged() const
{
    return m_edit->IsProcessingChanged();
}

void CDefinitionSheet::UpdateTitle(const std::string& name)
{
    setWindowTitle(QString::fromStdString(name.empty() ? GetModifyCaption() : GetModifyCaption() + ": " + name));
}

void CDefinitionSheet::Prepare(CFunctionDefPropertyPage* page)
{
    m_ownedPages.push_back(page);
    page->setParent(this);
    page->hide();
    page->SetDefinition(m_edit.get());
    page->SetSheet(this);
    if (m_isNew) {
        page->FormatCreateTitle();
        page->SetTitle(QString::fromStdString(page->CreateTitle()));
    }
}

void CDefinitionSheet::AddPages(const std::vector<CFunctionDefPropertyPage*>& pages)
{
    // Calls the virtual GetModifyCaption, so this has to run from the derived constructor; during
    // the base constructor the override would not be used yet.
    UpdateTitle(m_edit->GetNameInSelection());
    if (m_isNew) {
        m_newNamePage = new CFunctionDefNewNamePage(m_edit->GetKind(), m_context, this);
        Prepare(m_newNamePage);
        AddPage(m_newNamePage);
    }
    for (CFunctionDefPropertyPage* page : pages)
        AddPage(page);
}

void CDefinitionSheet::SwitchExternalPage(CFunctionDefPropertyPage* logicPage, CFunctionDefPropertyPage* inputPage,
                                          CFunctionDefPropertyPage* dllPage)
{
    // The flag makes repeated calls harmless. With new-name, logic, input, text, removing logic
    // moves input to index 1 and the library page goes in at 2; switching back puts logic in at 1,
    // before input.
    if (m_edit->IsExternalDLL() && !m_pagesSwitched) {
        RemovePage(logicPage);
        InsertPage(PageIndex(inputPage) + 1, dllPage);
        m_pagesSwitched = true;
    } else if (!m_edit->IsExternalDLL() && m_pagesSwitched) {
        RemovePage(dllPage);
        InsertPage(PageIndex(inputPage), logicPage);
        m_pagesSwitched = false;
    }
}
