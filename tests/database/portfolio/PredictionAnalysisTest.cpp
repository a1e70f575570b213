// The prediction analysis: accuracy figures against an independent computation, the signal
// classes and their post-processing, and the portfolio operation that reads an output and its
// desired field from their series.

#include "database/portfolio/PredictionAccuracy.h"

#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "engine/FunctionTestFixture.h"
#include "foundation/numeric/MissingValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using foundation::kMissingValue;

// Checks the prediction accuracy figures at two levels. The accumulator tests add bars of
// prediction, target and base, store the result and compare it with a direct computation or with
// numbers worked out by hand. The portfolio tests write closes and predictions into a series, link
// the prediction to its desired field through an input row, and run the analysis over a period.
// Those tests must pair the bars themselves, since the offset decides which target and which base
// belong to a prediction. The period goes in and the figures come back in the same data object, so
// most runs start from a fresh one.
struct Expected {
    int n = 0;
    double error = 0, changeError = 0, correlation = 0, changeCorrelation = 0, correct = 0;
};

// Both lists must have the same length and some spread. A flat list gives 0 / 0 here, while the
// tested class reports the missing value, so flat input is checked separately.
double pearson(const std::vector<double>& x, const std::vector<double>& y)
{
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        mx += x[i], my += y[i];
    mx /= x.size();
    my /= y.size();
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// The figures of all bars, computed directly from the three series (values, plain changes).
Expected direct(const std::vector<double>& p, const std::vector<double>& d, const std::vector<double>& b)
{
    Expected e;
    e.n = static_cast<int>(p.size());
    std::vector<double> q, c;
    double errors = 0, baseErrors = 0, changeErrors = 0, targetChanges = 0;
    int correct = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Both changes are measured from the same base: with base 100, prediction 103 and target
        // 102, q gets 3 and c gets 2.
        q.push_back(p[i] - b[i]);
        c.push_back(d[i] - b[i]);
        errors += (p[i] - d[i]) * (p[i] - d[i]);
        baseErrors += (b[i] - d[i]) * (b[i] - d[i]);
        changeErrors += (q.back() - c.back()) * (q.back() - c.back());
        targetChanges += c.back() * c.back();
        const auto sign = [](double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; };
        // Two flat changes have equal signs and count as correct; a flat prediction against a
        // moving target does not.
        correct += sign(p[i] - b[i]) == sign(d[i] - b[i]) ? 1 : 0;
    }
    // The squared error relative to that of simply predicting the base: 0 is perfect, and 1 is no
    // better than the base.
    e.error = errors / baseErrors;
    // For plain changes the base cancels out, so this equals the error above up to rounding. The
    // two part only when changes are taken in percent.
    e.changeError = changeErrors / targetChanges;
    e.correlation = pearson(p, d);
    e.changeCorrelation = pearson(q, c);
    e.correct = static_cast<double>(correct) / e.n;
    return e;
}

// Works only for a group whose sample count is still its own number of bars, which holds for group
// 0; the counts of groups 1 and 2 are replaced when the figures are stored.
void expectFigures(const CUDBFieldAnalysisData& data, int group, const Expected& e)
{
    const auto g = static_cast<std::size_t>(group);
    EXPECT_EQ(data.m_samples[g], e.n);
    EXPECT_NEAR(data.m_error[g], e.error, 1e-9);
    EXPECT_NEAR(data.m_changeError[g], e.changeError, 1e-9);
    EXPECT_NEAR(data.m_correlation[g], e.correlation, 1e-9);
    EXPECT_NEAR(data.m_changeCorrelation[g], e.changeCorrelation, 1e-9);
    EXPECT_NEAR(data.m_correctDirection[g], e.correct, 1e-12);
}

