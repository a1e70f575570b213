/*
 * Drives the parser that reads a text strictly by a CDateTimeFormat, and the value operations of
 * that format type. Each table row pairs a text with a format and either the expected moment or an
 * invalid one, meaning that the text must be refused. A second group installs services with German
 * month names, which reach both parsing and formatting through the globally installed AppServices.
 * That pointer is shared by the whole process, so the fixture restores it after each test.
 */
#include "foundation/time/DateTimeFormat.h"
#include "foundation/AppServices.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>

using foundation::DateTime;
using foundation::ParseDateTime;

namespace {

// A separator of 0 means that the parts follow each other without a mark. An empty order stands
// for a format without a date.
CDateTimeFormat makeFormat(const char* order, char dateSep, char timeSep, char dateTimeSep, bool fourDigits, bool time,
                           int seconds)
{
    CDateTimeFormat f;
    f.m_order = order;
    f.m_dateSeparator = dateSep;
    f.m_timeSeparator = timeSep;
    f.m_dateTimeSeparator = dateTimeSep;
    f.m_fourDigitYear = fourDigits;
    f.m_datePresent = order[0] != 0;
    f.m_timePresent = time;
    f.m_secondsDigits = seconds;
    return f;
}

} // namespace

TEST(DateTimeFormat, ParseTable)
{
    const CDateTimeFormat mdy = makeFormat("MDY", '/', 0, 0, false, false, 0);
    const CDateTimeFormat ymd4 = makeFormat("YMD", 0, 0, 0, true, false, 0);
    // Without a date the result falls on 30 December 1899, the day whose serial value is 0.
    const CDateTimeFormat timeOnly = makeFormat("", 0, 0, 0, false, true, 0);
    const CDateTimeFormat mdyTime = makeFormat("MDY", '/', ':', ' ', true, true, 2);
    // Nothing stands between date and time here, so the parser must stop after four year digits:
    // 31-12-2008093015 splits into 2008 and 09, 30, 15.
    const CDateTimeFormat dmyCompact = makeFormat("DMY", '-', 0, 0, true, true, 2);
    const CDateTimeFormat withSeconds3 = makeFormat("", 0, 0, 0, false, true, 3);
    const CDateTimeFormat withSeconds2 = makeFormat("", 0, 0, 0, false, true, 2);

    struct Case {
        const char* text;
        const CDateTimeFormat* format;
        DateTime expected; // Invalid() when the text must be refused
    };
    const DateTime bad = DateTime::Invalid();
    // Two-digit years turn at 30: 29 becomes 2029 and 30 becomes 1930. In times without marks the
    // hour may have one digit, so 930 and 0930 both give 9:30, while 960 fails on minute 60. Month
    // names are accepted in the month's place in any letter case. The whole text must be used up:
    // 12/31/08/1 is refused although it begins with a valid date.
    const Case cases[] = {
        {"12/31/08", &mdy, DateTime(2008, 12, 31)},
        {"12/31/29", &mdy, DateTime(2029, 12, 31)},
        {"12/31/30", &mdy, DateTime(1930, 12, 31)},
        {"1/2/03", &mdy, DateTime(2003, 1, 2)},
        {"13/01/08", &mdy, bad},
        {"Dec/31/08", &mdy, DateTime(2008, 12, 31)},
        {"dec/31/08", &mdy, DateTime(2008, 12, 31)},
        {"Xyz/31/08", &mdy, bad},
        {"12//08", &mdy, bad},
        {"/12/31/08", &mdy, bad},
        {"123/1/08", &mdy, bad}, // a two-digit component must be followed by its separator
        {"02/30/08", &mdy, bad}, // the calendar still decides
        {"12/31", &mdy, bad},
        {"12/31/08/1", &mdy, bad},
        {"20081231", &ymd4, DateTime(2008, 12, 31)},
        {"17991231", &ymd4, bad},                  // years between 101 and 1799 are refused
        {"2008123", &ymd4, DateTime(2008, 12, 3)}, // the end of the text ends the day
        {"930", &timeOnly, DateTime(1899, 12, 30, 9, 30, 0)},
        {"0930", &timeOnly, DateTime(1899, 12, 30, 9, 30, 0)},
        {"2359", &timeOnly, DateTime(1899, 12, 30, 23, 59, 0)},
        {"960", &timeOnly, bad},
        {"12/31/2008 09:30:15", &mdyTime, DateTime(2008, 12, 31, 9, 30, 15)},
        {"12/31/2008 9:30:15", &mdyTime, DateTime(2008, 12, 31, 9, 30, 15)},
        {"12/31/2008 09:60:15", &mdyTime, bad},
        {"12/31/2008", &mdyTime, bad}, // the time is missing
        {"12/31/2008 0930:15", &mdyTime, bad},
        {"31-12-2008093015", &dmyCompact, DateTime(2008, 12, 31, 9, 30, 15)},
        {"31Dec2008093015", &dmyCompact, bad}, // with a date separator the month name must be followed by it
        {"93015", &withSeconds3, DateTime(1899, 12, 30, 9, 30, 15)},
        {"0930150", &withSeconds3, bad},
        {"093059", &withSeconds2, DateTime(1899, 12, 30, 9, 30, 59)},
    };
    for (const auto& c : cases) {
        const DateTime d = ParseDateTime(c.text, *c.format);
        // Rows that expect a refusal end here; comparing an invalid value further down would say
        // nothing about the parser.
        if (!c.expected.IsValid()) {
            EXPECT_FALSE(d.IsValid()) << c.text << " gave " << d.Format("%Y-%m-%d %H:%M:%S");
            continue;
        }
        // Stops the whole test on failure, so the rows after a wrongly refused text are not run.
        ASSERT_TRUE(d.IsValid()) << c.text;
        EXPECT_EQ(d, c.expected) << c.text << " gave " << d.Format("%Y-%m-%d %H:%M:%S");
    }
}

