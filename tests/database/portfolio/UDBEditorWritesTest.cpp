// The writes the portfolio's editors make through the portfolio object: what each stores and the
// notice it raises.

#include "UDBGroupsTestFixture.h"

#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "foundation/numeric/MissingValue.h"

#include <string>
#include <vector>

namespace {

using database::GroupNameCheck;
using groupstest::DateTime;
using groupstest::DbValue;

// The part of a recorded notice the tests compare: the series or group it is about, with 0 for the
// other, and what changed as flag bits. The defaulted comparison lets whole lists be compared at
// once.
struct Notice {
    long long dataId;
    long long groupId;
    unsigned flags;
    bool operator==(const Notice&) const = default;
};

class EditorWrites : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
    }
    // Hands over the notices recorded so far and empties the list, so a call sees what came since
    // the one before. Called with its result unused, it drops the notices of the set-up. The
    // sender is not carried over.
    std::vector<Notice> Notices()
    {
        std::vector<Notice> notices;
        for (const auto& n : m_services.seriesNotices)
            notices.push_back({n.dataId, n.groupId, n.flags});
        m_services.seriesNotices.clear();
        return notices;
    }
    std::string Text(const std::string& sql, const std::vector<DbValue>& params)
    {
        CDaoRecordset set(&m_db);
        const auto where = sql.find(" WHERE ");
        set.m_filter = sql.substr(where + 7);
        set.m_filterParams = params;
        set.Open(kDaoReadOnly | kDaoForwardOnly, sql.substr(0, where));
        return set.IsEOF() ? std::string("<none>") : set.GetFieldVariantByIndex(0).AsText();
    }
    long GroupLong(const std::string& column, long group)
    {
        return ScalarLong("SELECT [" + column + "] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(group)});
    }
    long SeriesLong(const std::string& column, long dataId)
    {
        return ScalarLong("SELECT [" + column + "] FROM [Data] WHERE [Data ID] = ?", {DbValue(dataId)});
    }
    long m_top = 0;
};

