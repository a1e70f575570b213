/*
 * Assembles the alert sheet by giving the base class an alert edit, preparing five pages and
 * adding those that suit the mode. Preparation comes first because it hands each page the edit and
 * the sheet before the page can be shown.
 */
#include "dialogs/definitions/sheets/AlertSheet.h"

#include "definitions/AlertEdit.h"
#include "dialogs/definitions/rules/FunctionDefMessagePage.h"
#include "dialogs/definitions/rules/FunctionDefRulesPage.h"
#include "dialogs/definitions/sheets/FunctionDefInputPage.h"
#include "dialogs/definitions/sheets/FunctionDefNamePage.h"
#include "dialogs/definitions/sheets/FunctionDefTextPage.h"

CAlertSheet::CAlertSheet(QWidget* parent, std::int32_t definitionId, std::int32_t groupId, bool readOnly,
                         bool usedByOthers, const dialogs::DefinitionContext& context)
    : CDefinitionSheet(std::make_unique<CAlertEdit>(definitionId, groupId, nullptr, context.pool), readOnly,
                       usedByOthers, context, parent)
{
    m_namePage = new CFunctionDefNamePage(context);
    m_rulesPage = new CFunctionDefRulesPage(context);
    m_messagePage = new CFunctionDefMessagePage(context);
    m_inputPage = new CFunctionDefInputPage(context);
    m_textPage = new CFunctionDefTextPage(context);
    PreparePages(m_namePage, m_rulesPage, m_messagePage, m_inputPage, m_textPage);
    // The name page is left out for a new alert, since AddPages puts the new-name page in front.
    // It was still prepared, so the base class deletes it with the others.
    if (m_isNew)
        AddPages({m_rulesPage, m_messagePage, m_inputPage, m_textPage});
    else
        AddPages({m_namePage, m_rulesPage, m_messagePage, m_inputPage, m_textPage});
}
