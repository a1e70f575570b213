/*
 * With factor 0.9, a value of 0.5 becomes 0.45 and then 0.405, within the bounds.
 */
#include "network/components/control/ExponentialScheduler.h"

void ExponentialScheduler::Schedule()
{
    for (int i = 0; i < m_count && m_data; ++i)
        m_data[i] = Clamp(m_data[i] * m_factor);
}