TEST(PredictionAccuracy, ValueFiguresEqualADirectComputationPerGroup)
{
    std::vector<double> p, d, b;
    for (int t = 0; t < 40; ++t) {
        b.push_back(100.0 + 3.0 * std::sin(t * 0.7));
        d.push_back(b.back() + std::cos(t * 1.3));
        // The prediction follows 0.6 of the target's move plus an unrelated wave, so the error and
        // the correlations are neither perfect nor trivial.
        p.push_back(b.back() + 0.6 * std::cos(t * 1.3) + 0.3 * std::sin(t * 2.1));
    }
    database::PredictionAccuracy accuracy({});
    for (std::size_t t = 0; t < p.size(); ++t)
        accuracy.AddBar(p[t], d[t], b[t]);
    // If either of these two bars were used, the count of group 0 would be above 40 and the
    // comparison below would fail.
    accuracy.AddBar(kMissingValue, 1.0, 1.0); // a bar without its prediction is not used
    accuracy.AddBar(1.0, 2.0, kMissingValue);
    CUDBFieldAnalysisData data;
    accuracy.Store(data);

    // Group 0 holds every bar; groups 1 and 2 the bars predicted up and down.
    expectFigures(data, 0, direct(p, d, b));
    std::vector<double> upP, upD, upB;
    // Membership depends on the predicted direction and not on the real one, so this group also
    // contains bars whose target fell.
    for (std::size_t t = 0; t < p.size(); ++t)
        if (p[t] > b[t])
            upP.push_back(p[t]), upD.push_back(d[t]), upB.push_back(b[t]);
    const Expected up = direct(upP, upD, upB);
    EXPECT_NEAR(data.m_correlation[1], up.correlation, 1e-9);
    EXPECT_NEAR(data.m_error[1], up.error, 1e-9);
    EXPECT_NEAR(data.m_correctDirection[1], up.correct, 1e-12);
    // The counts of the first two groups become the targets that moved up and down.
    int targetUp = 0;
    int targetDown = 0;
    // The condition picks the counter, and the right side adds 0 for a target equal to its base,
    // so such a bar counts in neither direction.
    for (std::size_t t = 0; t < p.size(); ++t)
        (d[t] > b[t] ? targetUp : targetDown) += d[t] != b[t] ? 1 : 0;
    EXPECT_EQ(data.m_samples[1], targetUp);
    EXPECT_EQ(data.m_samples[2], targetDown);
}

TEST(PredictionAccuracy, PerfectFlatAndSingleBarPredictions)
{
    database::PredictionAccuracy perfect({});
    // The values run from 50 to 56 around a base of 52. Where both are 52 the two changes are
    // flat, and that bar too must count as correct.
    for (int t = 0; t < 20; ++t)
        perfect.AddBar(50.0 + t % 7, 50.0 + t % 7, 52.0);
    CUDBFieldAnalysisData data;
    perfect.Store(data);
    EXPECT_EQ(data.m_error[0], 0.0);
    EXPECT_NEAR(data.m_correlation[0], 1.0, 1e-12);
    EXPECT_EQ(data.m_correctDirection[0], 1.0);
    EXPECT_EQ(data.m_changeError[0], 0.0);

    database::PredictionAccuracy flat({});
    for (int t = 0; t < 20; ++t)
        flat.AddBar(7.0, 7.0 + t, 6.0);
    // The same data object is filled again, so Store has to overwrite the correlation of 1 left by
    // the perfect prediction.
    flat.Store(data);
    EXPECT_EQ(data.m_correlation[0], kMissingValue) << "no spread in the prediction";

    database::PredictionAccuracy single({});
    single.AddBar(3.0, 4.0, 2.0);
    single.Store(data);
    EXPECT_EQ(data.m_correlation[0], kMissingValue);
    // The prediction misses by 1 and the base by 2, so the error is 1 / 4. One bar is enough for
    // an error but has no spread for a correlation.
    EXPECT_EQ(data.m_error[0], 0.25);

    // Percent changes from a base of 0 are changes of 0.
    database::PredictionAccuracy percent({.processingFlags = database::PredictionAccuracy::kPercentChange});
    percent.AddBar(2.0, 3.0, 0.0);
    percent.AddBar(12.0, 13.0, 10.0);
    percent.Store(data);
    // The first bar adds 0 to both sums. The second predicts 20 percent against a real 30, which
    // leaves 0.01 / 0.09.
    EXPECT_NEAR(data.m_changeError[0], (0.2 - 0.3) * (0.2 - 0.3) / (0.3 * 0.3), 1e-12);
}

