#include "dialogs/common/formats/DisplayFormat.h"

#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

#include <array>
#include <cmath>

namespace dialogs {

namespace {

struct BuiltIn {
    const char* name;
    std::uint32_t flags;
};
constexpr std::array<BuiltIn, 5> kBuiltIns = {{{"Currency", kCurrencyFormat},
                                               {"Integer", kIntegerFormat},
                                               {"Percentage", kPercentageFormat},
                                               {"Price", kPriceFormat},
                                               {"Signal", kSignalFormat}}};

// Values above 0 and below this are the missing value.
constexpr double kMissingBound = 1e-300;
constexpr double kPercentScale = 100.0;
constexpr double kLargeBound = 1e9;
constexpr double kSmallBound = 1e-6;
constexpr double kDecimalBase = 10.0;
constexpr double kHalf = 0.5;
// Pass 2 of the fraction search: the nudge before rounding and the error that counts as exact.
constexpr double kFractionNudge = 1e-12;
constexpr double kFractionExact = 1e-6;
constexpr int kThousandsGroup = 3;

// Signal levels of the icons and the descriptions.
constexpr double kStrongSignal = 0.5;
constexpr double kWeakSignal = 0.2;
constexpr int kSignalIconCount = 7;

constexpr int kFull = 255;
constexpr int kHalfTone = 127;
constexpr int kLightTone = 191;

double NearestUp(double n)
{
    const double whole = std::floor(n);
    return n - whole > kHalf ? whole + 1.0 : whole;
}

std::string Grouped(long long whole)
{
    std::string digits = std::to_string(whole);
    for (int at = static_cast<int>(digits.size()) - kThousandsGroup; at > 0; at -= kThousandsGroup)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

} // namespace

std::optional<std::uint32_t> BuiltInFormatFlags(std::string_view name)
{
    for (const BuiltIn& b : kBuiltIns)
        if (name == b.name)
            return b.flags;
    return std::nullopt;
}

bool IsBuiltInFormat(std::string_view name)
{
    return BuiltInFormatFlags(name).has_value();
}

std::string FormatNumber(double value, std::uint32_t flags)
{
    if (value > 0.0 && value < kMissingBound)
        return (flags & kFormatMissingAsNa) ? "n/a" : "";
    if (flags & kFormatPercent)
        value *= kPercentScale;
    const bool negative = value < 0.0;
    if (negative)
        value = -value;
    int exponent = 0;
    if (!std::isinf(value)) {
        if (value >= kLargeBound) {
            while (value >= kDecimalBase) {
                value /= kDecimalBase;
                ++exponent;
            }
        } else if (value > 0.0 && value <= kSmallBound) {
            while (value < 1.0) {
                value *= kDecimalBase;
                --exponent;
            }
        }
    }
    double whole = std::floor(value);
    const double fraction = value - whole;
    const int digits = static_cast<int>(flags & kFormatDigitsMask);

    std::string text;
    if (std::isinf(value) || std::isnan(value)) {
        text = "infinity";
    } else {
        std::string decimals;
        std::string fractionText;
        if ((flags & kFormatDecimal) && digits > 0) {
            const std::string part = foundation::FormatDouble(fraction, digits, (flags & kFormatFixed) == 0);
            if (!part.empty() && part[0] == '1')
                whole += 1.0;
            decimals = part.substr(1);
        } else if (!(flags & kFormatDecimal) && digits > 0 && fraction != 0.0) {
            const int maxDenominator = static_cast<int>(std::pow(kDecimalBase, digits));
            double bestError = 1.0;
            int bestDenominator = 1;
            int bestNumerator = 0;
            for (int den = 2; den < maxDenominator && bestError != 0.0; den *= 2) {
                const double n = den * fraction;
                const double near = NearestUp(n);
                const double error = std::fabs(n - near);
                if (error < bestError) {
                    bestError = error;
                    bestDenominator = den;
                    bestNumerator = static_cast<int>(near);
                }
            }
            for (int den = 3; den < maxDenominator && bestError != 0.0; ++den) {
                const double n = den * fraction;
                const double near = NearestUp(n + kFractionNudge);
                double error = std::fabs(n - near);
                if (error < kFractionExact)
                    error = 0.0;
                if (error < bestError) {
                    bestError = error;
                    bestDenominator = den;
                    bestNumerator = static_cast<int>(near);
                }
            }
            if (bestNumerator == bestDenominator)
                whole += 1.0;
            else if (bestNumerator != 0)
                fractionText = std::to_string(bestNumerator) + "/" + std::to_string(bestDenominator);
        }
        if (digits == 0 && fraction >= kHalf)
            whole += 1.0;
        const auto wholeNumber = static_cast<long long>(whole);
        text = (flags & kFormatThousands) && wholeNumber > 0 ? Grouped(wholeNumber) : std::to_string(wholeNumber);
        text += decimals;
        if (!fractionText.empty())
            text = text == "0" ? fractionText : text + " " + fractionText;
    }

    if (flags & kFormatCurrency)
        text = "$" + text;
    if (flags & kFormatPercent)
        text += "%";
    if (exponent != 0)
        text += " * 1e" + std::to_string(exponent);
    if (negative) {
        if (flags & kFormatMinus)
            text = "-" + text;
        if (flags & kFormatParentheses)
            text = "(" + text + ")";
    } else if (value != 0.0 && (flags & kFormatPlus)) {
        text = "+" + text;
    }
    if ((flags & kFormatRoundedMarker) && value != 0.0 && !std::isinf(value) && whole == 0.0 &&
        (digits == 0 || fraction < kHalf * std::pow(kDecimalBase, -digits)))
        text = (negative ? "<" : ">") + text;
    return text;
}

std::string FormattedCellText(const std::string& stored, std::uint32_t flags)
{
    if (flags & kFormatStatusBits) {
        if (flags & kFormatSuspended)
            return "<suspended>";
        if (flags & kFormatPending)
            return "<pending>";
        return "<error>";
    }
    if ((flags & kFormatText) || (!stored.empty() && stored[0] == '<') || stored.empty())
        return stored;
    return FormatNumber(foundation::StringToDouble(stored), flags);
}

std::optional<CellColour> FormattedCellColour(double value, std::uint32_t flags)
{
    std::optional<CellColour> colour;
    if (flags & kFormatSuspended)
        colour = CellColour{0, 0, kHalfTone};
    else if (flags & kFormatStatusBits)
        colour = CellColour{0, 0, kFull};
    else if ((flags & kFormatRed) && value < 0.0)
        colour = (flags & kFormatLightRed) ? CellColour{kFull, kLightTone, kLightTone} : CellColour{kFull, 0, 0};
    if (flags & (kFormatFullRed | kFormatFullBlue | kFormatFullGreen)) {
        CellColour c = colour.value_or(CellColour{});
        if (flags & kFormatFullRed)
            c.red = kFull;
        if (flags & kFormatFullBlue)
            c.blue = kFull;
        if (flags & kFormatFullGreen)
            c.green = kFull;
        colour = c;
    }
    if (flags & kFormatDimmed) {
        if (colour)
            colour = CellColour{colour->red / 2, colour->green / 2, colour->blue / 2};
        else
            colour = CellColour{kHalfTone, kHalfTone, kHalfTone};
    }
    return colour;
}

int SignalIconIndex(double value, std::uint32_t flags)
{
    if (!(flags & (kFormatSignal | kFormatSignalIconOnly)) || (flags & (kFormatPending | kFormatError)) ||
        foundation::IsMissing(value))
        return -1;
    const std::array<bool, kSignalIconCount - 1> above = {
        value >= kStrongSignal, value >= kWeakSignal, value > 0.0,
        value == 0.0,           value > -kWeakSignal, value > -kStrongSignal};
    for (size_t i = 0; i < above.size(); ++i)
        if (above[i])
            return static_cast<int>(i);
    return kSignalIconCount - 1;
}

std::string SignalCellDescription(double value, std::uint32_t flags)
{
    const char* kind = value >= kStrongSignal    ? "Enter Long"
                       : value >= kWeakSignal    ? "Exit Short"
                       : value <= -kStrongSignal ? "Enter Short"
                       : value <= -kWeakSignal   ? "Exit Long"
                                                 : "Hold";
    return std::string(kind) + " Signal (" + FormatNumber(value, flags) + ")";
}

} // namespace dialogs
