/*
 * Loads the stored learning progress of the primary output field into a two-series chart and words
 * a verdict on where the best epoch lies. LoadCurve resets the chart and the two counters, reads
 * the rows under a portfolio hold, and finishes with UpdateText, which relies on those counters.
 * Activation loads the curve for a page not yet visited, while Refresh reloads only one that was
 * visited, so an unseen page costs no database read.
 */
#include "dialogs/analysis/prediction/PreAnalysisLearningCurvePage.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/analysis/ChartDisplayAccess.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <vector>

namespace dialogs {

namespace {

constexpr int kExternalLearningLibrary = 5;

} // namespace

// Fractions of a second are cut off, and a negative or NaN input counts as zero because the test
// for greater than zero fails.
std::string FormatElapsedTime(double seconds)
{
    const long long whole = seconds > 0 ? static_cast<long long>(seconds) : 0;
    const long long days = whole / foundation::kDaySeconds;
    const long long rest = whole % foundation::kDaySeconds;
    char clock[16];
    // Since rest is less than a day, the clock is always eight characters and fits the buffer. For
    // 90061 seconds, whole days give 1 and rest is 3661, printed as 01:01:01 after "1 day ".
    std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", rest / foundation::kSecondsPerHour,
                  rest / foundation::kSecondsPerMinute % foundation::kMinutesPerHour,
                  rest % foundation::kSecondsPerMinute);
    if (days == 0)
        return clock;
    return std::to_string(days) + (days == 1 ? " day " : " days ") + clock;
}

CPreAnalysisLearningCurvePage::CPreAnalysisLearningCurvePage(CPreAnalysisTabSheet& sheet, QWidget* parent)
    : CPreAnalysisCurvePage(tr("Learning Curve"), CDialogChart::kLearningCurve, tr("Total Epochs:"),
                            tr("Epoch of Best:"), parent),
      m_sheet(sheet)
{
    OfferRangeDialogs(*m_chart, sheet.Context().options);
}

// The visited state is tested before the base class handles the activation, so the data is in
// place when the page is shown.
bool CPreAnalysisLearningCurvePage::OnSetActive()
{
    if (!IsVisited())
        LoadCurve();
    return CPreAnalysisPage::OnSetActive();
}

void CPreAnalysisLearningCurvePage::Refresh()
{
    if (IsVisited())
        LoadCurve();
}

void CPreAnalysisLearningCurvePage::LoadCurve()
{
    ResetChart();
    // Both counters are reset before anything can fail. If no rows are read, UpdateText sees a
    // total of 0 and explains the absence of a curve instead of judging an old one.
    m_totalCount = 0;
    m_bestIndex = -1;
    bool crossValidation = false;
    CFieldEdit* edit = m_sheet.FieldEdit();
    database::PortfolioHold hold(m_sheet.Context().pool, m_sheet.Context().given, "PALCP:LLC");
    if (hold && edit) {
        const long fieldId = edit->GetPrimaryOutputFieldID(false);
        // The early return inside the lambda leaves only the lambda; the series names, scroll bar
        // and text below are still brought up to date.
        foundation::Guarded([&] {
            const std::vector<database::ProgressRow> rows =
                hold.get()->ReadFieldProgress(fieldId, database::ProgressKind::kLearning);
            auto row = rows.begin();
            if (row == rows.end())
                return;
            m_time->setText("n/a");
            m_total->setText("n/a");
            m_best->setText("n/a");
            // The summary is recognised only as the first row, so the rows must arrive with it in
            // front. It carries the best epoch in value1, the total in value2 and the seconds in
            // value3; without it the three labels stay "n/a".
            if (row->index == database::ProgressRow::kSummaryIndex) {
                m_totalCount = static_cast<int>(row->value2);
                // A total below 1 is stored as 0, which is what UpdateText tests for, and the
                // label keeps "n/a".
                if (m_totalCount < 1)
                    m_totalCount = 0;
                else
                    m_total->setText(QString::number(m_totalCount));
                m_bestIndex = static_cast<int>(row->value1);
                // Epoch 0 is a valid best and is shown; a negative one means unknown and keeps
                // "n/a".
                if (m_bestIndex >= 0)
                    m_best->setText(QString::number(m_bestIndex));
                m_time->setText(QString::fromStdString(FormatElapsedTime(row->value3)));
                ++row;
            }
            for (; row != rows.end(); ++row) {
                // Epochs are numbered from 1 and chart positions from 0, so epoch 1 is drawn at
                // position 0.
                m_chart->SetValue(0, row->index - 1, row->value1);
                if (m_chart->SetValue(1, row->index - 1, row->value2))
                    crossValidation = true;
            }
        });
    }
    m_chart->SetGroupName(0, tr("Training Set").toStdString());
    // The second series gets a name only if SetValue returned true for it at least once; otherwise
    // the name is empty.
    m_chart->SetGroupName(1, crossValidation ? tr("Cross Validation Set").toStdString() : std::string());
    m_chart->UpdateScrollBar();
    m_chart->update();
    UpdateText();
}

void CPreAnalysisLearningCurvePage::UpdateText()
{
    std::string own;
    CFieldEdit* edit = m_sheet.FieldEdit();
    // The cases go from specific to general: a loaded curve, an external library that reports
    // none, data not yet predicted, and last a curve that cannot be found. Reordering them would
    // hide the more exact reason.
    if (m_totalCount >= 1)
        own = GetLearningText();
    else if (edit && !edit->m_predictionDllPath.empty() && edit->m_predictionDllPath != CFieldEdit::kNoDll &&
             edit->m_dllStatus == kExternalLearningLibrary)
        own = "Learning curve reporting is not available for Kelvatra DLLs.";
    else if (m_sheet.NeedsPrediction())
        own = "This data needs to be predicted before it can be analyzed.";
    else
        own = "The learning curve for this prediction could not be found. If this field is a copy or it was created "
              "with a quantiset, the learning curve from its original training will not be available.";
    ShowPageText(m_text, own);
}

// Expects a total of at least 1, which UpdateText checks before calling.
std::string CPreAnalysisLearningCurvePage::GetLearningText() const
{
    const int b = m_bestIndex, t = m_totalCount;
    if (b == 0)
        return "No significant learning appears to have taken place.";
    if (b < 0)
        return "The epoch of best cost was not available for analysis.";
    std::string text = "The best training weights were found ";
    // Tested before the first-half check, so a short run is judged by its end: with 15 epochs and
    // a best of 6, 6 > 5 gives the "close to the end" text although 6 is in the first half. With
    // 100 epochs, 91 counts as close and 90 does not.
    if (b > t - 10)
        return text + "close to the end of training. Continued training may produce better results.";
    text += "in epoch #" + std::to_string(b) + ".";
    // Integer halves: of 100 epochs, a best of 49 adds the sentence and 50 does not.
    if (b < t / 2)
        text += " No improvements were found during the last half of the training.";
    return text;
}

} // namespace dialogs
