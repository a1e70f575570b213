/*
 * Builds a stretching grid above a short read-only text box, and uses the visited flag to choose
 * between setting the grid up on activation and refilling it on refresh.
 */
#include "dialogs/analysis/prediction/PreAnalysisTablePage.h"

#include "dialogs/analysis/AnalysisGrid.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace dialogs {

CPreAnalysisTablePage::CPreAnalysisTablePage(const QString& title, CPreAnalysisTabSheet& sheet, QWidget* parent)
    : CPreAnalysisPage(title, parent), m_sheet(sheet)
{
    m_layout = new QVBoxLayout(this);
    m_grid = new AnalysisGrid(this);
    m_layout->addWidget(m_grid, 1);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setMaximumHeight(90);
    m_layout->addWidget(m_text);
}

bool CPreAnalysisTablePage::OnSetActive()
{
    if (!IsVisited())
        InitGrid();
    return CPreAnalysisPage::OnSetActive();
}

void CPreAnalysisTablePage::Refresh()
{
    // A page not yet visited is skipped, since InitGrid has not prepared its grid.
    if (IsVisited())
        FillGrid();
}

} // namespace dialogs
