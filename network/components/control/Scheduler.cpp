#include "network/components/control/Scheduler.h"

void Scheduler::OnEpoch(int epoch)
{
    if (m_firstEpoch > epoch + 1 || epoch + 1 > m_lastEpoch)
        return;
    Schedule();
    if (m_next)
        m_next->Deliver();
}
