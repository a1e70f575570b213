/*
 * Assembles the entry/exit system sheet, whose logic lives either on the system page or on the
 * external-library page. Both are prepared at the start, whichever one is shown, so that the base
 * class can exchange them later and delete both at the end.
 */
#include "dialogs/definitions/sheets/EntryExitSystemSheet.h"

#include "definitions/EntryExitSystemEdit.h"
#include "dialogs/definitions/library/FunctionDefDLLPage.h"
#include "dialogs/definitions/rules/FunctionDefSystemPage.h"
#include "dialogs/definitions/sheets/FunctionDefInputPage.h"
#include "dialogs/definitions/sheets/FunctionDefNamePage.h"
#include "dialogs/definitions/sheets/FunctionDefTextPage.h"

CEntryExitSystemSheet::CEntryExitSystemSheet(QWidget* parent, std::int32_t definitionId, std::int32_t groupId,
                                             bool readOnly, bool usedByOthers,
                                             const dialogs::DefinitionContext& context)
    : CDefinitionSheet(std::make_unique<CEntryExitSystemEdit>(definitionId, groupId, nullptr, context.pool), readOnly,
                       usedByOthers, context, parent)
{
    m_namePage = new CFunctionDefNamePage(context);
    m_systemPage = new CFunctionDefSystemPage(context);
    m_inputPage = new CFunctionDefInputPage(context);
    m_textPage = new CFunctionDefTextPage(context);
    m_dllPage = new CFunctionDefDLLPage(context);
    PreparePages(m_namePage, m_systemPage, m_inputPage, m_textPage, m_dllPage);
    // A new system starts with the rules page and changes only through SwitchDefinitionPages. An
    // existing external one opens with the library page right after the inputs, the same position
    // the switch gives it.
    if (m_isNew)
        AddPages({m_systemPage, m_inputPage, m_textPage});
    else if (m_edit->IsExternalDLL())
        AddPages({m_namePage, m_inputPage, m_dllPage, m_textPage});
    else
        AddPages({m_namePage, m_systemPage, m_inputPage, m_textPage});
}

void CEntryExitSystemSheet::SwitchDefinitionPages()
{
    // An external library has no rules to write.
    SwitchExternalPage(m_systemPage, m_inputPage, m_dllPage);
}
