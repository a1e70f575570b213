/*
 * Writes values as keyword lines and takes such lines apart again. The writers differ only in how
 * they format the value, and SplitTextLine yields a value that can go on to the number parsers.
 */
#include "database/portfolio/tables/UDBFieldsText.h"

#include "foundation/text/StringHelpers.h"

#include <charconv>

namespace database {

void WriteTextLine(std::ostream& out, std::string_view keyword, std::string_view value)
{
    out << keyword << value << '\n';
}

void WriteTextLine(std::ostream& out, std::string_view keyword, long long value)
{
    out << keyword << foundation::FormatInteger(value) << '\n';
}

void WriteTextLine(std::ostream& out, std::string_view keyword, double value)
{
    out << keyword << FormatTextDouble(value) << '\n';
}

std::string FormatTextDouble(double value)
{
    return foundation::FormatDoubleFull(value);
}

TextLine SplitTextLine(std::string_view line)
{
    // A "\r" left from a "\r\n" ending would make the number parsers refuse the value.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    TextLine result;
    const auto colon = line.find(": ");
    if (colon == std::string_view::npos) {
        result.keyword = line;
        return result;
    }
    // The keyword keeps its ": ", so " OFFSET: -2" gives " OFFSET: " and "-2". Both views point
    // into the caller's text, which must outlive them.
    result.keyword = line.substr(0, colon + 2);
    result.value = line.substr(colon + 2);
    result.hasValue = true;
    return result;
}

bool ParseTextInt(std::string_view value, long long& out)
{
    long long parsed = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, parsed);
    // Leftover text, as in "12x", fails on ptr; a number too large for long long fails on ec.
    if (ec != std::errc() || ptr != end || value.empty())
        return false;
    out = parsed;
    return true;
}

bool ParseTextDouble(std::string_view value, double& out)
{
    double parsed = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, parsed);
    if (ec != std::errc() || ptr != end || value.empty())
        return false;
    out = parsed;
    return true;
}

} // namespace database
