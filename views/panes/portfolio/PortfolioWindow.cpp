/*
 * Fills the pane with the portfolio tree and keeps the pane's caption equal to the name of the
 * root group. A data update acquires the portfolio from the host, reads the caption, reloads the
 * tree and gives the portfolio back. The caption is announced last, after that release, on the
 * path with a portfolio as on the one without.
 */
#include "views/panes/portfolio/PortfolioWindow.h"

#include "database/portfolio/UDBDatabase.h"
#include "foundation/numeric/MissingValue.h"
#include "views/panes/portfolio/PortfolioPaneHost.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QVBoxLayout>

namespace views {

namespace {

constexpr const char* kDefaultCaption = "My Portfolio";

} // namespace

double PortfolioPaneHost::StreamingQuoteValue(long dataId, long kind)
{
    (void)dataId, (void)kind;
    return foundation::kMissingValue;
}

CPortfolioWindow::CPortfolioWindow(PortfolioPaneHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_tree(new CPortfolioTreeWindow(host, this))
{
    setObjectName("PortfolioWindow");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->InitializeGrid();
}

CPortfolioWindow::~CPortfolioWindow() = default;

void CPortfolioWindow::HandleDataUpdate()
{
    CUDBDatabase* database = m_host.AcquirePortfolioWithoutFailureBox("PW:HDU");
    // With no portfolio the caption falls back to the default and a visible pane is hidden. The
    // tree is not touched, and nothing was acquired that would need a release.
    if (!database) {
        m_caption = kDefaultCaption;
        if (isVisible())
            m_host.ShowPane(false);
        emit captionChanged(QString::fromStdString(m_caption));
        return;
    }
    m_caption = database->TopGroupNameAddingMissing(kDefaultCaption).value_or(kDefaultCaption);
    m_tree->ReloadPortfolio(database);
    m_host.ReleasePortfolio("PW:HDU", database);
    emit captionChanged(QString::fromStdString(m_caption));
}

} // namespace views
