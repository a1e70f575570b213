// The copies of data source and exchange rows the windows read instead of record sets, and the
// rules over a data source's copy that decide where the windows offer it.

#include "UDBGroupsTestFixture.h"

#include "database/common/DataSourceTypes.h"
#include "foundation/dao/DaoException.h"
#include "foundation/time/ExchangeInfo.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using database::DataSourceRow;
using groupstest::DateTime;
using groupstest::DbValue;

// Sources are inserted with plain SQL and exchanges stored through m_db, so the exchange tests
// cover the way out to the tables and back.
class SourceReads : public groupstest::PortfolioFixture {
protected:
    void AddSource(long id, const std::string& name, std::int32_t flags)
    {
        // Sets three columns and leaves the others to the table; a test that needs them fills them
        // with an UPDATE.
        Insert("Data Sources", {{"Data Source ID", DbValue(id)}, {"Name", DbValue(name)}, {"Flags", DbValue(flags)}});
    }
    // Takes a pointer to the id member, so one helper serves source rows and exchange rows alike.
    // The order of the rows is kept, which lets a comparison check the sorting too.
    template <typename Row, typename Id> static std::vector<long> Ids(const std::vector<Row>& rows, Id id)
    {
        std::vector<long> ids;
        for (const Row& row : rows)
            ids.push_back(row.*id);
        return ids;
    }
    long StoreExchange(const std::string& name, std::int32_t weekdays, int openHour)
    {
        database::ExchangeSettings settings{.name = name, .symbolSourceGroupId = 52, .weekdays = weekdays};
        for (int day = 0; day < 7; ++day) {
            // The minute is the index of the day, so the seven opening times differ: with openHour
            // 9, day 3 opens at 09:03. A read that shifted or repeated a day would show. The date
            // is the zero day of DAO times, which leaves just the time of day.
            settings.openTimes[day] = DateTime(1899, 12, 30, openHour, day, 0);
            settings.closeTimes[day] = DateTime(1899, 12, 30, 20, 30, 0);
        }
        settings.zone.m_standardName = "Tokyo Standard Time";
        // Minutes to add to local time to reach UTC, so nine hours ahead of UTC is -540.
        settings.zone.m_rule.bias = -540;
        // The store call fills this in; the tests then read the exchange by the returned id.
        long id = 0;
        EXPECT_EQ(m_db.StoreExchange(id, settings), database::ExchangeCheck::kAccepted) << name;
        return id;
    }
};

TEST_F(SourceReads, DataSourcesComeInTableOrderOrByNameWithEveryColumn)
{
    // The expected lists are exact, so rows that came with the database have to go first.
    m_db.Execute("DELETE FROM [Data Sources]");
    // Ids rise while the names fall, so the two orders are opposite: 20, 21, 22 by table and 22,
    // 21, 20 by name. Sorting by character code would put the capital "Beta" first and give 21,
    // 22, 20.
    AddSource(20, "zeta", DataSourceRow::kFlagEndOfDay);
    AddSource(21, "Beta", DataSourceRow::kFlagIntraday);
    AddSource(22, "alpha", 0);
    // Every text gets a different value, so two swapped columns, such as the two links, cannot
    // pass unnoticed. The line break in the notes has to survive the read.
    m_db.Execute("UPDATE [Data Sources] SET [Notes] = 'Line one.\nLine two.', [Server] = 'feed.example', "
                 "[Link For Info] = 'https://info.example', [Link For Signup] = 'https://signup.example', "
                 "[Delay For EOD] = 45 WHERE [Data Source ID] = 21");

    EXPECT_EQ(Ids(m_db.ReadDataSourceRows(), &DataSourceRow::dataSourceId), (std::vector<long>{20, 21, 22}));
    // As the name column compares: without regard to case.
    EXPECT_EQ(Ids(m_db.ReadDataSourceRowsByName(), &DataSourceRow::dataSourceId), (std::vector<long>{22, 21, 20}));

    const auto beta = m_db.ReadDataSourceRow(21);
    // Stops the test here if the row was not found, since the lines below dereference the result.
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->dataSourceId, 21);
    EXPECT_EQ(beta->name, "Beta");
    EXPECT_EQ(beta->notes, "Line one.\nLine two.");
    EXPECT_EQ(beta->flags, DataSourceRow::kFlagIntraday);
    EXPECT_EQ(beta->server, "feed.example");
    EXPECT_EQ(beta->linkForInfo, "https://info.example");
    EXPECT_EQ(beta->linkForSignup, "https://signup.example");
    EXPECT_EQ(beta->delayForEod, 45);
    EXPECT_FALSE(m_db.ReadDataSourceRow(23));
    EXPECT_FALSE(m_db.ReadDataSourceRow(0)) << "no source";

    // An empty table is a normal answer, an empty list, unlike a table that cannot be read, which
    // throws.
    m_db.Execute("DELETE FROM [Data Sources]");
    EXPECT_TRUE(m_db.ReadDataSourceRows().empty());
    EXPECT_TRUE(m_db.ReadDataSourceRowsByName().empty());
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

