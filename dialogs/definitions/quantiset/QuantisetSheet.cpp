/*
 * Binds a quantiset edit object to four property pages and chooses which of them to show. The base
 * sheet takes the edit object over, and the pages are prepared before they are added.
 */
#include "dialogs/definitions/quantiset/QuantisetSheet.h"

#include "definitions/QuantisetEdit.h"
#include "dialogs/definitions/quantiset/FunctionDefSolutionPage.h"
#include "dialogs/definitions/sheets/FunctionDefInputPage.h"
#include "dialogs/definitions/sheets/FunctionDefNamePage.h"
#include "dialogs/definitions/sheets/FunctionDefTextPage.h"

CQuantisetSheet::CQuantisetSheet(QWidget* parent, std::int32_t definitionId, std::int32_t groupId, bool readOnly,
                                 bool usedByOthers, const dialogs::DefinitionContext& context)
    : CDefinitionSheet(std::make_unique<CQuantisetEdit>(definitionId, groupId, nullptr, context.pool), readOnly,
                       usedByOthers, context, parent)
{
    m_namePage = new CFunctionDefNamePage(context);
    m_solutionPage = new CFunctionDefSolutionPage(context);
    m_inputPage = new CFunctionDefInputPage(context);
    m_textPage = new CFunctionDefTextPage(context);
    PreparePages(m_namePage, m_solutionPage, m_inputPage, m_textPage);
    // A new quantiset starts at the source field, without the name page; an existing one opens
    // with the name page first.
    if (m_isNew)
        AddPages({m_solutionPage, m_inputPage, m_textPage});
    else
        AddPages({m_namePage, m_solutionPage, m_inputPage, m_textPage});
}
