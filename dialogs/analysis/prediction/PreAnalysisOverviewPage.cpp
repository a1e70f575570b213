/*
 * Combines a summary block, a table of the three periods, a summary text and three action buttons
 * on one page. InitGrid sets the parts that stay the same, and FillGrid sets those that depend on
 * whether the output is a signal, including cell spans and heads. Both work from the records the
 * tab sheet supplies at that moment, so no figures are cached here. The buttons hand their work to
 * the sheet's host, and UpdateButtons decides from the field's state which of them can be pressed.
 */
#include "dialogs/analysis/prediction/PreAnalysisOverviewPage.h"

#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/FieldSheetHooks.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

using foundation::IsMissing;
using foundation::kMissingValue;

constexpr std::uint32_t kSixDecimals = 0xC36, kPercentRed = 0xCB2, kWhole = 0x130, kPercent = 0xB2;

// The time is shown only if the date value has a fractional part: 45000.5 is printed with a time,
// 45000.0 as a date alone. An invalid date and the value 0 both give "n/a".
QString DateText(const foundation::DateTime& date)
{
    if (!date.IsValid() || date.Value() == 0.0)
        return "n/a";
    const bool withTime = date.Value() != static_cast<double>(static_cast<long long>(date.Value()));
    return QString::fromStdString(date.Format(foundation::App().GetDateTimeFormat(withTime, 0)));
}

} // namespace

CPreAnalysisOverviewPage::CPreAnalysisOverviewPage(CPreAnalysisTabSheet& sheet, QWidget* parent)
    : CPreAnalysisTablePage(tr("Overview"), sheet, parent)
{
    auto* buttons = new QHBoxLayout;
    m_retrain = new QPushButton(tr("Retrain Prediction"), this);
    m_resume = new QPushButton(tr("Resume Training"), this);
    m_postprocessing = new QPushButton(tr("View Postprocessing..."), this);
    for (QPushButton* button : {m_retrain, m_resume, m_postprocessing})
        buttons->addWidget(button);
    buttons->addStretch();
    m_layout->addLayout(buttons);
    // The host is looked up at the click and not captured, because the sheet can be attached to
    // another host after this page is built. Without a host the click does nothing.
    connect(m_retrain, &QPushButton::clicked, this, [this] {
        if (m_sheet.Host())
            m_sheet.Host()->ConfirmRetrain();
    });
    connect(m_resume, &QPushButton::clicked, this, [this] {
        if (m_sheet.Host())
            m_sheet.Host()->ConfirmResumeTraining();
    });
    connect(m_postprocessing, &QPushButton::clicked, this, [this] {
        if (m_sheet.Host())
            m_sheet.Host()->ShowPostprocessing();
    });
}

// The buttons are updated at each activation, even if the table was filled earlier, since the
// field's state may have changed in between.
bool CPreAnalysisOverviewPage::OnSetActive()
{
    const bool shown = CPreAnalysisTablePage::OnSetActive();
    UpdateButtons();
    return shown;
}

void CPreAnalysisOverviewPage::InitGrid()
{
    AnalysisGrid& g = *m_grid;
    // Row 0 and column 0 are hidden. Rows 1 to 4 hold the summary, 5 and 10 are half-height
    // separators, 6 has the column heads and 7 to 9 the periods.
    g.Reset(11, 7);
    g.setRowHidden(0, true);
    g.setColumnHidden(0, true);
    const int w = std::max(g.viewport()->width(), 480);
    // Column 1 takes the rounding remainder: a width of 485 gives 85 and five columns of 80.
    g.SetColumnWidths({0, w - 5 * (w / 6), w / 6, w / 6, w / 6, w / 6, w / 6});
    g.Join(1, 2, 1, 2);
    for (int row = 2; row <= 4; ++row)
        g.Join(row, 2, 1, 2);
    for (int row = 1; row <= 4; ++row)
        for (int column : {1, 6})
            g.SetBackground(row, column, AnalysisGrid::ButtonFace());
    for (int row : {5, 10})
        for (int column = 1; column <= 6; ++column)
            g.SetBackground(row, column, AnalysisGrid::ButtonFace());
    g.setRowHeight(5, g.rowHeight(1) / 2);
    g.setRowHeight(10, g.rowHeight(1) / 2);
    // The heads are two lines of text and need the double height.
    g.setRowHeight(6, g.rowHeight(2) * 2);
    g.SetLabel(2, 2, "Normalized Error", true);
    g.SetLabel(3, 2, "Correlation", true);
    const char* periods[] = {"Training", "Cross Val.", "Testing"};
    for (int p = 0; p < 3; ++p)
        g.SetLabel(7 + p, 1, periods[p], true);
    for (int row = 2; row <= 3; ++row)
        for (int column = 4; column <= 5; ++column)
            g.SetFormat(row, column, kSixDecimals);
    g.SetFormat(4, 4, kPercentRed);
    g.SetFormat(4, 5, kPercentRed);
    for (int p = 0; p < 3; ++p) {
        g.SetFormat(7 + p, 4, kWhole);
        g.SetFormat(7 + p, 5, kPercent);
        g.SetFormat(7 + p, 6, kPercent);
    }
    FillGrid();
}