TEST_F(EditorWrites, SeriesSettingsWriteOnlyTheGivenColumnsAndAnnounceWhatChanged)
{
    const long s = AddSeries("KRB", 0x20001, 7);
    // Puts known values beside the exchange 7, so the checks below can tell the columns a write
    // touched from those it left alone.
    m_db.Execute("UPDATE [Data] SET [Data Source ID] = 3, [Flags] = ? WHERE [Data ID] = ?",
                 {DbValue(CUDBDataSet::kFlagGroupUpdatePending), DbValue(s)});
    Notices();

    using database::SeriesSettingsCheck;
    EXPECT_EQ(m_db.StoreSeriesSettings(s, {.flags = CUDBDataSet::kFlagStreaming | CUDBDataSet::kFlagUpdateEndOfDay}),
              SeriesSettingsCheck::kStored);
    EXPECT_EQ(SeriesLong("Flags", s), 0x21);
    EXPECT_EQ(SeriesLong("Exchange ID", s), 7) << "a setting not given stays";
    EXPECT_EQ(SeriesLong("Data Source ID", s), 3);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{s, 0, 0x200000}}));

    // The exchange is given as 0, which is a value to store and not the same as leaving it out.
    EXPECT_EQ(m_db.StoreSeriesSettings(s, {.name = "Krb Inc", .ticker = "KRB2", .exchangeId = 0, .sourceId = 5}),
              SeriesSettingsCheck::kStored);
    EXPECT_EQ(Text("SELECT [Name] FROM [Data] WHERE [Data ID] = ?", {DbValue(s)}), "Krb Inc");
    EXPECT_EQ(Text("SELECT [Ticker] FROM [Data] WHERE [Data ID] = ?", {DbValue(s)}), "KRB2");
    EXPECT_EQ(SeriesLong("Exchange ID", s), 0);
    EXPECT_EQ(SeriesLong("Data Source ID", s), 5);
    EXPECT_EQ(SeriesLong("Flags", s), 0x21);
    // The name and ticker add the bit 0x4 to the 0x200000 that the flags alone raised above. One
    // call gives one notice, however many columns it writes.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{s, 0, 0x200004}}));

    // The last argument holds the notice back; the row is written all the same.
    EXPECT_EQ(m_db.StoreSeriesSettings(s, {.name = "Quiet"}, true), SeriesSettingsCheck::kStored);
    EXPECT_EQ(Text("SELECT [Name] FROM [Data] WHERE [Data ID] = ?", {DbValue(s)}), "Quiet");
    EXPECT_TRUE(Notices().empty()) << "the caller announces a held notice itself";
    EXPECT_EQ(m_db.StoreSeriesSettings(s, {}), SeriesSettingsCheck::kStored);
    EXPECT_TRUE(Notices().empty()) << "nothing given, nothing written";

    // The name rule refuses the whole write; so does a series that is gone.
    struct Refused {
        const char* what;
        long dataId;
        database::SeriesSettings settings;
        SeriesSettingsCheck check;
    };
    // The cases with a bad name or ticker also give a source id. That the source stays 5 shows
    // that one refused setting keeps the others given with it from being stored.
    const std::vector<Refused> refused = {
        {"a name of 256 characters",
         s,
         {.name = std::string(256, 'n'), .sourceId = 9},
         SeriesSettingsCheck::kInvalidName},
        {"a bar in the name", s, {.name = "A|B", .sourceId = 9}, SeriesSettingsCheck::kInvalidName},
        {"a comma in the ticker", s, {.ticker = "A,B", .sourceId = 9}, SeriesSettingsCheck::kInvalidTicker},
        {"an empty ticker", s, {.ticker = "", .sourceId = 9}, SeriesSettingsCheck::kInvalidTicker},
        {"no such series", s + 100, {.name = "Other"}, SeriesSettingsCheck::kSeriesMissing},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(m_db.StoreSeriesSettings(r.dataId, r.settings), r.check) << r.what;
        EXPECT_EQ(Text("SELECT [Name] FROM [Data] WHERE [Data ID] = ?", {DbValue(s)}), "Quiet") << r.what;
        EXPECT_EQ(SeriesLong("Data Source ID", s), 5) << r.what;
        EXPECT_TRUE(Notices().empty()) << r.what;
    }
    const std::string longest(255, 'n');
    EXPECT_EQ(m_db.StoreSeriesSettings(s, {.name = longest}, true), SeriesSettingsCheck::kStored);
    EXPECT_EQ(Text("SELECT [Name] FROM [Data] WHERE [Data ID] = ?", {DbValue(s)}), longest);
}

