// How a number is rendered under a display format, and how a formatted cell shows it.

#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/numeric/MissingValue.h"
#include "support/LocaleText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

namespace {

using namespace dialogs;

// The low bits of a format hold a digit count. With the decimal flag it counts decimal places;
// without it, it is the number of digits the denominator may have, so 0.66 under one digit gives
// 2/3 and 0.53125 under two gives 17/32.
constexpr std::uint32_t kTwoDecimals = kFormatDecimal | 2;
constexpr std::uint32_t kOneDigitFractions = 1;

TEST(DisplayFormat, NumbersUnderTheFormats)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    struct Case {
        double value;
        // The sign comes from the flags too: -1234.5 without the minus flag prints as 1234.50, and
        // the plus flag marks 3 as +3 but leaves 0 bare. Without the fixed flag trailing zeros go,
        // so 0.996 rounds to 1.00 and shows as 1.
        std::uint32_t flags;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Large and tiny values switch to a mantissa and a power of ten. Percentages are multiplied by
    // 100 before that choice: 1.5e7 becomes 1.5e9 and prints as 1.5% * 1e9. At the small end
    // 0.00000012 is scaled, while 0.0000012 simply rounds to 0. Halves round away from zero, so
    // 0.5 gives 1 and -2.5 gives -3. The rounded marker flags a nonzero value that prints as zero,
    // as 0.004 does at two places.
    const Case cases[] = {
        {0, kPriceFormat, "0.0000"},
        {1234567.891, kPriceFormat, "1,234,567.8910"},
        {1e9, kPriceFormat, "1.0000 * 1e9"},
        {1.5e10, kCurrencyFormat, "$1.50 * 1e10"},
        {0.0000005, kPriceFormat, "5.0000 * 1e-7"},
        {0.5, kIntegerFormat, "1"},
        {-2.5, kIntegerFormat, "-3"},
        {1875.5, kIntegerFormat, "1,876"},
        {0.123, kPercentageFormat, "12.30%"},
        {-1234.5, kCurrencyFormat, "-$1,234.50"},
        {-1234.5, kCurrencyFormat | kFormatParentheses, "(-$1,234.50)"},
        {1.5, kTwoDecimals, "1.5"},
        {2, kTwoDecimals, "2"},
        {0.996, kTwoDecimals, "1"},
        {0.75, kOneDigitFractions, "3/4"},
        {12.75, kOneDigitFractions, "12 3/4"},
        {0.66, kOneDigitFractions, "2/3"},
        {12.999, kOneDigitFractions, "13"},
        {0.001, kOneDigitFractions, "0"},
        {0.53125, 2, "17/32"},
        {0.6, kSignalFormat, "60.0%"},
        {-0.6, kSignalFormat, "60.0%"},
        {DBL_MIN, kPriceFormat, ""},
        {DBL_MIN, kPriceFormat | kFormatMissingAsNa, "n/a"},
        {0.004, kTwoDecimals | kFormatFixed | kFormatRoundedMarker, ">0.00"},
        {-0.004, kTwoDecimals | kFormatFixed | kFormatRoundedMarker | kFormatMinus, "<-0.00"},
        {3, kTwoDecimals | kFormatPlus, "+3"},
        {0, kTwoDecimals | kFormatPlus, "0"},
        {-inf, kPriceFormat, "-infinity"},
        {inf, kTwoDecimals | kFormatPlus | kFormatRoundedMarker, "+infinity"},
        {std::numeric_limits<double>::quiet_NaN(), kPriceFormat, "-infinity"},
        {0, kTwoDecimals | kFormatFixed, "0.00"},
        {-1234.5, kTwoDecimals | kFormatFixed, "1234.50"},
        {0.999, kTwoDecimals, "1"},
        {0.999, kTwoDecimals | kFormatFixed, "1.00"},
        {0.4, 0, "0"},
        {0.4, kFormatRoundedMarker, ">0"},
        {1.75, 2, "1 3/4"},
        {0.99, kOneDigitFractions, "1"},
        {1234567890, kTwoDecimals | kFormatFixed, "1.23 * 1e9"},
        {0.00000012, kTwoDecimals, "1.2 * 1e-7"},
        {0.0000012, kTwoDecimals, "0"},
        {0.125, kFormatPercent | kFormatDecimal | kFormatFixed | 1, "12.5%"},
        {1.5e7, kFormatPercent | kFormatDecimal | 1, "1.5% * 1e9"},
        {0.0025, kFormatPlus | kFormatDecimal | kFormatFixed | 4, "+0.0025"},
    };
    // The value and flags go into the failure text because the rows share one expectation and
    // could not be told apart otherwise.
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.flags), c.text) << c.value << " under " << c.flags;
    // The missing bound itself is a number.
    EXPECT_NE(FormatNumber(1e-300, kPriceFormat | kFormatMissingAsNa), "n/a");
}

