#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one place where numbers become text and text becomes numbers for files, settings, SQL and
// downloads: std::to_chars / std::from_chars, so "." is the decimal point under every process
// locale. What a user types and sees goes through QLocale in the user interface instead.
namespace foundation {

// The whole text (blanks and tabs around it allowed) as one finite decimal number with "." as the
// decimal point, an optional sign and exponent; nothing for anything else, for "nan", "inf", hex
// and for values beyond the range of a double.
std::optional<double> ParseNumber(std::string_view text);

// The whole text as one decimal integer (optional sign, no point); nothing for anything else and
// for values beyond the range of a long long.
std::optional<long long> ParseWholeNumber(std::string_view text);
// ParseWholeNumber, or the fallback for a text that is none (a setting not written yet).
long long WholeNumberOr(std::string_view text, long long fallback);

// The value as printf's "%.*g" writes it in the C locale (precision 1 to 17 significant digits).
std::string FormatSignificant(double value, int precision);

// The shortest text that ParseNumber reads back as the same double.
std::string FormatRoundTrip(double value);

} // namespace foundation