TEST_F(EditorWrites, AGroupTakesAValidNameNoSiblingCarries)
{
    const long stocks = m_db.AddGroup("Stocks", m_top);
    const long bonds = m_db.AddGroup("Bonds", m_top);
    // Stocks and Bonds are siblings, while Nested lies below Stocks. Names have to differ among
    // siblings, so Nested can take even its parent's name.
    const long nested = m_db.AddGroup("Nested", stocks);
    Notices();
    struct Case {
        long group;
        std::string name;
        GroupNameCheck answer;
        std::string stored;
    };
    // The cases run in order and start from the names the ones before left, with stored as the
    // name expected afterwards.
    const std::vector<Case> cases = {
        {bonds, "STOCKS", GroupNameCheck::kNameTaken, "Bonds"}, // siblings compare without case
        {bonds, "a|b", GroupNameCheck::kInvalidName, "Bonds"},  // the name rule refuses it
        {bonds, "", GroupNameCheck::kInvalidName, "Bonds"},
        {bonds, std::string(256, 'b'), GroupNameCheck::kInvalidName, "Bonds"}, // longer than its column
        {nested, "Stocks", GroupNameCheck::kAccepted, "Stocks"},               // the name of a group elsewhere
        {bonds, "BONDS, Notes", GroupNameCheck::kAccepted, "BONDS, Notes"},    // its own name, commas
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_db.RenameGroup(c.group, c.name), c.answer) << c.name;
        EXPECT_EQ(Text("SELECT [Name] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(c.group)}), c.stored)
            << c.name;
        const std::vector<Notice> expected =
            c.answer == GroupNameCheck::kAccepted ? std::vector<Notice>{{0, c.group, 0x4}} : std::vector<Notice>{};
        EXPECT_EQ(Notices(), expected) << c.name;
    }
    EXPECT_EQ(m_db.RenameGroup(bonds + nested + 100, "Gone"), GroupNameCheck::kGroupMissing);
    // The loop left Bonds named "BONDS, Notes", so Stocks may not take that name in another case.
    EXPECT_EQ(m_db.CheckGroupName(stocks, "bonds, notes"), GroupNameCheck::kNameTaken);
    EXPECT_EQ(m_db.RenameGroup(stocks, "Equities", {.sender = 42}), GroupNameCheck::kAccepted);
    EXPECT_EQ(Text("SELECT [Name] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(stocks)}), "Equities");
    ASSERT_EQ(m_services.seriesNotices.size(), 1u);
    // Read before Notices() is called, since that drops the sender and empties the list. The size
    // is asserted first because front() on an empty vector is undefined.
    EXPECT_EQ(m_services.seriesNotices.front().sender, 42) << "the window that renamed it";
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, stocks, 0x4}}));

    // A new group meets the same rule, whoever adds it: nothing is stored or announced.
    const std::string groups = "SELECT count(*) FROM [Groups & Portfolios] WHERE [Parent ID] = ?";
    const std::string before = Text(groups, {DbValue(m_top)});
    // The last of these is within the length of 255 and is still refused, so length is not the
    // only rule.
    for (const std::string& refused :
         {std::string("a|b"), std::string(), std::string(256, 'b'), std::string(255, '"')}) {
        // AddGroup answers 0 for a refusal. The count under the same parent shows that no row was
        // left behind.
        EXPECT_EQ(m_db.AddGroup(refused, m_top), 0) << refused;
        EXPECT_EQ(Text(groups, {DbValue(m_top)}), before) << refused;
        EXPECT_TRUE(Notices().empty()) << refused;
    }
}

TEST_F(EditorWrites, ADeletedExchangeLeavesNoSeriesPointingAtIt)
{
    const long exchange = ScalarLong("SELECT Max([Exchange ID]) FROM [Exchanges]");
    ASSERT_GT(exchange, 0);
    const long on = AddSeries("ON", 0x20001, static_cast<std::int32_t>(exchange));
    const long off = AddSeries("OFF", 0x20001, static_cast<std::int32_t>(exchange - 1));
    Notices();

    EXPECT_TRUE(m_db.DeleteExchange(exchange));
    EXPECT_EQ(CountById("Exchanges", "Exchange ID", exchange), 0);
    EXPECT_EQ(SeriesLong("Exchange ID", on), 0);
    EXPECT_EQ(SeriesLong("Exchange ID", off), exchange - 1);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{on, 0, 0x200000}}));
}

TEST_F(EditorWrites, GroupDisplayColumnsAreReplacedAndRemovedWithoutGaps)
{
    const long g = m_db.AddGroup("G", m_top);
    // A column from before the write. It must be gone afterwards, as the store replaces the
    // group's whole list.
    Insert("Field Display", {{"Group ID", DbValue(g)}, {"Order", DbValue(1L)}, {"Field ID", DbValue(99L)}});
    Notices();
    auto columns = [&] {
        CDaoRecordset set(&m_db);
        set.m_filter = "[Group ID] = ?";
        set.m_filterParams = {DbValue(g)};
        set.m_sort = "[Order], [Field ID]";
        set.Open(kDaoReadOnly | kDaoForwardOnly, "SELECT [Order], [Field ID], [Width] FROM [Field Display]");
        std::string text;
        for (; !set.IsEOF(); set.MoveNext())
            text += set.GetFieldVariantByIndex(0).AsText() + ":" + set.GetFieldVariantByIndex(1).AsText() + ":" +
                    set.GetFieldVariantByIndex(2).AsText() + " ";
        // Appends the place of the inherited block, as removing a column can move it too.
        return text + "parent@" + std::to_string(GroupLong("Parent Display Order", g));
    };

    portfoliorows::AddFieldsWithIds(m_db, {11, 12, 13});
    ASSERT_TRUE(m_db.StoreGroupDisplayFields(g, {{11, 35}, {12, 75}, {13, 35}}, 2));
    EXPECT_EQ(columns(), "1:11:35 2:12:75 3:13:35 parent@2");

    // Field 12 stands at 2. Field 13 moves from 3 to 2 and the inherited block from 2 to 1, so no
    // place is left empty.
    m_db.RemoveGroupDisplayField(g, 12);
    EXPECT_EQ(columns(), "1:11:35 2:13:35 parent@1") << "the columns after it and the inherited block move up";
    // Field 13 now stands at 2 and the inherited block at 1. The block lies before the gap, so it
    // keeps its place.
    m_db.RemoveGroupDisplayField(g, 13);
    EXPECT_EQ(columns(), "1:11:35 parent@1") << "an inherited block before the column stays";
    m_db.RemoveGroupDisplayField(g, 77);
    EXPECT_EQ(columns(), "1:11:35 parent@1") << "a field the group does not show changes nothing";
    // Neither the store nor the three removals raised a notice, so a caller who wants one has to
    // raise it.
    EXPECT_TRUE(Notices().empty());
}

