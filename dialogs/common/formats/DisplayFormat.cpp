/*
 * Turns numbers into cell text and colours under a 32-bit flag word, and typed cell text back into
 * a number to store. FormatNumberC builds the text with fixed marks and InUserLocale swaps them as
 * the last step, so the steps before it can rely on "." and ",". A cell's text passes through
 * FormattedCellText, where status bits win, then FormatCellValueText, which reads the stored text
 * and calls FormatNumber. For the way back, UngroupedNumberText takes out the group marks that
 * ParseEditedNumber would refuse. No state is kept between calls, but the user's marks come from
 * Qt's default locale.
 */
#include "dialogs/common/formats/DisplayFormat.h"

#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace dialogs {

namespace {

struct BuiltIn {
    const char* name;
    std::uint32_t flags;
};
// The flag words combine DisplayFormatFlags: Price, 3380, is 0xD34, which means four decimals,
// decimal mode, fixed, thousands, red and minus.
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
constexpr double kTenth = 0.1;
constexpr double kPercentUnit = 0.01;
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

// The fraction n/m (m below 10^digits) nearest to the part below one, powers of two first; the
// error is measured as |m * fraction - n| and the first of equal candidates stays. A fraction
// that rounds to one adds one to the whole part instead and gives no text.
std::string FractionText(double fraction, int digits, double& whole)
{
    // Denominators stay below this limit: one digit allows 2 to 9, two digits 2 to 99.
    const int limit = static_cast<int>(std::pow(kDecimalBase, digits));
    double bestError = 1.0;
    int bestDenominator = 1;
    int bestNumerator = 0;
    // Rates one denominator by how far the scaled fraction lies from a whole numerator. For 0.1875
    // at two digits, 2 gives 0/2 with error 0.375, 4 gives 1/4 with error 0.25, 8 does not improve
    // on that, and 16 gives 3/16 with error 0, which ends both loops.
    auto consider = [&](int denominator, double scaled, double numerator, bool snapExact) {
        double error = scaled - numerator;
        // The numerator came from a floor, so an error above one half means the next numerator is
        // nearer.
        if (error > kHalf) {
            error = 1.0 - error;
            numerator += 1.0;
        }
        // In the second pass the nudge can lift the numerator just above the scaled value and make
        // the error slightly negative; snapping to zero covers that and lets the loop stop at the
        // first practically exact fraction.
        if (snapExact && error < kFractionExact)
            error = 0.0;
        if (error < bestError) {
            bestError = error;
            bestDenominator = denominator;
            bestNumerator = static_cast<int>(numerator);
        }
    };
    for (int m = 2; m < limit && bestError != 0.0; m *= 2) {
        const double t = m * fraction;
        consider(m, t, std::floor(t), false);
    }
    for (int m = 3; m < limit && bestError != 0.0; ++m) {
        const double t = m * fraction;
        consider(m, t, std::floor(t + kFractionNudge), true);
    }
    // For example 0.99 at one digit finds 2/2 as its nearest, so the caller's whole part grows by
    // one and no fraction is shown.
    if (bestNumerator == bestDenominator) {
        whole += 1.0;
        return {};
    }
    // A fraction too small for the allowed denominators, such as 0.01 at one digit, ends as 0/2
    // and is dropped.
    if (bestNumerator == 0)
        return {};
    return std::to_string(bestNumerator) + "/" + std::to_string(bestDenominator);
}

// The digits of a whole number of at most 1e10 (the exponent form keeps larger ones out), so a
// 64-bit integer holds it exactly.
std::string WholeDigits(double whole)
{
    return foundation::FormatInteger(static_cast<long long>(whole));
}

std::string Grouped(std::string digits)
{
    // Works from the right so that the positions still to come are not shifted: "1234567" becomes
    // "1234,567" and then "1,234,567".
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

std::string InUserLocale(std::string text)
{
    // A default-constructed QLocale takes the application's default locale at the time of the
    // call.
    const QLocale locale;
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (point == QStringLiteral(".") && group == QStringLiteral(","))
        return text;
    if (text.find_first_of(".,") == std::string::npos)
        return text;
    const std::string pointText = point.toStdString();
    const std::string groupText = group.toStdString();
    std::string shown;
    shown.reserve(text.size() + 4);
    // Both marks are swapped in one pass. Two replacements in turn would mix them up where the
    // locale exchanges them: "1,234.5" has to become "1.234,5".
    for (const char c : text) {
        if (c == '.')
            shown += pointText;
        else if (c == ',')
            shown += groupText;
        else
            shown += c;
    }
    return shown;
}

std::string FormatNumber(double value, std::uint32_t flags)
{
    return InUserLocale(FormatNumberC(value, flags));
}

std::string FormatNumberC(double value, std::uint32_t flags)
{
    // This test comes before the percent scaling, which could lift a missing value over the bound.
    // An exact zero is a real value and passes.
    if (value > 0.0 && value < kMissingBound)
        return (flags & kFormatMissingAsNa) ? "n/a" : "";
    if (flags & kFormatPercent)
        value *= kPercentScale;
    // A NaN counts as negative, so that a "-" or "(" shows that something is wrong with it.
    const bool negative = value < 0.0 || std::isnan(value);
    // From here on value is the magnitude; the sign comes back only through the flags near the
    // end.
    if (negative)
        value = -value;
    const bool finite = std::isfinite(value);
    // Repeated products rather than a power of ten, so that the mantissa rounds as it always has.
    int exponent = 0;
    // Large and tiny magnitudes are reduced to a mantissa from 1 up to 10 and an exponent, so
    // 2.5e9 becomes 2.5 with exponent 9. Zero has to stay out of the second loop, which would
    // never end for it.
    if (finite) {
        if (value >= kLargeBound) {
            while (value >= kDecimalBase) {
                value *= kTenth;
                ++exponent;
            }
        } else if (value > 0.0 && value <= kSmallBound) {
            while (value < 1.0) {
                value *= kDecimalBase;
                --exponent;
            }
        }
    }
    double whole = finite ? std::floor(value) : 0.0;
    const double fraction = finite ? value - whole : 0.0;
    const int digits = static_cast<int>(flags & kFormatDigitsMask);

    std::string text;
    if (!finite) {
        text = "infinity";
    } else {
        std::string part;
        // With no digits the value is rounded to a whole number in either mode, halves away from
        // zero because value is a magnitude.
        if (digits == 0) {
            if (fraction >= kHalf)
                whole += 1.0;
        } else if (flags & kFormatDecimal) {
            // A rounded text that starts with "1" means the fraction reached one, as 0.996 does at
            // two places, so the carry goes to the whole part. Dropping the first character leaves
            // the point and the decimals.
            const std::string rounded = foundation::FormatDouble(fraction, digits, (flags & kFormatFixed) == 0);
            if (!rounded.empty() && rounded[0] == '1')
                whole += 1.0;
            part = rounded.substr(1);
        } else if (fraction != 0.0) {
            part = FractionText(fraction, digits, whole);
        }
        // Built only now because each of the branches above may still have raised whole.
        text = (flags & kFormatThousands) && whole > 0.0 ? Grouped(WholeDigits(whole)) : WholeDigits(whole);
        // In fraction mode a zero whole part gives way to the fraction: 0.25 shows "1/4" and 3.25
        // shows "3 1/4".
        if (!part.empty()) {
            if (flags & kFormatDecimal)
                text += part;
            else
                text = text == "0" ? part : text + " " + part;
        }
    }

    // The order of the additions fixes the layout: "$" goes in front before the sign does, so
    // -1875 in the built-in Currency format reads "-$1,875.00", and parentheses enclose the
    // percent sign and the exponent too.
    if (flags & kFormatCurrency)
        text = "$" + text;
    if (flags & kFormatPercent)
        text += "%";
    if (exponent != 0)
        text += " * 1e" + std::to_string(exponent);
    // With neither kFormatMinus nor kFormatParentheses a negative number shows no sign in its
    // text, and with both it shows "(-5)".
    if (negative) {
        if (flags & kFormatMinus)
            text = "-" + text;
        if (flags & kFormatParentheses)
            text = "(" + text + ")";
    } else if (value != 0.0 && (flags & kFormatPlus)) {
        text = "+" + text;
    }
    // At two places 0.001 lies under the limit of 0.005 and shows ">0.00". Values reduced to an
    // exponent have a whole part of at least 1 and so get no marker.
    if (finite && (flags & kFormatRoundedMarker) && value != 0.0 && whole == 0.0 &&
        (digits == 0 || fraction < kHalf * std::pow(kTenth, digits)))
        text = (negative ? "<" : ">") + text;
    return text;
}

std::string FormatCellValueText(const std::string& stored, std::uint32_t flags)
{
    // Status texts are recognised by their leading "<" alone; reading them as numbers would
    // replace them with digits.
    if ((flags & kFormatText) || stored.empty() || stored[0] == '<')
        return stored;
    return FormatNumber(foundation::StringToDouble(stored), flags);
}

std::string FormattedCellText(const std::string& stored, std::uint32_t flags)
{
    // When several status bits are set, suspended wins over pending and pending over the two error
    // bits.
    if (flags & kFormatStatusBits) {
        if (flags & kFormatSuspended)
            return "<suspended>";
        if (flags & kFormatPending)
            return "<pending>";
        return "<error>";
    }
    return FormatCellValueText(stored, flags);
}

std::optional<CellColour> FormattedCellColour(double value, std::uint32_t flags)
{
    // The colour is built in three steps whose order matters: a base from the status or the sign,
    // then single channels raised to full, then dimming of the result.
    std::optional<CellColour> colour;
    if (flags & kFormatSuspended)
        colour = CellColour{0, 0, kHalfTone};
    else if (flags & kFormatStatusBits)
        colour = CellColour{0, 0, kFull};
    else if ((flags & kFormatRed) && value < 0.0)
        colour = (flags & kFormatLightRed) ? CellColour{kFull, kLightTone, kLightTone} : CellColour{kFull, 0, 0};
    // Only the named channels change, so a suspended cell with kFormatFullRed becomes red 255,
    // green 0, blue 127. Without a base colour the other channels are 0.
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
    // Comes last so that it halves the finished colour: full red 255 becomes 127.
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
        (value > 0.0 && value <= kMissingBound))
        return -1;
    // The first true test gives the icon, so the limits must run from high to low. For example 0.6
    // gives 0, 0.3 gives 1, 0.05 gives 2, zero gives 3, -0.1 gives 4 and -0.3 gives 5; -0.5 passes
    // none and gives 6.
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
    // The limits agree with SignalIconIndex: icons 0 and 1 are the long entry and the short exit,
    // 5 and 6 the long exit and the short entry, and the three between them are "Hold".
    const char* kind = value >= kStrongSignal    ? "Enter Long"
                       : value >= kWeakSignal    ? "Exit Short"
                       : value <= -kStrongSignal ? "Enter Short"
                       : value <= -kWeakSignal   ? "Exit Long"
                                                 : "Hold";
    return std::string(kind) + " Signal (" + FormatNumber(value, flags) + ")";
}

std::string UngroupedNumberText(std::string_view text, char decimalPoint, std::string_view groupSeparator)
{
    constexpr size_t kGroupDigits = 3;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string kept(text);
    // Without a separator there is nothing to take out, and one that contains the decimal point
    // could not be told from it.
    if (groupSeparator.empty() || groupSeparator.find(decimalPoint) != std::string_view::npos)
        return kept;
    size_t at = 0;
    // Skips a sign, bracket or currency mark; it is put back unchanged in the result.
    while (at < text.size() && !isDigit(text[at]))
        ++at;
    const size_t wholeStart = at;
    std::string whole;
    size_t digits = 0; // of the group being read
    bool grouped = false;
    // Collects digits group by group until something other than a digit or a separator follows.
    // "1,234,567.5" gives the whole part "1234567" and leaves ".5" for the tail.
    for (;;) {
        if (at < text.size() && isDigit(text[at])) {
            whole += text[at++];
            ++digits;
            continue;
        }
        if (text.substr(at, groupSeparator.size()) != groupSeparator)
            break;
        // The first group holds one to three digits, every later one three.
        if (digits == 0 || digits > kGroupDigits || (grouped && digits != kGroupDigits))
            return kept;
        grouped = true;
        digits = 0;
        at += groupSeparator.size();
    }
    // The last group needs exactly three digits as well, so "1,23" comes back as it was typed, and
    // so does a text without any separator.
    if (!grouped || digits != kGroupDigits)
        return kept;
    return std::string(text.substr(0, wholeStart)) + whole + std::string(text.substr(at));
}

std::string UngroupedNumberText(std::string_view text)
{
    const QLocale locale;
    const QString point = locale.decimalPoint();
    // The parameter is a single char, so a decimal point that is longer or outside ASCII falls
    // back to ".".
    const char decimalPoint = point.size() == 1 && point[0].unicode() < 0x80 ? point[0].toLatin1() : '.';
    return UngroupedNumberText(text, decimalPoint, locale.groupSeparator().toStdString());
}

std::optional<std::string> ParseEditedNumber(std::string_view typed, char decimalPoint)
{
    constexpr std::string_view kBlanks = " \t";
    const size_t first = typed.find_first_not_of(kBlanks);
    // A blank entry is accepted as an empty text, which differs from the empty optional that
    // rejects an edit.
    if (first == std::string_view::npos)
        return std::string();
    std::string written(typed.substr(first, typed.find_last_not_of(kBlanks) - first + 1));
    // The user's decimal point is the only mark a number may hold: the other one is the locale's
    // thousands separator to someone ("10.000" is ten thousand under a decimal comma), so it is
    // refused rather than read either way, as the dialogs' number entries refuse it.
    for (char& c : written) {
        if (c == decimalPoint)
            c = '.';
        else if (c == '.' || c == ',')
            return std::nullopt;
    }
    std::string_view text = written;

    bool negative = false;
    bool percent = false;
    // Removes one character at either end and reports whether anything is left. Callers reject on
    // false, so the front() and back() calls that follow always have a character to read.
    auto strip = [&text](bool front) {
        text = front ? text.substr(1) : text.substr(0, text.size() - 1);
        return !text.empty();
    };
    if (text.front() == '-') {
        negative = true;
        if (!strip(true))
            return std::nullopt;
    } else if (text.front() == '+') {
        // As a format with a plus sign shows a positive value.
        if (!strip(true))
            return std::nullopt;
    } else if (text.front() == '(') {
        // The closing parenthesis is optional: "(5" and "(5)" both read as -5.
        negative = true;
        if (!strip(true) || (text.back() == ')' && !strip(false)))
            return std::nullopt;
    }
    // The marks are taken off from the outside in, in the order FormatNumberC puts them on: sign
    // or parentheses first, then "$" and "%".
    if (text.front() == '$' && !strip(true))
        return std::nullopt;
    if (text.back() == '%') {
        percent = true;
        if (!strip(false))
            return std::nullopt;
    }

    double value = 0.0;
    if (text.find('/') != std::string_view::npos) {
        // Up to three whole numbers: "a/b", or "a b/c" once a blank has been seen.
        std::array<double, 3> numbers{};
        size_t at = 0;
        bool blank = false;
        for (const char c : text) {
            if (c >= '0' && c <= '9') {
                numbers[at] = numbers[at] * kDecimalBase + (c - '0');
            } else if (c == ' ' || c == '/') {
                // A run of blanks counts as one break between numbers, so "1  3/4" fills the same
                // three places as "1 3/4".
                if (c == ' ' && blank)
                    continue;
                blank = blank || c == ' ';
                if (++at == numbers.size())
                    return std::nullopt;
            } else {
                return std::nullopt;
            }
        }
        // "1 3/4" gives 3 / 4 + 1 = 1.75 and "17/32" gives 0.53125. A denominator that was left
        // out stays 0 and is rejected like a typed zero.
        const double denominator = blank ? numbers[2] : numbers[1];
        if (denominator == 0.0)
            return std::nullopt;
        value = blank ? numbers[1] / denominator + numbers[0] : numbers[0] / denominator;
    } else {
        std::string plain;
        for (const char c : text) {
            // One decimal point at most and no exponent, so "1e5" is rejected.
            if ((c >= '0' && c <= '9') || (c == '.' && plain.find('.') == std::string::npos))
                plain += c;
            else
                return std::nullopt;
        }
        // Catches a lone ".", which passes the character test but holds no digit.
        if (plain.find_first_of("0123456789") == std::string::npos)
            return std::nullopt;
        value = foundation::StringToDouble(plain);
    }
    // Undoes the scaling FormatNumberC applies, so "31.25%" is stored as 0.3125.
    if (percent)
        value *= kPercentUnit;
    std::string stored = foundation::FormatDoubleFull(value);
    // No "-0": a negative zero reads back as zero anyway.
    return negative && value != 0.0 ? "-" + stored : stored;
}

} // namespace dialogs