TEST(PredictionAccuracy, SignalClassesConfusionAndPostprocessing)
{
    database::PredictionAccuracy signal({.signal = true});
    signal.AddBar(0.3, 0.6, kMissingValue);  // cell 0 x 5 + 1; same side of flat: right
    // The cell is the target's class times 5 plus the signal's class, so this bar lands in cell
    // 22.
    signal.AddBar(0.1, -0.6, kMissingValue); // cell 4 x 5 + 2; wrong
    CUDBFieldAnalysisData data;
    signal.Store(data);
    EXPECT_EQ(data.m_confusionCounts[1], 1);
    EXPECT_EQ(data.m_confusionCounts[22], 1);
    EXPECT_EQ(data.m_correctDirection[0], 0.5);
    EXPECT_EQ(data.m_samples[0], 2);
    EXPECT_EQ(data.m_samples[1], 1) << "targets at least 0.2";
    EXPECT_EQ(data.m_samples[2], 1) << "targets at most -0.2";
    EXPECT_EQ(data.m_error[1], kMissingValue) << "signal outputs fill group 0 only";
    // Values: the signal against the target from a base of 0.
    EXPECT_NEAR(data.m_error[0], ((0.3 - 0.6) * (0.3 - 0.6) + 0.7 * 0.7) / (0.36 + 0.36), 1e-12);

    using database::PredictionAccuracy;
    // The values belong to signals of 0.5, 0.2, -0.2 and -0.5, in that order.
    const std::array<double, 4> v{2.0, 1.0, -1.0, -2.0};
    struct Case {
        // Between two thresholds the result is interpolated: 0.35 lies halfway from 0.2 to 0.5 and
        // gives 1.5, and 0 lies halfway between 1 and -1. Beyond 0.5 it goes on rising: 0.75 gives
        // 3.0, which is 2 plus 0.25 times the distance of 4 between the outer values.
        double p, expected;
    } cases[] = {{0.5, 2.0},    {0.2, 1.0},  {-0.2, -1.0},  {0.35, 1.5}, {0.0, 0.0},
                 {-0.35, -1.5}, {0.75, 3.0}, {-0.75, -3.0}, {-0.5, -2.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(PredictionAccuracy::Postprocess(c.p, PredictionAccuracy::kPostprocessThresholds, v), c.expected,
                    1e-12)
            << c.p;
    // Thresholds not in order, and the scaling form.
    EXPECT_NEAR(PredictionAccuracy::Postprocess(0.75, PredictionAccuracy::kPostprocessThresholds, {-1, 0, 0, 1}),
                -1.0 + 0.25 * 2.0, 1e-12);
    EXPECT_NEAR(PredictionAccuracy::Postprocess(0.75, PredictionAccuracy::kPostprocessThresholds, {0, 0, 0, 1}), 0.25,
                1e-12);
    EXPECT_NEAR(PredictionAccuracy::Postprocess(0.6, PredictionAccuracy::kPostprocessScaling, {0.1, 2.0, 0, 0}), 0.2,
                1e-12);
}

// Adds the training and post-processing tables to the function fixture, and builds the series and
// fields that the analysis reads.
class PredictionAnalysis : public functest::FunctionTest {
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        CUDBFieldTrainingTable training(&m_db);
        CUDBFieldPostprocessingTable postprocessing(&m_db);
        for (CKDBTable* table : std::initializer_list<CKDBTable*>{&training, &postprocessing}) {
            ASSERT_TRUE(table->OpenOrCreate(true, 0));
            table->Close();
        }
    }

    // A series of Close and a prediction column Pred, and the prediction field with Close as its
    // desired field offset bars ahead.
    long AddPrediction(const std::vector<double>& close, const std::vector<double>& pred, short offset, short type = 30,
                       std::int32_t processing = 0)
    {
        // Each call makes a new series, so a test can add a second prediction without touching the
        // first.
        m_series = AddSeries({"Close", "Pred"});
        // The number of closes decides how many rows are written, so pred must be at least as
        // long.
        for (std::size_t i = 0; i < close.size(); ++i)
            m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0)) +
                             " ([Date], [Close], [Pred]) VALUES (?, ?, ?)",
                         {foundation::DbValue(Day(static_cast<int>(i))), foundation::DbValue(close[i]),
                          foundation::DbValue(pred[i])});
        const long closeField = AddField(m_series, "Close", {.origin = 0x1, .type = 30});
        const long field = AddField(m_series, "Pred", {.origin = 0x34, .type = type});
        AddInput(field, 1, closeField);
        // The input at order -1 names the desired field. Its processing size carries the offset,
        // and its processing flags select the post-processing.
        AddInput(field, -1, closeField, {.processing = processing, .processingSize = offset});
        return field;
    }

    // Both days belong to the period: 10 to 39 covers 30 bars.
    CUDBFieldAnalysisData Period(int first, int last)
    {
        CUDBFieldAnalysisData data;
        data.m_startDate = Day(first);
        data.m_endDate = Day(last);
        return data;
    }

    long m_series = 0;
};

