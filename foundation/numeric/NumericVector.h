#pragma once

#include "foundation/numeric/MissingValue.h"

#include <memory>

// A vector of doubles whose empty element is the missing value. It also serves as a ring of rows:
// the last few rows of inputs that a computation looks back on, row r holding the values from
// r * Size() to r * Size() + Size() - 1. The values are one block allocated once per size; pushing
// a row copies it into place without moving the others.
class CNumericVector {
public:
    CNumericVector() = default;
    // n values, all missing; n <= 0 gives an empty vector.
    explicit CNumericVector(int n);
    CNumericVector(const CNumericVector& other);
    // The vector's values followed by value.
    CNumericVector(const CNumericVector& vector, double value);
    CNumericVector(CNumericVector&& other) noexcept;
    CNumericVector& operator=(const CNumericVector& other);
    CNumericVector& operator=(CNumericVector&& other) noexcept;
    ~CNumericVector() = default;

    void Free();
    // Copies element i for every i below both sizes; returns this size, or 0 without values.
    int CopyValues(const CNumericVector& other);

    // Ring of history + 1 rows of n values, all missing, current row 0; empty for n <= 0 or
    // history < 0.
    void InitRing(int n, int history);
    void ClearRing();
    // Advances the current row (wrapping) and copies the vector into it: its size, or k values
    // when 0 <= k <= its size, never more than Size(); the rest of the row becomes missing.
    void PushRow(const CNumericVector& vector, int k = -1);

    int Size() const { return m_size; }
    bool IsEmpty() const { return !m_values; }
    int GetCurrentRow() const { return m_currentRow; }
    int GetRowCount() const { return m_rowCount; }
    int GetLastRowLength() const { return m_lastRowLength; }

    double* Data() { return m_values.get(); }
    const double* Data() const { return m_values.get(); }
    double& operator[](int i) { return m_values[i]; }
    double operator[](int i) const { return m_values[i]; }
    // Row r of the ring (r from 0 to GetRowCount() - 1).
    double* Row(int r) { return m_values.get() + static_cast<long long>(r) * m_size; }
    const double* Row(int r) const { return m_values.get() + static_cast<long long>(r) * m_size; }
    // The row that lies back rows before the current one (0 is the current row).
    const double* RowBack(int back) const;

private:
    long long total() const { return static_cast<long long>(m_size) * m_rowCount; }
    void allocate(int size, int rowCount);

    std::unique_ptr<double[]> m_values;
    int m_size = 0;
    int m_currentRow = 0;
    int m_rowCount = 0;
    int m_lastRowLength = 0;
};
