#include "foundation/text/NumberText.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>

using foundation::FormatRoundTrip;
using foundation::FormatSignificant;
using foundation::ParseNumber;
using foundation::ParseWholeNumber;

TEST(NumberText, ReadsOnlyWholeFiniteDecimalNumbers)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    } const cases[] = {
        {"23.5", 23.5},    {" -0.0001\t", -0.0001},
        {"+7", 7.0},       {"1e3", 1000.0},
        {".5", 0.5},       {"-.5", -0.5},
        {"1E-2", 0.01},    {"7,5", {}},
        {"ten", {}},       {"$10", {}},
        {"10$", {}},       {"", {}},
        {"  ", {}},        {"nan", {}},
        {"-nan", {}},      {"inf", {}},
        {"-infinity", {}}, {"1e400", {}},
        {"0x10", {}},      {"1 2", {}},
        {"+-3", {}},       {"--3", {}},
        {"-", {}},         {"+", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.expected) << c.text;
}

TEST(NumberText, ReadsWholeNumbersWithoutFractionOrOverflow)
{
    EXPECT_EQ(ParseWholeNumber(" 40000 "), 40000);
    EXPECT_EQ(ParseWholeNumber("-32768"), -32768);
    EXPECT_EQ(ParseWholeNumber("+5"), 5);
    for (const char* refused : {"3.5", "abc", "", "12abc", "99999999999999999999", "1e3", "+-1"})
        EXPECT_FALSE(ParseWholeNumber(refused).has_value()) << refused;
}

// Numbers written for files and settings keep "." and read back the same under a comma locale.
TEST(NumberText, WritesAndReadsTheSameUnderACommaLocale)
{
    CommaLocale comma;
    char reference[64];
    for (const double value : {23.5, 17168.32, -0.0001, 1e-300, 123456789.125, 0.1}) {
        const std::string shortest = FormatRoundTrip(value);
        EXPECT_EQ(shortest.find(','), std::string::npos) << shortest;
        EXPECT_EQ(ParseNumber(shortest), value) << shortest;
        const std::string thirteen = FormatSignificant(value, 13);
        EXPECT_EQ(thirteen.find(','), std::string::npos) << thirteen;
        std::setlocale(LC_NUMERIC, "C");
        std::snprintf(reference, sizeof reference, "%.13g", value);
        EXPECT_EQ(thirteen, reference);
        std::setlocale(LC_ALL, comma.Name().empty() ? "C" : comma.Name().c_str());
    }
    EXPECT_EQ(FormatSignificant(std::numeric_limits<double>::max(), 3), "1.8e+308");
}