// Offset 3: the prediction at t against Close at t + 3, changes measured from Close at t.
TEST_F(PredictionAnalysis, RowsEqualAnIndependentComputationOverThePeriod)
{
    constexpr int kBars = 50;
    constexpr int kOffset = 3;
    std::vector<double> close, perfect, noisy;
    for (int t = 0; t < kBars + kOffset; ++t)
        close.push_back(100.0 + 5.0 * std::sin(t * 0.45) + 0.2 * t);
    for (int t = 0; t < kBars; ++t) {
        perfect.push_back(close[t + kOffset]);
        noisy.push_back(close[t + kOffset] + 1.5 * std::cos(t * 1.7));
    }
    // The extra closes served only to build the predictions. The stored series ends at the last
    // bar, as a real one would.
    close.resize(kBars);

    const long field = AddPrediction(close, perfect, kOffset);
    CUDBFieldAnalysisData data = Period(10, 39);
    ASSERT_EQ(m_db.ComputePredictionAnalysis(field, data, 0, false), 0) << MessageTexts();
    // 30 bars less the offset of 3 leaves 27, although closes after bar 39 are in the table: the
    // period limits the targets as well.
    EXPECT_EQ(data.m_samples[0], 30 - kOffset) << "bars 10 to 36: the target three bars later is still in range";
    EXPECT_EQ(data.m_error[0], 0.0);
    EXPECT_NEAR(data.m_correlation[0], 1.0, 1e-12);
    EXPECT_EQ(data.m_correctDirection[0], 1.0);

    const long other = AddPrediction(close, noisy, kOffset);
    data = Period(10, 39);
    ASSERT_EQ(m_db.ComputePredictionAnalysis(other, data, 0, false), 0) << MessageTexts();
    std::vector<double> p, d, b;
    // The same 27 pairs as the analysis must use, with t running from 10 to 36.
    for (int t = 10; t + kOffset <= 39; ++t) {
        p.push_back(noisy[t]);
        d.push_back(close[t + kOffset]);
        b.push_back(close[t]);
    }
    expectFigures(data, 0, direct(p, d, b));

    // A period without dates analyses nothing; with fill range it takes the series' dates.
    data = Period(0, 0);
    // A date of zero is a valid request without a range and answers 0; a null date, tested further
    // down, is refused with 2.
    data.m_startDate = foundation::DateTime(0.0);
    data.m_endDate = foundation::DateTime(0.0);
    ASSERT_EQ(m_db.ComputePredictionAnalysis(other, data, 0, false), 0);
    EXPECT_EQ(data.m_samples[0], 0);
    EXPECT_EQ(data.m_correlation[0], kMissingValue);
}