// A cell starts from its stored text. State flags are looked at before the number, so the same
// 1875 shows as a price or as a state name depending on the flags alone.
TEST(DisplayFormat, FormattedCells)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    EXPECT_EQ(FormattedCellText("1875", kPriceFormat), "1,875.0000");
    // State flags can be set together and have a rank: suspended wins over pending, and pending
    // wins over error in the next row.
    EXPECT_EQ(FormattedCellText("1875", kPriceFormat | kFormatPending | kFormatSuspended), "<suspended>");
    EXPECT_EQ(FormattedCellText("1875", kPriceFormat | kFormatPending | kFormatError), "<pending>");
    EXPECT_EQ(FormattedCellText("1875", kPriceFormat | kFormatOtherError), "<error>");
    // This text is shown as it stands, whereas plain letters such as abc are read as the number
    // zero and formatted.
    EXPECT_EQ(FormattedCellText("<Loading>", kPriceFormat), "<Loading>");
    EXPECT_EQ(FormattedCellText("12", kPriceFormat | kFormatText), "12");
    EXPECT_EQ(FormattedCellText("", kPriceFormat), "");
    EXPECT_EQ(FormattedCellText("abc", kPriceFormat), "0.0000");
    // A value text that already names a state is kept, even when the flags carry a different
    // state.
    EXPECT_EQ(FormatCellValueText("<pending>", kPriceFormat | kFormatError), "<pending>");

    // Negative numbers turn red under the price format; the light red flag lifts the other two
    // channels from 0 to 191.
    EXPECT_EQ(FormattedCellColour(-1, kPriceFormat), (CellColour{255, 0, 0}));
    EXPECT_EQ(FormattedCellColour(-1, kPriceFormat | kFormatLightRed), (CellColour{255, 191, 191}));
    // An empty result means that the format asks for no colour of its own, which differs from
    // asking for black.
    EXPECT_FALSE(FormattedCellColour(1, kPriceFormat));
    EXPECT_EQ(FormattedCellColour(1, kFormatSuspended), (CellColour{0, 0, 127}));
    EXPECT_EQ(FormattedCellColour(1, kFormatPending), (CellColour{0, 0, 255}));
    // Dimming works on the colour chosen by the other flags: green comes out at 127, and with no
    // colour flag the result is mid grey.
    EXPECT_EQ(FormattedCellColour(1, kFormatFullGreen | kFormatDimmed), (CellColour{0, 127, 0}));
    EXPECT_EQ(FormattedCellColour(1, kFormatDimmed), (CellColour{127, 127, 127}));

    struct Icon {
        double value;
        int index;
    };
    // Indices run from the strongest positive signal, 0, through neutral, 3, to the strongest
    // negative, 6. The values step down through the bands, so a shifted threshold shows up as a
    // wrong neighbour.
    for (const Icon& i :
         {Icon{0.6, 0}, Icon{0.2, 1}, Icon{0.1, 2}, Icon{0, 3}, Icon{-0.1, 4}, Icon{-0.2, 5}, Icon{-0.5, 6}})
        EXPECT_EQ(SignalIconIndex(i.value, kSignalFormat), i.index) << i.value;
    // The result -1 stands for no icon: here because the format is not a signal one, then because
    // of a pending state and a missing value.
    EXPECT_EQ(SignalIconIndex(0.6, kPriceFormat), -1);
    EXPECT_EQ(SignalIconIndex(0.6, kSignalFormat | kFormatPending), -1);
    EXPECT_EQ(SignalIconIndex(foundation::kMissingValue, kSignalFormat), -1);
    // The icon lookup gives this tiny value no icon, although FormatNumber above treats the same
    // value as a number and not as n/a.
    EXPECT_EQ(SignalIconIndex(1e-300, kSignalFormat), -1);

    // The wording carries the direction, so the percentage is written without a sign: -0.3 reads
    // as an exit at 30.0%. The icon-only flag does not shorten the description.
    EXPECT_EQ(SignalCellDescription(0.6, kSignalFormat | kFormatSignalIconOnly), "Enter Long Signal (60.0%)");
    EXPECT_EQ(SignalCellDescription(-0.3, kSignalFormat), "Exit Long Signal (30.0%)");
    EXPECT_EQ(SignalCellDescription(0.1, kSignalFormat), "Hold Signal (10.0%)");
}

