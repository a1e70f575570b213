#include "dialogs/definitions/sheets/FunctionDefSheet.h"

#include "definitions/FunctionDefEdit.h"
#include "dialogs/definitions/formula/FormulaHandler.h"
#include "dialogs/definitions/library/FunctionDefDLLPage.h"
#include "dialogs/definitions/sheets/FunctionDefFormulaPage.h"
#include "dialogs/definitions/sheets/FunctionDefInputPage.h"
#include "dialogs/definitions/sheets/FunctionDefNamePage.h"
#include "dialogs/definitions/sheets/FunctionDefTextPage.h"

CFunctionDefSheet::CFunctionDefSheet(QWidget* parent, std::int32_t definitionId, std::int32_t groupId, bool readOnly,
                                     bool usedByOthers, const dialogs::DefinitionContext& context)
    : CDefinitionSheet(
          std::make_unique<CFunctionDefEdit>(definitionId, groupId, true, nullptr, nullptr, nullptr, context.pool),
          readOnly, usedByOthers, context, parent)
{
    m_namePage = new CFunctionDefNamePage(context);
    m_textPage = new CFunctionDefTextPage(context);
    m_formulaPage = new CFunctionDefFormulaPage(context);
    m_inputPage = new CFunctionDefInputPage(context);
    m_dllPage = new CFunctionDefDLLPage(context);
    PreparePages(m_namePage, m_textPage, m_formulaPage, m_inputPage, m_dllPage);
    if (m_isNew)
        AddPages({m_formulaPage, m_inputPage, m_textPage});
    else if (m_edit->IsExternalDLL())
        AddPages({m_namePage, m_inputPage, m_dllPage, m_textPage});
    else
        AddPages({m_namePage, m_formulaPage, m_inputPage, m_textPage});
}

void CFunctionDefSheet::SwitchDefinitionPages()
{
    // An external library has no formula to build.
    SwitchExternalPage(m_formulaPage, m_inputPage, m_dllPage);
}

void CFunctionDefSheet::RefreshFormula()
{
    m_formulaPage->Handler()->RefreshFormula(true);
}
