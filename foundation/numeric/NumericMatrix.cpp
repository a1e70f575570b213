#include "foundation/numeric/NumericMatrix.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

using foundation::DateTime;
using foundation::kMissingValue;

namespace foundation {

double VariantToDouble(unsigned short type, const void* data)
{
    if (!data)
        return kMissingValue;
    if (type & kVariantByRef) {
        const void* target;
        std::memcpy(&target, data, sizeof target);
        return VariantToDouble(static_cast<unsigned short>(type & ~kVariantByRef), target);
    }
    auto read = [data](auto value) {
        std::memcpy(&value, data, sizeof value);
        return static_cast<double>(value);
    };
    switch (type) {
    case kVariantInt16:
    case kVariantBool:
        return read(std::int16_t{});
    case kVariantInt32:
    case kVariantInt:
        return read(std::int32_t{});
    case kVariantFloat:
        return read(float{});
    case kVariantDouble:
    case kVariantDate:
        return read(double{});
    case kVariantUInt8:
        return read(std::uint8_t{});
    default:
        return kMissingValue;
    }
}

} // namespace foundation

CNumericMatrix::CNumericMatrix(CNumericMatrix&& other) noexcept
{
    *this = std::move(other);
}

CNumericMatrix& CNumericMatrix::operator=(CNumericMatrix&& other) noexcept
{
    if (this != &other) {
        m_values = std::move(other.m_values);
        m_columns = std::exchange(other.m_columns, 0);
        m_rows = std::exchange(other.m_rows, 0);
        m_cursor = std::exchange(other.m_cursor, 0);
    }
    return *this;
}

void CNumericMatrix::Free()
{
    m_values.reset();
    m_columns = m_rows = m_cursor = 0;
}

bool CNumericMatrix::Allocate(int rows, int columns)
{
    Free();
    if (rows <= 0 || columns <= 0)
        return false;
    const auto n = static_cast<unsigned long long>(rows) * static_cast<unsigned long long>(columns);
    if (n > std::numeric_limits<size_t>::max() / sizeof(double))
        return false;
    try {
        m_values.reset(new double[static_cast<size_t>(n)]);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::fill_n(m_values.get(), n, kMissingValue);
    m_rows = rows;
    m_columns = columns;
    return true;
}

void CNumericMatrix::Clear()
{
    if (m_values)
        std::fill_n(m_values.get(), static_cast<long long>(m_rows) * m_columns, kMissingValue);
}

bool CNumericMatrix::LoadFromSafeArray(int columns, int rows, const ElementFetch& fetch)
{
    if (!Allocate(rows, columns))
        return false;
    bool all = true;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            double value = kMissingValue;
            if (fetch(j, i, value))
                At(i, j) = value;
            else
                all = false;
        }
    }
    return all;
}

DateTime CNumericMatrix::GetRowDate(int row) const
{
    if (row < 0 || row >= m_rows || m_columns < 1 || date(row) == kMissingValue)
        return DateTime::Invalid();
    return DateTime(date(row));
}

int CNumericMatrix::FindRowByDate(const DateTime& when, bool backwards) const
{
    const double d = when.Value();
    if (backwards) {
        if (m_rows == 0)
            return -1;
        int i = m_rows - 1;
        while (i > 0 && d < date(i))
            --i;
        return i;
    }
    int i = 0;
    while (i < m_rows && date(i) < d)
        ++i;
    return i;
}

int CNumericMatrix::CountRowsInDateRange(const DateTime& from, const DateTime& to) const
{
    const int i = FindRowByDate(from, false);
    if (i >= m_rows)
        return 0;
    int j = i;
    while (j < m_rows && date(j) <= to.Value())
        ++j;
    return j - 1 - i + 1;
}
