/*
 * Tests the look-ups that turn a ticker into a name, a forex pair, a futures contract or trading
 * settings, with the data source number choosing the notation to parse. The fixture keeps a closed
 * database that the look-ups open on demand and close again, while one opened by the caller stays
 * open. Text rules run first or alone where they suffice, and rows add names, quoting direction
 * and contract figures, which the test without a database file separates. Market type and settings
 * travel by reference, so a look-up can fill them whatever it returns.
 */
#include "TDBTestSupport.h"

#include "database/symboldb/TDBDatabase.h"
#include "database/portfolio/values/UDBDataTradingData.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

namespace fs = std::filesystem;

// Data source numbers as the look-ups take them. With kAny the notation is not fixed and the
// symbol's own form has to decide.
constexpr long kAny = 0, kProphet = 2, kESignal = 3, kIQFeed = 4, kYahoo = 7, kIB = 9;

class SymbolLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::App().SetInstallDirectory(tdbtest::BuildDataFolder());
        foundation::App().ClearMessages();
    }
    void TearDown() override
    {
        // No look-up in these tests may leave a message, not even when the database fails to open.
        // The text of the first message is fetched only when the check fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(foundation::App().Messages().empty()) << foundation::App().Messages().front().text;
        foundation::App().SetInstallDirectory({});
        if (!m_scratch.empty())
            fs::remove_all(m_scratch);
    }
    // Month names come from the application, so expected texts are built from the same source
    // instead of a fixed spelling.
    static std::string March() { return foundation::App().GetMonthName(3, true); }

    CTDBDatabase m_db; // closed: every look-up opens it on demand
    fs::path m_scratch;
};

struct TextCase {
    const char* symbol;
    long dataSource;
    const char* expected;
};