TEST(DateTimeFormat, RefusesFormatsThatDescribeNothing)
{
    // With an empty order makeFormat also clears the date flag, so this format asks for neither
    // date nor time.
    EXPECT_FALSE(ParseDateTime("12/31/08", makeFormat("", '/', 0, 0, false, false, 0)).IsValid());
    CDateTimeFormat f = makeFormat("MDY", '/', 0, 0, false, false, 0);
    // Here the date flag stays set while the order is gone; such a contradictory format must be
    // refused as well.
    f.m_order.clear();
    EXPECT_FALSE(ParseDateTime("12/31/08", f).IsValid());
}

TEST(DateTimeFormat, CopyResetAndEquality)
{
    CDateTimeFormat a = makeFormat("DMY", '.', ':', ' ', true, true, 2);
    CDateTimeFormat b;
    EXPECT_FALSE(a.IsEqual(b));
    b.Copy(a);
    EXPECT_TRUE(a.IsEqual(b));
    // A difference in a single field has to be enough to make two formats unequal.
    b.m_secondsDigits = 3;
    EXPECT_FALSE(a.IsEqual(b));
    b.Reset();
    EXPECT_TRUE(b.IsEqual(CDateTimeFormat()));
    EXPECT_TRUE(b.m_order.empty());
}

namespace {

// Month names of a user whose language is German, with a non-ASCII abbreviation.
class GermanMonths : public testsupport::FakeServices {
public:
    std::string GetMonthName(int month, bool abbreviated) const override
    {
        static const char* const full[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                           "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
        static const char* const abbr[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                           "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
        // Months count from 1 and the tables from 0. Numbers outside 1 to 12 give an empty name
        // and do not reach the arrays.
        return month < 1 || month > 12 ? std::string() : (abbreviated ? abbr : full)[month - 1];
    }
};

class WithGermanMonths : public ::testing::Test {
protected:
    // The installed pointer refers to a member of this fixture, so it has to be replaced in
    // TearDown, before the object is destroyed.
    void SetUp() override { m_previous = foundation::InstallAppServices(&m_services); }
    void TearDown() override { foundation::InstallAppServices(m_previous); }
    GermanMonths m_services;
    foundation::AppServices* m_previous = nullptr;
};

} // namespace

TEST_F(WithGermanMonths, MonthNamesOfTheUsersLanguage)
{
    const CDateTimeFormat dmy = makeFormat("DMY", '.', 0, 0, false, false, 0);
    EXPECT_EQ(ParseDateTime("31.Dez.08", dmy), DateTime(2008, 12, 31));
    EXPECT_EQ(ParseDateTime("1.mär.08", dmy), DateTime(2008, 3, 1));
    EXPECT_EQ(ParseDateTime("1.Mar.08", dmy), DateTime(2008, 3, 1)); // the English abbreviations still work
    // Mrz is neither the installed abbreviation nor the English one, so near misses are not
    // guessed.
    EXPECT_FALSE(ParseDateTime("1.Mrz.08", dmy).IsValid());

    DateTime d;
    ASSERT_TRUE(d.ParseDateTime("31. Oktober 2008", 0, DateTime::DateOrder::DMY));
    EXPECT_EQ(d, DateTime(2008, 10, 31));
    // A month written as a word settles which part is which, so no order is passed.
    ASSERT_TRUE(d.ParseDateTime("3 März 2008"));
    EXPECT_EQ(d, DateTime(2008, 3, 3));
    // Formatting takes its full and short month names from the same services as parsing.
    EXPECT_EQ(DateTime(2008, 3, 3).Format("%#d. %B (%b)"), "3. März (Mär)");
}