TEST(DisplayFormat, TypedNumbersAreReadOrRejected)
{
    struct Case {
        const char* typed;
        // An empty string is different from a null pointer here: blank input is accepted and
        // stored as empty text, while rejected input gives no value.
        const char* stored; // nullptr: rejected
    };
    // Brackets negate and a percent sign divides by 100, so (12.5%) becomes -0.125. A mixed number
    // adds its parts: 1 3/4 is 1 + 0.75. The closing bracket may be left out, but a sign must come
    // before the currency symbol, which is why -$3 is read and $-5 is refused.
    const Case cases[] = {
        {"(1234.5)", "-1234.5"},
        {"-1234.5", "-1234.5"},
        {"  $1875.25  ", "1875.25"},
        {"+2.5", "2.5"},
        // A thousands separator is refused, as the dialogs' number entries refuse it.
        {"(1,234.5)", nullptr},
        {"10,000", nullptr},
        {".", nullptr},
        {"-$3", "-3"},
        {"12.5%", "0.125"},
        {"(12.5%)", "-0.125"},
        {"1 3/4", "1.75"},
        {"1  3/4", "1.75"},
        {"17/32", "0.53125"},
        {"(1", "-1"},
        {"", ""},
        {"   ", ""},
        {"0.1", "0.1"},
        {"3/0", nullptr},
        {"1 3/0", nullptr},
        {"1.2.3", nullptr},
        {"abc", nullptr},
        {"-", nullptr},
        {"()", nullptr},
        {"$", nullptr},
        {"%", nullptr},
        {"1/2/3/4", nullptr},
        {"1e5", nullptr},
        {"$-5", nullptr},
        {"1 x/2", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> stored = ParseEditedNumber(c.typed);
        // The failure message dereferences the result, and that is sound because it is evaluated
        // only when the expectation fails, which means a value is there.
        if (c.stored)
            EXPECT_EQ(stored, std::optional<std::string>(c.stored)) << '"' << c.typed << '"';
        else
            EXPECT_FALSE(stored) << '"' << c.typed << "\" gave " << *stored;
    }
    // Typed under a decimal-comma locale: the comma is the decimal point, and a "." (a thousands
    // separator there: "10.000" is ten thousand) is refused rather than read as 10.
    const Case comma[] = {
        {"7,5", "7.5"},       {"7.5", nullptr},   {"-$1234,25", "-1234.25"}, {"12,5%", "0.125"},
        {"1.234,5", nullptr}, {"1,2,3", nullptr}, {"1 3/4", "1.75"},         {"10.000", nullptr},
    };
    for (const Case& c : comma) {
        // The comma is passed as the decimal point for reading only. The stored text uses a point
        // whatever was typed, so 7,5 is kept as 7.5.
        const std::optional<std::string> stored = ParseEditedNumber(c.typed, ',');
        if (c.stored)
            EXPECT_EQ(stored, std::optional<std::string>(c.stored)) << '"' << c.typed << '"';
        else
            EXPECT_FALSE(stored) << '"' << c.typed << "\" gave " << *stored;
    }
}

// A pasted text in the grid's shown form: its thousands separators between groups of three digits
// of the whole part are taken out, so that the typed reading stores the number shown; a text
// grouped any other way stands, and that reading refuses it as before.
TEST(DisplayFormat, PastedTextsLoseTheirGroupingOnlyWhereItIsTheShownOne)
{
    struct Case {
        const char* pasted;
        char point;
        // The separator is a string because one such as U+202F does not fit into a single char.
        const char* group;
        const char* stored; // nullptr: refused
    };
    // Grouping is judged by position: with a point as separator, 723.465 has three digits after it
    // and becomes 723465, but 1.5 does not, so its point stays and the parser refuses it instead
    // of storing 15. For 1,250% the separator goes first and the percentage is taken after that,
    // giving 12.5.
    const Case cases[] = {
        {"1,234,567", '.', ",", "1234567"},   {"(1,234.5000)", '.', ",", "-1234.5"},
        {"$12,345.25", '.', ",", "12345.25"}, {"-1,000", '.', ",", "-1000"},
        {"1,250%", '.', ",", "12.5"},         {"723.465", ',', ".", "723465"},
        {"1.234,5000", ',', ".", "1234.5"},   {"1\u202f234\u202f567", ',', "\u202f", "1234567"},
        {"723465", ',', ".", "723465"},       {"1,23,4567", '.', ",", nullptr},
        {"12,34", '.', ",", nullptr},         {",123", '.', ",", nullptr},
        {"1,2345", '.', ",", nullptr},        {"1234,567", '.', ",", nullptr},
        {"1.5", ',', ".", nullptr},           {"1,234.567,8", '.', ",", nullptr},
        {"abc", '.', ",", nullptr},
    };
    for (const Case& c : cases) {
        // Both steps must be given the same decimal point; otherwise a text could be ungrouped
        // under one convention and read under another.
        const std::optional<std::string> stored =
            ParseEditedNumber(dialogs::UngroupedNumberText(c.pasted, c.point, c.group), c.point);
        if (c.stored)
            EXPECT_EQ(stored, std::optional<std::string>(c.stored)) << '"' << c.pasted << '"';
        else
            EXPECT_FALSE(stored) << '"' << c.pasted << "\" gave " << *stored;
    }
}

} // namespace
