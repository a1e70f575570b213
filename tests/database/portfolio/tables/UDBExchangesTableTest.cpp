/*
 * Tests how an exchange row carries its trading calendar and time zone rule. The fixture creates
 * the table and adds rows through one helper, so the tests differ just in the flags they pass. One
 * test turns rows into a CExchangeInfo, the other takes the zone out of a row, damages the row's
 * fields and puts the zone back. The row must then equal its first state column by column.
 */
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "UDBDataTestFixture.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/TimeZone.h"

namespace {

using namespace udbtest;

// A function and not a constant, because the version entries of the numbered day columns are added
// in a loop. Those columns came with version 70, next to the single Open Time and Close Time that
// older layouts already had.
TableHistory ExchangesHistory()
{
    TableHistory h{R"(Exchange ID INTEGER key
Name VARCHAR(255)
Symbol Source Group ID INTEGER
Open Time DATETIME REAL
Close Time DATETIME REAL
Flags INTEGER
TZI Bias INTEGER
TZI Standard Bias INTEGER
TZI Daylight Bias INTEGER
TZI Standard Month SMALLINT
TZI Standard DayOfWeek SMALLINT
TZI Standard Day SMALLINT
TZI Standard Hour SMALLINT
TZI Standard Minute SMALLINT
TZI Daylight Month SMALLINT
TZI Daylight DayOfWeek SMALLINT
TZI Daylight Day SMALLINT
TZI Daylight Hour SMALLINT
TZI Daylight Minute SMALLINT
Time Zone Name VARCHAR(255)
Open Time:0 DATETIME REAL
Close Time:0 DATETIME REAL
Open Time:1 DATETIME REAL
Close Time:1 DATETIME REAL
Open Time:2 DATETIME REAL
Close Time:2 DATETIME REAL
Open Time:3 DATETIME REAL
Close Time:3 DATETIME REAL
Open Time:4 DATETIME REAL
Close Time:4 DATETIME REAL
Open Time:5 DATETIME REAL
Close Time:5 DATETIME REAL
Open Time:6 DATETIME REAL
Close Time:6 DATETIME REAL
index Exchange ID unique (Exchange ID)
)",
                   {{"Symbol Source Group ID", 49}, {"Time Zone Name", 50}}};
    for (int d = 0; d < 7; ++d) {
        h.columns.push_back({"Open Time:" + std::to_string(d), 70});
        h.columns.push_back({"Close Time:" + std::to_string(d), 70});
    }
    return h;
}
UDB_LAYOUT_CASES(Exchanges, CUDBExchangesTable, ExchangesHistory());

class UDBExchanges : public PortfolioTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since Create works with the database that the fixture
        // provides.
        PortfolioTest::SetUp();
        Create<CUDBExchangesTable>();
    }
    // Adds an exchange with the given flags and a New York-like zone rule.
    void AddExchange(std::int32_t flags)
    {
        CUDBExchangesSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_name = "Exchange";
        set.m_flags = flags;
        // Biases are in minutes, with UTC = local time + bias: 300 means UTC-5, and the daylight
        // bias of -60 makes it UTC-4. The daylight minute of 30 below is there to be told apart
        // from the default 0.
        set.m_bias = 300;
        set.m_daylightBias = -60;
        set.m_standardMonth = 11;
        set.m_standardDay = 1;
        set.m_standardHour = 2;
        set.m_daylightMonth = 3;
        set.m_daylightDay = 2;
        set.m_daylightHour = 2;
        set.m_daylightMinute = 30;
        set.m_timeZoneName = "Eastern Standard Time";
        for (int d = 0; d < 7; ++d) {
            // Times are fractions of a day: 0.375 is 9:00 and 0.6875 is 16:30. Each day opens one
            // minute later than the one before, so day 6 opens at 9:06 and a mix-up of days would
            // show.
            set.m_openTimes[d] = foundation::DateTime(0.375 + d / 1440.0);
            set.m_closeTimes[d] = foundation::DateTime(0.6875);
        }
        set.Update();
    }
};

TEST_F(UDBExchanges, TheCalendarOfARow)
{
    // Day d has bit 24 + d. 0x3E000000 sets bits 25 to 29, which are days 1 to 5, and the extra 1
    // at the bottom must not reach the weekday mask.
    AddExchange(0x3E000001);
    AddExchange(0);
    CUDBExchangesSet set(&m_db);
    set.SetSortOrder(CUDBExchangesSet::kExchangeId);
    set.Open();
    CExchangeInfo info;
    set.GetExchangeRecord(info);
    EXPECT_EQ(info.m_exchangeId, 1);
    EXPECT_EQ(info.m_weekdayMask, 0x3E000000);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(info.TradesOn(d), d >= 1 && d <= 5) << d;
    EXPECT_DOUBLE_EQ(info.m_openTimes[6].Value(), 0.375 + 6 / 1440.0);
    EXPECT_DOUBLE_EQ(info.m_closeTimes[0].Value(), 0.6875);
    EXPECT_EQ(info.m_zone.bias, 300);
    EXPECT_EQ(info.m_zone.daylightDate.minute, 30);
    EXPECT_EQ(info.m_zone.standardDate.year, 0);
    EXPECT_EQ(info.m_zoneName, "Eastern Standard Time");
    set.MoveNext();
    // The same info object is filled again, so the trading days of the first exchange must be
    // overwritten and not merged.
    set.GetExchangeRecord(info);
    for (int d = 0; d < 7; ++d)
        EXPECT_FALSE(info.TradesOn(d));
}

TEST_F(UDBExchanges, ZoneRoundTripLeavesTheRowUnchanged)
{
    AddExchange(0x7F000000);
    const auto before = [&] {
        CUDBExchangesSet set(&m_db);
        set.Open();
        return set.GetRows(-1);
    }();
    {
        CUDBExchangesSet set(&m_db);
        set.Open();
        CTimeZone zone;
        // The table has no columns for year and second. These leftovers check that reading the
        // zone resets both to 0 instead of keeping what the object held.
        zone.m_rule.standardDate.year = 2001;
        zone.m_rule.standardDate.second = 5;
        set.GetTimeZoneInformation(zone);
        EXPECT_EQ(zone.m_rule.standardDate.year, 0);
        EXPECT_EQ(zone.m_rule.daylightDate.year, 0);
        EXPECT_EQ(zone.m_rule.standardDate.second, 0);
        EXPECT_EQ(zone.m_standardName, "Eastern Standard Time");
        set.Edit();
        // The fields are spoiled first, so the row can equal its first state again just if
        // SetTimeZoneInformation writes them back.
        set.m_bias = 0;
        set.m_daylightMinute = 0;
        set.m_timeZoneName.clear();
        set.SetTimeZoneInformation(zone);
        set.Update();
        EXPECT_EQ(set.GetTimeZoneName(), "Eastern Standard Time");
    }
    CUDBExchangesSet set(&m_db);
    set.Open();
    const auto after = set.GetRows(-1);
    ASSERT_EQ(after.Columns(), before.Columns());
    // At takes the column first and then the row. The table holds a single row, number 0.
    for (std::size_t c = 0; c < after.Columns(); ++c)
        EXPECT_EQ(after.At(c, 0), before.At(c, 0)) << "column " << c;
    EXPECT_EQ(MessageTexts(), "");
}

} // namespace
