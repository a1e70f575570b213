#include "foundation/text/NumberText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace foundation {

namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// from_chars takes no "+"; a "+" before a digit or point is the same number.
std::string_view WithoutPlus(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

template <typename Number> std::string Written(Number value, auto... format)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
    return error == std::errc{} ? std::string(buffer, end) : std::string{};
}

} // namespace

std::optional<double> ParseNumber(std::string_view text)
{
    text = WithoutPlus(Trimmed(text));
    // from_chars also reads "inf", "nan" and "infinity": a digit or point must follow the sign.
    const std::size_t first = !text.empty() && text.front() == '-' ? 1 : 0;
    if (first >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[first])) || text[first] == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> ParseWholeNumber(std::string_view text)
{
    text = WithoutPlus(Trimmed(text));
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

long long WholeNumberOr(std::string_view text, long long fallback)
{
    return ParseWholeNumber(text).value_or(fallback);
}

std::string FormatSignificant(double value, int precision)
{
    return Written(value, std::chars_format::general, std::clamp(precision, 1, 17));
}

std::string FormatRoundTrip(double value)
{
    return Written(value);
}

} // namespace foundation
