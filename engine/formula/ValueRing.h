#pragma once

#include "foundation/numeric/MissingValue.h"
#include "foundation/numeric/NumericVector.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

namespace engine {

// The value buffer of a compiled definition: a ring of rows, one row per bar, each row holding the
// bar's inputs and then one value per step. The cursor is kept here rather than in the vector
// because the step walk moves it around the ring and back (steps that recompute their whole
// history) and reads cells by their lag, the number of bars before the current one. Reads outside
// the ring give the missing value and writes outside it are skipped.
//
// The values are stored column by column, so that one column over a run of bars lies in one
// stretch of memory. A definition that evaluates whole blocks of bars reserves more physical rows
// than the ring shows (ReserveBlock): a block's rows and the history its steps read then lie in
// one straight run of each column, and the step walk moves the cursor over them bar by bar (Seek).
// Only the ring's own rows are ever seen: reads further back than Rows() give the missing value
// however many rows are kept behind them.
class ValueRing {
public:
    // history + 1 rows of columns values, all missing, current row 0. False when the values
    // could not be allocated (the ring is then empty).
    bool Allocate(int columns, int history)
    {
        m_values.InitRing(columns, history);
        m_data = m_values.Data();
        m_columns = m_data ? columns : 0;
        m_rows = m_physicalRows = m_data ? history + 1 : 0;
        m_current = m_blockCapacity = 0;
        ++m_epoch;
        return m_data != nullptr;
    }
    void Free()
    {
        m_values.Free();
        m_data = nullptr;
        m_columns = m_rows = m_physicalRows = m_current = m_blockCapacity = 0;
        ++m_epoch;
    }
    void Clear()
    {
        std::fill_n(m_data, static_cast<long long>(m_columns) * m_physicalRows, foundation::kMissingValue);
        m_current = 0;
        ++m_epoch;
    }
    // Tells the windows kept beside the ring that its cells were rewritten (a restore).
    void Invalidate() { ++m_epoch; }
    // Changes with every clear, allocation and invalidation; with Pushes, how far the ring has
    // moved since a window last looked at it.
    std::uint64_t Epoch() const { return m_epoch; }
    std::uint64_t Pushes() const { return m_pushes; }

