/*
 * Plots the stored fitness of each generation of a genetic optimization and describes the outcome
 * in words. The optimization kind selects which field and which progress rows are read. LoadCurve
 * fills the chart, the statistics and the two counts, then calls UpdateText, which builds its
 * sentences from those counts. The curve is loaded on the first activation, and again by Refresh
 * once the page has been visited.
 */
#include "dialogs/analysis/prediction/PreAnalysisGeneticCurvePage.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "dialogs/analysis/ChartDisplayAccess.h"
#include "dialogs/analysis/prediction/PreAnalysisLearningCurvePage.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <vector>

namespace dialogs {

namespace {

constexpr std::uint32_t kSignalFitness = 0x100, kCorrelationFitness = 0x200, kCrossValidation = 8;
constexpr int kFewestGenerations = 5;

} // namespace

CPreAnalysisGeneticCurvePage::CPreAnalysisGeneticCurvePage(CPreAnalysisTabSheet& sheet, QWidget* parent)
    : CPreAnalysisCurvePage(tr("Genetic Optimization"), CDialogChart::kGeneticCurve, tr("Total Generations:"),
                            tr("Generation Yielding Best:"), parent),
      m_sheet(sheet)
{
    OfferRangeDialogs(*m_chart, sheet.Context().options);
}

// Changes the kind and title without reloading, so a page already showing a curve needs a Refresh
// afterwards.
void CPreAnalysisGeneticCurvePage::SetOptimizationKind(int kind)
{
    m_kind = kind;
    SetTitle(kind == CUDBFieldGeneticData::kTypeTraining ? tr("Training Optimization")
                                                         : tr("Postprocessing Optimization"));
}

bool CPreAnalysisGeneticCurvePage::OnSetActive()
{
    if (!IsVisited())
        LoadCurve();
    return CPreAnalysisPage::OnSetActive();
}

// Does nothing before the first visit, because the first activation loads current data anyway.
void CPreAnalysisGeneticCurvePage::Refresh()
{
    if (IsVisited())
        LoadCurve();
}

void CPreAnalysisGeneticCurvePage::LoadCurve()
{
    // Chart, counts and labels are cleared before anything is read, so without a hold, an edit or
    // rows the page shows an empty state instead of the previous field's figures.
    ResetChart();
    WithChartDisplay(*m_chart, [](CDialogChartDisplay& display) { display.SetMinimumValue(-0.1); });
    m_totalCount = 0;
    m_bestIndex = 0;
    m_time->setText("n/a");
    m_total->setText("n/a");
    m_best->setText("n/a");
    bool crossValidation = false;
    CFieldEdit* edit = m_sheet.FieldEdit();
    database::PortfolioHold hold(m_sheet.Context().pool, m_sheet.Context().given, "PAGCP:LGC");
    if (hold && edit) {
        const CFieldOutputEdit* output = edit->GetCurrentOutput();
        const bool training = m_kind == CUDBFieldGeneticData::kTypeTraining;
        // Training progress belongs to the primary output field, postprocessing progress to the
        // current output; with no current output the id is 0.
        const long fieldId = training ? edit->GetPrimaryOutputFieldID(false) : (output ? output->m_fieldId : 0);
        const auto kind = training ? database::ProgressKind::kTesting : database::ProgressKind::kSignal;
        foundation::Guarded([&] {
            const std::vector<database::ProgressRow> rows = hold.get()->ReadFieldProgress(fieldId, kind);
            auto row = rows.begin();
            // The summary is recognised only as the first row. It carries the best generation in
            // value1, the total in value2 and the elapsed time in value3, and is skipped
            // afterwards so that it is not plotted as a point. Without it both counts stay 0, and
            // the text reports that no generation was completed.
            if (row != rows.end() && row->index == database::ProgressRow::kSummaryIndex) {
                m_totalCount = static_cast<int>(row->value2);
                m_bestIndex = static_cast<int>(row->value1);
                m_total->setText(QString::number(m_totalCount));
                m_best->setText(QString::number(m_bestIndex));
                m_time->setText(QString::fromStdString(FormatElapsedTime(row->value3)));
                ++row;
            }
            for (; row != rows.end(); ++row) {
                const int index = row->index;
                m_chart->SetValue(0, index, row->value1);
                m_chart->SetValue(1, index, row->value2);
                // One present value is enough to treat the whole run as cross validated, which
                // decides the curve names below.
                if (!foundation::IsMissing(row->value2))
                    crossValidation = true;
                const std::string label = index == 0 ? "Initial" : std::to_string(index);
                // The label is written after SetValue has stored the point, and only if the index
                // lies inside the label list. The lock covers just this one write and is released
                // before the next row.
                WithChartDisplay(*m_chart, [&](CDialogChartDisplay& display) {
                    if (display.Groups().empty())
                        return;
                    auto& labels = display.Groups()[0].labels;
                    if (index >= 0 && index < static_cast<int>(labels.size()))
                        labels[static_cast<std::size_t>(index)] = label;
                });
            }
        });
    }
    // Named after the loop, since only then is it known whether any row had a cross-validation
    // value. Without one, the second curve gets an empty name.
    m_chart->SetGroupName(0, (crossValidation ? tr("Training Fitness") : tr("Best Fitness")).toStdString());
    m_chart->SetGroupName(1, crossValidation ? tr("CrossVal Fitness").toStdString() : std::string());
    m_chart->UpdateScrollBar();
    m_chart->update();
    UpdateText();
}

void CPreAnalysisGeneticCurvePage::UpdateText()
{
    const PredictionAnalysisInput input = m_sheet.Input();
    CFieldEdit* edit = m_sheet.FieldEdit();
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    const std::string failure = output && output->IsPrediction() ? TrainingFailureText(input) : std::string();
    // A training failure takes precedence over everything else. The optimization text is asked for
    // only with a nonzero total, so its comparisons always have at least one generation to work
    // on.
    std::string text = !failure.empty()    ? failure
                       : m_totalCount != 0 ? GetOptimizationText()
                                           : "The optimization of this prediction did not complete one generation "
                                             "before being stopped.";
    m_text->setPlainText(QString::fromStdString(text));
}

std::string CPreAnalysisGeneticCurvePage::GetOptimizationText() const
{
    CFieldEdit* edit = m_sheet.FieldEdit();
    std::string word;
    int minimum = 0;
    if (m_kind == CUDBFieldGeneticData::kTypeTraining) {
        const std::uint32_t flags = edit ? edit->GetTrainingGeneticFlags(true) : 0;
        // The signal flag wins when both fitness flags are set; with neither, the word is
        // "learning".
        word = (flags & kSignalFitness) ? "signal" : (flags & kCorrelationFitness) ? "correlation" : "learning";
        if (flags & kCrossValidation)
            word += " cross validation";
        minimum = edit ? edit->m_trainingGenetic.m_improvementGenerations : 0;
    } else {
        word = "postprocessing";
        if (edit && (edit->GetOutputGeneticFlags(true) & kCrossValidation))
            word += " cross validation";
        const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
        minimum = output ? output->m_genetic.m_improvementGenerations : 0;
    }
    const int b = m_bestIndex, t = m_totalCount;
    std::string text;
    // Best index 0 is the "Initial" point of the chart, meaning no later generation beat the
    // start.
    if (b == 0) {
        text = "No improvement on the " + word + " was found during optimization.";
    } else {
        text = "The best improvement on the " + word + " was found ";
        // With 50 generations the limit is 45: a best at 46 counts as close to the end, while 45
        // is named by its number.
        if (b > 0.9 * t) {
            text += "close to the end of optimization. Continued optimization may produce better results.";
        } else {
            text += "in generation #" + std::to_string(b) + ".";
            // The half is rounded down: with 21 generations it is 10, so a best at 9 adds this
            // sentence and a best at 10 does not.
            if (b < t / 2)
                text += " No improvements were found during the last half of the generations.";
        }
    }
    // An improvement setting of 0 falls back to 5 generations, so a total of 4 adds the warning
    // and 5 does not. It is appended whatever was said about the best generation.
    if (t < (minimum == 0 ? kFewestGenerations : minimum))
        text += " It stopped before testing very many generations. More generations may be required to find a good "
                "result.";
    return text;
}

} // namespace dialogs
