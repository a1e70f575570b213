/*
 * Finds the winner before overwriting anything, then writes the one-hot output and informs the
 * probe if there is one. An empty layer is left alone.
 */
#include "network/components/axons/WinnerTakeAllAxon.h"

#include "network/components/data/DataAccess.h"

void WinnerTakeAllAxon::Activate()
{
    if (m_outputCount <= 0)
        return;
    int winner = 0;
    for (int i = 1; i < m_outputCount; ++i) {
        // Strict comparisons keep the earlier element: 3, 5, 5 with the maximum flag gives winner
        // 1.
        if (m_maximum ? m_current[i] > m_current[winner] : m_current[i] < m_current[winner])
            winner = i;
    }
    for (int i = 0; i < m_outputCount; ++i)
        m_current[i] = 0.0f;
    m_current[winner] = 1.0f;
    if (m_winnerProbe) {
        // Stored before delivery, because the probe views this member.
        m_winner = static_cast<float>(winner);
        m_winnerProbe->Deliver();
    }
}

void WinnerTakeAllAxon::SetWinnerProbe(DataAccess* probe)
{
    m_winnerProbe = probe;
    if (probe)
        probe->Configure(&m_winner, 1, 1);
}
