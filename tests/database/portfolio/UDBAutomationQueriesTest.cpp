// The reads the automation objects make of the portfolio: what each answers for a row that is there,
// for one that is not, and that a failing database throws instead of passing for a missing row.

#include "UDBGroupsTestFixture.h"

#include "foundation/dao/DaoException.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using database::SeriesColumn;
using groupstest::DbValue;

class AutomationQueries : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        // Takes the lowest group id as the top group, so the groups the tests add have to come
        // after it.
        m_top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
    }
    // Reads a row's name with a query of its own, so that a listing under test is not checked by
    // itself. The table and column names go into the query text and must be literals of the test;
    // only the id is bound as a parameter.
    std::string TextOf(const std::string& table, const std::string& idColumn, long id)
    {
        CDaoRecordset set(&m_db);
        set.m_filter = "[" + idColumn + "] = ?";
        set.m_filterParams = {DbValue(id)};
        set.Open(kDaoReadOnly | kDaoForwardOnly, "SELECT [Name] FROM [" + table + "]");
        return set.IsEOF() ? std::string("<none>") : set.GetFieldVariantByIndex(0).AsText();
    }
    // Forgets the notices the writes of a test's rows raised, so that the reads' own show.
    void Quiet()
    {
        m_services.seriesNotices.clear();
        m_services.fieldNotices.clear();
    }
    long LastId(const std::string& table, const std::string& idColumn)
    {
        // Gives the newest row only because ids grow with each insert, so it is called right after
        // the insert whose id is wanted.
        return ScalarLong("SELECT Max([" + idColumn + "]) FROM [" + table + "]");
    }
    // The listing holds every row of the table once, and their names never go down.
    void ExpectEveryRowByName(const std::vector<long>& ids, const std::string& table, const std::string& idColumn)
    {
        // An equal count alone would let one row stand in twice for another; together with the
        // duplicate check at the end it proves that each row is listed once.
        EXPECT_EQ(static_cast<long>(ids.size()), Count(table)) << table;
        std::vector<std::string> names;
        for (const long id : ids)
            names.push_back(TextOf(table, idColumn, id));
        // Equal names may stand next to each other. The comparison goes by character code, so
        // capitals come before small letters and "zzz Last" belongs after "ZED".
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << table;
        std::vector<long> sorted = ids;
        // Sorting brings repeated ids together, where adjacent_find can see them: 3, 1, 3 becomes
        // 1, 3, 3. It works on a copy, because the order of the listing itself is under test.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << table;
    }
    long m_top = 0;
};

TEST_F(AutomationQueries, ASeriesColumnIsReadFromTheFixedSetAndAMissingRowIsNoValue)
{
    // The period flags and the 7 passed here are expected back below as the period and exchange
    // columns; the update fills in the rest.
    const long s = AddSeries("KRB", 0x20001, 7);
    const long other = AddSeries("OTH");
    m_db.Execute("UPDATE [Data] SET [Name] = 'Krb Inc', [Flags] = 33, [Data Source ID] = 5, "
                 "[Last File Path] = '/in/krb.csv', [Last File Time] = 45000.5, [Start Date] = 40000.0, "
                 "[End Date] = 41000.0, [Base Conversion Data ID] = ? WHERE [Data ID] = ?",
                 {DbValue(other), DbValue(s)});

    struct Case {
        SeriesColumn column;
        DbValue expected;
    };
    const std::vector<Case> cases = {
        {SeriesColumn::kName, DbValue("Krb Inc")},
        {SeriesColumn::kTicker, DbValue("KRB")},
        {SeriesColumn::kPeriodFlags, DbValue(0x20001L)},
        {SeriesColumn::kFlags, DbValue(33L)},
        {SeriesColumn::kDataSourceId, DbValue(5L)},
        {SeriesColumn::kExchangeId, DbValue(7L)},
        {SeriesColumn::kBaseConversionDataId, DbValue(other)},
        {SeriesColumn::kLastFilePath, DbValue("/in/krb.csv")},
        {SeriesColumn::kLastFileTime, DbValue(45000.5)},
        {SeriesColumn::kStartDate, DbValue(40000.0)},
        {SeriesColumn::kEndDate, DbValue(41000.0)},
    };
    for (const Case& c : cases) {
        DbValue value;
        ASSERT_TRUE(m_db.ReadSeriesColumn(s, c.column, value)) << static_cast<int>(c.column);
        // Numbers, ids and dates all go through the double comparison, so this checks a column's
        // value and not which numeric kind it arrives in.
        if (c.expected.GetKind() == DbValue::Kind::Text)
            EXPECT_EQ(value.AsText(), c.expected.AsText()) << static_cast<int>(c.column);
        else
            EXPECT_DOUBLE_EQ(value.AsDouble(), c.expected.AsDouble()) << static_cast<int>(c.column);

        // Starts with a value on purpose: a missing row must clear the result, or a caller that
        // reuses a variable would take the previous row's value for this one's.
        DbValue missing("left over");
        EXPECT_FALSE(m_db.ReadSeriesColumn(s + 100, c.column, missing)) << static_cast<int>(c.column);
        EXPECT_FALSE(missing.HasValue()) << "no row, no value";
    }

    // An empty column of a row that is there is found, without a value.
    m_db.Execute("UPDATE [Data] SET [Last File Path] = NULL WHERE [Data ID] = ?", {DbValue(s)});
    DbValue path;
    EXPECT_TRUE(m_db.ReadSeriesColumn(s, SeriesColumn::kLastFilePath, path));
    // The return value tells whether the row exists, and HasValue whether the column is filled.
    // Callers need both to tell an empty path from a missing series.
    EXPECT_FALSE(path.HasValue());

    // A value outside the set never becomes query text.
    DbValue value;
    // The cast makes an enumerator that the type does not name. It must be refused with an
    // exception and not with false, which would read as a missing row.
    EXPECT_THROW((void)m_db.ReadSeriesColumn(s, static_cast<SeriesColumn>(99), value), std::invalid_argument);
    EXPECT_TRUE(m_services.seriesNotices.empty()) << "a read announces nothing";
}

