/*
 * Converts database values between kinds, with Bool and Int kept in m_int, Double and Date in
 * m_double, Text and Binary in m_text. A value that does not fit the requested kind yields 0,
 * false, an invalid date or empty text instead of an error. DbValueArray keeps its rows end to end
 * in one vector.
 */
#include "foundation/dao/DbValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace foundation {

namespace {

// Leading and trailing blanks are ignored; anything else that is not a number gives false.
bool parseDouble(std::string_view text, double& out)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // from_chars accepts no leading plus sign, so +2.5 is cut to 2.5.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be used up. For 12abc, out already holds 12 when false is returned, so
    // callers test the result first.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::string formatDouble(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

DbValue::DbValue(const DateTime& value) : m_kind(Kind::Date)
{
    if (value.GetStatus() == DateTime::Status::Null)
        m_kind = Kind::Null;
    else
        m_double = value.Value();
}

DbValue DbValue::Null()
{
    DbValue value;
    value.m_kind = Kind::Null;
    return value;
}

DbValue DbValue::Date(double days)
{
    DbValue value;
    value.SetDate(days);
    return value;
}

DbValue DbValue::Binary(std::string bytes)
{
    DbValue value;
    value.m_kind = Kind::Binary;
    value.m_text = std::move(bytes);
    return value;
}

long long DbValue::ConvertToInt() const
{
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
        return m_int;
    case Kind::Double:
    case Kind::Date: {
        // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives
        // 4.
        const double r = std::nearbyint(m_double);
        // The negated form also catches NaN; the limits lie just inside the 64-bit range, beyond
        // which the cast is undefined.
        if (!(r >= -9.2e18 && r <= 9.2e18))
            return 0;
        return static_cast<long long>(r);
    }
    case Kind::Text: {
        double d = 0;
        if (!parseDouble(m_text, d))
            return 0;
        return DbValue(d).AsInt();
    }
    default:
        return 0;
    }
}

double DbValue::ConvertToDouble() const
{
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
        return static_cast<double>(m_int);
    case Kind::Double:
    case Kind::Date:
        return m_double;
    case Kind::Text: {
        double d = 0;
        return parseDouble(m_text, d) ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

bool DbValue::AsBool() const
{
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
        return m_int != 0;
    case Kind::Double:
    case Kind::Date:
        return m_double != 0.0;
    case Kind::Text: {
        // Other text is true when it is a nonzero number: -1 is, yes is not.
        if (m_text == "True" || m_text == "true" || m_text == "TRUE")
            return true;
        double d = 0;
        return parseDouble(m_text, d) && d != 0.0;
    }
    default:
        return false;
    }
}

DateTime DbValue::AsDate() const
{
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::Double:
    case Kind::Date:
        return DateTime(AsDouble());
    case Kind::Text: {
        double d = 0;
        // Only a plain day number is read; 2024-01-31 stops parsing after 2024 and gives an
        // invalid date.
        if (parseDouble(m_text, d))
            return DateTime(d);
        return DateTime::Invalid();
    }
    default:
        return DateTime::Invalid();
    }
}

std::string DbValue::AsText() const
{
    switch (m_kind) {
    case Kind::Bool:
        return m_int ? "True" : "False";
    case Kind::Int:
        return std::to_string(m_int);
    case Kind::Double:
    case Kind::Date:
        // A date comes out as its day number, such as 45000.5, not as calendar text.
        return formatDouble(m_double);
    case Kind::Text:
    case Kind::Binary:
        return m_text;
    default:
        return {};
    }
}

bool DbValue::operator==(const DbValue& other) const
{
    // Int 1 and Double 1.0 differ, while two Nulls are equal, unlike in SQL.
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
        return m_int == other.m_int;
    case Kind::Double:
    case Kind::Date:
        return m_double == other.m_double;
    case Kind::Text:
    case Kind::Binary:
        return m_text == other.m_text;
    default:
        return true;
    }
}

DbValue* DbValueArray::AppendRow()
{
    // Resizing may move the storage, so row pointers from earlier calls must not be kept. With 3
    // columns, the second row starts at element 3.
    m_values.resize(m_values.size() + m_columns);
    ++m_rows;
    return m_values.data() + (m_rows - 1) * m_columns;
}

} // namespace foundation
