#include "foundation/numeric/NumericVector.h"

#include <algorithm>
#include <new>
#include <utility>

using foundation::kMissingValue;

void CNumericVector::allocate(int size, int rowCount)
{
    m_values.reset();
    m_size = 0;
    m_rowCount = 0;
    m_currentRow = 0;
    m_lastRowLength = 0;
    if (size <= 0 || rowCount <= 0)
        return;
    const long long n = static_cast<long long>(size) * rowCount;
    try {
        m_values.reset(new double[static_cast<size_t>(n)]);
    } catch (const std::bad_alloc&) {
        return; // out of memory: an empty vector
    }
    std::fill_n(m_values.get(), n, kMissingValue);
    m_size = size;
    m_rowCount = rowCount;
}

CNumericVector::CNumericVector(int n)
{
    allocate(n, 1);
}

CNumericVector::CNumericVector(const CNumericVector& other)
{
    allocate(other.m_size, other.m_rowCount);
    if (m_values) {
        std::copy_n(other.m_values.get(), total(), m_values.get());
        m_currentRow = other.m_currentRow;
        m_lastRowLength = other.m_lastRowLength;
    }
}

CNumericVector::CNumericVector(const CNumericVector& vector, double value)
{
    allocate(vector.m_size + 1, 1);
    if (m_values) {
        std::copy_n(vector.m_values.get(), vector.m_size, m_values.get());
        m_values[m_size - 1] = value;
    }
}

CNumericVector::CNumericVector(CNumericVector&& other) noexcept
{
    *this = std::move(other);
}

CNumericVector& CNumericVector::operator=(const CNumericVector& other)
{
    if (this != &other) {
        CNumericVector copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CNumericVector& CNumericVector::operator=(CNumericVector&& other) noexcept
{
    if (this != &other) {
        m_values = std::move(other.m_values);
        m_size = std::exchange(other.m_size, 0);
        m_currentRow = std::exchange(other.m_currentRow, 0);
        m_rowCount = std::exchange(other.m_rowCount, 0);
        m_lastRowLength = std::exchange(other.m_lastRowLength, 0);
    }
    return *this;
}

void CNumericVector::Free()
{
    allocate(0, 0);
}

int CNumericVector::CopyValues(const CNumericVector& other)
{
    if (!m_values)
        return 0;
    if (other.m_values)
        std::copy_n(other.m_values.get(), std::min(m_size, other.m_size), m_values.get());
    return m_size;
}

void CNumericVector::InitRing(int n, int history)
{
    allocate(n, history < 0 ? 0 : history + 1);
}

void CNumericVector::ClearRing()
{
    if (m_values)
        std::fill_n(m_values.get(), total(), kMissingValue);
    m_currentRow = 0;
}

void CNumericVector::PushRow(const CNumericVector& vector, int k)
{
    if (!m_values)
        return; // an empty ring has no row to fill
    if (++m_currentRow >= m_rowCount)
        m_currentRow = 0;
    int count = vector.m_values ? vector.m_size : 0;
    if (k >= 0 && k <= count)
        count = k;
    count = std::min(count, m_size);
    double* row = Row(m_currentRow);
    std::copy_n(vector.m_values.get(), count, row);
    std::fill(row + count, row + m_size, kMissingValue);
    m_lastRowLength = count;
}

const double* CNumericVector::RowBack(int back) const
{
    if (!m_values || back < 0 || back >= m_rowCount)
        return nullptr;
    return Row((m_currentRow - back + m_rowCount) % m_rowCount);
}
