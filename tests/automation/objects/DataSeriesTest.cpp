/*
 * Checks the properties of a data series object against the database rows behind it. An object
 * holds just the id it was bound to and can outlive its row, so the tests tell three states apart:
 * not bound, bound to a row, and bound to a row that is gone. Values are put through the object
 * and read back, and some rows are changed directly in the database to reach states the object
 * itself would not produce.
 */
#include "AutomationFixture.h"

#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQExchange.h"
#include "automation/objects/portfolio/AutoVQGroup.h"

#include <cfloat>

namespace automationtest {
namespace {

using namespace automation;
using Series = CAutoVQDataSeries;

class DataSeriesTest : public AutomationTest {
protected:
    Series Bound(long id)
    {
        Series series(m_host);
        series.SetID(id);
        return series;
    }
};

// Without an id, numbers and puts answer E_NOTIMPL, but reading the name succeeds with an empty
// text. The value -1 stands for "not bound", so SetID refuses it and GetID reports it.
TEST_F(DataSeriesTest, AnUnboundObjectAnswersNotImplementedExceptForItsTexts)
{
    Series series(m_host);
    long value = 7;
    std::string name = "stale";
    EXPECT_EQ(series.get_DataSource(value), E_NOTIMPL);
    EXPECT_EQ(series.get_Name(name), S_OK);
    EXPECT_EQ(name, "");
    EXPECT_EQ(series.put_Name("x"), E_NOTIMPL);
    EXPECT_EQ(series.SetID(-1), E_FAIL);
    EXPECT_EQ(series.get_MarketType(value), E_NOTIMPL);
    series.GetID(value);
    EXPECT_EQ(value, -1);
}

TEST_F(DataSeriesTest, TradingValuesStartMissingAndOneValueServesPipSizeAndTickSize)
{
    Series series = Bound(AddSeries("EURUSD"));
    // DBL_MIN marks a value that is missing. A series without trading values still answers S_OK,
    // so a caller has to compare with the marker and cannot rely on the result code.
    for (const auto index : {Series::kBidAskSpread, Series::kMarginInitial, Series::kMinPriceMovement,
                             Series::kMinPriceEquivalent, Series::kMarginMaint}) {
        double value = 0.0;
        EXPECT_EQ(series.GetTradingValue(index, value), S_OK);
        EXPECT_EQ(value, DBL_MIN);
    }
    long market = -1, localisation = -1;
    series.get_MarketType(market);
    series.get_ForexLocalization(localisation);
    EXPECT_EQ(market, 0);
    EXPECT_EQ(localisation, 0);

    EXPECT_EQ(series.PutTradingValue(Series::kBidAskSpread, 1.5), S_OK);
    double spread = 0.0;
    series.GetTradingValue(Series::kBidAskSpread, spread);
    EXPECT_EQ(spread, 1.5);
    series.get_MarketType(market);
    EXPECT_EQ(market, 1); // the first put creates the row as "Stock/ETF"
    // The setting is stored as on or off, so 5 is read back as 1.
    EXPECT_EQ(series.put_ForexLocalization(5), S_OK);
    series.get_ForexLocalization(localisation);
    EXPECT_EQ(localisation, 1);
    EXPECT_EQ(series.put_MarketType(3), S_OK);
    series.get_MarketType(market);
    EXPECT_EQ(market, 3);
}

TEST_F(DataSeriesTest, PeriodFlagsGiveTypeAndBarLength)
{
    struct Case {
        std::int32_t period;
        long type;
        short minutes;
    };
    // Daily periods count 1440 minutes, so 0x20007 gives 7 * 1440 = 10080. The period 0x2001E
    // gives 30240, which is 21 * 1440 and not 30 * 1440 = 43200, a number that would not fit the
    // 16-bit short. The last case has no fixed length and answers 0.
    const Case cases[] = {{0x20001, 1, 1440}, {0x20007, 2, 10080}, {0x2001E, 3, 30240},
                          {0x10005, 0, 5},    {0x1000F, 0, 15},    {0x28001, 4, 0}};
    int n = 0;
    for (const Case& c : cases) {
        // The running number gives each period a series of its own. With a shared name the cases
        // could meet the same row.
        Series series = Bound(m_db.FindOrAddSeries("P" + std::to_string(n++), c.period, true));
        long type = -1;
        short minutes = -1;
        EXPECT_EQ(series.get_PeriodType(type), S_OK);
        EXPECT_EQ(series.get_PeriodWidth(minutes), S_OK);
        EXPECT_EQ(type, c.type) << std::hex << c.period;
        EXPECT_EQ(minutes, c.minutes) << std::hex << c.period;
    }
}

// A ticker may be used once among series of the same period, and a series may be given the ticker
// it already has. Empty texts are refused for ticker and name alike.
TEST_F(DataSeriesTest, TickersStayUniqueWithinAPeriodAndNamesNeedText)
{
    const long ibm = AddSeries("IBM");
    AddSeries("MSFT");
    const long weekly = m_db.FindOrAddSeries("AAPL", 0x20007, true);
    Series series = Bound(ibm);
    EXPECT_EQ(series.put_Symbol("IBM"), S_OK);
    EXPECT_EQ(series.put_Symbol("MSFT"), E_INVALIDARG);
    EXPECT_EQ(series.put_Symbol(""), E_INVALIDARG);
    // The ticker of a series of another period is free for this one.
    EXPECT_EQ(series.put_Symbol("AAPL"), S_OK);
    std::string text;
    series.get_Symbol(text);
    EXPECT_EQ(text, "AAPL");
    // Makes sure that the weekly series is a different row, since otherwise taking its ticker
    // would prove nothing.
    EXPECT_NE(weekly, ibm);

    EXPECT_EQ(series.put_Name(""), E_INVALIDARG);
    EXPECT_EQ(series.put_Name("International Business Machines"), S_OK);
    series.get_Name(text);
    EXPECT_EQ(text, "International Business Machines");
}

TEST_F(DataSeriesTest, DataRowPropertiesOfADeletedSeriesAnswerObjectRequired)
{
    const long id = AddSeries("GONE");
    Series series = Bound(id);
    EXPECT_EQ(series.put_StreamIntradayData(true), S_OK);
    bool stream = false;
    series.get_StreamIntradayData(stream);
    EXPECT_TRUE(stream);
    EXPECT_EQ(series.put_LastImportFilePath("/data/gone.csv"), S_OK);
    std::string path;
    series.get_LastImportFilePath(path);
    EXPECT_EQ(path, "/data/gone.csv");
    long samples = 5;
    // A series without bars has no sample count. The call fails and must not leave the 5 behind.
    EXPECT_EQ(series.get_TotalSamples(samples), E_FAIL);
    EXPECT_LE(samples, 0);

    // The row is removed behind the object's back, so each later call has to find out for itself
    // that it is gone.
    m_db.Execute("DELETE FROM [Data] WHERE [Data ID] = ?", std::vector<foundation::DbValue>{id});
    double date = 1.0;
    std::string text = "stale";
    long value = 0;
    EXPECT_EQ(series.get_FirstDate(date), E_OBJECT_REQUIRED);
    EXPECT_EQ(series.put_DataSource(3), E_OBJECT_REQUIRED);
    EXPECT_EQ(series.get_StreamIntradayData(stream), E_OBJECT_REQUIRED);
    EXPECT_EQ(series.get_Name(text), E_OBJECT_REQUIRED);
    // The text is emptied even though the call failed, so no stale name is left with the caller.
    EXPECT_EQ(text, "");
    EXPECT_EQ(series.get_DataSource(value), E_OBJECT_REQUIRED);
}

TEST_F(DataSeriesTest, DeletingTheSeriesLeavesAnObjectThatFindsNoRow)
{
    const long id = AddSeries("DEL");
    const long kept = AddSeries("KEEP");
    Series series = Bound(id);
    // The start lies after the end, which is refused instead of being swapped.
    EXPECT_EQ(series.RemoveDateRange(40010.0, 40000.0), E_FAIL); // an inverted range
    EXPECT_EQ(series.Delete(), S_OK);
    long value = 0;
    series.GetID(value);
    // Deleting does not unbind the object. It keeps its id, so later calls answer
    // E_OBJECT_REQUIRED, while the object without an id at the end answers E_NOTIMPL.
    EXPECT_EQ(value, id);
    std::string name;
    EXPECT_EQ(series.get_Name(name), E_OBJECT_REQUIRED);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Data] WHERE [Data ID] = ?", {kept}), 1);
    EXPECT_EQ(Series(m_host).Delete(), E_NOTIMPL);
}

TEST_F(DataSeriesTest, ExchangeConversionSeriesAndParentGroups)
{
    const long id = AddSeries("SAP");
    const long other = AddSeries("EURUSD");
    const long group = AddGroup("Europe");
    AddMember(id, group);
    Series series = Bound(id);

    std::shared_ptr<CAutoVQExchange> exchange;
    // An exchange id of 0 means that none is set, and reading it then fails.
    m_db.Execute("UPDATE [Data] SET [Exchange ID] = 0 WHERE [Data ID] = ?", std::vector<foundation::DbValue>{id});
    EXPECT_EQ(series.get_Exchange(exchange), E_FAIL);
    CAutoVQExchange xetra(m_host);
    xetra.SetID(AddExchange("Xetra"));
    EXPECT_EQ(series.put_Exchange(nullptr), E_INVALIDARG);
    EXPECT_EQ(series.put_Exchange(&xetra), S_OK);
    ASSERT_EQ(series.get_Exchange(exchange), S_OK);
    EXPECT_EQ(exchange->BoundId(), xetra.BoundId());

    std::shared_ptr<Series> conversion;
    // Having no conversion series is a normal state: the call succeeds with a null pointer, so
    // callers must test the pointer as well as the result.
    EXPECT_EQ(series.get_ForexConversionDataSeries(conversion), S_OK);
    EXPECT_EQ(conversion, nullptr);
    const Series euro = Bound(other);
    EXPECT_EQ(series.SetForexConversionDataSeries(&euro), S_OK);
    ASSERT_EQ(series.get_ForexConversionDataSeries(conversion), S_OK);
    EXPECT_EQ(conversion->BoundId(), other);
    // Null clears the conversion series, whereas put_Exchange above refuses null.
    EXPECT_EQ(series.SetForexConversionDataSeries(nullptr), S_OK);
    EXPECT_EQ(series.get_ForexConversionDataSeries(conversion), S_OK);
    EXPECT_EQ(conversion, nullptr);

    std::shared_ptr<CAutoVQGroupCollection> groups;
    ASSERT_EQ(series.get_ParentGroups(groups), S_OK);
    ASSERT_EQ(groups->Items().size(), 1u);
    EXPECT_EQ(groups->Items()[0]->BoundId(), group);
    // A series in no group gets an empty collection, not a null one or an error.
    ASSERT_EQ(Bound(other).get_ParentGroups(groups), S_OK);
    EXPECT_TRUE(groups->Items().empty());
}

} // namespace
} // namespace automationtest
