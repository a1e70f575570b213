// Error criteria: cost accumulation, epoch costs, the best-cost check, the temporal weighting,
// and each criterion's error as the negative derivative of its cost.

#include "NetTestSupport.h"

#include "network/components/data/ExemplarDataAccess.h"
#include "network/components/criteria/L2Criterion.h"
#include "network/components/criteria/L2RecordingCriterion.h"
#include "network/components/criteria/L2TemporalCriterion.h"
#include "network/components/criteria/LpCriterion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace nettest;

namespace {

// Drives a criterion directly: the output goes into its frame, the desired row through its
// desired access, as the output axon and the learning network's callback do.
class Driver {
public:
    // The criterion gets a pointer to m_access, and m_access a pointer to this Driver, so the
    // Driver must stay in place and alive while the criterion fires. A copy would leave the
    // callback aimed at the original.
    explicit Driver(Criterion& criterion, int channels) : m_criterion(criterion)
    {
        criterion.SetRows(channels);
        criterion.SetDesiredAccess(&m_access);
        m_access.SetCallback(&Driver::Fill, this);
        criterion.SetBestCostCheckEnabled(true);
    }

    // Fires one exemplar; answers the error vector it left.
    std::vector<float> Exemplar(const std::vector<float>& y, const std::vector<float>& d)
    {
        // The desired row has to be stored before Fire, because the criterion pulls it through
        // Fill while it fires.
        m_desired = d;
        for (std::size_t i = 0; i < y.size(); ++i)
            *m_criterion.ActivityAt(static_cast<int>(i)) = y[i];
        m_criterion.Fire();
        // Firing leaves the error one frame back, so the frame is stepped back to copy it and
        // forward again. Without the second step the next exemplar would be written into the wrong
        // frame.
        m_criterion.StepFrameBack();
        std::vector<float> error(m_criterion.ActivityAt(0), m_criterion.ActivityAt(0) + y.size());
        m_criterion.StepFrameForward();
        return error;
    }

private:
    // Static so that it fits a plain function pointer; the Driver travels in user. It copies rows
    // * columns values without a size check, so d needs one value per channel.
    static void Fill(float* data, int rows, int columns, void* user)
    {
        auto* self = static_cast<Driver*>(user);
        for (int i = 0; i < rows * columns; ++i)
            data[i] = self->m_desired[static_cast<std::size_t>(i)];
    }

    Criterion& m_criterion;
    ExemplarDataAccess m_access;
    std::vector<float> m_desired;
};

} // namespace

// The three errors are 0.5, 0.5 and -1, which cost 0.125, 0.125 and 0.5. Their sum of 0.75 over
// three exemplars of one channel gives an epoch cost of 0.25.
TEST(Criterion, EpochCostIsTheMeanSquaredErrorPerElement)
{
    network::NetContext context;
    L2Criterion criterion(context);
    Driver driver(criterion, 1);
    const float pairs[][2] = {{0.5f, 1.0f}, {-0.25f, 0.25f}, {2.0f, 1.0f}};
    double expected = 0;
    for (const auto& p : pairs) {
        const auto error = driver.Exemplar({p[0]}, {p[1]});
        EXPECT_EQ(error[0], p[1] - p[0]);
        expected += 0.5 * (p[1] - p[0]) * (p[1] - p[0]) / 3;
    }
    EXPECT_NEAR(criterion.ComputeEpochCost(true, true), expected, 1e-7);
    // Computing the epoch cost also empties the accumulators. The repeated call below therefore
    // has nothing to average and must answer the stored cost instead of dividing by a count of
    // zero.
    EXPECT_EQ(criterion.GetExemplarCount(), 0);
    EXPECT_NEAR(criterion.ComputeEpochCost(true, true), expected, 1e-7); // no exemplars: unchanged
    EXPECT_NEAR(criterion.GetBestTrainingCost(), expected, 1e-7);
}

