// The writes of the data editors through the portfolio object: an empty series, a data source's
// settings and connection, an exchange's row and a subgroup. What each stores, what it refuses
// without writing, and the notices it raises.

#include "UDBGroupsTestFixture.h"

#include "database/portfolio/tables/UDBExchangesTable.h"

#include "foundation/time/ExchangeInfo.h"

#include <string>
#include <vector>

namespace {

using database::DataSourceStore;
using database::ExchangeCheck;
using groupstest::DateTime;
using groupstest::DbValue;

// Holds just the three values the tests compare; the defaulted equality lets whole lists be
// checked at once, order included.
struct Notice {
    long long dataId;
    long long groupId;
    unsigned flags;
    bool operator==(const Notice&) const = default;
};

// IDs of [Data Sources] rows the tests expect to find in the fixture's portfolio. The second one's
// name is also used as a clash for the first.
constexpr long kYahoo = 7;
constexpr long kProphet = 2;

// The tests call one write of the portfolio object, then compare stored rows as text, together
// with the messages and series notices the fake services collected. Refusals are checked by a
// snapshot taken before and after. Failures inside the database are provoked with a trigger on a
// chosen table. Notices() and Reported() empty what they read, so each answers only for what
// happened since its last call.
class DataEditorRows : public groupstest::PortfolioFixture {
protected:
    // The base set-up has to come first, as the query needs the open portfolio. The group with the
    // lowest ID serves as parent for the groups the tests add.
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
    }
    // Reading also clears the list. Called as a bare statement, it discards the notices raised
    // while a test was being arranged.
    std::vector<Notice> Notices()
    {
        std::vector<Notice> notices;
        for (const auto& n : m_services.seriesNotices)
            notices.push_back({n.dataId, n.groupId, n.flags});
        m_services.seriesNotices.clear();
        return notices;
    }
    // The rows of the select, columns joined by "|", each row ending in a new line.
    std::string Rows(const std::string& sql)
    {
        // An empty result gives an empty string, and even a single value ends in a new line, which
        // callers must expect or cut off.
        std::string out;
        auto statement = m_db.Connection()->Prepare(sql);
        while (statement->Step()) {
            for (int c = 0; c < statement->ColumnCount(); ++c)
                out += (c ? "|" : "") + std::string(statement->ColumnText(c));
            out += "\n";
        }
        return out;
    }
    // Everything the write may have touched, to show that a refusal left it all as it was.
    std::string Snapshot(const std::string& table) { return Rows("SELECT * FROM [" + table + "] ORDER BY rowid"); }
    // Clears the messages it looked at, so a later call is not answered by an earlier failure.
    bool Reported()
    {
        const bool any = !m_services.Messages().empty();
        m_services.ClearMessages();
        return any;
    }
    // Makes the database itself refuse a write: the trigger fires before the row is touched and
    // RAISE(ABORT) fails the statement. The name is fixed, so only one refusal can stand at a time
    // and AllowAgain must drop it before the next.
    void Refuse(const std::string& table, const char* when)
    {
        m_db.Connection()->Exec("CREATE TRIGGER refuse BEFORE " + std::string(when) + " ON [" + table +
                                "] BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    void AllowAgain() { m_db.Connection()->Exec("DROP TRIGGER refuse"); }

    long m_top = 0;
};

TEST_F(DataEditorRows, AnEmptySeriesIsCreatedWholeInItsGroup)
{
    const long group = m_db.AddGroup("Manual", m_top);
    const long exchange = ScalarLong("SELECT Max([Exchange ID]) FROM [Exchanges]");
    // Drops the notices of the added group, so the list checked below holds only those of the new
    // series.
    Notices();

    // The period flags come back in decimal below: 0x10005 is 65536 + 5 = 65541.
    const long id = m_db.CreateSeries({.ticker = "ACME",
                                       .name = "Acme Corp",
                                       .periodFlags = 0x10005,
                                       .exchangeId = exchange,
                                       .sourceId = kYahoo,
                                       .flags = 0x1,
                                       .marketType = 5,
                                       .groupId = group});
    ASSERT_GT(id, 0);
    const std::string key = std::to_string(id);
    // The joining marks the series for its group's update (0x1000) beside the flags given.
    EXPECT_EQ(Rows("SELECT [Ticker], [Name], [Period Flags], [Exchange ID], [Data Source ID], [Flags] & 255 "
                   "FROM [Data] WHERE [Data ID] = " +
                   key),
              "ACME|Acme Corp|65541|" + std::to_string(exchange) + "|7|1\n");
    EXPECT_EQ(Rows("SELECT [Field ID], [Market Type] FROM [Data Trading] WHERE [Data ID] = " + key), "0|5\n");
    // "Date" has no format. The left join keeps its row and ifnull turns the missing name into an
    // empty last column.
    EXPECT_EQ(Rows("SELECT f.[Name], f.[Type], f.[Origin Flags], ifnull(d.[Name], '') FROM [Fields] f "
                   "LEFT JOIN [Formats] d ON d.[Format ID] = f.[Format ID] WHERE f.[Data ID] = " +
                   key + " ORDER BY f.[Field ID]"),
              "Date|10|1|\nClose|30|1|Price\nHigh|30|1|Price\nLow|30|1|Price\nOpen|30|1|Price\nVolume|30|1|Integer\n");
    // The field rows alone do not prove that the columns exist, so the value table is opened and
    // asked for each of them.
    CUDBSeriesTable values(&m_db, id, 0);
    for (const char* column : {"Close", "High", "Low", "Open", "Volume"})
        EXPECT_TRUE(values.HasField(column)) << column;
    EXPECT_EQ(Rows("SELECT [Group ID] FROM [Data Groups] WHERE [Data ID] = " + key), std::to_string(group) + "\n");
    // The membership, then the new series, once the whole series stands.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, group, 0x1000000}, {id, 0, 0x1}}));

    // Leaves out the name, exchange, source and market type, so the defaults of the settings have
    // to be enough for a series.
    const long named = m_db.CreateSeries({.ticker = "BARE", .periodFlags = 0x20001, .groupId = group});
    ASSERT_GT(named, 0);
    EXPECT_EQ(Rows("SELECT [Name] FROM [Data] WHERE [Data ID] = " + std::to_string(named)), "BARE\n")
        << "without a name the ticker names it";
}

TEST_F(DataEditorRows, ARefusedOrFailedSeriesLeavesNothingBehind)
{
    const long group = m_db.AddGroup("Manual", m_top);
    // Has the ticker and period flags the first case asks for again.
    AddSeries("MSFT", 0x20001);
    Notices();
    const std::vector<std::string> tables = {"Data", "Data Trading", "Fields", "Data Groups"};
    // The list of tables is part of the text, so a value table left behind by a failed creation
    // shows up as a difference, not only leftover rows.
    auto everything = [&] {
        std::string text = Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        for (const std::string& table : tables)
            text += Snapshot(table);
        return text;
    };
    const std::string before = everything();
    struct Case {
        const char* what;
        database::NewSeries series;
        const char* refusingTable; // null: refused before any write
        bool reported;
    };
    // The first four cases break a rule and are turned away silently. The last three pass the
    // checks and fail at a chosen table, so the rows written before that point have to be undone.
    const std::vector<Case> cases = {
        {"the ticker and periodicity of a series",
         {.ticker = "MSFT", .periodFlags = 0x20001, .groupId = group},
         nullptr,
         false},
        {"a comma in the ticker", {.ticker = "A,B", .periodFlags = 0x20001, .groupId = group}, nullptr, false},
        {"a quote in the name",
         {.ticker = "Q", .name = "Say \"hi\"", .periodFlags = 0x20001, .groupId = group},
         nullptr,
         false},
        {"no ticker", {.name = "Nameless", .periodFlags = 0x20001, .groupId = group}, nullptr, false},
        {"the trading row refused", {.ticker = "T1", .periodFlags = 0x20001, .groupId = group}, "Data Trading", true},
        {"a raw field refused", {.ticker = "T2", .periodFlags = 0x20001, .groupId = group}, "Fields", true},
        {"the membership refused, the last step",
         {.ticker = "T3", .periodFlags = 0x20001, .groupId = group},
         "Data Groups",
         true},
    };
    for (const Case& c : cases) {
        if (c.refusingTable)
            Refuse(c.refusingTable, "INSERT");
        // Reported() has to answer for this call alone.
        m_services.ClearMessages();
        EXPECT_EQ(m_db.CreateSeries(c.series), 0) << c.what;
        // The trigger goes before the tables are compared, and the next case can then create its
        // own under the same name.
        if (c.refusingTable)
            AllowAgain();
        EXPECT_EQ(everything(), before) << c.what;
        // A refused request is left to the return value; only a failure of the database raises a
        // message.
        EXPECT_EQ(Reported(), c.reported) << c.what;
        // Holds even when the series stood complete except for its membership: notices wait until
        // nothing can fail any more.
        EXPECT_TRUE(Notices().empty()) << c.what;
    }
    // The value table given back is gone from the cached definitions too: the same series can be
    // created at once.
    const long id = m_db.CreateSeries({.ticker = "T3", .periodFlags = 0x20001, .groupId = group});
    ASSERT_GT(id, 0);
    EXPECT_TRUE(CUDBSeriesTable(&m_db, id, 0).HasField("Volume"));
}

TEST_F(DataEditorRows, ADataSourceTakesTheUsersSettingsUnderANameOfItsOwn)
{
    // Gives the row a server and extra flag bits beforehand, to show which of them survive the
    // store.
    m_db.Execute("UPDATE [Data Sources] SET [Server] = 'feed.example', [Flags] = ? WHERE [Data Source ID] = ?",
                 {DbValue(0x10000311L), DbValue(kYahoo)});
    const std::string columns =
        "SELECT [Name], [Notes], [Flags], [Server], [Link For Info], [Link For Signup], [Delay For EOD] "
        "FROM [Data Sources] WHERE [Data Source ID] = ";
    const std::string yahoo = columns + std::to_string(kYahoo);

    EXPECT_EQ(m_db.StoreDataSourceSettings(kYahoo, {.name = "YAHOO finance",
                                                    .notes = "Free quotes",
                                                    .flags = 0x10000100,
                                                    .linkForInfo = "https://info.example",
                                                    .linkForSignup = "/opt/signup",
                                                    .delayForEod = 45}),
              DataSourceStore::kStored)
        << "its own name, differently written, is no clash";
    // 268435712 is 0x10000100, exactly the flags given. The old 0x10000311 is replaced and not
    // merged, so its bits 0x211 are gone, while the server set above remains.
    EXPECT_EQ(Rows(yahoo), "YAHOO finance|Free quotes|268435712|feed.example|https://info.example|/opt/signup|45\n")
        << "the server is not the configuration's";

    // Taken after the successful store; each refusal and the failed write below must leave the
    // table in this state.
    const std::string all = Snapshot("Data Sources");
    struct Case {
        const char* what;
        long id;
        database::DataSourceSettings settings;
        DataSourceStore answer;
    };
    // The first two cases name an existing source but an unusable name; the last two have a good
    // name and no row to store it in, with 0 treated like any other unknown ID.
    const std::vector<Case> cases = {
        {"another source's name", kYahoo, {.name = "prophet", .delayForEod = 5}, DataSourceStore::kNameTaken},
        {"no name", kYahoo, {.delayForEod = 5}, DataSourceStore::kNameMissing},
        {"no such source", 99, {.name = "New Feed"}, DataSourceStore::kSourceMissing},
        {"no source at all", 0, {.name = "New Feed"}, DataSourceStore::kSourceMissing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_db.StoreDataSourceSettings(c.id, c.settings), c.answer) << c.what;
        EXPECT_EQ(Snapshot("Data Sources"), all) << c.what;
        EXPECT_FALSE(Reported()) << c.what;
    }

    // The name is valid and the source exists, so the call gets as far as the update, fails there
    // and, unlike the refusals above, reports it.
    Refuse("Data Sources", "UPDATE");
    EXPECT_EQ(m_db.StoreDataSourceSettings(kYahoo, {.name = "Changed"}), DataSourceStore::kFailed);
    AllowAgain();
    EXPECT_TRUE(Reported());
    EXPECT_EQ(Snapshot("Data Sources"), all);
    // Nothing drained the list earlier in this test, so this covers the successful store as well:
    // a change to a source's settings raises no series notice.
    EXPECT_TRUE(Notices().empty());
}

TEST_F(DataEditorRows, ADataSourcesConnectionIsWrittenOnlyWhenItChanged)
{
    const std::string prophet =
        "SELECT [Server], [Flags], [Name] FROM [Data Sources] WHERE [Data Source ID] = " + std::to_string(kProphet);
    // The text keeps the new line from Rows, which is why the expected rows below end with the
    // name and add none.
    const std::string name = Rows("SELECT [Name] FROM [Data Sources] WHERE [Data Source ID] = 2");
    const std::int32_t flags =
        static_cast<std::int32_t>(ScalarLong("SELECT [Flags] FROM [Data Sources] WHERE [Data Source ID] = 2"));

    // The flag is added to the stored value, so the server and flags are the only things that may
    // differ; the name is compared to show it is left alone.
    EXPECT_EQ(m_db.StoreDataSourceConnection(kProphet, "quotes.example", flags | 0x100000), DataSourceStore::kStored);
    EXPECT_EQ(Rows(prophet), "quotes.example|" + std::to_string(flags | 0x100000) + "|" + name);
    // A row that would refuse any write shows that the same values write nothing.
    Refuse("Data Sources", "UPDATE");
    // With the trigger in place a write would give kFailed, so kUnchanged proves that none was
    // attempted.
    EXPECT_EQ(m_db.StoreDataSourceConnection(kProphet, "quotes.example", flags | 0x100000),
              DataSourceStore::kUnchanged);
    EXPECT_FALSE(Reported());
    // Different values do reach the row and are refused, which also shows that the trigger was
    // working during the call before.
    EXPECT_EQ(m_db.StoreDataSourceConnection(kProphet, "", flags), DataSourceStore::kFailed);
    EXPECT_TRUE(Reported());
    AllowAgain();
    EXPECT_EQ(Rows(prophet), "quotes.example|" + std::to_string(flags | 0x100000) + "|" + name);
    EXPECT_EQ(m_db.StoreDataSourceConnection(99, "x", 0), DataSourceStore::kSourceMissing);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(DataEditorRows, AnExchangeIsStoredUnderAUniqueNameAndItsRealKey)
{
    // 30 December 1899 is day zero of the OLE date count, so the value holds a time of day and no
    // date.
    auto time = [](int hour, int minute) { return DateTime(1899, 12, 30, hour, minute, 0); };
    database::ExchangeSettings settings{.name = "Night Market", .symbolSourceGroupId = 52};
    // Every day gets times of its own, so a swapped or shifted column would show. Day 3 opens at
    // 3:30 and closes at 20:03, printed below as "3:30-20:3" because the numbers are not padded.
    for (int day = 0; day < 7; ++day) {
        settings.openTimes[day] = time(day, 30);
        settings.closeTimes[day] = time(20, day);
    }
    // Two separate bits, for days 1 and 3; the stored flags are expected to equal this mask and
    // nothing more.
    settings.weekdays = (CExchangeInfo::kWeekdayBit0 << 1) | (CExchangeInfo::kWeekdayBit0 << 3);
    settings.zone.m_standardName = "Tokyo Standard Time";
    // The bias is the number of minutes to add to local time to get UTC, so nine hours ahead is
    // -540.
    settings.zone.m_rule.bias = -540;
    // What the row holds, read back as the program reads it.
    auto stored = [&](long id) {
        // Opens a fresh set on each call, so the text comes from the table and not from values
        // held since the store.
        CUDBExchangesSet set(&m_db);
        set.SetFilterId(CUDBExchangesSet::kExchangeId, id);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return std::string("<none>");
        std::string text = set.m_name + "|" + std::to_string(set.m_symbolSourceGroupId) + "|" +
                           std::to_string(set.m_flags) + "|" + set.m_timeZoneName + "|" + std::to_string(set.m_bias);
        for (int day = 0; day < 7; ++day)
            text += " " + std::to_string(set.m_openTimes[day].GetHour()) + ":" +
                    std::to_string(set.m_openTimes[day].GetMinute()) + "-" +
                    std::to_string(set.m_closeTimes[day].GetHour()) + ":" +
                    std::to_string(set.m_closeTimes[day].GetMinute());
        return text;
    };
    const std::string week = " 0:30-20:0 1:30-20:1 2:30-20:2 3:30-20:3 4:30-20:4 5:30-20:5 6:30-20:6";
    const std::string flags = std::to_string(settings.weekdays);

    // Zero asks for a new row; the ID is passed by reference and receives the key the table gave.
    long id = 0;
    ASSERT_EQ(m_db.StoreExchange(id, settings), ExchangeCheck::kAccepted);
    ASSERT_GT(id, 0);
    EXPECT_EQ(stored(id), "Night Market|52|" + flags + "|Tokyo Standard Time|-540" + week);

    // Differs from the stored name only in case. That clashes with no one but the exchange itself,
    // so the row is updated under the same key.
    settings.name = "NIGHT MARKET";
    settings.symbolSourceGroupId = 0;
    long same = id;
    EXPECT_EQ(m_db.StoreExchange(same, settings), ExchangeCheck::kAccepted);
    EXPECT_EQ(same, id);
    EXPECT_EQ(stored(id), "NIGHT MARKET|0|" + flags + "|Tokyo Standard Time|-540" + week);

    // An exchange deleted meanwhile comes back under the key the table gives it, and the caller
    // learns that key.
    ASSERT_TRUE(m_db.DeleteExchange(id));
    // Works on a copy, as the call overwrites its argument and the old key is needed for the
    // comparisons that follow.
    long gone = id;
    ASSERT_EQ(m_db.StoreExchange(gone, settings), ExchangeCheck::kAccepted);
    EXPECT_NE(gone, id);
    EXPECT_EQ(stored(gone), "NIGHT MARKET|0|" + flags + "|Tokyo Standard Time|-540" + week);
    EXPECT_EQ(stored(id), "<none>");

    const long other = ScalarLong("SELECT Min([Exchange ID]) FROM [Exchanges]");
    const std::string otherName = Rows("SELECT [Name] FROM [Exchanges] WHERE [Exchange ID] = " + std::to_string(other));
    ASSERT_FALSE(otherName.empty());
    // Cuts the new line that Rows puts after the name; with it the name would not match the stored
    // one.
    const std::string taken = otherName.substr(0, otherName.size() - 1);
    // The same name is accepted for the exchange that holds it and taken for anyone else,
    // including a new exchange with ID 0.
    EXPECT_EQ(m_db.CheckExchangeName(gone, "night market"), ExchangeCheck::kAccepted);
    EXPECT_EQ(m_db.CheckExchangeName(0, "night market"), ExchangeCheck::kNameTaken);
    EXPECT_EQ(m_db.CheckExchangeName(other, ""), ExchangeCheck::kNameMissing);

    const std::string all = Snapshot("Exchanges");
    struct Case {
        const char* what;
        long id;
        std::string name;
        std::int32_t weekdays;
        ExchangeCheck answer;
    };
    const std::vector<Case> cases = {
        {"a new exchange under a stored name", 0, "night MARKET", settings.weekdays, ExchangeCheck::kNameTaken},
        {"another exchange's name", gone, taken, settings.weekdays, ExchangeCheck::kNameTaken},
        {"no name", gone, "", settings.weekdays, ExchangeCheck::kNameMissing},
        {"no trading day", gone, "Closed Market", 0, ExchangeCheck::kNoTradingDay},
    };
    for (const Case& c : cases) {
        // Everything but the name and the days stays valid, so each case has a single reason to be
        // refused.
        database::ExchangeSettings changed = settings;
        changed.name = c.name;
        changed.weekdays = c.weekdays;
        long asked = c.id;
        EXPECT_EQ(m_db.StoreExchange(asked, changed), c.answer) << c.what;
        // A refusal must not touch the caller's ID, or a later attempt would address another row.
        EXPECT_EQ(asked, c.id) << c.what;
        EXPECT_EQ(Snapshot("Exchanges"), all) << c.what;
    }
    EXPECT_FALSE(Reported());

    // The name has to be new as well: with the stored one the call would end at the name check and
    // never reach the insert.
    Refuse("Exchanges", "INSERT");
    long refused = 0;
    settings.name = "Refused Market";
    EXPECT_EQ(m_db.StoreExchange(refused, settings), ExchangeCheck::kFailed);
    AllowAgain();
    // The failed insert leaves the ID at zero, so the caller does not hold a key without a row.
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(Reported());
    EXPECT_EQ(Snapshot("Exchanges"), all);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(DataEditorRows, ASubgroupComesLastExpandedAndAnnouncedForItsParent)
{
    const long parent = m_db.AddGroup("Parent", m_top);
    const long first = m_db.AddGroup("First", parent);
    const long second = m_db.AddGroup("Second", parent);
    // A numbering with a gap: the new subgroup still sorts after every sibling.
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Order] = 7 WHERE [Group ID] = ?", {DbValue(second)});
    Notices();

    // The siblings stand at 1 and 7. The new order is the highest plus one, 7 + 1 = 8; counting
    // the siblings would have given 3.
    const long quiet = m_db.AddGroup("Quiet", parent);
    ASSERT_GT(quiet, 0);
    EXPECT_EQ(Rows("SELECT [Name], [Parent ID], [Order], [Flags], [Period Flags], [Sort Field ID] FROM "
                   "[Groups & Portfolios] WHERE [Group ID] = " +
                   std::to_string(quiet)),
              "Quiet|" + std::to_string(parent) + "|8|1|0|0\n");
    // The notice names the parent, whose list of children changed, and not the new group.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, parent, 0x2000000}}));

    // Follows directly on the one before, 8 + 1 = 9, and the first sibling keeps its 1: adding a
    // group does not renumber the others.
    const long told = m_db.AddGroup("Told", parent);
    EXPECT_EQ(ScalarLong("SELECT [Order] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(told)}), 9);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, parent, 0x2000000}}));
    EXPECT_EQ(ScalarLong("SELECT [Order] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(first)}), 1);

    EXPECT_EQ(m_db.AddGroup("a|b", parent), 0);
    EXPECT_TRUE(Notices().empty()) << "a refused name is not announced";
}

} // namespace
