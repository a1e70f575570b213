/*
 * Checks the table of profit options and the step from one of its rows to the settings of a
 * trading style. The fixture creates the options table and a fields table with two known rows,
 * because the conversion looks up the row's trade field ids there to get names. The trade type is
 * split into a direction and an offset, and the offset goes to each price field found.
 */
#include "UDBDataTestFixture.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBProfitOptionsTable.h"

namespace {

using namespace udbtest;

const TableHistory kProfitOptions{R"(Data ID INTEGER
Group ID INTEGER
Field ID INTEGER
Start Date DATETIME REAL
End Date DATETIME REAL
Investment DOUBLE
Commission DOUBLE
Trade Type SMALLINT
Benchmark Data ID INTEGER
Trade Field ID:0 INTEGER
Trade Field ID:1 INTEGER
Trade Field ID:2 INTEGER
Trade Field ID:3 INTEGER
Trade Field ID:4 INTEGER
)",
                                  {{"Field ID", 13}, {"Benchmark Data ID", 22}}};
UDB_LAYOUT_CASES(ProfitOptions, CUDBProfitOptionsTable, kProfitOptions);

class UDBProfitOptions : public PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        Create<CUDBProfitOptionsTable>();
        Create<CUDBFieldsTable>();
        CUDBFieldsSet fields(&m_db);
        fields.Open();
        // The order matters: "Close" gets id 1 and "Open" id 2, and the trade field ids in the
        // tests refer to those numbers.
        for (const char* name : {"Close", "Open"}) {
            fields.AddNew();
            fields.m_dataID = 1;
            fields.m_name = name;
            fields.Update();
        }
    }
};

TEST_F(UDBProfitOptions, ANewRowHoldsTheOldDefaults)
{
    CUDBProfitOptionsSet set(&m_db);
    set.Open();
    set.AddNew();
    set.m_fieldId = 4;
    set.Update();
    set.Requery();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_investment, 10000.0);
    EXPECT_EQ(set.m_commission, 10.0);
    EXPECT_EQ(set.m_tradeType, 3);
    EXPECT_EQ(set.m_startDate, foundation::DateTime(0.0));
    EXPECT_EQ(set.m_tradeFieldIds, (std::array<std::int32_t, 5>{}));
    // All five trade field ids are 0, which names no field, so the list of trading prices is
    // empty.
    const auto settings = set.GetTradingStyleSettings();
    EXPECT_EQ(settings.directionFlags, 3);
    EXPECT_TRUE(settings.tradingPrices.empty());
}

TEST_F(UDBProfitOptions, ARowBecomesTradingStyleSettings)
{
    // The trade type holds two things: 0x1000 sets the offset to 1, and the rest is the direction.
    // 0x1003 gives direction 3 with offset 1. Only 1, 2 and 3 come out as directions: 7 gives 0,
    // not the 3 that masking its low two bits would leave.
    const struct {
        short tradeType;
        std::int32_t direction;
        short offset;
    } cases[] = {{0x1001, 1, 1}, {0x0002, 2, 0}, {0x1003, 3, 1}, {0x0000, 0, 0}, {0x0007, 0, 0}};
    CUDBProfitOptionsSet set(&m_db);
    for (const auto& c : cases) {
        set.m_investment = 2500.0;
        set.m_commission = 7.5;
        set.m_benchmarkDataId = 6;
        set.m_startDate = foundation::DateTime(2001, 2, 3);
        set.m_endDate = foundation::DateTime(2002, 2, 3);
        set.m_tradeType = c.tradeType;
        // Zeros and the unknown id are skipped, and the others keep their order in the row: 2
        // gives "Open", then 1 gives "Close", not the order of their ids.
        set.m_tradeFieldIds = {2, 0, 99, 1, 0}; // 99 names no field any more
        const auto settings = set.GetTradingStyleSettings();
        EXPECT_EQ(settings.investment, 2500.0);
        EXPECT_EQ(settings.minimumCommission, 7.5);
        EXPECT_EQ(settings.benchmarkDataId, 6);
        EXPECT_EQ(settings.directionFlags, c.direction) << c.tradeType;
        EXPECT_EQ(settings.usageDates.m_startDate, foundation::DateTime(2001, 2, 3));
        EXPECT_EQ(settings.usageDates.m_endDate, foundation::DateTime(2002, 2, 3));
        const CUDBTradingFieldsList expected{{0, "Open", c.offset}, {0, "Close", c.offset}};
        EXPECT_EQ(settings.tradingPrices, expected) << c.tradeType;
    }
}

} // namespace