TEST_F(SourceReads, ASourcesCopyDecidesWhatItServesAndWhetherItIsReady)
{
    struct Case {
        long id;
        std::int32_t flags;
        std::int32_t kinds;
        bool allowService;
        bool usable;
    };
    // The service source depends on allowService alone. For others, no requested kind means no
    // demand, and one served kind out of several is enough: flags 0x100 pass when both kinds are
    // asked for but fail for intraday alone.
    const Case usable[] = {
        {kSourceSolutionService, 0x100, 0, false, false},
        {kSourceSolutionService, 0x100, 0, true, true},
        {3, 0, 0, false, true},
        {3, 0x100, DataSourceRow::kRequestIntraday | DataSourceRow::kRequestEndOfDay, false, true},
        {3, 0x800, DataSourceRow::kRequestIntraday | DataSourceRow::kRequestEndOfDay, false, true},
        {3, 0x200, DataSourceRow::kRequestIntraday, false, true},
        {3, 0x100, DataSourceRow::kRequestIntraday, false, false},
        {3, 0x800, DataSourceRow::kRequestEndOfDay, false, false},
        {3, 0, DataSourceRow::kRequestIntraday | DataSourceRow::kRequestEndOfDay, false, false},
    };
    for (const Case& c : usable) {
        DataSourceRow row;
        row.dataSourceId = c.id;
        row.flags = c.flags;
        EXPECT_EQ(database::IsUsableFor(row, c.kinds, c.allowService), c.usable)
            << "id " << c.id << " flags " << c.flags << " kinds " << c.kinds;
    }

    // Only source 7 has an account; the account is looked up only for a source that needs one.
    std::vector<long> asked;
    // Notes each id before answering, so the test can see whether the account was asked for as
    // well as what came of it.
    auto hasAccount = [&](long id) {
        asked.push_back(id);
        return id == 7;
    };
    struct Ready {
        long id;
        std::int32_t flags;
        const char* server;
        bool configured;
        bool askedForAccount;
    };
    // Flag 0x1 calls for an account and 0x10 for a server text; with both set, both must be there.
    // Source 7 with 0x11 and no server is not configured, yet its account is still asked for.
    const Ready ready[] = {
        {3, 0, "", true, false},     {3, 0x1, "", false, true},      {7, 0x1, "", true, true},
        {7, 0x11, "", false, true},  {3, 0x10, "host", true, false}, {7, 0x11, "host", true, true},
        {3, 0x10, "", false, false},
    };
    for (const Ready& c : ready) {
        DataSourceRow row;
        row.dataSourceId = c.id;
        row.flags = c.flags;
        row.server = c.server;
        // Each case judges its own lookups, so those of the case before must go.
        asked.clear();
        EXPECT_EQ(database::IsConfigured(row, hasAccount), c.configured) << "id " << c.id << " flags " << c.flags;
        // Comparing the whole list also catches a second lookup or one for the wrong id.
        EXPECT_EQ(asked, c.askedForAccount ? std::vector<long>{c.id} : std::vector<long>{}) << "id " << c.id;
    }
}

TEST_F(SourceReads, ExchangesComeByNameWithTheirCalendarAndZone)
{
    // The series let go of their exchanges first, so no row of [Data] names an exchange that the
    // next statement deletes.
    m_db.Execute("UPDATE [Data] SET [Exchange ID] = 0");
    m_db.Execute("DELETE FROM [Exchanges]");
    // Two separate days, a mask unlike the Monday to Friday one of the other exchange, so a
    // default put in its place would be noticed.
    const std::int32_t weekdays = (CExchangeInfo::kWeekdayBit0 << 1) | (CExchangeInfo::kWeekdayBit0 << 3);
    const long night = StoreExchange("night market", weekdays, 9);
    const long early = StoreExchange("Early Board", CExchangeInfo::kMondayToFriday, 6);

    // "night market" was stored first, so table order would give the reverse of this list.
    EXPECT_EQ(Ids(m_db.ReadExchangeRows(true), &database::ExchangeRow::exchangeId),
              (std::vector<long>{early, night}));

    const auto row = m_db.ReadExchangeRow(night);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->exchangeId, night);
    EXPECT_EQ(row->name, "night market");
    EXPECT_EQ(row->symbolSourceGroupId, 52);
    // The weekdays handed over in the settings come back as the flags of the row.
    EXPECT_EQ(row->flags, weekdays);
    for (int day = 0; day < 7; ++day) {
        EXPECT_EQ(row->openTimes[day].GetHour(), 9) << day;
        EXPECT_EQ(row->openTimes[day].GetMinute(), day) << day;
        EXPECT_EQ(row->closeTimes[day].GetHour(), 20) << day;
        EXPECT_EQ(row->closeTimes[day].GetMinute(), 30) << day;
    }
    EXPECT_EQ(row->zone.m_standardName, "Tokyo Standard Time");
    EXPECT_EQ(row->zone.m_rule.bias, -540);
    // Ids are positive, so the sum plus one is greater than both and cannot belong to a stored
    // exchange.
    EXPECT_FALSE(m_db.ReadExchangeRow(night + early + 1));
    EXPECT_FALSE(m_db.ReadExchangeRow(0));
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

