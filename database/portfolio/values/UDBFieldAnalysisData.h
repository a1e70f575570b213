#pragma once

#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>

// The results of the prediction analysis of one field and data subset, as the analysis works on
// them: statistics of three kinds of samples and a five-by-five confusion matrix of direction
// classes (0 strongly up, 1 up, 2 flat, 3 down, 4 strongly down). Cell 5 x actual + predicted
// counts the samples of that actual and predicted class.
class CUDBFieldAnalysisData {
public:
    static constexpr int kClasses = 5;
    static constexpr int kCells = kClasses * kClasses;
    static constexpr int kStatistics = 3;
    static constexpr int kFlatClass = 2;

    // Selectors of GetConfusionCount: every class, and (predicted) the actual class itself.
    static constexpr int kAnyClass = -1;
    static constexpr int kSameClass = -2;

    CUDBFieldAnalysisData() { Clear(); }

    // Zero counts, empty (null) dates and missing statistics.
    void Clear();

    // The samples of the actual class (or any) predicted as the class (or any, or the same as
    // the actual one); with asFraction, their share of all samples (the missing value for an
    // empty matrix).
    double GetConfusionCount(int actualClass, int predictedClass, bool asFraction) const;
    // The share of samples whose predicted direction was right: the diagonal and the cells where
    // prediction and actual value lie on the same side of flat, and, with oneSidedFlatCorrect,
    // also the cells where exactly one of them is flat. With countAll the share is of all
    // samples; without it, of the samples that count either way (cells where exactly one side is
    // flat and that are not counted as right are left out). The missing value when nothing counts.
    double GetCorrectDirectionRatio(bool oneSidedFlatCorrect, bool countAll) const;

    std::int32_t m_preprocessing = 0;
    foundation::DateTime m_startDate;
    foundation::DateTime m_endDate;
    short m_stateFlags = 0;
    short m_passesCompleted = 0;
    std::array<std::int32_t, kStatistics> m_samples{};
    std::array<double, kStatistics> m_error{};
    std::array<double, kStatistics> m_changeError{};
    std::array<double, kStatistics> m_correlation{};
    std::array<double, kStatistics> m_changeCorrelation{};
    std::array<double, kStatistics> m_correctDirection{};
    std::array<std::int32_t, kCells> m_confusionCounts{};
};
