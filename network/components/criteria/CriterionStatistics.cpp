/*
 * Gathers sums and counts per exemplar and turns them into measures when a pass ends. Accumulate
 * adds an exemplar to the groups of figures that are wanted; EndPass computes the results into the
 * arrays the probes view, delivers them and empties the counters for the next pass. The m_current
 * set belongs to the running pass, while m_saved holds an interrupted one between SaveAccumulators
 * and RestoreAccumulators. Resize comes first, as it gives both sets their sizes and the probes
 * their arrays.
 */
#include "network/components/criteria/CriterionStatistics.h"

#include "network/components/NetContext.h"
#include "network/components/data/DataAccess.h"

#include <algorithm>
#include <cmath>

namespace network {

namespace {

void Fill(std::vector<float>& v, std::size_t n)
{
    v.assign(n, 0.0f);
}

// The index of the largest element, the lowest one on ties.
int ArgMax(const float* values, int n)
{
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (values[i] > values[best])
            best = i;
    return best;
}

} // namespace

void CriterionStatistics::Notify(DataAccess* probe)
{
    if (probe)
        probe->Deliver();
}

void CriterionStatistics::Zero(Accumulators& a)
{
    // Filling keeps the sizes and addresses, so the confusion probe's view stays valid and Copy
    // still finds room in the target.
    for (auto* v : {&a.sumD, &a.sumY, &a.sumDY, &a.sumDD, &a.sumYY, &a.confusion})
        std::fill(v->begin(), v->end(), 0.0f);
    std::fill(a.rocCounts.begin(), a.rocCounts.end(), 0);
    a.squaredError = 0.0f;
    a.percentError = 0.0f;
}

void CriterionStatistics::Resize(int channels, int rows, int columns)
{
    // A negative count would turn into a huge size in the cast below.
    m_channels = std::max(channels, 0);
    m_rows = rows;
    m_columns = columns;
    m_classes = ClassesOf(m_channels);
    const auto n = static_cast<std::size_t>(m_channels);
    // Both sets get equal sizes because Copy writes element by element and does not grow its
    // target.
    for (Accumulators* a : {&m_current, &m_saved}) {
        for (auto* v : {&a->sumD, &a->sumY, &a->sumDY, &a->sumDD, &a->sumYY})
            Fill(*v, n);
        a->confusion.clear();
        a->rocCounts.assign(static_cast<std::size_t>(kRocThresholds) * 4, 0);
        a->squaredError = a->percentError = 0.0f;
    }
    Fill(m_correlation, n);
    // AllocateConfusion takes an empty percent matrix as the sign that nothing is allocated, so
    // clearing it is what makes the matrices get built for the new class count.
    m_confusionPercent.clear();
    AllocateConfusion();
    Fill(m_roc, static_cast<std::size_t>(kRocThresholds) * 3);
    std::fill(m_performance.begin(), m_performance.end(), 0.0f);
    // The fill of the ROC table also wiped its threshold column, which is written back here.
    ResetRocTable();
    // The stored probes go through their own setters again, since the arrays may have moved and
    // changed shape.
    SetCorrelationProbe(m_correlationProbe);
    SetPerformanceProbe(m_performanceProbe);
    SetConfusionProbe(m_confusionProbe);
    SetConfusionPercentProbe(m_confusionPercentProbe);
    SetRocProbe(m_rocProbe);
}

void CriterionStatistics::AllocateConfusion()
{
    // Classes squared cells: only a network that shows the matrices pays for them, so a criterion
    // of many outputs costs memory in proportion to its outputs.
    if (!WantsConfusion() || !m_confusionPercent.empty())
        return;
    if (m_classes > kMaxConfusionClasses) {
        // More classes than any matrix shows: the probes are let go rather than given a matrix
        // of classes squared cells.
        for (DataAccess** probe : {&m_confusionProbe, &m_confusionPercentProbe}) {
            if (*probe)
                (*probe)->Configure(nullptr, 0, 0);
            *probe = nullptr;
        }
        return;
    }
    const auto cells = static_cast<std::size_t>(m_classes) * static_cast<std::size_t>(m_classes);
    // Both counts are allocated together with the percent matrix. A second confusion probe
    // attached later finds that one filled in and returns early, so counts already gathered and
    // the first probe's view survive.
    Fill(m_current.confusion, cells);
    Fill(m_saved.confusion, cells);
    Fill(m_confusionPercent, cells);
}

void CriterionStatistics::ResetRocTable()
{
    // Dividing by one less than the count puts the first threshold at kRocMin and the last at
    // kRocMax, apart from rounding. Five thresholds from 0 to 1 would lie 0.25 apart.
    const float step = (kRocMax - kRocMin) / static_cast<float>(kRocThresholds - 1);
    float t = kRocMin;
    for (int j = 0; j < kRocThresholds && !m_roc.empty(); ++j, t += step) {
        m_roc[static_cast<std::size_t>(j) * 3] = t;
        m_roc[static_cast<std::size_t>(j) * 3 + 1] = 0.0f;
        m_roc[static_cast<std::size_t>(j) * 3 + 2] = 0.0f;
    }
}

void CriterionStatistics::SetCorrelationProbe(DataAccess* probe)
{
    m_correlationProbe = probe;
    if (probe)
        probe->Configure(m_correlation.data(), m_rows, m_columns);
}

void CriterionStatistics::SetPerformanceProbe(DataAccess* probe)
{
    m_performanceProbe = probe;
    if (probe)
        probe->Configure(m_performance.data(), 6, 1);
}

void CriterionStatistics::SetConfusionProbe(DataAccess* probe)
{
    m_confusionProbe = probe;
    AllocateConfusion();
    // AllocateConfusion may have let the probe go for having too many classes, so the member is
    // tested here and not the argument.
    if (m_confusionProbe)
        m_confusionProbe->Configure(m_current.confusion.data(), m_classes, m_classes);
}

void CriterionStatistics::SetConfusionPercentProbe(DataAccess* probe)
{
    m_confusionPercentProbe = probe;
    AllocateConfusion();
    if (m_confusionPercentProbe)
        m_confusionPercentProbe->Configure(m_confusionPercent.data(), m_classes, m_classes);
}

void CriterionStatistics::SetRocProbe(DataAccess* probe)
{
    m_rocProbe = probe;
    if (probe)
        probe->Configure(m_roc.data(), kRocThresholds, 3);
}

bool CriterionStatistics::AnyProbe() const
{
    return m_correlationProbe || m_performanceProbe || m_confusionProbe || m_confusionPercentProbe || m_rocProbe;
}

void CriterionStatistics::Accumulate(const float* d, const float* y)
{
    Accumulators& a = m_current;
    if (WantsSums() && !a.sumD.empty()) {
        for (int i = 0; i < m_channels; ++i) {
            const float e = d[i] - y[i];
            a.squaredError += e * e;
            // A desired value of 0 has no relative error and would divide by zero, so it adds
            // nothing to the percentage.
            if (d[i] != 0.0f)
                a.percentError += std::fabs(e / d[i]) * 100.0f;
            a.sumD[i] += d[i];
            a.sumY[i] += y[i];
            a.sumDY[i] += d[i] * y[i];
            a.sumDD[i] += d[i] * d[i];
            a.sumYY[i] += y[i] * y[i];
        }
    }
    if (m_rocProbe && m_channels > kRocChannel) {
        // The stepping must match ResetRocTable, because row j of the counts is later written
        // beside threshold j of the table.
        const float step = (kRocMax - kRocMin) / static_cast<float>(kRocThresholds - 1);
        const float mid = kRocMin + (kRocMax - kRocMin) / 2.0f;
        const bool positive = d[kRocChannel] > mid;
        float t = kRocMin;
        for (int j = 0; j < kRocThresholds; ++j, t += step) {
            // Four counts per threshold: positives and negatives whose output reaches the
            // threshold (0 and 1), then all positives and all negatives (2 and 3). A positive
            // exemplar raises 2 at every threshold, but 0 only up to its output.
            int* counts = &a.rocCounts[static_cast<std::size_t>(j) * 4];
            ++counts[positive ? 2 : 3];
            if (y[kRocChannel] >= t)
                ++counts[positive ? 0 : 1];
        }
    }
    if (WantsConfusion() && m_channels > 0) {
        int desiredClass = 0;
        int outputClass = 0;
        // A single output is split into class 0 or 1 at the classification threshold; several
        // outputs compete, and the largest one names the class.
        if (m_channels == 1) {
            desiredClass = d[0] >= m_threshold ? 1 : 0;
            outputClass = y[0] >= m_threshold ? 1 : 0;
        } else {
            desiredClass = ArgMax(d, m_channels);
            outputClass = ArgMax(y, m_channels);
        }
        // Rows are desired classes and columns output classes: with 3 classes, desired 2 and
        // output 1 fall in cell 2 * 3 + 1 = 7.
        a.confusion[static_cast<std::size_t>(desiredClass) * static_cast<std::size_t>(m_classes) +
                    static_cast<std::size_t>(outputClass)] += 1.0f;
    }
}

void CriterionStatistics::EndPass(int exemplars)
{
    Accumulators& a = m_current;
    // Criterion::ComputeEpochCost calls this with at least one exemplar, which the divisions by N
    // rely on.
    const float N = static_cast<float>(exemplars);
    if (WantsSums() && m_channels > 0) {
        float meanCorrelation = 0.0f;
        float variance = 0.0f;
        for (int i = 0; i < m_channels; ++i) {
            // The correlation is formed from sums alone, with no second run over the data. For
            // desired 0, 1 and outputs 1, 3 the numerator is 2 * 3 - 1 * 4 = 2 and the spreads are
            // 1 and 4, so the result is 2 / sqrt(4) = 1.
            const float numerator = N * a.sumDY[i] - a.sumD[i] * a.sumY[i];
            const float spreadD = N * a.sumDD[i] - a.sumD[i] * a.sumD[i];
            const float spreadY = N * a.sumYY[i] - a.sumY[i] * a.sumY[i];
            // A constant channel has no spread: the division gives what it gives.
            m_correlation[i] = static_cast<float>(numerator / std::sqrt(static_cast<double>(spreadD * spreadY)));
            meanCorrelation += m_correlation[i];
            // The spread over N is the channel's summed squared deviation from its mean; desired
            // values 0 and 1 give 1 / 2 = 0.5.
            if (m_performanceProbe)
                variance += spreadD / N;
            a.sumD[i] = a.sumY[i] = a.sumDY[i] = a.sumDD[i] = a.sumYY[i] = 0.0f;
        }
        meanCorrelation /= static_cast<float>(m_channels);
        Notify(m_correlationProbe);
        if (m_performanceProbe) {
            const float nN = static_cast<float>(m_channels) * N;
            const float mse = a.squaredError / nN;
            const float k = static_cast<float>(m_parameterCount);
            const float logMse = static_cast<float>(std::log(static_cast<double>(mse)));
            m_performance[0] = mse;
            // The squared error relative to the spread of the desired values: outputs that just
            // repeat each channel's mean score 1, better ones less.
            m_performance[1] = a.squaredError / variance;
            m_performance[2] = meanCorrelation;
            m_performance[3] = a.percentError / nN;
            // The last two measures add a price for the parameters to the log error. With 10
            // parameters and 100 exemplars the price is 20 here and about 23 in the next one,
            // which grows with the log of the exemplar count.
            m_performance[4] = N * logMse + 2.0f * k;
            m_performance[5] = N * logMse + 0.5f * k * static_cast<float>(std::log(static_cast<double>(N)));
            Notify(m_performanceProbe);
            a.squaredError = a.percentError = 0.0f;
        }
    }
    if (m_rocProbe) {
        for (int j = 0; j < kRocThresholds; ++j) {
            int* counts = &a.rocCounts[static_cast<std::size_t>(j) * 4];
            float* row = &m_roc[static_cast<std::size_t>(j) * 3];
            // The rates are shares of their own group: 3 of 4 positives reaching the threshold
            // give 0.75. A pass without positives or without negatives gives 0 instead of dividing
            // by zero.
            row[1] = counts[2] ? static_cast<float>(counts[0]) / static_cast<float>(counts[2]) : 0.0f;
            row[2] = counts[3] ? static_cast<float>(counts[1]) / static_cast<float>(counts[3]) : 0.0f;
            std::fill(counts, counts + 4, 0);
        }
        Notify(m_rocProbe);
    }
    if (WantsConfusion()) {
        // The raw counts are delivered straight from the live matrix, so it may be emptied only at
        // the end of this block.
        Notify(m_confusionProbe);
        if (m_confusionPercentProbe) {
            for (int r = 0; r < m_classes; ++r) {
                const std::size_t first = static_cast<std::size_t>(r) * static_cast<std::size_t>(m_classes);
                const float* row = &a.confusion[first];
                // Each row is scaled by its own total: counts of 3 and 1 become 75 and 25 percent.
                // A class that was never desired keeps a row of zeros.
                long total = 0;
                for (int c = 0; c < m_classes; ++c)
                    total += static_cast<long>(row[c]);
                for (int c = 0; c < m_classes; ++c)
                    m_confusionPercent[first + static_cast<std::size_t>(c)] =
                        total ? row[c] / static_cast<float>(total) * 100.0f : 0.0f;
            }
            Notify(m_confusionPercentProbe);
        }
        std::fill(a.confusion.begin(), a.confusion.end(), 0.0f);
    }
}

void CriterionStatistics::Copy(const Accumulators& from, Accumulators& to)
{
    // Element by element: the probes keep viewing the current confusion matrix.
    std::copy(from.sumD.begin(), from.sumD.end(), to.sumD.begin());
    std::copy(from.sumY.begin(), from.sumY.end(), to.sumY.begin());
    std::copy(from.sumDY.begin(), from.sumDY.end(), to.sumDY.begin());
    std::copy(from.sumDD.begin(), from.sumDD.end(), to.sumDD.begin());
    std::copy(from.sumYY.begin(), from.sumYY.end(), to.sumYY.begin());
    std::copy(from.confusion.begin(), from.confusion.end(), to.confusion.begin());
    std::copy(from.rocCounts.begin(), from.rocCounts.end(), to.rocCounts.begin());
    to.squaredError = from.squaredError;
    to.percentError = from.percentError;
}

void CriterionStatistics::SaveAccumulators()
{
    // The copy has to come before the zeroing, which leaves the current set empty for the pass
    // that cuts in.
    Copy(m_current, m_saved);
    Zero(m_current);
}

void CriterionStatistics::RestoreAccumulators()
{
    // Whatever the current set holds is overwritten, so the interrupting pass must have been ended
    // by EndPass before.
    Copy(m_saved, m_current);
}

void CriterionStatistics::Clear(NetContext& context)
{
    Zero(m_current);
    Zero(m_saved);
    std::fill(m_correlation.begin(), m_correlation.end(), 0.0f);
    std::fill(m_performance.begin(), m_performance.end(), 0.0f);
    std::fill(m_confusionPercent.begin(), m_confusionPercent.end(), 0.0f);
    // Rewrites the table instead of filling it with 0, so the thresholds stay in their column.
    ResetRocTable();
    // All arrays are reset before the first notification, so the probes deliver the cleared
    // values.
    QuietScope quiet(context);
    Notify(m_correlationProbe);
    Notify(m_performanceProbe);
    Notify(m_confusionProbe);
    Notify(m_confusionPercentProbe);
    Notify(m_rocProbe);
}

} // namespace network
