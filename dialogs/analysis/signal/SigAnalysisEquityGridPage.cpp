/*
 * Puts the equity grid on a page of the tab sheet and ties its filling to the page's life. The
 * first activation builds the grid, leaving the page or closing the sheet stops a running fill,
 * and coming back resumes it. SetDisplayMode must be called before that first activation, because
 * build chooses between trades and bars by the mode. The larger window is a separate dialog, from
 * which the page takes back only the top row.
 */
#include "dialogs/analysis/signal/SigAnalysisEquityGridPage.h"

#include "dialogs/analysis/signal/SigAnalysisDetailDialog.h"
#include "dialogs/analysis/signal/SigAnalysisEquityDisplay.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "dialogs/common/DialogServices.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

CSigAnalysisEquityGridPage::CSigAnalysisEquityGridPage(QWidget* parent) : CSigAnalysisPage(tr("Equity Grid"), parent)
{
    auto* layout = new QVBoxLayout(this);
    // The page is both the parent widget and the access to the analysis. Without a progress
    // service the grid fills silently.
    m_equity = std::make_unique<CSigAnalysisEquityDisplay>(this, *this, nullptr);
    layout->addWidget(m_equity->Widget(), 1);
    auto* buttons = new QHBoxLayout;
    m_copy = new QPushButton(QIcon::fromTheme("edit-copy"), tr("Copy To Clipboard"), this);
    m_window = new QPushButton(tr("Display In Window..."), this);
    m_window->setDefault(true);
    buttons->addWidget(m_copy);
    buttons->addStretch();
    buttons->addWidget(m_window);
    layout->addLayout(buttons);
    connect(m_copy, &QPushButton::clicked, this, &CSigAnalysisEquityGridPage::OnCopyToClipboard);
    connect(m_window, &QPushButton::clicked, this, &CSigAnalysisEquityGridPage::OnDisplayInWindow);
}

CSigAnalysisEquityGridPage::~CSigAnalysisEquityGridPage() = default;

void CSigAnalysisEquityGridPage::SetDisplayMode(int mode)
{
    m_mode = mode;
    m_equity->SetDisplayMode(mode);
    SetTitle(mode == 0 ? tr("Analysis By Trade") : tr("Analysis By Bar"));
}

void CSigAnalysisEquityGridPage::build()
{
    if (m_mode == 0)
        m_equity->BuildTradeGrid();
    else
        m_equity->BuildBarGrid();
}

bool CSigAnalysisEquityGridPage::OnSetActive()
{
    // On a later visit ResumeFill acts only if the earlier fill was cut short, so a finished grid
    // is not loaded again.
    if (!IsVisited())
        build();
    else
        m_equity->ResumeFill();
    return CSigAnalysisPage::OnSetActive();
}

bool CSigAnalysisEquityGridPage::OnKillActive()
{
    m_equity->StopFill();
    return CSigAnalysisPage::OnKillActive();
}

void CSigAnalysisEquityGridPage::OnSheetClosing()
{
    m_equity->StopFill();
}

void CSigAnalysisEquityGridPage::RefreshAnalysis()
{
    // A page not yet visited has no grid to refresh; its first activation builds one.
    if (IsVisited())
        build();
}

void CSigAnalysisEquityGridPage::OnCopyToClipboard()
{
    m_equity->CopyToClipboard();
    if (TabSheet() && TabSheet()->Context().dialogs)
        TabSheet()->Context().dialogs->Tell(this, "Grid Copied To Clipboard",
                                            "The contents of this grid have been copied to your clipboard.\n\nYou "
                                            "can now paste these values into a program such as Microsoft Excel.");
}

void CSigAnalysisEquityGridPage::OnDisplayInWindow()
{
    // The modal dialog runs an event loop in which this page's timer would keep ticking. A fill
    // stopped here starts again from the first row once the dialog closes.
    m_equity->StopFill();
    CSigAnalysisDetailDialog dialog(this, TabSheet() ? TabSheet()->Context().help : nullptr);
    dialog.SetDisplayOwner(FieldEdit(), TabSheet());
    dialog.SetDisplayMode(m_mode);
    dialog.SetTopRow(m_equity->TopRow());
    dialog.exec();
    m_equity->ResumeFill();
    m_equity->ScrollToRow(dialog.TopRow());
}

} // namespace dialogs