// Offset 0: the base is the previous bar's target; the bar before the start is read for it.
TEST_F(PredictionAnalysis, OffsetZeroMeasuresFromThePreviousTarget)
{
    std::vector<double> close, pred;
    for (int t = 0; t < 30; ++t) {
        close.push_back(20.0 + std::sin(t * 0.9) * 3.0);
        pred.push_back(20.0 + std::sin(t * 0.9 + 0.3) * 2.0);
    }
    const long field = AddPrediction(close, pred, 0);
    CUDBFieldAnalysisData data = Period(5, 29);
    ASSERT_EQ(m_db.ComputePredictionAnalysis(field, data, 0, false), 0) << MessageTexts();
    std::vector<double> p, d, b;
    // All 25 bars of the period count, and bar 5 takes close[4], which lies outside the period, as
    // its base.
    for (int t = 5; t < 30; ++t) {
        p.push_back(pred[t]);
        d.push_back(close[t]);
        b.push_back(close[t - 1]);
    }
    expectFigures(data, 0, direct(p, d, b));

    // The id 0 names no field and is refused with the same code as a bad date.
    EXPECT_EQ(m_db.ComputePredictionAnalysis(0, data, 0, false), 2);
    data.m_startDate = foundation::DateTime::Null();
    EXPECT_EQ(m_db.ComputePredictionAnalysis(field, data, 0, false), 2) << "an invalid date";
}

// A signal output with thresholds needs its post-processing row; with it the confusion matrix
// counts the raw signal's classes and the directions the post-processed one's.
TEST_F(PredictionAnalysis, SignalOutputsUseTheirPostprocessingRow)
{
    const std::vector<double> target = {0.0, 0.6, -0.6, 0.3, 0.0, 0.1};
    const std::vector<double> signal = {0.3, -0.7, 0.25, 0.0, 0.9, 0.0};
    // With offset 1, each signal is judged against the target of the next bar.
    const long field = AddPrediction(target, signal, 1, 40, database::PredictionAccuracy::kPostprocessThresholds);
    CUDBFieldAnalysisData data = Period(0, 5);
    EXPECT_EQ(m_db.ComputePredictionAnalysis(field, data, 0, false), 2) << "no post-processing row";
    {
        CUDBFieldPostprocessingSet row(&m_db);
        row.Open();
        row.AddNew();
        row.m_fieldID = static_cast<std::int32_t>(field);
        const double values[] = {2.0, 1.0, -1.0, -2.0};
        for (int i = 0; i < 4; ++i)
            row.m_values[i] = values[i];
        row.Update();
    }
    data = Period(0, 5);
    ASSERT_EQ(m_db.ComputePredictionAnalysis(field, data, 0, false), 0) << MessageTexts();
    // Bars 0 to 4 against the target one bar later.
    database::PredictionAccuracy expected({.signal = true,
                                           .processingFlags = database::PredictionAccuracy::kPostprocessThresholds,
                                           .postprocessing = {2.0, 1.0, -1.0, -2.0}});
    // The sixth signal has no later target, so five bars remain.
    for (int t = 0; t < 5; ++t)
        expected.AddBar(signal[t], target[t + 1], kMissingValue);
    CUDBFieldAnalysisData direct;
    expected.Store(direct);
    // The raw signals are counted here, so post-processing must not move a bar to another cell.
    EXPECT_EQ(data.m_confusionCounts, direct.m_confusionCounts);
    EXPECT_EQ(data.m_samples, direct.m_samples);
    EXPECT_EQ(data.m_correctDirection[0], direct.m_correctDirection[0]);
    // Signal 2 meets target 3, and both fall into class 1, which makes cell 6.
    EXPECT_EQ(data.m_confusionCounts[1 * 5 + 1], 1) << "0.25 against 0.3: the weak-up cell";
}

} // namespace
