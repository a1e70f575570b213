#pragma once

#include "foundation/numeric/MissingValue.h"
#include "foundation/numeric/NumericVector.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace engine {

// The value buffer of a compiled definition: a ring of rows over a CNumericVector, one row per
// bar, each row holding the bar's inputs and then one value per step. The cursor is kept here
// rather than in the vector because the step walk moves it around the ring and back (steps that
// recompute their whole history) and reads cells by their lag, the number of bars before the
// current one. Reads outside the ring give the missing value and writes outside it are skipped.
class ValueRing {
public:
    // history + 1 rows of columns values, all missing, current row 0. False when the values
    // could not be allocated (the ring is then empty).
    bool Allocate(int columns, int history)
    {
        m_values.InitRing(columns, history);
        m_data = m_values.Data();
        m_columns = m_data ? columns : 0;
        m_rows = m_data ? history + 1 : 0;
        m_current = 0;
        ++m_epoch;
        return m_data != nullptr;
    }
    void Free()
    {
        m_values.Free();
        m_data = nullptr;
        m_columns = m_rows = m_current = 0;
        ++m_epoch;
    }
    void Clear()
    {
        std::fill_n(m_data, static_cast<long long>(m_columns) * m_rows, foundation::kMissingValue);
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
        if (++m_current >= m_rows)
            m_current = 0;
    }

    // Advances and copies count values into the new current row; the rest becomes missing.
    void PushRow(const double* values, int count)
    {
        Advance();
        ++m_pushes;
        double* row = m_data + static_cast<long long>(m_current) * m_columns;
        count = std::clamp(count, 0, m_columns);
        // Rows are a few values: plain loops beat the library's block copies here.
        int i = 0;
        for (; i < count; ++i)
            row[i] = values[i];
        for (; i < m_columns; ++i)
            row[i] = foundation::kMissingValue;
    }

    bool HasLag(int lag) const { return static_cast<unsigned>(lag) < static_cast<unsigned>(m_rows); }
    bool HasColumn(int column) const { return static_cast<unsigned>(column) < static_cast<unsigned>(m_columns); }

    // Index of the row that lies lag bars back; lag must be within the ring.
    int RowIndex(int lag) const
    {
        assert(HasLag(lag));
        const int r = m_current - lag;
        return r < 0 ? r + m_rows : r;
    }
    double* RowAt(int lag) { return m_data + static_cast<long long>(RowIndex(lag)) * m_columns; }
    const double* RowAt(int lag) const { return m_data + static_cast<long long>(RowIndex(lag)) * m_columns; }

    double Cell(int column, int lag) const
    {
        if (!HasLag(lag) || !HasColumn(column))
            return foundation::kMissingValue;
        return RowAt(lag)[column];
    }
    void SetCell(int column, int lag, double value)
    {
        if (HasLag(lag) && HasColumn(column))
            RowAt(lag)[column] = value;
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
        const double* p = m_data + static_cast<long long>(r) * m_columns + column;
        for (int i = 0; i < first; ++i, p -= m_columns)
            if (!visit(*p))
                return i + 1;
        p = m_data + static_cast<long long>(m_rows - 1) * m_columns + column;
        for (int i = first; i < n; ++i, p -= m_columns)
            if (!visit(*p))
                return i + 1;
        return n;
    }

    const CNumericVector& Storage() const { return m_values; }

private:
    CNumericVector m_values;
    double* m_data = nullptr;
    int m_columns = 0;
    int m_rows = 0;
    int m_current = 0;
    std::uint64_t m_epoch = 0;
    std::uint64_t m_pushes = 0;
};

} // namespace engine
