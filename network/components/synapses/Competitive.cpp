/*
 * Matches the input with each unit's weight row, accumulates the match in the receiver's frame
 * and, while learning is on, picks the best unit and hands it to a move hook. Learn reads the
 * matches back from that frame, so Propagate has to fill it first. Per-epoch figures run
 * alongside: Propagate sums the smallest frame values, and EndEpoch averages them and rebuilds the
 * neighbour map from the weights. The probes view the members in place, so a new map has to be
 * configured on its probe again.
 */
#include "network/components/synapses/Competitive.h"

#include "network/components/axons/Axon.h"
#include "network/components/data/DataAccess.h"

#include "network/components/SizeProduct.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// The map of a grid of units: a cell per unit and one between each pair of neighbours,
// (2R - 1) x (2C - 1). False when a grid is empty or the map's size leaves an int.
bool neighbourMapShape(int gridRows, int gridColumns, int& rows, int& columns, int& cells)
{
    if (gridRows < 1 || gridColumns < 1 || !network::CheckedProduct(2, gridRows, rows) ||
        !network::CheckedProduct(2, gridColumns, columns))
        return false;
    // A 3 x 4 grid gives 5 x 7 = 35 cells. A grid with one row keeps a height of 1, which leaves
    // no distance cells between rows.
    --rows;
    --columns;
    return network::CheckedProduct(rows, columns, cells);
}

} // namespace

int Competitive::GridRows() const
{
    // Without an Axon as receiver (or with none at all) the units count as a single column,
    // m_inputCount x 1.
    const auto* axon = dynamic_cast<const Axon*>(m_receiver);
    return axon ? axon->GetRows() : m_inputCount;
}

int Competitive::GridColumns() const
{
    const auto* axon = dynamic_cast<const Axon*>(m_receiver);
    return axon ? axon->GetColumns() : 1;
}

void Competitive::Propagate()
{
    float* y = ReceiverFrame();
    if (!y || !m_current || !WeightsCoverCounts())
        return;
    const int units = ReceiverLimit();
    // Each sum starts from what the frame already holds, and in the Euclidean case that value goes
    // under the root too, so y[i] is the plain distance only if the frame was zero on entry. Row
    // (3, 4) against input (0, 0) then gives 5.
    for (int i = 0; i < units; ++i) {
        const float* row = Row(i);
        switch (m_metric) {
        case kInnerProduct:
            for (int k = 0; k < m_outputCount; ++k)
                y[i] += row[k] * m_current[k];
            break;
        case kEuclidean:
            for (int k = 0; k < m_outputCount; ++k)
                y[i] += (row[k] - m_current[k]) * (row[k] - m_current[k]);
            y[i] = static_cast<float>(std::sqrt(static_cast<double>(y[i])));
            break;
        // SetMetric takes any int, so every value other than the two above is handled as
        // city-block.
        default:
            for (int k = 0; k < m_outputCount; ++k)
                y[i] += std::fabs(row[k] - m_current[k]);
            break;
        }
    }
    // Learn comes before the smallest value is taken, so an override that rewrites the frame, as
    // the conscience search does, also changes the mean distance.
    if (m_learning)
        Learn();
    DeliverWeightProbes();
    if (m_meanDistanceProbe) {
        float smallest = 99999.0f;
        for (int i = 0; i < m_inputCount && i < units; ++i)
            if (y[i] < smallest)
                smallest = y[i];
        m_distanceSum += smallest;
        ++m_exemplars;
    }
}

void Competitive::Learn()
{
    const float* y = ReceiverFrame();
    if (!y || m_inputCount <= 0 || !WeightsCoverCounts())
        return;
    int winner = 0;
    // The strict comparisons keep the earlier unit: distances 0.5, 0.2, 0.2 give winner 1.
    for (int i = 1; i < m_inputCount; ++i)
        if (m_metric == kInnerProduct ? y[i] > y[winner] : y[i] < y[winner])
            winner = i;
    // Stored before the move because the hooks take no argument and read the winner from here.
    m_winner = winner;
    if (m_external.IsSet())
        MoveWinnerExternal();
    else
        MoveWinner();
}

void Competitive::MoveWinnerExternal()
{
    network::ComponentCall call = SynapseCall(network::ComponentCall::Kind::MoveWinner);
    call.rate = m_rate;
    call.winner = m_winner;
    ComputeThroughRecord(call);
}

void Competitive::EndEpoch()
{
    // The map is computed once per epoch and only for a probe; between epochs it keeps the last
    // result.
    if (m_mapProbe && m_receiver && !m_weights.empty()) {
        ComputeNeighbourMap();
        m_mapProbe->Deliver();
    }
    if (m_meanDistanceProbe) {
        // Smallest values 2 and 4 give a mean of 3; an epoch without exemplars gives 0 instead of
        // a division by zero.
        m_meanDistance = m_exemplars ? m_distanceSum / static_cast<float>(m_exemplars) : 0.0f;
        m_distanceSum = 0.0f;
        m_exemplars = 0;
        m_meanDistanceProbe->Deliver();
    }
    Unsupervised::EndEpoch();
}

