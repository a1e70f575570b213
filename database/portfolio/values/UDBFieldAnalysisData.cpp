/*
 * Resets the analysis results and derives counts and ratios from the confusion matrix. Both
 * evaluations walk all 25 cells with the actual class r as row and the predicted class q as
 * column, and return the missing value where a share would divide by zero.
 */
#include "database/portfolio/values/UDBFieldAnalysisData.h"

#include "foundation/numeric/MissingValue.h"

void CUDBFieldAnalysisData::Clear()
{
    m_preprocessing = 0;
    m_startDate = foundation::DateTime::Null();
    m_endDate = foundation::DateTime::Null();
    m_stateFlags = 0;
    m_passesCompleted = 0;
    m_samples.fill(0);
    m_error.fill(foundation::kMissingValue);
    m_changeError.fill(foundation::kMissingValue);
    m_correlation.fill(foundation::kMissingValue);
    m_changeCorrelation.fill(foundation::kMissingValue);
    m_correctDirection.fill(foundation::kMissingValue);
    m_confusionCounts.fill(0);
}

double CUDBFieldAnalysisData::GetConfusionCount(int actualClass, int predictedClass, bool asFraction) const
{
    double sum = 0.0;
    double total = 0.0;
    for (int r = 0; r < kClasses; ++r) {
        for (int q = 0; q < kClasses; ++q) {
            const double cell = m_confusionCounts[r * kClasses + q];
            total += cell;
            const bool actualMatches = actualClass == r || actualClass == kAnyClass;
            // With kSameClass the column has to equal the row, so together with kAnyClass as
            // actual class the sum is the diagonal.
            const bool predictedMatches =
                predictedClass == q || predictedClass == kAnyClass || (predictedClass == kSameClass && q == r);
            if (actualMatches && predictedMatches)
                sum += cell;
        }
    }
    if (!asFraction)
        return sum;
    return total != 0.0 ? sum / total : foundation::kMissingValue;
}

double CUDBFieldAnalysisData::GetCorrectDirectionRatio(bool oneSidedFlatCorrect, bool countAll) const
{
    double correct = 0.0;
    double counted = 0.0;
    for (int r = 0; r < kClasses; ++r) {
        for (int q = 0; q < kClasses; ++q) {
            const double cell = m_confusionCounts[r * kClasses + q];
            // Positive when both classes lie on the same side of flat: actual 1 and predicted 0
            // give 2 x 1 = 2, a right direction. Actual 4 and predicted 0 give 2 x -2 = -4, a
            // wrong one. Zero means at least one is flat.
            const int side = (kFlatClass - q) * (kFlatClass - r);
            const bool oneSidedFlat = side == 0 && q != r;
            if (q == r || side > 0 || (oneSidedFlat && oneSidedFlatCorrect))
                correct += cell;
            if (countAll || !oneSidedFlat || oneSidedFlatCorrect)
                counted += cell;
        }
    }
    return counted != 0.0 ? correct / counted : foundation::kMissingValue;
}