// Training and cross validation accumulate separately, and a pass switch selects which set an
// exemplar goes to. The test interleaves them to show that computing one cost leaves the other's
// sum and count alone.
TEST(Criterion, CrossValidationPassKeepsTrainingAccumulators)
{
    network::NetContext context;
    L2Criterion criterion(context);
    Driver driver(criterion, 2);
    driver.Exemplar({0, 0}, {1, 1}); // training: 2 x 0.5 = 1
    // Switching passes answers the stored cost of the pass being entered or left; here no
    // cross-validation cost exists yet, so it is 0.
    EXPECT_EQ(criterion.SetCrossValidationPass(1), 0.0f);
    driver.Exemplar({0, 0}, {2, 0}); // cross validation: 0.5 x 4 = 2, per element 1
    EXPECT_EQ(criterion.ComputeEpochCost(true, true), 1.0f);
    EXPECT_EQ(criterion.SetCrossValidationPass(0), 1.0f); // the stored value: nothing left to compute
    // This is the training exemplar fired before the pass. Its cost of 1 over one exemplar and two
    // channels gives the 0.5 expected next.
    EXPECT_EQ(criterion.GetExemplarCount(), 1);
    EXPECT_EQ(criterion.ComputeEpochCost(true, true), 0.5f);
    // The stored cross-validation cost is 1, yet this value is still 1e9: the single training cost
    // of 0.5 has not recorded it.
    EXPECT_EQ(criterion.GetCrossValidationCostAtBest(), 1e9f);

    // A training cost that is not a number counts as 1e10; infinity is kept.
    driver.Exemplar({std::nanf(""), 0}, {0, 0});
    EXPECT_EQ(criterion.ComputeEpochCost(false, true), 1e10f);
    driver.Exemplar({std::numeric_limits<float>::infinity(), 0}, {0, 0});
    // Infinity can come out here just because the NaN of the previous exemplar is no longer in the
    // sum: NaN plus infinity would be NaN again.
    EXPECT_EQ(criterion.ComputeEpochCost(false, true), std::numeric_limits<float>::infinity());
}