TEST_F(AutomationQueries, NamesFindEveryRowThatCarriesThemExactlyInTableOrder)
{
    const long a = AddSeries("AAA");
    const long b = AddSeries("BBB");
    const long c = AddSeries("CCC");
    // The names are set crosswise: "AAA" is the ticker of the first series and the name of the
    // second, so a search in the wrong column returns the wrong id instead of passing by chance.
    // "Shared" sits on the first and third rows, with another between them.
    m_db.Execute("UPDATE [Data] SET [Name] = 'Shared' WHERE [Data ID] IN (?, ?)", {DbValue(a), DbValue(c)});
    m_db.Execute("UPDATE [Data] SET [Name] = 'AAA' WHERE [Data ID] = ?", {DbValue(b)});
    const long stocks = m_db.AddGroup("Stocks", m_top);
    const long sub = m_db.AddGroup("Bonds", stocks);
    // A second "Stocks" two levels below the first shows that group names need not be unique and
    // that the search goes through the whole tree.
    const long twin = m_db.AddGroup("Stocks", sub);
    Insert("Exchanges", {{"Name", DbValue("Kestrel Board")}});
    const long kestrel = LastId("Exchanges", "Exchange ID");
    Quiet();

    EXPECT_EQ(m_db.FindSeriesIdsByTicker("AAA"), std::vector<long>{a}) << "the ticker, not the name";
    EXPECT_EQ(m_db.FindSeriesIdsByName("AAA"), std::vector<long>{b}) << "the name, not the ticker";
    // The ids come in table order, here the order in which the series were added; the comparison
    // of vectors would fail on c, a.
    EXPECT_EQ(m_db.FindSeriesIdsByName("Shared"), (std::vector<long>{a, c}));
    EXPECT_TRUE(m_db.FindSeriesIdsByTicker("AA").empty()) << "no prefix match";
    EXPECT_TRUE(m_db.FindSeriesIdsByName("").empty());

    EXPECT_EQ(m_db.FindGroupIdsByName("Stocks"), (std::vector<long>{stocks, twin})) << "in any branch";
    EXPECT_TRUE(m_db.FindGroupIdsByName("Stock").empty());

    EXPECT_EQ(m_db.FindExchangeIdByName("Kestrel Board"), kestrel);
    // For an exchange the answer is a single id, and 0 stands for none; a mere beginning of the
    // name does not match.
    EXPECT_EQ(m_db.FindExchangeIdByName("Kestrel"), 0);
    EXPECT_EQ(m_db.FindExchangeIdByName(""), 0);
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

TEST_F(AutomationQueries, TheCollectionsListEveryRowByName)
{
    // Added out of alphabetical order, so a listing that came back in id order would fail the
    // check on names.
    AddSeries("ZED");
    AddSeries("ALPHA");
    AddSeries("MID");
    Insert("Exchanges", {{"Name", DbValue("AAA First")}});
    Insert("Exchanges", {{"Name", DbValue("zzz Last")}});
    Insert("Trading Styles", {{"Name", DbValue("Aardvark")}, {"Market Type", DbValue(2L)}});
    Quiet();

    ExpectEveryRowByName(m_db.ListSeriesIdsByName(), "Data", "Data ID");
    ExpectEveryRowByName(m_db.ListExchangeIdsByName(), "Exchanges", "Exchange ID");
    ExpectEveryRowByName(m_db.ListTradingStyleIdsByName(), "Trading Styles", "Trading Style ID");

    // Counts are compared with the starting number, since the database already holds at least the
    // top group before the two are added.
    const long groups = m_db.CountGroups();
    EXPECT_EQ(groups, Count("Groups & Portfolios"));
    m_db.AddGroup("One", m_top);
    m_db.AddGroup("Two", m_top);
    Quiet();
    EXPECT_EQ(m_db.CountGroups(), groups + 2);

    // The common signal analyses come in their order, not in the order they were written.
    m_db.Execute("DELETE FROM [SigAnal Settings]");
    // Written in the order 3, 1, 2, so that a listing in insertion order would begin with "Third"
    // and fail.
    Insert("SigAnal Settings", {{"Order", DbValue(3L)}, {"Name", DbValue("Third")}, {"Flags", DbValue(30L)}});
    Insert("SigAnal Settings", {{"Order", DbValue(1L)}, {"Name", DbValue("First")}, {"Flags", DbValue(10L)}});
    Insert("SigAnal Settings", {{"Order", DbValue(2L)}, {"Name", DbValue("Second")}, {"Flags", DbValue(20L)}});
    using Setting = database::SignalAnalysisSetting;
    // Name and flags are compared as pairs, which also catches flags that end up beside the wrong
    // name.
    EXPECT_EQ(m_db.ListCommonSignalAnalyses(), (std::vector<Setting>{{"First", 10}, {"Second", 20}, {"Third", 30}}));
    m_db.Execute("DELETE FROM [SigAnal Settings]");
    EXPECT_TRUE(m_db.ListCommonSignalAnalyses().empty());
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

TEST_F(AutomationQueries, RowsByIdAnswerFoundOrNotAndTheirColumns)
{
    // Exchanges and data sources: id 0 and an id past the last are not there.
    const long exchange = LastId("Exchanges", "Exchange ID");
    const long source = LastId("Data Sources", "Data Source ID");
    ASSERT_GT(exchange, 0);
    ASSERT_GT(source, 0);
    EXPECT_TRUE(m_db.ExchangeExists(exchange));
    EXPECT_FALSE(m_db.ExchangeExists(exchange + 1));
    EXPECT_FALSE(m_db.ExchangeExists(0));
    EXPECT_TRUE(m_db.DataSourceExists(source));
    EXPECT_FALSE(m_db.DataSourceExists(source + 1));
    EXPECT_FALSE(m_db.DataSourceExists(0));

    Insert("Trading Styles", {{"Name", DbValue("Forex Style")}, {"Market Type", DbValue(3L)}});
    const long forex = LastId("Trading Styles", "Trading Style ID");
    // The market type is written as an empty column, to be told apart from a row that does not
    // exist; both answer 0, so a caller cannot distinguish them by this call.
    Insert("Trading Styles", {{"Name", DbValue("Untyped")}, {"Market Type", DbValue()}});
    const long untyped = LastId("Trading Styles", "Trading Style ID");
    EXPECT_EQ(m_db.GetTradingStyleMarketType(forex), 3);
    EXPECT_EQ(m_db.GetTradingStyleMarketType(untyped), 0) << "an empty market type";
    EXPECT_EQ(m_db.GetTradingStyleMarketType(untyped + 1), 0) << "no such style";

    // Groups: the top group is found with no parent; a missing group answers 0 and false.
    const long stocks = m_db.AddGroup("Stocks", m_top);
    // 65540 does not fit in 16 bits: cut down to a short it would come back as 4, so the case also
    // checks that the full width is kept.
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Period Flags] = 65540 WHERE [Group ID] = ?", {DbValue(stocks)});
    Quiet();
    struct GroupCase {
        const char* what;
        long group;
        bool found;
        long parent;
        std::int32_t period;
    };
    const long missing = stocks + 10;
    // The top group's expected period is read from its own row, so the case holds whatever value
    // the new database gives it.
    const std::vector<GroupCase> groups = {
        {"a subgroup", stocks, true, m_top, 65540},
        {"the top group", m_top, true, 0,
         static_cast<std::int32_t>(
             ScalarLong("SELECT [Period Flags] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(m_top)}))},
        {"no such group", missing, false, 0, 0},
    };
    for (const GroupCase& g : groups) {
        // Starting from 99 shows that both reads write their result in every case: a missing group
        // must set 0 and not leave the old number.
        long parent = 99;
        std::int32_t period = 99;
        EXPECT_EQ(m_db.ReadGroupParentId(g.group, parent), g.found) << g.what;
        EXPECT_EQ(parent, g.parent) << g.what;
        EXPECT_EQ(m_db.ReadGroupPeriodFlags(g.group, period), g.found) << g.what;
        EXPECT_EQ(period, g.period) << g.what;
    }
    // Empties both columns of a group that still exists. The reads must then answer true with 0,
    // unlike the missing group above, which gives 0 with false.
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Period Flags] = NULL, [Parent ID] = NULL WHERE [Group ID] = ?",
                 {DbValue(stocks)});
    long parent = 99;
    std::int32_t period = 99;
    EXPECT_TRUE(m_db.ReadGroupParentId(stocks, parent));
    EXPECT_EQ(parent, 0) << "an empty parent is none";
    EXPECT_TRUE(m_db.ReadGroupPeriodFlags(stocks, period));
    EXPECT_EQ(period, 0);

    // A field's state, whatever its pending deletion; a missing field leaves the state alone.
    const long s = AddSeries("KRB");
    const long f = AddField(s, 0, "Signal", kOriginPrediction | kOriginHasInputs);
    // The pending update of 3 marks a field whose column is queued for dropping. The listings skip
    // such a field, but its state must still be readable.
    m_db.Execute("UPDATE [Fields] SET [Processing Type] = 12, [Pending Update Type] = 3 WHERE [Field ID] = ?",
                 {DbValue(f)});
    Quiet();
    database::FieldStateRow state;
    ASSERT_TRUE(m_db.ReadFieldState(f, state));
    EXPECT_EQ(state.originFlags, kOriginPrediction | kOriginHasInputs);
    EXPECT_EQ(state.processingType, 12);
    // Unlike the group reads, this one must not touch the result when the row is missing, so 7 and
    // 8 have to survive the call.
    database::FieldStateRow untouched{.originFlags = 7, .processingType = 8};
    EXPECT_FALSE(m_db.ReadFieldState(f + 100, untouched));
    EXPECT_EQ(untouched.originFlags, 7u);
    EXPECT_EQ(untouched.processingType, 8);
    EXPECT_TRUE(m_services.seriesNotices.empty());
    EXPECT_TRUE(m_services.fieldNotices.empty());
}

TEST_F(AutomationQueries, TheFieldListingsLeaveOutWhatHasNoColumnToHandOut)
{
    const long s = AddSeries("KRB"); // with its raw "Close"
    const long g = m_db.AddGroup("Stocks", m_top);
    // A field belongs either to a series or to a group, so one of the two ids is 0 in each row.
    struct Row {
        long dataId, groupId;
        const char* name;
        std::uint32_t origin;
        short type;
        short pending;
    };
    // Each special row differs in one respect from a plain raw field, so a wrong listing points to
    // the rule that failed. The listings are expected in the order of these rows, after the
    // "Close" that came with the series.
    const std::vector<Row> rows = {
        {s, 0, "Volume", kOriginRawData, 30, 0},
        {s, 0, "Average", kOriginHasInputs, 30, 0},
        {s, 0, "Note Only", kOriginRawData, 10, 0}, // no value column
        {s, 0, "Fixed", kOriginRawData | kOriginFixed, 30, 0},
        {s, 0, "Dropping", kOriginRawData, 30, 3}, // column queued for dropping
        {0, g, "Group Open", kOriginRawData, 30, 0},
        {0, g, "Group Calc", kOriginHasInputs, 30, 0},
    };
    // The pending update is set in a second step, once AddField has returned the id of the new
    // row.
    for (const Row& r : rows) {
        const long id = AddField(r.dataId, r.groupId, r.name, r.origin, r.type);
        m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = ? WHERE [Field ID] = ?",
                     {DbValue(static_cast<long>(r.pending)), DbValue(id)});
    }
    Quiet();
    using Names = std::vector<std::string>;
    // A fixed field is listed for an export, but never among a client's fields.
    EXPECT_EQ(m_db.ListFieldNames(false, s, false), (Names{"Close", "Volume", "Average"}));
    // With the last argument true only raw data remains, so "Average", which is calculated from
    // inputs, drops out.
    EXPECT_EQ(m_db.ListFieldNames(false, s, true), (Names{"Close", "Volume"}));
    EXPECT_EQ(m_db.ListFieldNames(true, g, false), (Names{"Group Open", "Group Calc"}));
    EXPECT_EQ(m_db.ListFieldNames(true, g, true), (Names{"Group Open"}));

    // Starts with one name to show that the export listing appends to the caller's vector instead
    // of replacing it; for the same reason the vector is cleared before each later call.
    Names raw{"given"};
    EXPECT_TRUE(m_db.ListExportRawFieldNames(false, s, raw));
    EXPECT_EQ(raw, (Names{"given", "Close", "Volume", "Fixed"})) << "appended, fixed raw data included";

    // A raw field waiting for its column update holds the export back and is not listed.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 1 WHERE [Name] = 'Volume'");
    raw.clear();
    // The result is false because of the one waiting field, yet the others are still listed. A
    // caller must check the return value and not just whether names arrived.
    EXPECT_FALSE(m_db.ListExportRawFieldNames(false, s, raw));
    EXPECT_EQ(raw, (Names{"Close", "Fixed"}));
    EXPECT_EQ(m_db.ListFieldNames(false, s, false), (Names{"Close", "Volume", "Average"}))
        << "a client's listing still names it";

    raw.clear();
    EXPECT_TRUE(m_db.ListExportRawFieldNames(true, g, raw));
    EXPECT_EQ(raw, (Names{"Group Open"}));
    raw.clear();
    // A series that does not exist has no field waiting for an update, so the answer is true with
    // nothing listed. True therefore does not prove that there is something to export.
    EXPECT_TRUE(m_db.ListExportRawFieldNames(false, s + 100, raw));
    EXPECT_TRUE(raw.empty());
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

TEST_F(AutomationQueries, AFailingDatabaseThrowsInsteadOfAnsweringNotFound)
{
    const long s = AddSeries("KRB");
    const long f = AddField(s, 0, "Volume", kOriginRawData);
    // Renaming the tables keeps the connection open but makes each query name a table that is no
    // longer there, which is an error of the database and not an empty result.
    for (const char* table :
         {"Data", "Exchanges", "Data Sources", "Trading Styles", "Groups & Portfolios", "Fields", "SigAnal Settings"})
        m_db.Execute(std::string("ALTER TABLE [") + table + "] RENAME TO [" + table + " Away]");

    // Targets for the reads below. The lambdas capture them by reference, so they have to be
    // declared before the list and outlive its calls.
    DbValue value;
    long id = 0;
    std::int32_t flags = 0;
    database::FieldStateRow state;
    std::vector<std::string> names;
    // Without the exception these calls could answer false, 0 or an empty list, exactly what they
    // give for a missing row, and a caller would take a broken database for missing data.
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"series column", [&] { (void)m_db.ReadSeriesColumn(s, SeriesColumn::kName, value); }},
        {"series by ticker", [&] { m_db.FindSeriesIdsByTicker("KRB"); }},
        {"series by name", [&] { m_db.FindSeriesIdsByName("KRB"); }},
        {"series list", [&] { m_db.ListSeriesIdsByName(); }},
        {"exchange list", [&] { m_db.ListExchangeIdsByName(); }},
        {"style list", [&] { m_db.ListTradingStyleIdsByName(); }},
        {"exchange by name", [&] { m_db.FindExchangeIdByName("NYSE"); }},
        {"exchange exists", [&] { (void)m_db.ExchangeExists(1); }},
        {"data source exists", [&] { (void)m_db.DataSourceExists(1); }},
        {"style market type", [&] { m_db.GetTradingStyleMarketType(1); }},
        {"group parent", [&] { (void)m_db.ReadGroupParentId(m_top, id); }},
        {"group period", [&] { (void)m_db.ReadGroupPeriodFlags(m_top, flags); }},
        {"groups by name", [&] { m_db.FindGroupIdsByName("Stocks"); }},
        {"group count", [&] { m_db.CountGroups(); }},
        {"field state", [&] { (void)m_db.ReadFieldState(f, state); }},
        {"signal analyses", [&] { m_db.ListCommonSignalAnalyses(); }},
        {"field names", [&] { m_db.ListFieldNames(false, s, false); }},
        {"raw field names", [&] { (void)m_db.ListExportRawFieldNames(false, s, names); }},
    };
    for (const auto& [what, read] : reads)
        EXPECT_THROW(read(), CDaoException) << what;
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

} // namespace