void Competitive::ClearActivity()
{
    if (m_meanDistanceProbe) {
        // Drops a partly summed epoch so that its exemplars don't enter the next mean.
        m_exemplars = 0;
        m_distanceSum = 0.0f;
        m_meanDistanceProbe->Deliver();
    }
    Unsupervised::ClearActivity();
}

void Competitive::SetMeanDistanceProbe(DataAccess* probe)
{
    m_meanDistanceProbe = probe;
    if (probe)
        probe->Configure(&m_meanDistance, 1, 1);
}

void Competitive::AllocateNeighbourMap()
{
    int rows = 0;
    int columns = 0;
    int cells = 0;
    // The throw comes before the map is touched, so the old map and the probe's view of it stay
    // valid.
    if (!neighbourMapShape(GridRows(), GridColumns(), rows, columns, cells))
        throw std::length_error("Neighbour map out of range: " + std::to_string(GridRows()) + " x " +
                                std::to_string(GridColumns()) + " units.");
    // Assigning may move the storage, so the probe is given the new pointer right after. The cells
    // are zero until the next ComputeNeighbourMap.
    m_map.assign(static_cast<std::size_t>(cells), 0.0f);
    if (m_mapProbe)
        m_mapProbe->Configure(m_map.data(), rows, columns);
}

void Competitive::SetNeighbourMapProbe(DataAccess* probe)
{
    m_mapProbe = probe;
    AllocateNeighbourMap();
}

void Competitive::NotifyWeightProbes()
{
    if (m_mapProbe && m_receiver)
        AllocateNeighbourMap();
    Unsupervised::NotifyWeightProbes();
}

float Competitive::UnitDistance(int a, int b)
{
    // Both indices must be below the number of weight rows; ComputeNeighbourMap checks the grid
    // against m_inputCount before it calls this.
    const float* ra = Row(a);
    const float* rb = Row(b);
    float sum = 0.0f;
    for (int k = 0; k < m_outputCount; ++k)
        sum += (ra[k] - rb[k]) * (ra[k] - rb[k]);
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

void Competitive::ComputeNeighbourMap()
{
    const int R = GridRows();
    const int C = GridColumns();
    int units = 0;
    int height = 0;
    int width = 0;
    int cells = 0;
    // A grid with more units than weight rows would read past the weights, and a map allocated for
    // another grid shape would be indexed wrongly. In either case the map keeps its old values.
    if (!network::CheckedProduct(R, C, units) || units > m_inputCount ||
        !neighbourMapShape(R, C, height, width, cells) || m_map.size() != static_cast<std::size_t>(cells) ||
        !WeightsCoverCounts())
        return;
    auto cell = [&](int a, int b) -> float& { return m_map[static_cast<std::size_t>(a * width + b)]; };
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            // Unit u sits at cell (2r, 2c): in a 2 x 3 grid unit 4 has r = 1, c = 1 and lands on
            // cell (2, 2) of the 3 x 5 map.
            const int u = r * C + c;
            if (c < C - 1)
                cell(2 * r, 2 * c + 1) = UnitDistance(u, u + 1);
            if (r < R - 1)
                cell(2 * r + 1, 2 * c) = UnitDistance(u, u + C);
            // The cell amid four units takes both diagonals, u to u + C + 1 and u + C to u + 1.
            // Diagonals of 2 and 2 give 4 / 2.828, about 1.414.
            if (c < C - 1 && r < R - 1)
                cell(2 * r + 1, 2 * c + 1) = (UnitDistance(u, u + C + 1) + UnitDistance(u + C, u + 1)) / 2.828f;
        }
    // Each unit's cell: the mean of the distance cells around it inside the map.
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            // This pass reads only the cells between two units, all written above, and writes only
            // unit cells, so the order of units doesn't matter. In a grid of at least 2 x 2 a
            // corner averages 2 cells and an inner unit 4; a 1 x 1 grid has none and gets 0.
            float sum = 0.0f;
            int count = 0;
            const int a = 2 * r;
            const int b = 2 * c;
            if (b > 0) {
                sum += cell(a, b - 1);
                ++count;
            }
            if (b < width - 1) {
                sum += cell(a, b + 1);
                ++count;
            }
            if (a > 0) {
                sum += cell(a - 1, b);
                ++count;
            }
            if (a < 2 * R - 2) {
                sum += cell(a + 1, b);
                ++count;
            }
            cell(a, b) = count ? sum / static_cast<float>(count) : 0.0f;
        }
}