void CPreAnalysisOverviewPage::FillGrid()
{
    AnalysisGrid& g = *m_grid;
    const PredictionAnalysisInput input = m_sheet.Input();
    const bool signal = input.hasOutput && input.signalOutput;
    // The spans are rebuilt at each fill because row 4 differs by output: a signal needs two
    // separate accuracy cells, a value prediction one joined cell. Clearing also drops the spans
    // made in InitGrid, so those are joined again.
    g.clearSpans();
    g.Join(1, 2, 1, 2);
    for (int row = 2; row <= 4; ++row)
        g.Join(row, 2, 1, 2);
    if (!signal)
        g.Join(4, 4, 1, 2);
    g.SetLabel(1, 4, signal ? "Raw" : "Value", true);
    g.SetLabel(4, 2, signal ? "Accuracy (Non-Hold)" : "Directional Accuracy", true);
    // Columns 5 and 6 of the period rows show shares of the samples, so only the wording differs
    // between signals and value changes.
    const char* heads[] = {"Ranges",
                           "Starting\nDate",
                           "Ending\nDate",
                           "Overall\nSamples",
                           signal ? "Positive\nSignals" : "Changes\nUpward",
                           signal ? "Negative\nSignals" : "Changes\nDownward"};
    for (int c = 0; c < 6; ++c)
        g.SetLabel(6, 1 + c, heads[c], true);

    for (int p = 0; p < 3; ++p) {
        const CUDBFieldAnalysisData* r = input.records[static_cast<std::size_t>(p)];
        const int row = 7 + p;
        if (!input.hasOutput || !r) {
            // The dates are overwritten too, so those of a former output do not remain.
            for (int c = 2; c <= 6; ++c)
                g.SetValue(row, c, kMissingValue);
            continue;
        }
        g.SetText(row, 2, DateText(r->m_startDate));
        g.SetText(row, 3, DateText(r->m_endDate));
        const double samples = r->m_samples[0];
        g.SetValue(row, 4, samples);
        // A period without samples would divide by zero and shows a missing value instead. With
        // 200 samples of which 110 went up, the cell gets 0.55.
        g.SetValue(row, 5, samples == 0 ? kMissingValue : r->m_samples[1] / samples);
        g.SetValue(row, 6, samples == 0 ? kMissingValue : r->m_samples[2] / samples);
    }
    // The summary comes from the latest period that has figures.
    const CUDBFieldAnalysisData* s = input.records[0];
    QString title = "Training Summary";
    // A record alone is not enough: its overall error must be present as well. Testing is tried
    // before cross validation, and training is the fallback without such a check, so s can still
    // be null below.
    if (input.records[2] && !IsMissing(input.records[2]->m_error[0])) {
        s = input.records[2];
        title = "Testing Summary";
    } else if (input.records[1] && !IsMissing(input.records[1]->m_error[0])) {
        s = input.records[1];
        title = "CrossVal Summary";
    }
    g.SetLabel(1, 2, title, true);
    if (!input.hasOutput || !s) {
        for (int row = 2; row <= 4; ++row)
            for (int column = 4; column <= 5; ++column)
                g.SetValue(row, column, kMissingValue);
    } else {
        g.SetValue(2, 4, s->m_error[0]);
        g.SetValue(2, 5, s->m_changeError[0]);
        g.SetValue(3, 4, s->m_correlation[0]);
        g.SetValue(3, 5, s->m_changeCorrelation[0]);
        // For a value prediction this cell spans columns 4 and 5, so nothing is written to column
        // 5. A signal gets its postprocessed ratio there, the same figure as the "Correct" row of
        // the prediction matrix.
        g.SetValue(4, 4, s->m_correctDirection[0]);
        if (signal) {
            g.SetLabel(1, 5, "Postproc.", true);
            g.SetValue(4, 5, s->GetCorrectDirectionRatio(false, true));
        } else {
            g.SetLabel(1, 5, s->m_preprocessing == 4 ? "%Change" : "Change", true);
        }
    }
    g.Refresh();
    UpdateText();
}

void CPreAnalysisOverviewPage::UpdateText()
{
    std::string summary = GetSummaryText(m_sheet.Input(), m_sheet.NeedsPrediction());
    ShowPageText(m_text, summary);
}

// Called after activation and from Refresh, since FillGrid does not touch the buttons.
void CPreAnalysisOverviewPage::UpdateButtons()
{
    CFieldEdit* edit = m_sheet.FieldEdit();
    const bool readOnly = edit && edit->m_inUseBySolutionService;
    m_retrain->setEnabled(!readOnly);
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    // An output exists only if the field edit does, so testing output first allows edit to be
    // dereferenced in the later terms. Resuming needs a prediction that is already trained, has
    // completed epochs and does not use genetic training.
    const bool resumable = output && output->IsPrediction() && !(output->m_originFlags & 0x40) &&
                           !edit->NeedsTraining() && !edit->m_geneticTrainingOn && edit->m_epochsCompleted != 0 &&
                           !readOnly;
    m_resume->setEnabled(resumable);
    // Viewing the settings is allowed even while the field is in use by the solution service; one
    // of the two flag bits is enough.
    m_postprocessing->setEnabled(output && output->IsSignal() && (output->m_definitionProcessingFlags & 0x300));
}

void CPreAnalysisOverviewPage::Refresh()
{
    // A page not yet visited is left alone. For a visited one the fixed layout is kept and only
    // FillGrid is repeated.
    if (!IsVisited())
        return;
    FillGrid();
    UpdateButtons();
}

} // namespace dialogs
