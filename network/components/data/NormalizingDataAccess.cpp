/*
 * Maps values between raw and normalised units with one scale and one offset per element.
 * Normalize writes to m_output and leaves the data alone, while Denormalize overwrites the data.
 */
#include "network/components/data/NormalizingDataAccess.h"

void NormalizingDataAccess::Configure(int rows, int columns)
{
    BufferedDataAccess::Configure(rows, columns);
    const int channels = rows * columns;
    if (channels == 0)
        return;
    m_channelCount = channels;
    // Coefficients set earlier are lost here, so they must be filled in after configuring.
    m_scale.assign(static_cast<std::size_t>(channels), 1.0f);
    m_offset.assign(static_cast<std::size_t>(channels), 0.0f);
    m_output.assign(static_cast<std::size_t>(channels), 0.0f);
}

void NormalizingDataAccess::Normalize()
{
    if (m_channelCount != m_count || !m_data)
        return;
    // With scale 2 and offset 1, the value 5 becomes 2, and Denormalize turns 2 back into 5.
    for (int i = 0; i < m_count; ++i)
        m_output[i] = (m_data[i] - m_offset[i]) / m_scale[i];
}

void NormalizingDataAccess::Denormalize()
{
    if (m_channelCount != m_count || !m_data)
        return;
    for (int i = 0; i < m_count; ++i)
        m_data[i] = m_data[i] * m_scale[i] + m_offset[i];
}
