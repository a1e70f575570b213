#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/numeric/MissingValue.h"

#include <cassert>
#include <functional>
#include <memory>

// A row-major matrix of doubles whose empty element is the missing value. Record sets fill it with
// whole query results, one row per record, column 0 usually the date; readers that walk it row by
// row keep their place in the cursor.
class CNumericMatrix {
public:
    CNumericMatrix() = default;
    CNumericMatrix(const CNumericMatrix&) = delete;
    CNumericMatrix& operator=(const CNumericMatrix&) = delete;
    CNumericMatrix(CNumericMatrix&& other) noexcept;
    CNumericMatrix& operator=(CNumericMatrix&& other) noexcept;
    ~CNumericMatrix() = default;

    void Free();
    // rows x columns missing values and the cursor at 0; false (and empty) for sizes <= 0 or when
    // the memory cannot be had.
    bool Allocate(int rows, int columns);
    void Clear();

    // Fills the matrix from a block fetch that is addressed (column, row), as a record set's
    // GetRows delivers it. fetch gives the element as a double (VariantToDouble) and returns false
    // when the element cannot be read; that element stays missing, the others are still loaded,
    // and the result is false.
    using ElementFetch = std::function<bool(int column, int row, double& value)>;
    bool LoadFromSafeArray(int columns, int rows, const ElementFetch& fetch);

    // The date in column 0 of the row; invalid out of range or when the value is missing.
    foundation::DateTime GetRowDate(int row) const;
    // On column 0, rows in ascending date order. Forwards: the first row at or after the date (the
    // row count when none). Backwards: the last row at or before the date, walking up from the
    // last row and stopping at row 0 untested (-1 without rows).
    int FindRowByDate(const foundation::DateTime& date, bool backwards) const;
    // Rows whose date lies from from to to.
    int CountRowsInDateRange(const foundation::DateTime& from, const foundation::DateTime& to) const;

    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    int GetCursor() const { return m_cursor; }
    void SetCursor(int row) { m_cursor = row; }
    bool IsEmpty() const { return !m_values; }

    double* Data() { return m_values.get(); }
    const double* Data() const { return m_values.get(); }
    double* Row(int row) { return m_values.get() + static_cast<long long>(row) * m_columns; }
    const double* Row(int row) const { return m_values.get() + static_cast<long long>(row) * m_columns; }
    double& At(int row, int column)
    {
        assert(inRange(row, column));
        return Row(row)[column];
    }
    double At(int row, int column) const
    {
        assert(inRange(row, column));
        return Row(row)[column];
    }

private:
    double date(int row) const { return Row(row)[0]; }
    bool inRange(int row, int column) const { return row >= 0 && row < m_rows && column >= 0 && column < m_columns; }

    std::unique_ptr<double[]> m_values;
    int m_columns = 0;
    int m_rows = 0;
    int m_cursor = 0;
};
