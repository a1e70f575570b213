/*
 * Small values fall faster: with factor 0.1, 1.0 drops to 0.9 but 0.5 to 0.3.
 */
#include "network/components/control/ReciprocalScheduler.h"

void ReciprocalScheduler::Schedule()
{
    for (int i = 0; i < m_count && m_data; ++i)
        if (m_data[i] > 0.0f)
            m_data[i] = Clamp(m_data[i] - m_factor / m_data[i]);
}
