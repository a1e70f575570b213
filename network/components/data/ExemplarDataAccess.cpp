/*
 * Runs the host function on the view's data when incoming, or on a normalised copy in m_output
 * when outgoing and normalising.
 */
#include "network/components/data/ExemplarDataAccess.h"

void ExemplarDataAccess::Transfer()
{
    float* buffer = m_data;
    if (m_normalize && !m_incoming && m_channelCount == m_count && m_data) {
        Normalize();
        buffer = m_output.data();
    }
    if (m_host)
        m_host(buffer, m_rows, m_columns, m_user);
    if (m_normalize && m_incoming)
        Denormalize();
}
