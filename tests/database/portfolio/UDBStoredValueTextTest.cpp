// The text of a stored value in an export.

#include "database/portfolio/UDBDatabase.h"

#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"

#include <gtest/gtest.h>

namespace {

using foundation::DbValue;

// Formats one stored value of each kind with FormatStoredValue and compares the text; the date
// pattern goes into every call but shows only in the DateTime result.
TEST(StoredValueText, NumbersTextsDatesAndGaps)
{
    struct Case {
        DbValue value;
        const char* text;
    };
    // The missing-value marker and a DbValue without content both become an empty text; 0.1234567
    // is rounded to 0.123457.
    const Case cases[] = {
        {DbValue(1.5), "1.5"},
        {DbValue(2.0), "2"},
        {DbValue(0.1234567), "0.123457"},
        {DbValue(-3L), "-3"},
        {DbValue(foundation::kMissingValue), ""},
        {DbValue(), ""},
        {DbValue(std::string("ABC")), "ABC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUDBDatabase::FormatStoredValue(c.value, "%m/%d/%Y"), c.text);
    EXPECT_EQ(CUDBDatabase::FormatStoredValue(DbValue(foundation::DateTime(2004, 1, 13, 0, 0, 0)), "%m/%d/%Y"),
              "01/13/2004");
}

} // namespace