TEST_F(EditorWrites, SubgroupsAreNumberedInTheGivenOrder)
{
    const long a = m_db.AddGroup("A", m_top);
    const long b = m_db.AddGroup("B", m_top);
    const long c = m_db.AddGroup("C", m_top);
    Notices();
    // The position in the list becomes the Order, counted from 1: c, a, b get 1, 2, 3. One notice
    // goes to the parent, not one to each subgroup.
    ASSERT_TRUE(m_db.StoreSubgroupOrder(m_top, {c, a, b}));
    EXPECT_EQ(GroupLong("Order", c), 1);
    EXPECT_EQ(GroupLong("Order", a), 2);
    EXPECT_EQ(GroupLong("Order", b), 3);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, m_top, 0x2000000}}));
    ASSERT_TRUE(m_db.StoreSubgroupOrder(m_top, {a, b, c}));
    EXPECT_EQ(GroupLong("Order", a), 1);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, m_top, 0x2000000}}));
}

TEST_F(EditorWrites, AViewTakesTheNameAsAValue)
{
    const long s = AddSeries("S");
    Insert("Data Views", {{"Data ID", DbValue(s)}, {"Name", DbValue(std::string("Old"))}});
    const long view = ScalarLong("SELECT Max([Data View ID]) FROM [Data Views]");
    // The quote, the bracket, WHERE and the comment dashes would change a statement the name was
    // pasted into. Taken as a value, it has to come back character for character.
    const std::string name = "x'] WHERE 0; --";
    m_db.RenameDataView(view, name);
    EXPECT_EQ(Text("SELECT [Name] FROM [Data Views] WHERE [Data View ID] = ?", {DbValue(view)}), name);
}

