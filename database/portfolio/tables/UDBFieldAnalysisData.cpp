#include "database/portfolio/tables/UDBFieldAnalysisData.h"

#include "foundation/numeric/MissingValue.h"

void CUDBFieldAnalysisData::Clear()
{
    m_lPreprocessing = 0;
    m_dtStartDate = foundation::DateTime::Null();
    m_dtEndDate = foundation::DateTime::Null();
    m_nStateFlags = 0;
    m_nPassesCompleted = 0;
    m_lSamples.fill(0);
    m_dError.fill(foundation::kMissingValue);
    m_dChangeError.fill(foundation::kMissingValue);
    m_dCorrelation.fill(foundation::kMissingValue);
    m_dChangeCorrelation.fill(foundation::kMissingValue);
    m_dCorrectDirection.fill(foundation::kMissingValue);
    m_lConfusionCounts.fill(0);
}

double CUDBFieldAnalysisData::GetConfusionCount(int actualClass, int predictedClass, bool asFraction) const
{
    double sum = 0.0;
    double total = 0.0;
    for (int r = 0; r < kClasses; ++r) {
        for (int q = 0; q < kClasses; ++q) {
            const double cell = m_lConfusionCounts[r * kClasses + q];
            total += cell;
            const bool actualMatches = actualClass == r || actualClass == kAnyClass;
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
            const double cell = m_lConfusionCounts[r * kClasses + q];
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
