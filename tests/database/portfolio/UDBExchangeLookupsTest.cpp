// Exchange look-ups of the portfolio object: whether series trade on an exchange, and its name.

#include "UDBFieldTestFixture.h"
#include "database/portfolio/tables/UDBExchangesTable.h"

#include <gtest/gtest.h>

namespace {

using fieldtest::PortfolioTest;
using foundation::DateTime;
using foundation::DbValue;

// The exchange table is set up once per test. Series rows are tied to an exchange by a separate
// update, because the row helper of the base fixture is given no exchange id.
class ExchangeLookups : public PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        // The table object is closed again before a test starts, so everything later goes through
        // m_db alone.
        CUDBExchangesTable table(&m_db);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        table.Close();
    }
    long AddExchange(const std::string& name)
    {
        // The times are fractions of a day: 0.375 * 24 = 9:00 and 0.6875 * 24 = 16:30.
        return m_db.SaveWeekdayExchange(name, 52, DateTime(0.375), DateTime(0.6875), "UTC",
                                        foundation::TimeZoneInformation{});
    }
    void AddSeries(long dataId, long periodFlags, long exchangeId)
    {
        AddSeriesRow(dataId, "T" + std::to_string(dataId), periodFlags);
        m_db.Execute("UPDATE [Data] SET [Exchange ID] = ? WHERE [Data ID] = ?", {DbValue(exchangeId), DbValue(dataId)});
    }
};

TEST_F(ExchangeLookups, UseByDailyAndIntradaySeries)
{
    const long dailyOnly = AddExchange("Daily Only");
    const long intraday = AddExchange("Intraday");
    const long unused = AddExchange("Unused");
    AddSeries(1, 0x20001, dailyOnly);
    AddSeries(2, 0x20007, intraday);
    AddSeries(3, 0x1000F, intraday); // 15-minute bars

    struct Case {
        long exchange;
        bool intradayOnly, used;
    };
    // The first two rows differ only in intradayOnly: the series with flags 0x20001 counts as a
    // use of its exchange, but not as an intraday one.
    for (const auto& c : std::vector<Case>{{dailyOnly, false, true},
                                           {dailyOnly, true, false},
                                           {intraday, false, true},
                                           {intraday, true, true},
                                           {unused, false, false},
                                           {unused, true, false}})
        EXPECT_EQ(m_db.IsExchangeUsed(c.exchange, c.intradayOnly), c.used) << c.exchange << " " << c.intradayOnly;
    ExpectNoMessages();
}

TEST_F(ExchangeLookups, NameByIdAndMissingRows)
{
    const long id = AddExchange("Frankfurt");
    EXPECT_EQ(m_db.GetExchangeName(id), "Frankfurt");
    // An id past the one just handed out gives an empty name, and the later check for messages
    // shows that this is no error.
    EXPECT_EQ(m_db.GetExchangeName(id + 100), "");
    // Id 0 is answered without reading: it works even with no table left.
    m_db.DeleteTableDef("Exchanges");
    EXPECT_EQ(m_db.GetExchangeName(0), "");
    EXPECT_EQ(m_db.GetExchangeName(-4), "");
    // This has to stand before the next two look-ups, since those do read the deleted table and
    // leave messages.
    ExpectNoMessages();
    EXPECT_EQ(m_db.GetExchangeName(id), "");
    EXPECT_FALSE(m_db.IsExchangeUsed(id, false));
    EXPECT_FALSE(foundation::App().Messages().empty()) << "a missing table is reported";
    foundation::App().ClearMessages();
}

} // namespace
