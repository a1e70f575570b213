/*
 * Draws three confusion matrices side by side, one for each period, with desired classes as rows
 * and predicted classes as columns. InitGrid sets up spans, labels, formats and the colours that
 * grade how far a prediction is from the desired class; it then calls FillGrid for the figures.
 * The record computes the shares, totals and ratios, so this page only maps class and period
 * numbers to cells.
 */
#include "dialogs/analysis/prediction/PreAnalysisSignalMatrixPage.h"

#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "foundation/numeric/MissingValue.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cstdlib>

namespace dialogs {

namespace {

constexpr std::uint32_t kShare = 0x10B0, kRatio = 0x10B2;
// The grid is laid out for five classes: 17 columns are two label columns plus three blocks of
// five, and the ratio rows start at 8. Another class count would need the fixed spans, offsets and
// labels changed as well.
constexpr int kClasses = CUDBFieldAnalysisData::kClasses;
const char* const kClassLabels[] = {"1", "0.3", "0", "-0.3", "-1"};

} // namespace

QColor CPreAnalysisSignalMatrixPage::ClassBackground(int desired, int predicted)
{
    if (desired == predicted)
        return {255, 255, 255};
    // Must come before the distance test. Desired 0.3 against predicted 0 is only one class apart,
    // yet it gets the grey of a flat mismatch, not the lighter grey of a near miss.
    if (desired == CUDBFieldAnalysisData::kFlatClass || predicted == CUDBFieldAnalysisData::kFlatClass)
        return {191, 191, 191};
    const int difference = std::abs(desired - predicted);
    // With flat excluded, neighbours share a sign and differ only in strength, such as 1 and 0.3.
    if (difference == 1)
        return {223, 223, 223};
    // The full distance is a strong signal in the wrong direction, 1 against -1. What remains
    // below are the milder opposite signs, such as 0.3 against -0.3.
    if (difference == 4)
        return {191, 159, 159};
    return {223, 191, 191};
}

CPreAnalysisSignalMatrixPage::CPreAnalysisSignalMatrixPage(CPreAnalysisTabSheet& sheet, QWidget* parent)
    : CPreAnalysisTablePage(tr("Prediction Matrix"), sheet, parent)
{
}

void CPreAnalysisSignalMatrixPage::InitGrid()
{
    AnalysisGrid& g = *m_grid;
    g.Reset(11, 17);
    const int w = std::max(g.viewport()->width(), 680);
    // Column 0 takes the rounding remainder less one pixel: a width of 690 gives 49 and sixteen
    // columns of 40.
    std::vector<int> widths(17, w / 17);
    widths[0] = w - 16 * (w / 17) - 1;
    g.SetColumnWidths(widths);
    g.Join(0, 0, 2, 2);
    const char* periods[] = {"Training", "Cross Validation", "Testing"};
    for (int p = 0; p < 3; ++p) {
        // The blocks start at columns 2, 7 and 12.
        const int c = 2 + 5 * p;
        g.Join(0, c, 1, 5);
        g.SetLabel(0, c, periods[p], true);
        for (int k = 0; k < kClasses; ++k) {
            g.SetLabel(1, c + k, kClassLabels[k]);
            g.SetFormat(2, c + k, kShare);
            g.SetBackground(2, c + k, QColor(255, 255, 255));
            for (int j = 0; j < kClasses; ++j) {
                g.SetFormat(3 + j, c + k, kShare);
                g.SetBackground(3 + j, c + k, ClassBackground(j, k));
            }
        }
        // These repeat the matrix colours: grey for flat mismatches, light grey for near misses
        // and white for exact hits, so each ratio can be matched to its cells.
        const QColor ratioBackgrounds[] = {{191, 191, 191}, {223, 223, 223}, {255, 255, 255}};
        for (int i = 0; i < 3; ++i) {
            g.Join(8 + i, c, 1, 5);
            g.SetFormat(8 + i, c, kRatio);
            g.SetBackground(8 + i, c, ratioBackgrounds[i]);
        }
    }
    g.Join(3, 0, 5, 1);
    g.SetLabel(3, 0, "Desired", true);
    for (int j = 0; j < kClasses; ++j)
        g.SetLabel(3 + j, 1, kClassLabels[j]);
    g.Join(2, 0, 1, 2);
    g.SetLabel(2, 0, "Total");
    const char* ratios[] = {"Neutral", "Correct", "Perfect"};
    for (int i = 0; i < 3; ++i) {
        g.Join(8 + i, 0, 1, 2);
        g.SetLabel(8 + i, 0, ratios[i]);
    }
    FillGrid();
}

void CPreAnalysisSignalMatrixPage::FillGrid()
{
    AnalysisGrid& g = *m_grid;
    const PredictionAnalysisInput input = m_sheet.Input();
    const double none = foundation::kMissingValue;
    for (int p = 0; p < 3; ++p) {
        const CUDBFieldAnalysisData* r = input.hasOutput ? input.records[static_cast<std::size_t>(p)] : nullptr;
        const int c = 2 + 5 * p;
        for (int k = 0; k < kClasses; ++k) {
            // kAnyClass as the desired class gives the total of a predicted class over the rows
            // below it.
            g.SetValue(2, c + k, r ? r->GetConfusionCount(CUDBFieldAnalysisData::kAnyClass, k, true) : none);
            for (int j = 0; j < kClasses; ++j)
                g.SetValue(3 + j, c + k, r ? r->GetConfusionCount(j, k, true) : none);
        }
        // Each ratio is written to the first column of its block, which InitGrid joined across the
        // five class columns.
        g.SetValue(8, c, r ? r->GetCorrectDirectionRatio(true, true) : none);
        g.SetValue(9, c, r ? r->GetCorrectDirectionRatio(false, true) : none);
        g.SetValue(10, c,
                   r ? r->GetConfusionCount(CUDBFieldAnalysisData::kAnyClass, CUDBFieldAnalysisData::kSameClass, true)
                     : none);
    }
    g.Refresh();
    UpdateText();
}

void CPreAnalysisSignalMatrixPage::UpdateText()
{
    ShowPageText(m_text, GetMatrixText(m_sheet.Input(), m_sheet.NeedsPrediction()));
}

} // namespace dialogs