TEST_F(SymbolLookups, ForexPairsInEachVendorsNotation)
{
    // The same text can be a pair for one source and nothing for another: "EURUSD" is EUR/USD for
    // kAny but empty for kIQFeed, which needs a leading letter for the venue. An unknown venue
    // letter still gives the pair, marked "(Q?)". A single currency before A0-FX is completed with
    // USD, on the side its row asks for: EUR/USD, but USD/JPY.
    const std::vector<TextCase> cases = {
        {"EURUSD", kAny, "EUR/USD"},
        {"  EURUSD ", kAny, "EUR/USD"},
        {"EUR.USD", kAny, "EUR/USD"},
        {"EUR/USD", kAny, "EUR/USD"},
        {"EURUS1", kAny, ""},
        {"EURUSDX", kAny, ""},
        {"EUR", kAny, ""},
        {"EUR A0-FX", kAny, "EUR/USD"},
        {"EUR A0-FX", kESignal, "EUR/USD"},
        {"JPY A0-FX", kESignal, "USD/JPY"},
        {"EURJPY A0-FX", kESignal, "EUR/JPY"},
        {"GBP A1-FX", kESignal, "GBP/USD (A1)"},
        {"EURUSD-F", kESignal, ""},
        {"HEURUSD", kIQFeed, "EUR/USD (Hot Spot FX)"},
        {"BEURUSD1", kIQFeed, "EUR/USD (Barclays,1)"},
        {"tEURUSD", kIQFeed, "EUR/USD (Tullet)"},
        {"QEURUSD", kIQFeed, "EUR/USD (Q?)"},
        {"EURUSD", kIQFeed, ""},
        {"EUR.USD", kIB, "EUR/USD"},
        {"EUR.US", kIB, ""},
        {"EURUSD", kYahoo, "EUR/USD"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(m_db.ConvertForexSymbol(c.symbol, c.dataSource), c.expected) << c.symbol << " / " << c.dataSource;
    EXPECT_FALSE(m_db.IsOpen()) << "a look-up that opened the database closes it";
}

TEST_F(SymbolLookups, UsdCounterPairsAndCurrencies)
{
    // True needs a recognised pair with USD in second place. "USDJPY" has it first and "EURJPY"
    // lacks it, so both are false.
    EXPECT_TRUE(m_db.IsUsdCounterPair("EURUSD", kAny));
    EXPECT_FALSE(m_db.IsUsdCounterPair("USDJPY", kAny));
    EXPECT_FALSE(m_db.IsUsdCounterPair("EURJPY", kAny));
    EXPECT_FALSE(m_db.IsUsdCounterPair("IBM", kAny)) << "no pair has no US dollar anywhere";
    EXPECT_TRUE(m_db.IsUsdCounterPair("GBP A0-FX", kESignal));
    EXPECT_FALSE(m_db.IsUsdCounterPair("JPY A0-FX", kESignal));

    // The last argument picks the side: true gives the first currency, false the second.
    EXPECT_EQ(m_db.GetForexCurrency("EURJPY", "", kAny, true), "EUR");
    EXPECT_EQ(m_db.GetForexCurrency("EURJPY", "", kAny, false), "JPY");
    // "SPOT" is no pair, so the second text is tried; if that does not help either, the words
    // "Base" and "Counter" take the place of a currency.
    EXPECT_EQ(m_db.GetForexCurrency("SPOT", "GBP.CHF", kAny, false), "CHF");
    EXPECT_EQ(m_db.GetForexCurrency("SPOT", "", kAny, true), "Base");
    EXPECT_EQ(m_db.GetForexCurrency("SPOT", "", kAny, false), "Counter");
    EXPECT_EQ(m_db.GetForexCurrency("SPOT", "GBPCHF", kAny, false), "Counter") << "the fallback needs a separator";
}

TEST_F(SymbolLookups, FuturesRoots)
{
    // For kAny the root is the run of letters before the first other character, so "ESH5" gives
    // "ESH". With kIB the month letter is known to be there and is removed, giving "ES". Letters
    // alone, or a leading digit, give no root.
    const std::vector<TextCase> cases = {
        {"ES H5", kAny, "ES"}, {"ESH5", kAny, "ESH"},      {"@ESH5", kIQFeed, "ES"}, {"+ESH5", kIB, "ES"},
        {"5ES", kAny, ""},     {"ES", kAny, ""},           {"ES", kIQFeed, ""},      {"ES #F", kESignal, "ES"},
        {"ESM5", kIB, "ES"},   {"FGBL Z25", kAny, "FGBL"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(m_db.GetFuturesRoot(c.symbol, c.dataSource), c.expected) << c.symbol << " / " << c.dataSource;
}

TEST_F(SymbolLookups, FuturesContractNames)
{
    const std::string n = "E-mini S&P 500";
    // The expected names are put together at run time, so they sit in the second half of the pair
    // and the inner expected text stays empty. Two-digit years fall in two centuries: H05 is 2005
    // and H99 is 1999. In "ES0503" the digits are year and month, so "ES0513" fails on month 13.
    // An unknown root, a letter that is no month and small letters give an empty name.
    const std::vector<std::pair<TextCase, std::string>> cases = {
        {{"ES #F", kESignal, ""}, n + ", Continuous"},
        {{"ES A0", kESignal, ""}, n + ", Cash/Spot"},
        {{"ES Y0", kAny, ""}, n + ", Cash/Spot"},
        {{"ES H05", kESignal, ""}, n + ", " + March() + " 2005"},
        {{"ES H05", kAny, ""}, n + ", " + March() + " 2005"},
        {{"ES H99", kESignal, ""}, n + ", " + March() + " 1999"},
        {{"ES0503", kProphet, ""}, n + ", " + March() + " 2005"},
        {{"ES0503", kAny, ""}, n + ", " + March() + " 2005"},
        {{"ES1700", kProphet, ""}, n + ", Cont/Adj"},
        {{"ES1600", kProphet, ""}, n + ", Cont/NonAdj"},
        {{"ES12345", kProphet, ""}, ""},
        {{"ES0513", kProphet, ""}, ""},
        {{"@ESH5", kIQFeed, ""}, n + ", Night/Elec., " + March() + " 2005"},
        {{"+ESH5", kIB, ""}, n + ", Combined, " + March() + " 2005"},
        {{"ESH5", kIB, ""}, n + ", " + March() + " 2005"},
        {{"ESA5", kIQFeed, ""}, ""},
        {{"ES H05", kYahoo, ""}, ""},
        {{"ES 5", kESignal, ""}, n},
        {{"XX H05", kESignal, ""}, ""},
        {{"ESH05", kESignal, ""}, ""},
        {{"es h05", kESignal, ""}, ""},
    };
    for (const auto& [c, expected] : cases)
        EXPECT_EQ(m_db.GetFuturesContractName(c.symbol, c.dataSource), expected) << c.symbol << " / " << c.dataSource;
    EXPECT_FALSE(m_db.IsOpen());
}

TEST_F(SymbolLookups, OneDigitYearIsTheNextContractOfItsDecade)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0.
    const int year = local.tm_year + 1900, month = local.tm_mon + 1;
    for (const auto& [letter, contractMonth] : {std::pair{'F', 1}, {'H', 3}, {'Z', 12}}) {
        int expected = 2005;
        // Steps by decades until the contract month is not in the past. In May 2025, "ES H5" is
        // over and moves on to 2035, while "ES Z5" is still 2025. The current month itself counts
        // as not yet over.
        while (expected < year || (expected == year && contractMonth < month))
            expected += 10;
        const std::string symbol = std::string("ES ") + letter + "5";
        EXPECT_EQ(m_db.GetFuturesContractName(symbol, kESignal),
                  "E-mini S&P 500, " + foundation::App().GetMonthName(contractMonth, true) + " " +
                      std::to_string(expected))
            << symbol;
    }
}

struct NameCase {
    const char* symbol;
    // Goes in as the wanted market type, with 0 for unknown; expectedType is what the look-up must
    // have left in its place.
    short marketType;
    long group;
    long dataSource;
    std::string expected;
    short expectedType;
};

TEST_F(SymbolLookups, SecurityNames)
{
    // A market type given by the caller is kept even when no name is found, and a suffix such as
    // -FUT sets the type without a name. The group narrows the search: "SAP" is the ADR without a
    // group, "SAP SE" in group 64 and unknown in group 1. Group 52 hides "^GSPC" for kESignal but
    // not for kYahoo.
    const std::vector<NameCase> cases = {
        {"IBM", 0, 0, kAny, "International Business Machines Corporation", 1},
        {" ibm ", 0, 0, kAny, "International Business Machines Corporation", 1},
        {"IBM-NYSE-STK", 0, 0, kIB, "International Business Machines Corporation (Nyse)", 1},
        {"QQQQQ-NYSE-STK", 0, 0, kIB, " (Nyse)", 1},
        {"SPY-ARCA", 0, 0, kIB, "SPDR S&P 500 ETF Trust (Arca)", 1},
        {"ES-GLOBEX-FUT", 0, 0, kIB, " (Globex)", 5},
        {"EUR.USD-IDEALPRO-CASH", 0, 0, kIB, "EUR/USD (Idealpro)", 4},
        {"SPX--IND", 0, 0, kIB, "", 3},
        {"IBM", 4, 0, kAny, "", 4},
        {"IBM", 5, 0, kAny, "", 5},
        {"IBM", 2, 52, kAny, "", 2},
        {"VFIAX", 0, 0, kAny, "Vanguard 500 Index Fund Admiral Shares", 2},
        {"^DJI", 0, 0, kAny, "Dow Jones Industrial Average", 3},
        {"^GSPC", 0, 52, kYahoo, "S&P 500 Index", 3},
        {"^GSPC", 0, 52, kESignal, "", 0},
        {"^GSPC", 0, 0, kESignal, "S&P 500 Index", 3},
        {"SAP", 0, 0, kAny, "SAP SE ADR", 1},
        {"SAP", 0, 64, kAny, "SAP SE", 1},
        {"SAP", 0, 1, kAny, "", 0},
        {"BMW", 0, 0, kAny, "Bayerische Motoren Werke AG", 1},
        {"EURUSD", 0, 0, kAny, "EUR/USD", 4},
        {"ES H05", 0, 0, kESignal, "E-mini S&P 500, " + March() + " 2005", 5},
        {"ES H05", 1, 0, kESignal, "", 1},
        {"NOPE", 0, 0, kAny, "", 0},
    };
    for (const NameCase& c : cases) {
        // The look-up writes to its type argument, so it gets a copy and the case stays as it is.
        short type = c.marketType;
        EXPECT_EQ(m_db.LookupSymbolName(c.symbol, type, c.group, c.dataSource), c.expected)
            << c.symbol << " group " << c.group << " source " << c.dataSource;
        EXPECT_EQ(type, c.expectedType) << c.symbol << " group " << c.group << " source " << c.dataSource;
    }
    EXPECT_FALSE(m_db.IsOpen());
}

TEST_F(SymbolLookups, AnOpenDatabaseStaysOpen)
{
    // Opened by the caller here, so the look-up below must not close it; closing is for look-ups
    // that opened the database themselves.
    m_db.Open();
    ASSERT_TRUE(m_db.IsOpen());
    short type = 0;
    EXPECT_EQ(m_db.LookupSymbolName("KO", type, 0, kAny), "The Coca-Cola Company");
    EXPECT_TRUE(m_db.IsOpen());
}

TEST_F(SymbolLookups, WithoutTheDatabaseOnlyTheTextRulesApply)
{
    // The new folder holds no database file, so each attempt to open it on demand fails.
    m_scratch = tdbtest::UniqueTempFolder("orvanta-tdb-");
    foundation::App().SetInstallDirectory(m_scratch.string());
    short type = 0;
    EXPECT_EQ(m_db.LookupSymbolName("IBM-NYSE-STK", type, 0, kIB), " (Nyse)");
    EXPECT_EQ(type, 1);
    // The look-up before has set the type to 1; without the reset this call would ask for that
    // type and not find out the market itself.
    type = 0;
    EXPECT_EQ(m_db.LookupSymbolName("EURUSD", type, 0, kAny), "EUR/USD");
    EXPECT_EQ(type, 4);
    EXPECT_EQ(m_db.ConvertForexSymbol("GBP A1-FX", kESignal), "USD/GBP (A1)") << "no row says GBP is quoted as GBP/USD";
    // The contract name begins with text from the futures row, so without a row nothing is left to
    // return, although the month and year could be read.
    EXPECT_EQ(m_db.GetFuturesContractName("ES H05", kESignal), "");
    EXPECT_EQ(m_db.GetStatus(), kKDBFailed);
}

} // namespace

namespace {

// Inherits the closed database, the data folder and the message check from SymbolLookups.
class TradingSettings : public SymbolLookups {
protected:
    // Gives every watched member a value the look-ups would not produce: -7.0 in the figures and
    // bit 0x10 in the flags. Whatever still has it afterwards was left alone.
    CUDBDataTradingData Untouched()
    {
        CUDBDataTradingData f;
        f.m_flags = 0x10;
        f.m_minPriceMovement = f.m_minPriceEquivalent = f.m_bidAskSpread = f.m_marginInitial = f.m_marginMaint = -7.0;
        return f;
    }
};

TEST_F(TradingSettings, UnknownMarketBecomesStock)
{
    CUDBDataTradingData f = Untouched();
    // Market 0 is filled in as 1, while the known type 3 below is kept. In both cases the result
    // is false and the figures are not touched.
    EXPECT_FALSE(m_db.LookupTradingSettings(0, "IBM", kAny, f));
    EXPECT_EQ(f.m_marketType, 1);
    EXPECT_EQ(f.m_minPriceMovement, -7.0);
    f = Untouched();
    EXPECT_FALSE(m_db.LookupTradingSettings(3, "^DJI", kAny, f));
    EXPECT_EQ(f.m_marketType, 3);
    EXPECT_EQ(f.m_marginInitial, -7.0);
}

TEST_F(TradingSettings, ForexPairsGetTheSpreadAndTheUsdCounterFlag)
{
    CUDBDataTradingData f = Untouched();
    // The result is false although members change: spread 5, price movement 0, and bit 0x01 added
    // to the flags, so 0x10 becomes 0x11. "USDJPY" does not have USD second and keeps 0x10.
    EXPECT_FALSE(m_db.LookupTradingSettings(4, "EURUSD", kAny, f));
    EXPECT_EQ(f.m_marketType, 4);
    EXPECT_EQ(f.m_bidAskSpread, 5.0);
    EXPECT_EQ(f.m_minPriceMovement, 0.0);
    EXPECT_EQ(f.m_flags, 0x11);
    EXPECT_EQ(f.m_marginInitial, -7.0) << "other members stay";
    f = Untouched();
    EXPECT_FALSE(m_db.LookupTradingSettings(4, "USDJPY", kAny, f));
    EXPECT_EQ(f.m_flags, 0x10);
}

TEST_F(TradingSettings, FuturesTakeTheContractsFigures)
{
    // Opening it here keeps one connection for the three look-ups below.
    m_db.Open();
    ASSERT_TRUE(m_db.IsOpen());
    CUDBDataTradingData f = Untouched();
    // The result is true only when a contract is found. "@ESH5" leads to the root ES, whose tick
    // of 0.25 is worth 12.5, or 50 for a full point. The spread is not a contract figure and keeps
    // its marker.
    EXPECT_TRUE(m_db.LookupTradingSettings(5, "@ESH5", kIQFeed, f));
    EXPECT_EQ(f.m_marketType, 5);
    EXPECT_DOUBLE_EQ(f.m_minPriceMovement, 0.25);
    EXPECT_DOUBLE_EQ(f.m_minPriceEquivalent, 12.5);
    EXPECT_GT(f.m_marginInitial, 0.0);
    EXPECT_GT(f.m_marginMaint, 0.0);
    EXPECT_EQ(f.m_bidAskSpread, -7.0);

    f = Untouched();
    EXPECT_TRUE(m_db.LookupTradingSettings(5, "FGBL Z25", kAny, f));
    EXPECT_DOUBLE_EQ(f.m_minPriceEquivalent, 10.0);

    f = Untouched();
    // The root QQQ has no contract. Unlike the stock and index cases, which leave the figures
    // alone, a failed futures look-up sets them to 0.
    EXPECT_FALSE(m_db.LookupTradingSettings(5, "QQQ H5", kAny, f));
    EXPECT_EQ(f.m_minPriceMovement, 0.0) << "the figures are cleared when no contract is known";
    EXPECT_EQ(f.m_marginInitial, 0.0);
}

} // namespace
