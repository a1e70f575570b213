#pragma once

#include "database/portfolio/values/UDBFieldAnalysisData.h"

#include <array>
#include <cstdint>

namespace database {

// How one prediction output is measured against its target.
struct PredictionAccuracySettings {
    bool signal = false;                    // a signal output: classes and the confusion matrix
    std::int32_t processingFlags = 0;       // the desired input's [Processing] flags
    bool targetIsChange = false;            // the training criterion says the target is itself a change
    std::array<double, 4> postprocessing{}; // V0 to V3 of the output's post-processing row
};

// Accumulates, bar by bar, the sums of a prediction's accuracy (the prediction p, its target d and
// the base b, the last target known when p was made) and turns them into the figures of a
// "Field Analysis" row: per group (0 every bar, 1 predicted up, 2 predicted down) the samples,
// normalised errors of values and changes, correlations and the share of right directions.
class PredictionAccuracy {
public:
    // Bits of the desired input's processing flags read here.
    static constexpr std::int32_t kPercentChange = 0x4;
    static constexpr std::int32_t kChangeKindMask = 0xFF;
    static constexpr std::int32_t kPostprocessThresholds = 0x100;
    static constexpr std::int32_t kPostprocessScaling = 0x200;
    static constexpr std::int32_t kPostprocessMask = 0xF00;
    // Signal levels that bound the five classes.
    static constexpr double kStrongLevel = 0.5;
    static constexpr double kWeakLevel = 0.2;

    explicit PredictionAccuracy(const PredictionAccuracySettings& settings);

    // One bar; a bar with a missing operand it needs (p, d and, for values, b) is not used.
    void AddBar(double prediction, double target, double base);
    // The confusion counts so far into data (a failed analysis keeps these).
    void StoreConfusion(CUDBFieldAnalysisData& data) const;
    // Every figure and the counts into data.
    void Store(CUDBFieldAnalysisData& data) const;

    // The class of a signal value: 0 strongly up to 4 strongly down.
    static int SignalClass(double value);
    // The signal mapped through the output's post-processing.
    static double Postprocess(double prediction, std::int32_t flags, const std::array<double, 4>& values);

private:
    struct Sums {
        std::int32_t n = 0;
        std::int32_t correct = 0;
        double p = 0, pp = 0, d = 0, dd = 0, pd = 0, errors = 0, baseErrors = 0;
        double q = 0, qq = 0, c = 0, cc = 0, cq = 0, changeErrors = 0; // Q predicted, c (P) target change
    };
    static constexpr int kGroups = CUDBFieldAnalysisData::kStatistics;
    static void Add(Sums& sums, double p, double d, double b, double q, double c, bool correct);
    int Direction(double value, double base) const;

    PredictionAccuracySettings m_settings;
    std::array<Sums, kGroups> m_groups{};
    std::int32_t m_targetUp = 0;
    std::int32_t m_targetDown = 0;
    std::array<std::int32_t, CUDBFieldAnalysisData::kCells> m_confusion{};
};

} // namespace database
