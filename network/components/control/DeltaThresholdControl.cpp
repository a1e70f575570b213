/*
 * Hands the base class the change since the last values instead of the values themselves. Both
 * forms of Configure resize and zero the history, so the first values after either are compared
 * with 0.
 */
#include "network/components/control/DeltaThresholdControl.h"

void DeltaThresholdControl::SizeDifferences()
{
    // A dimension of 0 or less gives empty buffers.
    const auto n = static_cast<std::size_t>(m_rows > 0 && m_columns > 0 ? m_rows * m_columns : 0);
    m_previous.assign(n, 0.0f);
    m_differences.assign(n, 0.0f);
}

void DeltaThresholdControl::Configure(float* data, int rows, int columns)
{
    ThresholdControl::Configure(data, rows, columns);
    // Must follow the base call, as the size is taken from m_rows and m_columns.
    SizeDifferences();
}

void DeltaThresholdControl::Configure(int rows, int columns)
{
    ThresholdControl::Configure(rows, columns);
    SizeDifferences();
}

float* DeltaThresholdControl::Smooth(const float* values)
{
    for (std::size_t i = 0; i < m_previous.size() && values; ++i) {
        // The difference is taken before the history is overwritten: 5 followed by 8 gives 5, then
        // 3.
        m_differences[i] = values[i] - m_previous[i];
        m_previous[i] = values[i];
    }
    return ThresholdControl::Smooth(m_differences.data());
}
