/*
 * A negative factor lowers the values: 0.5 with -0.1 becomes 0.4, down to the minimum.
 */
#include "network/components/control/LinearScheduler.h"

void LinearScheduler::Schedule()
{
    for (int i = 0; i < m_count && m_data; ++i)
        m_data[i] = Clamp(m_data[i] + m_factor);
}
