#include "database/portfolio/PredictionAccuracy.h"

#include "foundation/numeric/MissingValue.h"

#include <cmath>

namespace database {

namespace {

using foundation::IsMissing;
using foundation::kMissingValue;

constexpr int kAllBars = 0;
constexpr int kPredictedUp = 1;
constexpr int kPredictedDown = 2;
constexpr int kFlat = CUDBFieldAnalysisData::kFlatClass;
// The slopes of the post-processing map between its break points (1 / 0.3 and 1 / 0.4).
constexpr double kOuterBandScale = 3.3333333333333335;
constexpr double kInnerBandScale = 2.5;
constexpr double kBeyondScale = 2.0;

int sign(double x)
{
    return x > 0.0 ? 1 : x < 0.0 ? -1 : 0;
}

// Pearson's coefficient from the sums; missing with fewer than two samples or no spread.
double correlation(std::int32_t n, double x, double xx, double y, double yy, double xy)
{
    const double varianceX = n * xx - x * x;
    const double varianceY = n * yy - y * y;
    if (n < 2 || varianceX == 0.0 || varianceY == 0.0)
        return kMissingValue;
    return (n * xy - x * y) / std::sqrt(varianceX * varianceY);
}

} // namespace

PredictionAccuracy::PredictionAccuracy(const PredictionAccuracySettings& settings) : m_settings(settings) {}

int PredictionAccuracy::SignalClass(double value)
{
    if (value >= kStrongLevel)
        return 0;
    if (value >= kWeakLevel)
        return 1;
    if (value > -kWeakLevel)
        return 2;
    if (value > -kStrongLevel)
        return 3;
    return 4;
}

double PredictionAccuracy::Postprocess(double p, std::int32_t flags, const std::array<double, 4>& v)
{
    if (flags & kPostprocessThresholds) {
        if (p >= kStrongLevel) {
            if (v[0] > v[3])
                return v[0] + (p - kStrongLevel) * (v[0] - v[3]);
            return v[0] != 0.0 ? v[0] + (p - kStrongLevel) * std::fabs(v[0]) * kBeyondScale : p - kStrongLevel;
        }
        if (p >= kWeakLevel)
            return v[1] + (v[0] - v[1]) * (p - kWeakLevel) * kOuterBandScale;
        if (p > -kWeakLevel)
            return v[2] + (v[1] - v[2]) * (p + kWeakLevel) * kInnerBandScale;
        if (p > -kStrongLevel)
            return v[2] - (v[2] - v[3]) * (-p - kWeakLevel) * kOuterBandScale;
        if (v[0] > v[3])
            return v[3] - (-p - kStrongLevel) * (v[0] - v[3]);
        return v[0] != 0.0 ? v[3] - (-p - kStrongLevel) * std::fabs(v[0]) * kBeyondScale : -p - kStrongLevel;
    }
    if ((flags & kPostprocessScaling) && v[1] != 0.0)
        return p / v[1] - v[0];
    return p;
}

int PredictionAccuracy::Direction(double value, double base) const
{
    if (m_settings.targetIsChange && (m_settings.processingFlags & kChangeKindMask) == 0)
        return sign(value);
    return sign(value - base);
}

void PredictionAccuracy::Add(Sums& s, double p, double d, double b, double q, double c, bool correct)
{
    ++s.n;
    if (correct)
        ++s.correct;
    s.p += p;
    s.pp += p * p;
    s.d += d;
    s.dd += d * d;
    s.pd += p * d;
    s.errors += (p - d) * (p - d);
    s.baseErrors += (b - d) * (b - d);
    s.q += q;
    s.qq += q * q;
    s.c += c;
    s.cc += c * c;
    s.cq += c * q;
    s.changeErrors += (q - c) * (q - c);
}

void PredictionAccuracy::AddBar(double p, double d, double b)
{
    if (IsMissing(p) || IsMissing(d))
        return;
    if (m_settings.signal) {
        const double f = (m_settings.processingFlags & kPostprocessMask)
                             ? Postprocess(p, m_settings.processingFlags, m_settings.postprocessing)
                             : p;
        if (d >= kWeakLevel)
            ++m_targetUp;
        else if (d <= -kWeakLevel)
            ++m_targetDown;
        const int actual = SignalClass(d);
        ++m_confusion[static_cast<std::size_t>(actual * CUDBFieldAnalysisData::kClasses + SignalClass(p))];
        const int predicted = SignalClass(f);
        const bool correct =
            predicted == actual || (predicted < kFlat && actual < kFlat) || (predicted > kFlat && actual > kFlat);
        // Values: the post-processed signal against the target from a base of 0; changes: the
        // raw prediction against the target.
        Add(m_groups[kAllBars], f, d, 0.0, p, d, correct);
        return;
    }
    if (IsMissing(b))
        return;
    double target = d - b;
    double predicted = p - b;
    if (m_settings.processingFlags & kPercentChange) {
        if (b == 0.0) {
            target = predicted = 0.0;
        } else {
            target /= b;
            predicted /= b;
        }
    }
    const int targetDirection = Direction(d, b);
    const int predictedDirection = Direction(p, b);
    if (targetDirection > 0)
        ++m_targetUp;
    else if (targetDirection < 0)
        ++m_targetDown;
    const bool correct = targetDirection == predictedDirection;
    Add(m_groups[kAllBars], p, d, b, predicted, target, correct);
    if (predictedDirection > 0)
        Add(m_groups[kPredictedUp], p, d, b, predicted, target, correct);
    else if (predictedDirection < 0)
        Add(m_groups[kPredictedDown], p, d, b, predicted, target, correct);
}

void PredictionAccuracy::StoreConfusion(CUDBFieldAnalysisData& data) const
{
    data.m_confusionCounts = m_confusion;
}

void PredictionAccuracy::Store(CUDBFieldAnalysisData& data) const
{
    StoreConfusion(data);
    const int groups = m_settings.signal ? 1 : kGroups;
    for (int i = 0; i < groups; ++i) {
        const Sums& s = m_groups[static_cast<std::size_t>(i)];
        const auto at = static_cast<std::size_t>(i);
        data.m_samples[at] = s.n;
        data.m_correlation[at] = correlation(s.n, s.p, s.pp, s.d, s.dd, s.pd);
        data.m_changeCorrelation[at] = correlation(s.n, s.q, s.qq, s.c, s.cc, s.cq);
        data.m_error[at] = s.baseErrors != 0.0 ? s.errors / s.baseErrors : kMissingValue;
        data.m_changeError[at] = s.cc != 0.0 ? s.changeErrors / s.cc : kMissingValue;
        data.m_correctDirection[at] = s.n != 0 ? static_cast<double>(s.correct) / s.n : kMissingValue;
    }
    data.m_samples[kPredictedUp] = m_targetUp;
    data.m_samples[kPredictedDown] = m_targetDown;
}

} // namespace database
