/*
 * Turns the winner's index into a grid position and a clipped square around it, then passes these
 * to the neighbourhood hook or the external record. The radius lives in a float that a probe can
 * change in place, while the configured setting is kept apart for a clear to restore. At the end
 * of an epoch one input component of the unit weights is copied into the plane for its probe.
 */
#include "network/components/synapses/Kohonen.h"

#include "network/components/data/DataAccess.h"

#include <algorithm>

void Kohonen::MoveWinner()
{
    LocateWinner();
    UpdateNeighbourhood();
}

void Kohonen::MoveWinnerExternal()
{
    // Has to come first, as the record below takes the row and column that this computes.
    LocateWinner();
    network::ComponentCall call = SynapseCall(network::ComponentCall::Kind::MoveKohonen);
    call.rate = m_rate;
    call.winner = m_winner;
    call.winnerRow = m_winnerRow;
    call.winnerColumn = m_winnerColumn;
    call.radius = static_cast<int>(m_radius);
    ComputeThroughRecord(call);
}

void Kohonen::LocateWinner()
{
    const int R = GridRows();
    // At least 1, so the division holds for an empty grid. With 3 columns, winner 7 is at row 2,
    // column 1.
    const int C = std::max(GridColumns(), 1);
    m_winnerRow = m_winner / C;
    m_winnerColumn = m_winner - C * m_winnerRow;
    // The fraction is cut off: a radius shrunk to 1.9 acts as 1, and one below 1 leaves the winner
    // alone.
    const int r = static_cast<int>(m_radius);
    // Both bounds are inclusive: in 5 rows, winner row 0 with radius 2 covers rows 0 to 2.
    m_rowLow = std::max(m_winnerRow - r, 0);
    m_rowHigh = std::min(m_winnerRow + r, R - 1);
    m_columnLow = std::max(m_winnerColumn - r, 0);
    m_columnHigh = std::min(m_winnerColumn + r, C - 1);
}

void Kohonen::EndEpoch()
{
    ConscienceCompetitive::EndEpoch();
    if (m_planeProbe && m_receiver && !m_weights.empty()) {
        const int units = std::min(GridRows() * GridColumns(), m_inputCount);
        // The plane index is checked again because the output count may have dropped since it was
        // set.
        if (m_plane.size() >= static_cast<std::size_t>(units) && m_planeIndex < m_outputCount)
            for (int u = 0; u < units; ++u)
                m_plane[static_cast<std::size_t>(u)] = Row(u)[m_planeIndex];
        m_planeProbe->Deliver();
    }
}

void Kohonen::ClearActivity()
{
    ConscienceCompetitive::ClearActivity();
    // Undoes any shrinking done through the probe.
    SetRadius(m_radiusSetting);
}

void Kohonen::NotifyWeightProbes()
{
    if (m_planeProbe && m_receiver)
        AllocatePlane();
    ConscienceCompetitive::NotifyWeightProbes();
}

void Kohonen::SetRadius(int radius)
{
    // The setting keeps a negative value as given, while the radius in use becomes 0.
    m_radiusSetting = radius;
    m_radius = radius < 0 ? 0.0f : static_cast<float>(radius);
    if (m_radiusProbe)
        m_radiusProbe->Deliver();
}

void Kohonen::SetRadiusProbe(DataAccess* probe)
{
    m_radiusProbe = probe;
    if (probe)
        probe->Configure(&m_radius, 1, 1);
}

void Kohonen::SetPlaneIndex(int k)
{
    m_planeIndex = std::clamp(k, 0, std::max(m_outputCount - 1, 0));
    // EndEpoch fills and delivers the plane, so the new component shows at once; it also closes
    // the running mean-distance epoch.
    if (m_planeProbe)
        EndEpoch();
}

void Kohonen::AllocatePlane()
{
    const int rows = GridRows();
    const int columns = GridColumns();
    m_plane.assign(static_cast<std::size_t>(std::max(rows * columns, 0)), 0.0f);
    if (m_planeProbe)
        m_planeProbe->Configure(m_plane.data(), rows, columns);
}

void Kohonen::SetPlaneProbe(DataAccess* probe)
{
    m_planeProbe = probe;
    AllocatePlane();
}
