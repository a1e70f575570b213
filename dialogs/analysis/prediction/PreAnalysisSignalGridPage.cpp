/*
 * Shows a signal prediction's error, correlation and correct-signal share twice, once for the raw
 * model values and once after postprocessing. It borrows the period-table layout of the
 * value-prediction grid page, but its columns are measures instead of up and down groups. InitGrid
 * builds the two tables and then calls FillGrid, which reads the records from the tab sheet and
 * refreshes the text.
 */
#include "dialogs/analysis/prediction/PreAnalysisSignalGridPage.h"

#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/prediction/PreAnalysisGridPage.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "foundation/numeric/MissingValue.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr std::uint32_t kSixDecimals = 0xC36, kPercentRed = 0xCB2;

} // namespace

CPreAnalysisSignalGridPage::CPreAnalysisSignalGridPage(CPreAnalysisTabSheet& sheet, QWidget* parent)
    : CPreAnalysisTablePage(tr("Error Analysis"), sheet, parent)
{
}

void CPreAnalysisSignalGridPage::InitGrid()
{
    AnalysisGrid& g = *m_grid;
    // Rows 0 to 3 are the raw table, row 4 separates, and rows 5 to 8 are the postprocessed table.
    g.Reset(9, 4);
    const int w = std::max(g.viewport()->width(), 480);
    g.SetColumnWidths({w - 3 * (w / 4) - 1, w / 4, w / 4, w / 4});
    const std::array<QString, 3> heads = {"Normalized Error", "Correlation", "Percent\nCorrect Signal"};
    LayOutPeriodTable(g, 0, "Raw Values", heads, false);
    for (int c = 0; c < 4; ++c)
        g.SetBackground(4, c, AnalysisGrid::ButtonFace());
    LayOutPeriodTable(g, 5, "Postprocessed Values", heads, true);
    // Only the period rows hold figures; the two title rows and the separator are left out.
    for (int row : {1, 2, 3, 6, 7, 8}) {
        g.SetFormat(row, 1, kSixDecimals);
        g.SetFormat(row, 2, kSixDecimals);
        g.SetFormat(row, 3, kPercentRed);
    }
    FillGrid();
}

void CPreAnalysisSignalGridPage::FillGrid()
{
    AnalysisGrid& g = *m_grid;
    const PredictionAnalysisInput input = m_sheet.Input();
    const double none = foundation::kMissingValue;
    for (int p = 0; p < 3; ++p) {
        // Without an output the records are ignored, and each cell gets the missing value so that
        // old figures disappear.
        const CUDBFieldAnalysisData* r = input.hasOutput ? input.records[static_cast<std::size_t>(p)] : nullptr;
        g.SetValue(p + 1, 1, r ? r->m_error[0] : none);
        // For signals the change fields carry the postprocessed results, which is why they fill
        // the lower table. Index 0 selects the figure over all data points.
        g.SetValue(p + 6, 1, r ? r->m_changeError[0] : none);
        g.SetValue(p + 1, 2, r ? r->m_correlation[0] : none);
        g.SetValue(p + 6, 2, r ? r->m_changeCorrelation[0] : none);
        g.SetValue(p + 1, 3, r ? r->m_correctDirection[0] : none);
        // The raw share is stored in the record, while the postprocessed one is obtained from
        // GetCorrectDirectionRatio. For testing (p = 2) they land in rows 3 and 8.
        g.SetValue(p + 6, 3, r ? r->GetCorrectDirectionRatio(false, true) : none);
    }
    g.Refresh();
    UpdateText();
}

void CPreAnalysisSignalGridPage::UpdateText()
{
    ShowPageText(m_text, GetErrorAnalysisText(m_sheet.Input(), m_sheet.NeedsPrediction()));
}

} // namespace dialogs
