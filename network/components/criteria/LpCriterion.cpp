/*
 * Accumulates the p-norm cost in double precision, then replaces the outputs by the error in
 * place.
 */
#include "network/components/criteria/LpCriterion.h"

#include <cmath>

void LpCriterion::ComputeCost()
{
    const float* d = m_desired.data();
    double sum = 0.0;
    for (int i = 0; i < m_outputCount; ++i) {
        const float diff = d[i] - m_current[i];
        sum += std::fabs(std::pow(static_cast<double>(diff), m_exponent));
    }
    m_exemplarCost += static_cast<float>(sum / m_exponent);
    Criterion::ComputeCost();
}

void LpCriterion::ComputeError()
{
    const float* d = m_desired.data();
    for (int i = 0; i < m_outputCount; ++i) {
        const float diff = d[i] - m_current[i];
        // The absolute value covers only the power, so diff keeps its sign: p = 5 and diff = -2
        // give -2 * 8 = -16.
        m_current[i] = static_cast<float>(diff * std::fabs(std::pow(static_cast<double>(diff), m_exponent - 2)));
    }
}
