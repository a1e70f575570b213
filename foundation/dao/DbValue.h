#pragma once

#include "foundation/time/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// One value of a database column as the data-access classes pass it around: the program's
// stand-in for an automation VARIANT.
//
// Kinds: Empty (no value at all: a cleared cache entry, "nothing was read"), Null (the column
// holds no value), Bool, Int (any integer column: 16 or 32 bits are both kept in 64), Double,
// Date (the date type's double days), Text (UTF-8) and Binary (bytes kept in a std::string).
//
// Two values are equal only when kind and value are both equal (Int 1 is not Double 1.0, and
// Empty is not Null); the record sets compare this way to decide which columns changed. The
// As... conversions are lenient instead: numbers convert between each other, text is parsed
// locale-independently, Null and Empty give 0, false, an invalid date or "".
class DbValue {
public:
    enum class Kind : std::uint8_t { Empty, Null, Bool, Int, Double, Date, Text, Binary };

    DbValue() = default;
    DbValue(bool value) : m_kind(Kind::Bool) { m_int = value ? 1 : 0; }
    DbValue(int value) : m_kind(Kind::Int) { m_int = value; }
    DbValue(long value) : m_kind(Kind::Int) { m_int = value; }
    DbValue(long long value) : m_kind(Kind::Int) { m_int = value; }
    DbValue(unsigned value) : m_kind(Kind::Int) { m_int = value; }
    DbValue(unsigned long value) : m_kind(Kind::Int) { m_int = static_cast<long long>(value); }
    DbValue(double value) : m_kind(Kind::Double) { m_double = value; }
    DbValue(const DateTime& value);
    DbValue(std::string value) : m_kind(Kind::Text), m_text(std::move(value)) {}
    DbValue(std::string_view value) : m_kind(Kind::Text), m_text(value) {}
    DbValue(const char* value) : m_kind(Kind::Text), m_text(value ? value : "") {}
    // Copies touch the text only for the kinds that carry one: the record sets copy a value per
    // column per row, nearly all of them numbers.
    DbValue(const DbValue& other) : m_kind(other.m_kind)
    {
        m_int = other.m_int;
        if (other.CarriesText())
            m_text = other.m_text;
    }
    DbValue(DbValue&& other) noexcept : m_kind(other.m_kind)
    {
        m_int = other.m_int;
        if (other.CarriesText())
            m_text = std::move(other.m_text);
    }
    DbValue& operator=(const DbValue& other)
    {
        if (this != &other) {
            m_kind = other.m_kind;
            m_int = other.m_int;
            if (other.CarriesText())
                m_text = other.m_text;
            else if (!m_text.empty())
                m_text.clear();
        }
        return *this;
    }
    DbValue& operator=(DbValue&& other) noexcept
    {
        m_kind = other.m_kind;
        m_int = other.m_int;
        if (other.CarriesText())
            m_text = std::move(other.m_text);
        else if (!m_text.empty())
            m_text.clear();
        return *this;
    }
    ~DbValue() = default;

    static DbValue Null();
    static DbValue Date(double days);
    static DbValue Binary(std::string bytes);

    Kind GetKind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == Kind::Empty; }
    bool IsNull() const { return m_kind == Kind::Null; }
    // Neither Empty nor Null.
    bool HasValue() const { return m_kind != Kind::Empty && m_kind != Kind::Null; }
    bool IsNumeric() const
    {
        return m_kind == Kind::Bool || m_kind == Kind::Int || m_kind == Kind::Double || m_kind == Kind::Date;
    }

    void Clear() { SetKind(Kind::Empty); }
    void SetNull() { SetKind(Kind::Null); }
    void SetBool(bool value) { SetKind(Kind::Bool), m_int = value ? 1 : 0; }
    void SetInt(long long value) { SetKind(Kind::Int), m_int = value; }
    void SetDouble(double value) { SetKind(Kind::Double), m_double = value; }
    void SetDate(double days) { SetKind(Kind::Date), m_double = days; }
    void SetText(std::string_view value) { SetKind(Kind::Text), m_text.assign(value); }
    void SetBinary(std::string_view bytes) { SetKind(Kind::Binary), m_text.assign(bytes); }

    long long AsInt() const { return m_kind == Kind::Int ? m_int : ConvertToInt(); }
    double AsDouble() const { return m_kind == Kind::Double || m_kind == Kind::Date ? m_double : ConvertToDouble(); }
    bool AsBool() const;
    // Invalid for Empty, Null and values that do not convert; Null status is not used.
    DateTime AsDate() const;
    std::string AsText() const;

    // Raw access for Text and Binary (empty for other kinds).
    const std::string& TextRef() const { return m_text; }
    // Raw numeric payload for Bool, Int (integer) and Double, Date (double).
    long long IntRef() const { return m_int; }
    double DoubleRef() const { return m_double; }

    bool operator==(const DbValue& other) const;
    bool operator!=(const DbValue& other) const { return !(*this == other); }

private:
    long long ConvertToInt() const;
    double ConvertToDouble() const;
    bool CarriesText() const { return m_kind == Kind::Text || m_kind == Kind::Binary; }
    void SetKind(Kind kind)
    {
        m_kind = kind;
        if (kind != Kind::Text && kind != Kind::Binary && !m_text.empty())
            m_text.clear();
    }

    Kind m_kind = Kind::Empty;
    union {
        long long m_int = 0;
        double m_double;
    };
    std::string m_text;
};

// A block of rows as a record set's block fetch returns it: a column count, a row count and
// one value per cell, addressed (column, row) like the two-dimensional array of the original
// block fetch (first index the column, second the row).
class DbValueArray {
public:
    DbValueArray() = default;
    DbValueArray(std::size_t columns, std::size_t rows) : m_columns(columns), m_rows(rows), m_values(columns * rows) {}

    std::size_t Columns() const { return m_columns; }
    std::size_t Rows() const { return m_rows; }
    bool IsEmpty() const { return m_values.empty(); }
    const DbValue& At(std::size_t column, std::size_t row) const { return m_values[row * m_columns + column]; }
    DbValue& At(std::size_t column, std::size_t row) { return m_values[row * m_columns + column]; }

    // Appends one row of Columns() values, the first returned for filling.
    DbValue* AppendRow();

private:
    std::size_t m_columns = 0;
    std::size_t m_rows = 0;
    std::vector<DbValue> m_values;
};

} // namespace foundation