// The check depends on the order of the calls: each cost is judged against the previous one, the
// best so far and a counter. The calls below form one sequence, so inserting or moving one changes
// the later results.
TEST(Criterion, BestCostCheck)
{
    network::NetContext context;
    L2Criterion criterion(context);
    criterion.SetBestCostCheckEnabled(true);
    // Falling costs are not compared; the first rise is, against the best so far.
    const float costs[] = {10, 9, 8, 8.5f};
    const bool results[] = {false, false, false, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(criterion.CheckBestCost(costs[i], false), results[i]) << i;
    EXPECT_EQ(criterion.GetPendingCost(), 1e9f);
    // The accepted best is the cost passed in at the rise, 8.5, not the 8 that went by uncompared.
    // The pending cost goes back to 1e9 at the same time.
    EXPECT_EQ(criterion.GetBestCost(), 8.5f);

    // A forced check above the best but below the previous cost: false, counter reset.
    criterion.SetBestCostCheckInterval(3);
    EXPECT_FALSE(criterion.CheckBestCost(8.6f, false)); // rise: compared, not better
    EXPECT_FALSE(criterion.CheckBestCost(8.55f, true)); // forced, below previous: resets the counter
    EXPECT_FALSE(criterion.CheckBestCost(8.52f, false));
    // 8.52 is a fall from 8.55 and the interval has not come round, so the cost is held as pending
    // without being compared.
    EXPECT_EQ(criterion.GetPendingCost(), 8.52f);
    EXPECT_TRUE(criterion.CheckBestCost(8.4f, true));   // forced, falling: compared and better
    EXPECT_FALSE(criterion.CheckBestCost(8.45f, true)); // forced on a rise: the counter keeps running...
    // 8.3 is below the best of 8.4 but still answers false, since an unforced falling cost waits
    // for the interval. Counting 8.45, 8.3 and 8.2, the third call is the one compared.
    EXPECT_FALSE(criterion.CheckBestCost(8.3f, false));
    EXPECT_TRUE(criterion.CheckBestCost(8.2f, false));   // ...so the interval comes round here
    EXPECT_FALSE(criterion.CheckBestCost(1e-21f, true)); // never accepted as best

    // During a cross-validation pass nothing happens.
    criterion.SetCrossValidationPass(1);
    EXPECT_FALSE(criterion.CheckBestCost(0.1f, true));
    // The best is still 8.2, so neither the forced 1e-21 nor the 0.1 offered during the pass
    // replaced it.
    EXPECT_EQ(criterion.GetBestCost(), 8.2f);
}

// The error is output times desired, 0.3 x 1 and 0.7 x 0, where a difference-based error would
// give 0.7 and -0.7.
TEST(Criterion, RecordingCriterionErrorIsTheProduct)
{
    network::NetContext context;
    L2RecordingCriterion criterion(context);
    Driver driver(criterion, 2);
    const auto error = driver.Exemplar({0.3f, 0.7f}, {1, 0});
    EXPECT_FLOAT_EQ(error[0], 0.3f);
    EXPECT_EQ(error[1], 0.0f);
}

// Each analytic error is compared with a central difference of the cost. A case holds a factory
// rather than a criterion, because every cost evaluation needs a new one with the same history.
TEST(Criterion, ErrorIsTheNegativeCostDerivative)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Criterion>(network::NetContext&)> make;
    };
    // Builds a factory for a scaling mode whose bits 1, 2 and 4 switch on recency, direction and
    // magnitude. The inner lambda captures by value because it runs after these parameters are
    // gone.
    auto temporal = [](int mode, bool preDifferenced) {
        return [=](network::NetContext& c) {
            auto t = std::make_unique<L2TemporalCriterion>(c);
            t->SetUseRecencyOfObservationScaling(mode & 1);
            t->SetUseDirectionOfChangeScaling(mode & 2);
            t->SetUseMagnitudeOfChangeScaling(mode & 4);
            t->SetDataPreDifferenced(preDifferenced);
            t->SetSampleCount(10);
            return t;
        };
    };
    const Case cases[] = {
        {"L2Criterion", [](network::NetContext& c) { return std::make_unique<L2Criterion>(c); }},
        {"LpCriterion", [](network::NetContext& c) { return std::make_unique<LpCriterion>(c); }},
        {"L2TemporalCriterion mode 0", temporal(0, false)},
        {"L2TemporalCriterion mode 7", temporal(7, false)},
        {"L2TemporalCriterion mode 3 differenced", temporal(3, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cost of one exemplar after a fixed history, as a function of the output.
        auto cost = [&](const std::vector<float>& y, std::vector<float>* error) {
            // A new context and criterion per call make the output y the one thing that differs
            // between evaluations. Reusing them would let earlier calls change the history that
            // the temporal weights depend on.
            network::NetContext context;
            auto criterion = c.make(context);
            Driver driver(*criterion, 2);
            criterion->PrepareEpoch();
            driver.Exemplar({0.1f, -0.2f}, {0.3f, 0.1f});
            driver.Exemplar({0.2f, 0.4f}, {0.5f, -0.3f});
            // The sum already holds the two history exemplars, so the cost of the third is the
            // growth from here on.
            const float before = criterion->GetCostSum();
            const auto e = driver.Exemplar(y, {0.9f, -0.6f});
            if (error)
                *error = e;
            return static_cast<double>(criterion->GetCostSum()) - before;
        };
        const std::vector<float> y = {0.45f, -0.1f};
        std::vector<float> error;
        cost(y, &error);
        for (int i = 0; i < 2; ++i) {
            auto up = y;
            auto down = y;
            // The step is small enough to keep the direction of change: the outputs go from 0.2 to
            // 0.45 and from 0.4 to -0.1, so moving them by 0.001 does not flip a direction weight
            // of the undifferenced cases.
            up[i] += 1e-3f;
            down[i] -= 1e-3f;
            // Dividing by the actual distance instead of 2e-3 takes out the rounding of y +/- 1e-3
            // to float.
            const double numeric = -(cost(up, nullptr) - cost(down, nullptr)) / (up[i] - down[i]);
            // The tolerance has an absolute part for the float cost sum: a rounding step of about
            // 6e-8 near 0.5 becomes about 3e-5 after the division.
            EXPECT_NEAR(error[i], numeric, 1e-3 + 1e-2 * std::fabs(numeric)) << i;
        }
    }
}

TEST(L2TemporalCriterion, ExemplarWeights)
{
    // Recency weight of the first of 100 exemplars, about 0.0028. It fits 1 / (exp(6 - 12 k / N) +
    // 1) with k = 1 and N = 100; the same formula gives 0.5 at k = 50.
    const double r1 = 1 / (std::exp(6 - 0.12) + 1);
    // The desired value comes first here, the reverse of Driver::Exemplar, which takes the output
    // first.
    struct Step {
        float d, y;
    };
    struct Case {
        const char* name;
        int mode;
        bool preDifferenced;
        float threshold;
        float reference;
        std::vector<Step> steps;
        // Must have as many entries as steps, since both are read with the same index.
        std::vector<double> weights; // per exemplar
    };
    // Without differencing, a change is measured against the previous exemplar, so a first
    // exemplar has direction weight 1. Direction alone gives 0.5 for right and 1.5 for wrong;
    // magnitude alone gives 0.5 up to T and 1.5 above it. Together they give 1.5, 0.5, 0.8 and 1.2
    // as named. Differenced data are changes already, so the first exemplar is weighted too: with
    // R = 0.5, d = 1 and y = 0.75 lie on the same side and get 0.5, while d = 0 and y = 0.75 get
    // 1.5.
    const Case cases[] = {
        {"plain", 0, false, 0, 0, {{1, 0}, {2, 1}}, {1, 1}},
        {"recency", 1, false, 0, 0, {{0, 0}}, {r1}},
        {"direction first exemplar", 2, false, 0, 0, {{1, 0}}, {1}},
        {"direction first exemplar with recency", 3, false, 0, 0, {{1, 0}}, {r1}},
        {"desired rises, output falls", 2, false, 0, 0, {{1, 1}, {2, 0.5f}}, {1, 1.5}},
        {"both rise", 2, false, 0, 0, {{1, 1}, {2, 1.5f}}, {1, 0.5}},
        {"flat output counts as wrong", 2, false, 0, 0, {{1, 1}, {2, 1}}, {1, 1.5}},
        {"change of exactly T is small", 4, false, 0.5f, 0, {{1, 0}, {1.5f, 0}, {2.25f, 0}}, {1, 0.5, 1.5}},
        {"large wrong", 6, false, 0.5f, 0, {{1, 1}, {2, 0}}, {1, 1.5}},
        {"small right", 6, false, 0.5f, 0, {{1, 1}, {1.25f, 1.5f}}, {1, 0.5}},
        {"large right", 6, false, 0.5f, 0, {{1, 1}, {2, 1.5f}}, {1, 0.8}},
        {"small wrong", 6, false, 0.5f, 0, {{1, 1}, {1.25f, 0.5f}}, {1, 1.2}},
        {"differenced: same side of R", 2, true, 0, 0.5f, {{1, 0.75f}, {0, 0.75f}}, {0.5, 1.5}},
        {"differenced: magnitude of d", 4, true, 0.5f, 0, {{0.5f, 0}, {-0.75f, 0}}, {0.5, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network::NetContext context;
        L2TemporalCriterion criterion(context);
        Driver driver(criterion, 1);
        criterion.SetUseRecencyOfObservationScaling(c.mode & 1);
        criterion.SetUseDirectionOfChangeScaling(c.mode & 2);
        criterion.SetUseMagnitudeOfChangeScaling(c.mode & 4);
        criterion.SetDataPreDifferenced(c.preDifferenced);
        // Confirms that the three switches add up to the mode bits; otherwise the expected weights
        // would belong to another mode.
        ASSERT_EQ(criterion.GetScalingMode(), c.mode);
        criterion.SetSampleCount(100);
        *criterion.WeightAt(0) = c.threshold;
        *criterion.WeightAt(1) = c.reference;
        criterion.PrepareEpoch();
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            const auto error = driver.Exemplar({c.steps[k].y}, {c.steps[k].d});
            EXPECT_NEAR(criterion.GetExemplarWeight(0), c.weights[k], 1e-6) << k;
            // The weight multiplies the plain error. In "desired rises, output falls" the second
            // step gives (2 - 0.5) x 1.5 = 2.25.
            EXPECT_NEAR(error[0], (c.steps[k].d - c.steps[k].y) * c.weights[k], 1e-6) << k;
        }
    }
}

TEST(L2TemporalCriterion, RecencyAndPassBookkeeping)
{
    network::NetContext context;
    L2TemporalCriterion criterion(context);
    Driver driver(criterion, 1);
    criterion.SetUseRecencyOfObservationScaling(true);
    criterion.SetSampleCount(100);
    criterion.SetCrossValidationSampleCount(4);
    criterion.PrepareEpoch();
    for (int k = 0; k < 50; ++k)
        driver.Exemplar({0}, {1});
    EXPECT_EQ(criterion.GetExemplarWeight(0), 0.5f); // the 50th exemplar of 100
    // Entering the pass restarts the exemplar index and switches to the cross-validation sample
    // count, so recency would run over 4 exemplars instead of 100.
    criterion.SetCrossValidationPass(1);
    EXPECT_EQ(criterion.GetExemplarIndex(), 0);
    EXPECT_EQ(criterion.GetCurrentSampleCount(), 4);
    driver.Exemplar({0}, {1});
    criterion.SetCrossValidationPass(0);
    EXPECT_EQ(criterion.GetCurrentSampleCount(), 100);
    EXPECT_EQ(criterion.GetExemplarIndex(), 1); // not reset when the pass ends
    criterion.EndEpoch();
    EXPECT_EQ(criterion.GetExemplarIndex(), 0);
    // These are the threshold and the reference, the values ExemplarWeights writes at positions 0
    // and 1.
    EXPECT_EQ(criterion.GetWeightCount(), 2);
}

TEST(CriterionStatistics, ConfusionMatrices)
{
    network::NetContext context;
    L2Criterion one(context);
    Driver single(one, 1);
    CountingProbe confusion;
    CountingProbe percent;
    one.SetConfusionProbe(&confusion);
    one.SetConfusionPercentProbe(&percent);
    // The probe is shaped as soon as it is set: one channel still makes two classes, split by a
    // threshold.
    ASSERT_EQ(confusion.GetRows(), 2);
    const float pairs[][2] = {{0.0f, 1}, {-0.5f, 1}, {0.3f, -1}, {-0.2f, -1}}; // output, desired
    for (const auto& p : pairs)
        single.Exemplar({p[0]}, {p[1]});
    one.ComputeEpochCost(true, true);
    // Rows: desired class; columns: output class. An output equal to the threshold is class 1.
    EXPECT_EQ(confusion.m_seen, (std::vector<float>{1, 1, 1, 1}));
    // Each entry is one of the two exemplars of its class, hence 50; a share of all four would be
    // 25.
    EXPECT_EQ(percent.m_seen, (std::vector<float>{50, 50, 50, 50}));
    EXPECT_EQ(one.Statistics().Confusion(), (std::vector<float>{0, 0, 0, 0})); // emptied for the next pass

    // With two channels the class is the index of the largest value. Desired class 1 and output
    // class 0 land in row 1, column 0, which is element 2.
    L2Criterion two(context);
    Driver pairDriver(two, 2);
    CountingProbe matrix;
    two.SetConfusionProbe(&matrix);
    pairDriver.Exemplar({0.5f, 0.5f}, {0, 1}); // tie in the output: the lower index
    two.ComputeEpochCost(true, true);
    EXPECT_EQ(matrix.m_seen, (std::vector<float>{0, 0, 1, 0}));
}

// The desired values hold no positive, and one of them is zero, which exercises the empty class of
// the ROC curve and the division in the percent error.
TEST(CriterionStatistics, RocCorrelationAndPerformance)
{
    network::NetContext context;
    L2Criterion criterion(context);
    Driver driver(criterion, 1);
    CountingProbe roc;
    CountingProbe correlation;
    CountingProbe performance;
    criterion.SetRocProbe(&roc);
    criterion.SetCorrelationProbe(&correlation);
    criterion.SetPerformanceProbe(&performance);
    const float y[] = {-0.8f, 0.1f, 0.4f, 0.9f};
    const float d[] = {-1.0f, -0.5f, 0.0f, -0.25f};
    for (int i = 0; i < 4; ++i)
        driver.Exemplar({y[i]}, {d[i]});
    criterion.ComputeEpochCost(true, true);

    // No desired positives: every true-positive rate is 0; every output is above -1.
    ASSERT_EQ(roc.m_seen.size(), 300u);
    // Each of the 100 thresholds takes three values: the threshold, the true-positive rate and the
    // share of negatives above it.
    for (int j = 0; j < 100; ++j)
        EXPECT_EQ(roc.m_seen[static_cast<std::size_t>(j * 3 + 1)], 0.0f);
    EXPECT_EQ(roc.m_seen[0], -1.0f);
    EXPECT_EQ(roc.m_seen[2], 1.0f);

    double sd = 0, sy = 0, sdy = 0, sdd = 0, syy = 0, se = 0, pe = 0;
    for (int i = 0; i < 4; ++i) {
        sd += d[i];
        sy += y[i];
        sdy += d[i] * y[i];
        sdd += d[i] * d[i];
        syy += y[i] * y[i];
        se += (d[i] - y[i]) * (d[i] - y[i]);
        // A desired value of 0 has no percent error and is skipped, yet the mean below still
        // divides by 4: (20 + 120 + 460) / 4 = 150.
        if (d[i] != 0)
            pe += std::fabs((d[i] - y[i]) / d[i]) * 100;
    }
    const double r = (4 * sdy - sd * sy) / std::sqrt((4 * sdd - sd * sd) * (4 * syy - sy * sy));
    const double mse = se / 4;
    EXPECT_NEAR(correlation.m_seen[0], r, 1e-5);
    ASSERT_EQ(performance.m_seen.size(), 6u);
    EXPECT_NEAR(performance.m_seen[0], mse, 1e-6);
    // Squared error relative to the spread of the desired values: 1.8825 / 0.546875, about 3.44.
    EXPECT_NEAR(performance.m_seen[1], se / ((4 * sdd - sd * sd) / 4), 1e-5);
    EXPECT_NEAR(performance.m_seen[2], r, 1e-5);
    EXPECT_NEAR(performance.m_seen[3], pe / 4, 1e-4);
    EXPECT_NEAR(performance.m_seen[4], 4 * std::log(mse), 1e-4); // k = 0: AIC = MDL = N ln(MSE)
    EXPECT_EQ(performance.m_seen[5], performance.m_seen[4]);
}

TEST(CriterionStatistics, CostScaleTableAndCostProbes)
{
    network::NetContext context;
    L2Criterion criterion(context);
    Driver driver(criterion, 1);
    const float table[] = {1, 10, 100};
    criterion.SetCostScaleTable(table, 3);
    CountingProbe exemplarCost;
    CountingProbe epochCost;
    criterion.SetExemplarCostProbe(&exemplarCost);
    criterion.SetEpochCostProbe(&epochCost);
    float expected = 0;
    for (int k = 0; k < 7; ++k) {
        // The table repeats after its third entry, so the sum is 0.5 x 223 = 111.5 and the
        // position ends at 7 mod 3 = 1. These values are exact in float, which permits the
        // equality checks.
        driver.Exemplar({0}, {1}); // 0.5 each, scaled by 1, 10, 100, 1, 10, 100, 1
        expected += 0.5f * table[k % 3];
        EXPECT_EQ(exemplarCost.m_seen[0], 0.5f * table[k % 3]);
    }
    EXPECT_EQ(criterion.GetCostSum(), expected);
    EXPECT_EQ(criterion.GetCostScalePosition(), 1);
    criterion.SetCrossValidationPass(1);
    driver.Exemplar({0}, {1});
    EXPECT_EQ(criterion.GetCostScalePosition(), 1); // cross validation is neither scaled nor counted
    EXPECT_EQ(criterion.ComputeEpochCost(true, true), 0.5f);
    EXPECT_EQ(epochCost.m_seen[0], 0.5f);
}

// Recording works in cycles of one baseline exemplar followed by one exemplar per sensitivity row;
// six exemplars make two cycles here.
TEST(CriterionStatistics, SensitivitySeries)
{
    network::NetContext context;
    L2Criterion criterion(context);
    Driver driver(criterion, 2);
    criterion.SetSensitivityRows(2);
    criterion.SetSensitivityRecording(true);
    const std::vector<std::vector<float>> outputs = {{1, 1}, {2, 1}, {1, 3}, {0, 0}, {1, 0}, {0, 4}};
    for (const auto& y : outputs)
        driver.Exemplar(y, {0, 0});
    EXPECT_EQ(criterion.GetExemplarCount(), 0); // no cost while recording
    auto& s = criterion.Sensitivity();
    // Baselines (1, 1) and (0, 0); rows 0 and 1 receive |y - baseline| of exemplars 2, 5 and 3, 6.
    EXPECT_EQ(std::vector<float>(s.Sensitivity().GetData(), s.Sensitivity().GetData() + 4),
              (std::vector<float>{2, 0, 0, 6}));
    criterion.SetSensitivityRecording(false);
    EXPECT_EQ(std::vector<float>(s.RawSensitivity().GetData(), s.RawSensitivity().GetData() + 4),
              (std::vector<float>{2, 0, 0, 6}));
    // Ending the recording turns the sums into percentages and keeps the originals in
    // RawSensitivity. The 2 and 6 become 100 because each is the whole of its own partial sum;
    // Totals relates them to the overall 8, giving 25 and 75.
    EXPECT_EQ(std::vector<float>(s.Sensitivity().GetData(), s.Sensitivity().GetData() + 4),
              (std::vector<float>{100, 0, 0, 100}));
    EXPECT_EQ(std::vector<float>(s.Totals().GetData(), s.Totals().GetData() + 2), (std::vector<float>{25, 75}));
}
