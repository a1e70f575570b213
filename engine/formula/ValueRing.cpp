#include "engine/formula/ValueRing.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// n copies of value: the first written, then doubled by block copies, which run far faster than
// a store per value.
void FillRun(double* cells, int n, double value)
{
    if (n <= 0)
        return;
    cells[0] = value;
    for (int done = 1; done < n; done *= 2)
        std::memcpy(cells + done, cells, sizeof(double) * static_cast<std::size_t>(std::min(done, n - done)));
}

} // namespace

bool ValueRing::ReserveBlock(int bars)
{
    if (!m_data || bars <= 0)
        return false;
    if (bars <= m_blockCapacity)
        return true;
    // Room for two blocks and the ring twice over: the rows are moved back to the start of the
    // room (straighten) at most once every two blocks, and then only the ring's own rows.
    const long long physical = 2LL * m_rows + 2LL * bars;
    if (physical > kMaxPhysicalRows)
        return false;
    CNumericVector values;
    values.InitRing(m_columns, static_cast<int>(physical) - 1);
    if (values.IsEmpty())
        return false;
    double* data = values.Data();
    const int rows = static_cast<int>(physical);
    for (int column = 0; column < m_columns; ++column)
        for (int lag = 0; lag < m_rows; ++lag)
            data[static_cast<long long>(column) * rows + (m_rows - 1 - lag)] = At(column, lag);
    m_values = std::move(values);
    m_data = data;
    m_physicalRows = rows;
    m_current = m_rows - 1;
    m_blockCapacity = bars;
    m_sameThroughBlock.assign(static_cast<std::size_t>(m_columns), 0);
    ++m_epoch;
    return true;
}

void ValueRing::straighten(int bars)
{
    // The rows a block's steps read besides its own: lags 0 to Rows() - 2 before the push.
    const int history = m_rows - 1;
    const int oldest = m_current - history + 1;
    if (oldest >= 0 && m_current + bars < m_physicalRows)
        return;
    for (int column = 0; column < m_columns; ++column) {
        double* base = m_data + static_cast<long long>(column) * m_physicalRows;
        if (oldest > 0)
            std::copy(base + oldest, base + m_current + 1, base); // moves towards the start
        else if (oldest < 0)
            std::rotate(base, base + oldest + m_physicalRows, base + m_physicalRows);
    }
    m_current = history > 0 ? history - 1 : m_physicalRows - 1;
}

int ValueRing::beginBlock(int bars)
{
    assert(bars >= 1 && bars <= m_blockCapacity);
    straighten(bars);
    return m_current + 1 < m_physicalRows ? m_current + 1 : 0;
}

void ValueRing::endPush(int first)
{
    m_blockFirst = first;
    m_blockPushes = m_pushes + 1;
    Seek(0);
}

void ValueRing::PushBlock(const double* inputs, int stride, int count, int filled, int bars)
{
    const int first = beginBlock(bars);
    std::fill(m_sameThroughBlock.begin(), m_sameThroughBlock.end(), 0);
    filled = std::clamp(filled, 0, m_columns);
    count = inputs ? std::clamp(count, 0, filled) : 0;
    for (int column = 0; column < filled; ++column) {
        double* cell = m_data + static_cast<long long>(column) * m_physicalRows + first;
        if (column < count && stride == 1) {
            std::copy_n(inputs + column, bars, cell);
        } else if (column < count) {
            const double* value = inputs + column;
            for (int i = 0; i < bars; ++i, value += stride)
                cell[i] = *value;
        } else {
            FillRun(cell, bars, foundation::kMissingValue);
        }
    }
    endPush(first);
}

void ValueRing::PushBlockColumns(const double* const* runs, const double* values, int count, int filled, int bars)
{
    const int first = beginBlock(bars);
    filled = std::clamp(filled, 0, m_columns);
    count = std::clamp(count, 0, filled);
    std::fill(m_sameThroughBlock.begin(), m_sameThroughBlock.end(), 0);
    for (int column = 0; column < filled; ++column) {
        double* cell = m_data + static_cast<long long>(column) * m_physicalRows + first;
        const bool same = !(column < count && runs[column]);
        if (same)
            FillRun(cell, bars, column < count ? values[column] : foundation::kMissingValue);
        else
            std::copy_n(runs[column], bars, cell);
        m_sameThroughBlock[column] = same ? 1 : 0;
    }
    endPush(first);
}

} // namespace engine
