/*
 * Fills the value-prediction tables of the analysis with figures per period, in one of three kinds
 * chosen by SetAnalysisKind. The kind decides the grid's shape, the record fields that are read
 * and the graded text, so it has to be set before InitGrid runs. InitGrid lays out labels and
 * formats and ends by calling FillGrid, which asks the tab sheet for the current records and then
 * updates the text. A later refill can call FillGrid alone, because the layout does not depend on
 * the records apart from one title.
 */
#include "dialogs/analysis/prediction/PreAnalysisGridPage.h"

#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "foundation/numeric/MissingValue.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr std::uint32_t kSixDecimals = 0xC36, kPercentRed = 0xCB2;

} // namespace

// Also used by the signal error page, which shares this layout. The caller must have reset the
// grid to at least four rows from top and four columns.
void LayOutPeriodTable(AnalysisGrid& grid, int top, const QString& title, const std::array<QString, 3>& heads,
                       bool headerLook)
{
    // The height is taken from the row below, not from the title row itself, so laying out the
    // same table again does not double it once more.
    grid.setRowHeight(top, grid.rowHeight(top + 1) * 2);
    grid.SetLabel(top, 0, title, true);
    for (int c = 0; c < 3; ++c)
        grid.SetLabel(top, c + 1, heads[static_cast<std::size_t>(c)], true);
    const char* periods[] = {"Training", "Cross Validation", "Testing"};
    for (int p = 0; p < 3; ++p)
        grid.SetLabel(top + 1 + p, 0, periods[p], true);
    // Without the header look the title row is painted white; otherwise it keeps the background
    // the grid gave it.
    if (!headerLook)
        for (int c = 0; c < 4; ++c)
            grid.SetBackground(top, c, QColor(Qt::white));
}

CPreAnalysisGridPage::CPreAnalysisGridPage(CPreAnalysisTabSheet& sheet, QWidget* parent)
    : CPreAnalysisTablePage(tr("Analysis Grid"), sheet, parent)
{
}

// The titles are picked by the enumerator's value, so their order must match the enumeration. The
// grid is not rebuilt here: Directional has four rows, the other kinds nine.
void CPreAnalysisGridPage::SetAnalysisKind(AnalysisKind kind)
{
    m_kind = kind;
    const char* titles[] = {"Normalized Error", "Correlation", "Directional Accuracy"};
    SetTitle(tr(titles[static_cast<int>(kind)]));
}

void CPreAnalysisGridPage::InitGrid()
{
    AnalysisGrid& g = *m_grid;
    const bool directional = m_kind == AnalysisKind::Directional;
    // Nine rows hold two tables: title 0 and periods 1 to 3 for values, separator 4, then title 5
    // and periods 6 to 8 for changes. Directional accuracy has the first table only.
    g.Reset(directional ? 4 : 9, 4);
    const int w = std::max(g.viewport()->width(), 480);
    // The first column takes the rounding remainder, less one pixel. A width of 482 gives 121,
    // 120, 120 and 120, which is 481 in total.
    g.SetColumnWidths({w - 3 * (w / 4) - 1, w / 4, w / 4, w / 4});
    const std::array<QString, 3> heads = {"For All\nData Points", "When Predicted\nChange Up",
                                          "When Predicted\nChange Down"};
    const char* valueTitles[] = {"Error on\nValues", "Correlation of\nValues", "Directional Accuracy"};
    LayOutPeriodTable(g, 0, valueTitles[static_cast<int>(m_kind)], heads, false);
    if (!directional) {
        for (int c = 0; c < 4; ++c)
            g.SetBackground(4, c, AnalysisGrid::ButtonFace());
        LayOutPeriodTable(g, 5, {}, heads, true);
    }
    // Separator row 4 and title row 5 get the format too, which has no effect on them since
    // FillGrid puts no values there.
    const std::uint32_t format = directional ? kPercentRed : kSixDecimals;
    for (int row = 1; row < g.Cells().rowCount(); ++row)
        for (int c = 1; c <= 3; ++c)
            g.SetFormat(row, c, format);
    FillGrid();
}

void CPreAnalysisGridPage::FillGrid()
{
    AnalysisGrid& g = *m_grid;
    const PredictionAnalysisInput input = m_sheet.Input();
    // Ends up with the setting of the last period that has a record, so testing wins over cross
    // validation and training. It stays 0 without records, which gives the plain "Changes" title.
    int preprocessing = 0;
    for (int p = 0; p < 3; ++p) {
        const CUDBFieldAnalysisData* r = input.hasOutput ? input.records[static_cast<std::size_t>(p)] : nullptr;
        for (int group = 0; group < 3; ++group) {
            const auto at = static_cast<std::size_t>(group);
            switch (m_kind) {
            case AnalysisKind::Predictive:
                // A missing record still writes the missing value, so figures of an earlier output
                // do not stay in the cell. Period p goes to row p + 1 for values and p + 6 for
                // changes: testing (p = 2) uses rows 3 and 8.
                g.SetValue(p + 1, group + 1, r ? r->m_error[at] : foundation::kMissingValue);
                g.SetValue(p + 6, group + 1, r ? r->m_changeError[at] : foundation::kMissingValue);
                break;
            case AnalysisKind::Correlational:
                g.SetValue(p + 1, group + 1, r ? r->m_correlation[at] : foundation::kMissingValue);
                g.SetValue(p + 6, group + 1, r ? r->m_changeCorrelation[at] : foundation::kMissingValue);
                break;
            case AnalysisKind::Directional:
                g.SetValue(p + 1, group + 1, r ? r->m_correctDirection[at] : foundation::kMissingValue);
                break;
            }
        }
        if (r)
            preprocessing = r->m_preprocessing;
    }
    if (m_kind != AnalysisKind::Directional) {
        const bool percent = preprocessing == 4;
        const QString base = m_kind == AnalysisKind::Predictive ? "Error on\n" : "Correlation of\n";
        // This title is set here and not in InitGrid because it depends on the preprocessing found
        // in the records.
        g.SetLabel(5, 0, base + (percent ? "Percent Changes" : "Changes"), true);
    }
    g.Refresh();
    UpdateText();
}

void CPreAnalysisGridPage::UpdateText()
{
    ShowPageText(m_text, GetModelText(m_kind, {true, true, true}).text);
}

} // namespace dialogs