    bool IsEmpty() const { return m_data == nullptr; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int CurrentRow() const { return m_current; }

    void Advance()
    {
        if (++m_current >= m_physicalRows)
            m_current = 0;
    }

    // Advances and copies count values into the new current row; the rest becomes missing.
    void PushRow(const double* values, int count)
    {
        Advance();
        ++m_pushes;
        double* cell = m_data + m_current;
        count = std::clamp(count, 0, m_columns);
        int i = 0;
        for (; i < count; ++i, cell += m_physicalRows)
            *cell = values[i];
        for (; i < m_columns; ++i, cell += m_physicalRows)
            *cell = foundation::kMissingValue;
    }

    bool HasLag(int lag) const { return static_cast<unsigned>(lag) < static_cast<unsigned>(m_rows); }
    bool HasColumn(int column) const { return static_cast<unsigned>(column) < static_cast<unsigned>(m_columns); }

    // Index of the row that lies lag bars back; lag must be within the ring.
    int RowIndex(int lag) const
    {
        assert(HasLag(lag));
        const int r = m_current - lag;
        return r < 0 ? r + m_physicalRows : r;
    }
    // The cell of column lag bars back; both must be within the ring.
    double& At(int column, int lag)
    {
        assert(HasColumn(column));
        return m_data[static_cast<long long>(column) * m_physicalRows + RowIndex(lag)];
    }
    double At(int column, int lag) const
    {
        assert(HasColumn(column));
        return m_data[static_cast<long long>(column) * m_physicalRows + RowIndex(lag)];
    }

    double Cell(int column, int lag) const
    {
        if (!HasLag(lag) || !HasColumn(column))
            return foundation::kMissingValue;
        return At(column, lag);
    }
    void SetCell(int column, int lag, double value)
    {
        if (HasLag(lag) && HasColumn(column))
            At(column, lag) = value;
    }

    // Calls visit(value) for column at lags firstLag, firstLag + 1, ... while visit returns true,
    // at most count times and never past the oldest row; returns how many cells were visited. The
    // column must be valid.
    template <class Visit> int Scan(int column, int firstLag, int count, Visit&& visit) const
    {
        if (firstLag < 0 || firstLag >= m_rows || count <= 0)
            return 0;
        assert(HasColumn(column));
        const int n = std::min(count, m_rows - firstLag);
        // Two straight runs: from the first row back to row 0, then from the last row back.
        const int r = RowIndex(firstLag);
        const int first = std::min(n, r + 1);
        const double* base = m_data + static_cast<long long>(column) * m_physicalRows;
        const double* p = base + r;
        for (int i = 0; i < first; ++i, --p)
            if (!visit(*p))
                return i + 1;
        p = base + m_physicalRows - 1;
        for (int i = first; i < n; ++i, --p)
            if (!visit(*p))
                return i + 1;
        return n;
    }

    // ---- blocks of bars ----
    // Keeps room behind the ring for blocks of up to bars bars; the ring's rows keep their values.
    // False when the room could not be allocated.
    bool ReserveBlock(int bars);
    // The largest block the room allows (0 before ReserveBlock).
    int BlockCapacity() const { return m_blockCapacity; }
    // Pushes bars rows (bars up to BlockCapacity()): row i takes count values from
    // inputs + i * stride and missing values up to column filled, as bars calls of PushRow would;
    // the columns from filled on are left to the caller, which must write every cell of them in
    // the new rows (the values PushRow and the later writes would leave there). The cursor is
    // then at the first of the rows, and they lie one after the other in every column together
    // with the Rows() - 1 rows before them.
    void PushBlock(const double* inputs, int stride, int count, int filled, int bars);
    // The same with the values given column by column: column c takes runs[c][0] to
    // runs[c][bars - 1], or values[c] in every row when runs[c] is null.
    void PushBlockColumns(const double* const* runs, const double* values, int count, int filled, int bars);
    // Puts the cursor on bar i of the block last pushed, as if the ring had just pushed its row.
    void Seek(int bar)
    {
        m_current = m_blockFirst + bar;
        m_pushes = m_blockPushes + static_cast<std::uint64_t>(bar);
    }
    // The cell of column lag bars before the current row: the cells of the bars after it follow
    // one after the other up to the end of the block. Column and lag must be within the ring.
    double* Run(int column, int lag) { return &At(column, lag); }
    // True when PushBlockColumns gave column one value for every row of the block.
    bool IsSameThroughBlock(int column) const
    {
        return static_cast<unsigned>(column) < m_sameThroughBlock.size() && m_sameThroughBlock[column] != 0;
    }
    const double* Run(int column, int lag) const
    {
        return m_data + static_cast<long long>(column) * m_physicalRows + RowIndex(lag);
    }

private:
    // Moves the ring's rows to the start of the room, so that the cursor can run on without
    // wrapping for at least bars rows.
    void straighten(int bars);
    // Straightens for bars rows and returns the index of the first of them.
    int beginBlock(int bars);
    // The cursor on the first of the rows pushed from first on.
    void endPush(int first);

    // Beyond any ring a definition's 16-bit extents allow and two blocks.
    static constexpr long long kMaxPhysicalRows = 1 << 20;

    CNumericVector m_values;
    std::vector<char> m_sameThroughBlock; // by column, for the block last pushed
    double* m_data = nullptr;
    int m_columns = 0;
    int m_rows = 0;
    // Rows kept per column: Rows(), and with room for blocks more.
    int m_physicalRows = 0;
    int m_current = 0;
    int m_blockCapacity = 0;
    int m_blockFirst = 0;
    std::uint64_t m_blockPushes = 0;
    std::uint64_t m_epoch = 0;
    std::uint64_t m_pushes = 0;
};

} // namespace engine