TEST_F(SourceReads, TheSeriesOfAnExchangeInTableOrder)
{
    // Starting from the highest id, the next two numbers are sure to name no existing exchange.
    const long exchange = ScalarLong("SELECT Max([Exchange ID]) FROM [Exchanges]");
    // BBB is added before AAA, so table order and alphabetical order differ and the expected list
    // can tell them apart.
    const long b = AddSeries("BBB", 0x20001, static_cast<std::int32_t>(exchange));
    AddSeries("OTHER", 0x20001, static_cast<std::int32_t>(exchange + 1));
    const long a = AddSeries("AAA", 0x20001, static_cast<std::int32_t>(exchange));
    AddSeries("NONE", 0x20001, 0);

    EXPECT_EQ(m_db.ReadExchangeSeriesIds(exchange), (std::vector<long>{b, a}));
    EXPECT_TRUE(m_db.ReadExchangeSeriesIds(exchange + 2).empty());
}

TEST_F(SourceReads, IntradaySeriesAndWhetherOneStreams)
{
    constexpr std::int32_t kDaily = 0x20001;
    constexpr std::int32_t kFiveMinutes = foundation::kPeriodIntradayBit | 5;
    constexpr std::int32_t kStreams = database::SeriesRow::kFlagStreaming;
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, std::int32_t>> series; // period and flags of each
        bool intraday;
        bool streaming;
    };
    // Streaming counts on an intraday series alone: a daily one with the flag changes nothing,
    // even beside an unmarked intraday one. In the fourth case the marked series stands in the
    // middle, so looking at just the first or last row would miss it.
    const Case cases[] = {
        {"no series", {}, false, false},
        {"daily only, one marked", {{kDaily, kStreams}}, false, false},
        {"intraday, none marked", {{kDaily, kStreams}, {kFiveMinutes, 0}}, true, false},
        {"a later intraday marked", {{kFiveMinutes, 0}, {kFiveMinutes, kStreams}, {kFiveMinutes, 0}}, true, true},
        {"other flags only", {{kFiveMinutes, database::SeriesRow::kFlagUpdateWithGroup}}, true, false},
    };
    // Runs on across the cases, because series of earlier cases stay in the table: the seven added
    // here become S1 to S7 and no symbol repeats.
    int n = 0;
    for (const Case& c : cases) {
        // The series of the cases before become daily ones that do not stream.
        m_db.Execute("UPDATE [Data] SET [Period Flags] = ?, [Flags] = 0", {DbValue(kDaily)});
        for (const auto& [period, flags] : c.series) {
            const long id = AddSeries("S" + std::to_string(++n), period);
            // The flags are written after the series exists, since the AddSeries call above passes
            // just a symbol and a period.
            m_db.Execute("UPDATE [Data] SET [Flags] = ? WHERE [Data ID] = ?", {DbValue(flags), DbValue(id)});
        }
        const database::IntradaySeriesPresence presence = m_db.ReadIntradaySeriesPresence();
        EXPECT_EQ(presence.intraday, c.intraday) << c.what;
        EXPECT_EQ(presence.streaming, c.streaming) << c.what;
    }
}

TEST_F(SourceReads, AFailingDatabaseThrowsInsteadOfAnsweringNothing)
{
    // With the tables renamed, the queries fail in the database itself, which is a different thing
    // from finding no rows.
    for (const char* table : {"Data", "Exchanges", "Data Sources"})
        m_db.Execute(std::string("ALTER TABLE [") + table + "] RENAME TO [" + table + " Away]");
    // The reads are wrapped so that one loop can run them all. The single-row ones would answer an
    // absent id with an empty result, so an exception here comes from the missing table and not
    // from the id.
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"sources", [&] { m_db.ReadDataSourceRows(); }},
        {"sources by name", [&] { m_db.ReadDataSourceRowsByName(); }},
        {"source", [&] { m_db.ReadDataSourceRow(2); }},
        {"exchanges", [&] { m_db.ReadExchangeRows(true); }},
        {"exchange", [&] { m_db.ReadExchangeRow(1); }},
        {"series of an exchange", [&] { m_db.ReadExchangeSeriesIds(1); }},
        {"intraday series", [&] { m_db.ReadIntradaySeriesPresence(); }},
    };
    for (const auto& [what, read] : reads)
        EXPECT_THROW(read(), CDaoException) << what;
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

} // namespace