// The one writer of a bar's value, for the spreadsheet and automation alike: each answer agrees
// with what the bar holds afterwards.
TEST_F(EditorWrites, ASeriesValueIsStoredExactlyWhenTheAnswerSaysSo)
{
    const long s = AddSeries("S");
    AddField(s, 0, "Avg", kOriginFunction);
    const std::string table = CUDBSeriesTable::TableNameFor(s, 0);
    {
        // The series table is made in a block of its own, so the object is gone before rows are
        // added to the same table by plain inserts.
        CUDBSeriesTable values(&m_db, s, 0);
        ASSERT_TRUE(values.OpenOrCreate(true, 0));
        // "Avg" gets a real column, so a refusal to write it comes from its being computed and not
        // from a missing column.
        ASSERT_TRUE(values.AddFieldColumn("Avg", kFieldTypeValue));
    }
    for (const int day : {5, 7})
        Insert(table,
               {{"Date", DbValue(DateTime(2004, 1, day).Value())}, {"Close", DbValue(1.0)}, {"Avg", DbValue(1.0)}});
    // What the bars hold, date by date: "Close/Avg" per bar, "NULL" for an empty cell.
    auto bars = [&] {
        std::string text;
        for (const int day : {5, 7})
            for (const char* column : {"Close", "Avg"}) {
                CDaoRecordset set(&m_db);
                set.m_filter = "[Date] = ?";
                set.m_filterParams = {DbValue(DateTime(2004, 1, day).Value())};
                set.Open(kDaoReadOnly | kDaoForwardOnly, std::string("SELECT [") + column + "] FROM [" + table + "]");
                const DbValue value = set.GetFieldVariantByIndex(0);
                text += (value.HasValue() ? value.AsText() : std::string("NULL")) + (column[0] == 'C' ? "/" : " ");
            }
        return text;
    };
    struct Case {
        const char* what;
        long dataId;
        std::string field;
        DateTime date;
        double value;
        int grantReads; // -1: every read lock granted
        bool written;
        const char* bars;
    };
    // The cases share the two bars, and the text is what they hold after the case: 42.5 from the
    // first stays through the rest. The missing value is a real write: it answers true and leaves
    // the cell NULL. The name with brackets has to be refused as no field, since pasted into a
    // statement it would close the column name early.
    const std::vector<Case> cases = {
        {"a raw field's bar", s, "Close", DateTime(2004, 1, 5), 42.5, -1, true, "42.5/1 1/1 "},
        {"no bar at the date", s, "Close", DateTime(2004, 1, 6), 7.0, -1, false, "42.5/1 1/1 "},
        {"a computed field", s, "Avg", DateTime(2004, 1, 7), 3.0, -1, false, "42.5/1 1/1 "},
        {"a name closing its brackets", s, "Close] = 0, [Close", DateTime(2004, 1, 5), 1.0, -1, false, "42.5/1 1/1 "},
        {"no field name", s, "", DateTime(2004, 1, 5), 1.0, -1, false, "42.5/1 1/1 "},
        {"no date", s, "Close", DateTime(0.0), 1.0, -1, false, "42.5/1 1/1 "},
        {"no series", 0, "Close", DateTime(2004, 1, 5), 1.0, -1, false, "42.5/1 1/1 "},
        {"the series' lock refused", s, "Close", DateTime(2004, 1, 7), 9.0, 0, false, "42.5/1 1/1 "},
        {"the missing value", s, "Close", DateTime(2004, 1, 7), foundation::kMissingValue, -1, true, "42.5/1 NULL/1 "},
    };
    for (const Case& c : cases) {
        // -1 grants the reads and 0 refuses them, which is how the lock case fails for a bar that
        // exists.
        m_services.m_grantReads = c.grantReads;
        EXPECT_EQ(m_db.StoreSeriesValue(c.dataId, c.field, c.date, c.value), c.written) << c.what;
        // Granted again before bars() reads, so the refusal affects the write alone.
        m_services.m_grantReads = -1;
        EXPECT_EQ(bars(), c.bars) << c.what;
    }
}

TEST_F(EditorWrites, SortOrdersOfMembersAndOfTheGroup)
{
    const long g = m_db.AddGroup("G", m_top);
    const long a = AddSeries("A");
    const long b = AddSeries("B");
    ASSERT_TRUE(m_db.AddSeriesToGroup(a, g, 0, 0));
    ASSERT_TRUE(m_db.AddSeriesToGroup(b, g, 0, 0));
    auto place = [&](long dataId) {
        return ScalarLong("SELECT [Last Sort Order] FROM [Data Groups] WHERE [Group ID] = ? AND [Data ID] = ?",
                          {DbValue(g), DbValue(dataId)});
    };
    // Members are placed from 0, while the subgroups in the earlier test are numbered from 1.
    m_db.StoreMemberSortOrder(g, {b, a});
    EXPECT_EQ(place(b), 0);
    EXPECT_EQ(place(a), 1);

    // Bits beside the direction bit are set first to show that they survive: 0x1001 becomes 0x1011
    // when true sets 0x10, and false brings back 0x1001.
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Flags] = ? WHERE [Group ID] = ?", {DbValue(0x1001L), DbValue(g)});
    m_db.StoreGroupSortField(g, 55, true);
    EXPECT_EQ(GroupLong("Sort Field ID", g), 55);
    EXPECT_EQ(GroupLong("Flags", g), 0x1011) << "only the direction bit changes";
    m_db.StoreGroupSortField(g, 0, false);
    EXPECT_EQ(GroupLong("Sort Field ID", g), 0);
    EXPECT_EQ(GroupLong("Flags", g), 0x1001);
}

} // namespace
