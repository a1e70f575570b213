// The saved views, messages, notes and lists the windows read as copies from the portfolio object.

#include "UDBGroupsTestFixture.h"

#include "database/portfolio/values/UDBFieldGeneticData.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using foundation::DateTime;
using groupstest::DbValue;

class PortfolioListReads : public groupstest::PortfolioFixture {
protected:
    // Inserts just the columns that the order of the lists depends on. The id is read back as the
    // highest one in the table, which fits only as long as this runs directly after the insert.
    long AddView(long dataId, const std::string& name, short source, short restoreOrder)
    {
        Insert("Data Views", {{"Data ID", DbValue(dataId)},
                              {"Name", DbValue(name)},
                              {"Source", DbValue(static_cast<long>(source))},
                              {"Restore Order", DbValue(static_cast<long>(restoreOrder))}});
        return ScalarLong("SELECT Max([Data View ID]) FROM [Data Views]");
    }
    // Reduces the rows to their ids, so that selection and order can be compared in one step.
    // Names would not do, as several views share one.
    static std::vector<long> ViewIds(const std::vector<database::SavedViewRow>& rows)
    {
        std::vector<long> ids;
        for (const auto& row : rows)
            ids.push_back(row.dataViewId);
        return ids;
    }
    // Works for any row type with a name member, which lets fields, exchanges and formats share
    // it.
    template <typename Row> static std::vector<std::string> Names(const std::vector<Row>& rows)
    {
        std::vector<std::string> names;
        for (const auto& row : rows)
            names.push_back(row.name);
        return names;
    }
};

TEST_F(PortfolioListReads, SavedViewsOfASeriesInTheOrderEachListShowsThem)
{
    const long s = AddSeries("VWS");
    const long other = AddSeries("OTH");
    // The views are stored in an order that none of the lists returns. Two share a name and source
    // and differ in the restore order, 3 before 1, so the last sort key is tested as well. B and
    // the chart A have restore order 0, and that keeps them out of the views to restore.
    const long chartB = AddView(s, "B", database::SavedViewRow::kSourceChart, 0);
    const long sheetA = AddView(s, "A", database::SavedViewRow::kSourceSpreadsheet, 2);
    const long lastLate = AddView(s, "' LAST '", database::SavedViewRow::kSourceChart, 3);
    const long lastEarly = AddView(s, "' LAST '", database::SavedViewRow::kSourceChart, 1);
    const long chartA = AddView(s, "A", database::SavedViewRow::kSourceChart, 0);
    // The view of the other series has the highest restore order, 4. It must be missing from the
    // lists of the first series but lead the list of views to restore, which spans the series.
    const long elsewhere = AddView(other, "A", database::SavedViewRow::kSourceChart, 4);
    // The values differ from one another, some of them negative, so a column read into the wrong
    // member shows up in the checks below.
    m_db.Execute("UPDATE [Data Views] SET [Data Load Size] = 250, [Data Load Units] = 2, [Chart Display Size] = 90, "
                 "[Sheet Left Column] = 4, [Sheet Sort Info] = -3, [Restore State] = 3, [Restore Position Left] = 10, "
                 "[Restore Position Top] = 20, [Restore Position Right] = 630, [Restore Position Bottom] = 470, "
                 "[Restore Minimized X] = -1, [Restore Minimized Y] = -2 WHERE [Data View ID] = ?",
                 {DbValue(sheetA)});

    const auto row = m_db.ReadSavedViewRow(sheetA);
    // A missing row gives an empty result, so this must stop the test before the row is
    // dereferenced.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->dataId, s);
    EXPECT_EQ(row->name, "A");
    EXPECT_EQ(row->source, database::SavedViewRow::kSourceSpreadsheet);
    EXPECT_EQ(row->restoreOrder, 2);
    EXPECT_EQ(row->dataLoadSize, 250);
    EXPECT_EQ(row->dataLoadUnits, 2);
    EXPECT_EQ(row->chartDisplaySize, 90);
    EXPECT_EQ(row->sheetLeftColumn, 4);
    EXPECT_EQ(row->sheetSortInfo, -3);
    EXPECT_EQ(row->placement.showCommand, 3);
    EXPECT_EQ(row->placement.left, 10);
    EXPECT_EQ(row->placement.top, 20);
    EXPECT_EQ(row->placement.right, 630);
    EXPECT_EQ(row->placement.bottom, 470);
    EXPECT_EQ(row->placement.minimizedX, -1);
    EXPECT_EQ(row->placement.minimizedY, -2);
    // The id lies beyond the last one handed out, so no view has it; the answer is an empty
    // result, not an exception.
    EXPECT_FALSE(m_db.ReadSavedViewRow(elsewhere + 100));

    // By source, then name, then restore order; other series' views never appear.
    EXPECT_EQ(ViewIds(m_db.ReadSeriesViews(s, false)),
              (std::vector<long>{sheetA, lastEarly, lastLate, chartA, chartB}));
    // The flag moves the charts ahead of the sheet and changes nothing else: within the charts the
    // order by name and restore order is the same as before.
    EXPECT_EQ(ViewIds(m_db.ReadSeriesViews(s, true)), (std::vector<long>{lastEarly, lastLate, chartA, chartB, sheetA}));
    EXPECT_EQ(ViewIds(m_db.ReadSeriesViewsOfSource(s, database::SavedViewRow::kSourceChart)),
              (std::vector<long>{lastEarly, lastLate, chartA, chartB}));
    EXPECT_EQ(ViewIds(m_db.ReadSeriesViewsOfSource(s, database::SavedViewRow::kSourceSpreadsheet)),
              (std::vector<long>{sheetA}));
    EXPECT_TRUE(m_db.ReadSeriesViews(s + 100, false).empty());

    // Every series' views with a saved placement, the highest order first.
    EXPECT_EQ(ViewIds(m_db.ReadViewsToRestore()), (std::vector<long>{elsewhere, lastLate, sheetA, lastEarly}));
}

TEST_F(PortfolioListReads, TheFieldsAndSubchartsOfASavedViewInDisplayOrder)
{
    const long s = AddSeries("VWF");
    const long view = AddView(s, "Mine", database::SavedViewRow::kSourceChart, 0);
    const long otherView = AddView(s, "Other", database::SavedViewRow::kSourceChart, 0);
    // The field of order 2 is stored first, so reading in stored order would return the two fields
    // the wrong way round.
    Insert("Data View Fields", {{"Data View ID", DbValue(view)},
                                {"Order", DbValue(2L)},
                                {"Field ID", DbValue(71L)},
                                {"Flags", DbValue(0x40L)},
                                {"Index Offset", DbValue(-2L)},
                                {"Change Offset", DbValue(5L)},
                                {"Chart Color", DbValue(0xFF00L)}});
    Insert("Data View Fields", {{"Data View ID", DbValue(view)}, {"Order", DbValue(1L)}, {"Field ID", DbValue(s)}});
    // A field of another view, with the order 1 as well, would turn up in the result if the read
    // did not select by view.
    Insert("Data View Fields",
           {{"Data View ID", DbValue(otherView)}, {"Order", DbValue(1L)}, {"Field ID", DbValue(9L)}});

    // Subchart orders begin at 0 here and are again stored in reverse. The one of height 120 has
    // to come out first although it was inserted second.
    Insert("Data View Subcharts",
           {{"Data View ID", DbValue(view)}, {"Order", DbValue(1L)}, {"Height", DbValue(40L)}, {"Flags", DbValue(2L)}});
    Insert("Data View Subcharts",
           {{"Data View ID", DbValue(view)}, {"Order", DbValue(0L)}, {"Height", DbValue(120L)}, {"Flags", DbValue(0L)}});
    Insert("Data View Subcharts", {{"Data View ID", DbValue(otherView)}, {"Order", DbValue(0L)}, {"Height", DbValue(9L)}});

    const auto subcharts = m_db.ReadSavedViewSubcharts(view);
    // The size is asserted because the lines below index into the list.
    ASSERT_EQ(subcharts.size(), 2u);
    EXPECT_EQ(subcharts[0].height, 120);
    EXPECT_EQ(subcharts[1].height, 40);
    EXPECT_EQ(subcharts[1].flags, 2);
    EXPECT_TRUE(m_db.ReadSavedViewSubcharts(otherView + 100).empty());

    const auto fields = m_db.ReadSavedViewFields(view);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].fieldId, s);
    EXPECT_EQ(fields[1].fieldId, 71);
    EXPECT_EQ(fields[1].flags, 0x40);
    EXPECT_EQ(fields[1].indexOffset, -2);
    EXPECT_EQ(fields[1].changeOffset, 5);
    EXPECT_EQ(fields[1].chartColor, 0xFF00);
    EXPECT_TRUE(m_db.ReadSavedViewFields(otherView + 100).empty());
}

TEST_F(PortfolioListReads, AMessageAndTheNewestNoteThatIsNotDeleted)
{
    const long s = AddSeries("MSG");
    const long g = m_db.AddGroup("Noted", 1);
    // The ids and numbers are chosen to differ, and the negative group id shows that the value is
    // returned as stored instead of being turned into 0.
    Insert("Messages", {{"Text", DbValue(std::string("Split found"))},
                        {"Type", DbValue(7L)},
                        {"Field ID", DbValue(12L)},
                        {"Data ID", DbValue(s)},
                        {"Group ID", DbValue(-3L)},
                        {"Flags", DbValue(0x10L)}});
    // The insert gives no id back, so the newest message is found by its highest id; the id after
    // it serves below as one that does not exist.
    const long message = ScalarLong("SELECT Max([Message ID]) FROM [Messages]");
    const auto stored = m_db.ReadMessageRow(message);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->messageId, message);
    EXPECT_EQ(stored->text, "Split found");
    EXPECT_EQ(stored->type, 7);
    EXPECT_EQ(stored->fieldId, 12);
    EXPECT_EQ(stored->dataId, s);
    EXPECT_EQ(stored->groupId, -3);
    EXPECT_EQ(stored->flags, 0x10);
    EXPECT_FALSE(m_db.ReadMessageRow(message + 1));

    // The notes differ in time only by the day, so the day alone decides which is the newest.
    const auto note = [&](long dataId, long groupId, int day, std::int32_t flags, const std::string& text) {
        Insert("Notes", {{"Data ID", DbValue(dataId)},
                         {"Group ID", DbValue(groupId)},
                         {"Date Time", DbValue(DateTime(2024, 3, day, 9, 0, 0))},
                         {"Flags", DbValue(flags)},
                         {"Text", DbValue(text)}});
    };
    note(s, 0, 1, 0, "old");
    note(s, 0, 9, 0x2, "deleted, though newest"); // the deleted flag of "Notes"
    note(s, 0, 5, 0x1, "kept on delete");
    // This note is from day 20 and so later than those of the series. When both ids are asked for,
    // the note of day 5 still wins: the owner is decided first and the date only within its notes.
    note(0, g, 20, 0, "the group's");

    const auto newest = m_db.ReadNewestNote(s, g);
    ASSERT_TRUE(newest) << "a series note wins over the group's";
    // The note of day 9 has the deleted bit and is passed over, which leaves day 5 ahead of day 1.
    // Its own flag, 0x1, does not hide it.
    EXPECT_EQ(newest->text, "kept on delete");
    EXPECT_EQ(newest->created, DateTime(2024, 3, 5, 9, 0, 0));
    ASSERT_TRUE(m_db.ReadNewestNote(0, g));
    EXPECT_EQ(m_db.ReadNewestNote(0, g)->text, "the group's");

    // Marks the notes of both owners as deleted at once. The result is then empty, just as if no
    // note had been written.
    m_db.Execute("UPDATE [Notes] SET [Flags] = 2");
    EXPECT_FALSE(m_db.ReadNewestNote(s, 0)) << "only deleted notes are left";
}

TEST_F(PortfolioListReads, FieldListsInputsAndOptimisationOfTheirOwners)
{
    const long s = AddSeries("FLD"); // brings its raw "Close"
    const long g = m_db.AddGroup("Owners", 1);
    const long beta = AddField(s, 0, "Beta", 0x4, 40);
    const long alpha = AddField(s, 0, "Alpha", 0x20, 30);
    const long groupOwn = AddField(0, g, "Gamma", 0, 30);
    const long seriesInGroup = AddField(s, g, "Delta", 0, 30); // a series field naming the group
    // The parameters fill the question marks from left to right: Beta becomes the definition field
    // and Alpha is the row being changed. A swap would alter the wrong field.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3, [Processing Type] = 1152, [Definition Field ID] = ? "
                 "WHERE [Field ID] = ?",
                 {DbValue(beta), DbValue(alpha)});
    const long close = m_db.FindSeriesFieldId(s, "Close", true);

    const auto listed = m_db.ReadFieldRowsByName(s, 0);
    // The fields were stored as Close, Beta, Alpha and Delta, so this order can only come from
    // sorting by name. Delta is listed because it belongs to the series, even though it names a
    // group too.
    EXPECT_EQ(Names(listed), (std::vector<std::string>{"Alpha", "Beta", "Close", "Delta"}));
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0].fieldId, alpha);
    EXPECT_EQ(listed[0].originFlags, 0x20u);
    EXPECT_EQ(listed[0].type, 30);
    EXPECT_EQ(listed[0].pendingUpdateType, 3) << "a field pending work is still listed";
    EXPECT_EQ(listed[0].processingType, 1152);
    EXPECT_EQ(listed[0].definitionFieldId, beta);
    EXPECT_EQ(listed[1].type, 40);
    EXPECT_EQ(Names(m_db.ReadFieldRowsByName(0, g)), (std::vector<std::string>{"Gamma"}))
        << "a group lists its own fields, not its series' ones";

    // Series fields first, then those naming the group, each in stored order.
    const std::vector<long> series{close, beta, alpha, seriesInGroup};
    EXPECT_EQ(m_db.ReadFieldIdsByOwner(s, 0), series);
    // Unlike the list by name, this one takes in the series field that names the group, so Delta
    // appears after the group's own Gamma.
    EXPECT_EQ(m_db.ReadFieldIdsByOwner(0, g), (std::vector<long>{groupOwn, seriesInGroup}));
    // Asked for both owners, the read returns the four fields of the series and then the two
    // naming the group. Delta meets both conditions and is returned twice, which makes 6 ids for
    // five fields; a caller that changes the fields has to expect the repetition.
    EXPECT_EQ(m_db.ReadFieldIdsByOwner(s, g).size(), 6u);
    // An id of 0 stands for no owner. It must not match the group fields, whose data id is stored
    // as 0.
    EXPECT_TRUE(m_db.ReadFieldIdsByOwner(0, 0).empty());

    // The last argument is the order of the input. The one with order 2 is stored before the one
    // with -1, so the result has to be sorted, with negative orders first.
    AddInput(alpha, close, 0x4, 2);
    AddInput(alpha, beta, 0x1, -1);
    // An input of another field, which must not be among those of Alpha even though it uses the
    // same source field.
    AddInput(beta, close, 0, 1);
    const auto inputs = m_db.ReadDefinitionInputs(alpha);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].order, -1);
    EXPECT_EQ(inputs[0].inputFieldId, beta);
    EXPECT_EQ(inputs[0].processing, 0x1);
    EXPECT_EQ(inputs[1].inputFieldId, close);
    EXPECT_EQ(inputs[1].processing, 0x4);
    EXPECT_TRUE(m_db.ReadDefinitionInputs(groupOwn).empty());

    Insert("Field Optimization", {{"Field ID", DbValue(beta)}});
    EXPECT_TRUE(m_db.HasFieldOptimization(beta));
    EXPECT_FALSE(m_db.HasFieldOptimization(alpha));
}

TEST_F(PortfolioListReads, GroupMembersAndDisplayColumnsInTheirOrder)
{
    const long g = m_db.AddGroup("Shown", 1);
    const long a = AddSeries("AAA");
    const long b = AddSeries("BBB");
    const long c = AddSeries("CCC");
    // The places 2, 0 and 1 are given to the series in the order they were made, so the expected
    // list B, C, A matches neither the ids nor the stored order.
    for (const auto& [member, place] : {std::pair{a, 2L}, std::pair{b, 0L}, std::pair{c, 1L}})
        Insert("Data Groups",
               {{"Data ID", DbValue(member)}, {"Group ID", DbValue(g)}, {"Last Sort Order", DbValue(place)}});
    // The first series is also a member of group 1. The additional row must not lead to a second
    // entry in the list of this group.
    Insert("Data Groups", {{"Data ID", DbValue(a)}, {"Group ID", DbValue(1L)}});
    EXPECT_EQ(m_db.ReadGroupMemberIds(g), (std::vector<long>{b, c, a}));
    EXPECT_TRUE(m_db.ReadGroupMemberIds(g + 100).empty());

    // The row of field 0 keeps the tree column's width; it is no display column.
    Insert("Field Display",
           {{"Group ID", DbValue(g)}, {"Order", DbValue(0L)}, {"Field ID", DbValue(0L)}, {"Width", DbValue(200L)}});
    // A width of -1 is handed on as stored, and it is left to the reader of the list to work out a
    // real one.
    Insert("Field Display",
           {{"Group ID", DbValue(g)}, {"Order", DbValue(2L)}, {"Field ID", DbValue(31L)}, {"Width", DbValue(-1L)}});
    Insert("Field Display",
           {{"Group ID", DbValue(g)}, {"Order", DbValue(1L)}, {"Field ID", DbValue(32L)}, {"Width", DbValue(80L)}});
    Insert("Field Display", {{"Group ID", DbValue(1L)}, {"Order", DbValue(1L)}, {"Field ID", DbValue(33L)}});
    // The row of field 0 has order 0 and would come first if it were not left out. Field 33
    // belongs to another group.
    const std::vector<std::pair<long, short>> columns{{32, 80}, {31, -1}};
    EXPECT_EQ(m_db.ReadGroupDisplayFields(g), columns);

    // What the editor stores it reads back.
    portfoliorows::AddFieldsWithIds(m_db, {31, 32});
    // The position in the list decides the order: field 31 came second before and is first now.
    // The old widths, 80 and -1, are replaced along with it.
    ASSERT_TRUE(m_db.StoreGroupDisplayFields(g, {{31, 60}, {32, -1}}, 0));
    EXPECT_EQ(m_db.ReadGroupDisplayFields(g), (std::vector<std::pair<long, short>>{{31, 60}, {32, -1}}));
}

TEST_F(PortfolioListReads, ExchangesFormatsAndTradingStylesByName)
{
    // Exchanges already in the database would mix with the three below and spoil the comparison of
    // whole lists.
    m_db.Execute("DELETE FROM [Exchanges]");
    Insert("Exchanges", {{"Name", DbValue(std::string("Tokyo"))}});
    Insert("Exchanges", {{"Name", DbValue(std::string("Amsterdam"))}});
    Insert("Exchanges", {{"Name", DbValue(std::string("London"))}});
    // The argument chooses the order: false gives the exchanges as stored, true sorts them by
    // name. The ids needed later are taken from this list, so its order is asserted before it is
    // indexed.
    const auto stored = m_db.ReadExchangeRows(false);
    EXPECT_EQ(Names(m_db.ReadExchangeRows(true)), (std::vector<std::string>{"Amsterdam", "London", "Tokyo"}));
    ASSERT_EQ(Names(stored), (std::vector<std::string>{"Tokyo", "Amsterdam", "London"}));
    // Amsterdam is second as stored and first by name. The equal ids show that sorting moves whole
    // rows and not just the names.
    EXPECT_EQ(stored[1].exchangeId, m_db.ReadExchangeRows(true)[0].exchangeId);
    EXPECT_EQ(m_db.GetExchangeName(stored[2].exchangeId), "London");

    const long tokyo = stored[0].exchangeId;
    const long x = AddSeries("X", 0x20001, tokyo);
    // A series of another exchange is stored between the two for Tokyo, so the result must leave
    // out a row in the middle.
    AddSeries("Y", 0x20001, stored[1].exchangeId);
    const long z = AddSeries("Z", 0x20001, tokyo);
    EXPECT_EQ(m_db.ReadExchangeSeriesIds(tokyo), (std::vector<long>{x, z}));
    // An exchange without series gives an empty list, although its own row exists.
    EXPECT_TRUE(m_db.ReadExchangeSeriesIds(stored[2].exchangeId).empty());

    const auto formats = m_db.ReadFormatRows(true);
    // These formats are not inserted by the test; they are what the fixture's database contains
    // from the start. A format added there has to be added here as well.
    EXPECT_EQ(Names(formats), (std::vector<std::string>{"Currency", "Integer", "Percentage", "Price", "Signal"}));
    ASSERT_FALSE(formats.empty());
    EXPECT_EQ(formats[0].formatId, m_db.FindFormatId("Currency"));
    const auto currency = m_db.ReadFormatRow(formats[0].formatId);
    ASSERT_TRUE(currency);
    EXPECT_EQ(currency->name, "Currency");
    EXPECT_FALSE(m_db.ReadFormatRow(formats.back().formatId + 100));
    // Only the number is compared, since the argument may change the order but not which formats
    // are returned.
    EXPECT_EQ(m_db.ReadFormatRows(false).size(), formats.size());

    Insert("Trading Styles", {{"Name", DbValue(std::string("Twin"))}});
    // Names of trading styles are not unique: this one has a parent field, the one before it has
    // none. A look-up by name that returns a single id can thus stand for several rows.
    Insert("Trading Styles", {{"Name", DbValue(std::string("Twin"))}, {"Parent Field ID", DbValue(5L)}});
    const auto twins = m_db.ReadTradingStyleIdsNamed("Twin");
    ASSERT_EQ(twins.size(), 2u) << "a field's own style carries a name too";
    EXPECT_EQ(twins[0], m_db.FindTradingStyleId("Twin"));
    EXPECT_NE(twins[0], twins[1]);
    // The look-up compares whole names, so a name that merely begins with a stored one finds
    // nothing.
    EXPECT_TRUE(m_db.ReadTradingStyleIdsNamed("Twin 2").empty());
}

// The reads announce nothing, and a failure reaches the window's guard instead of an empty answer.
TEST_F(PortfolioListReads, MarketStylesATradingUsageTheSeriesAndAGeneticRow)
{
    const auto style = [&](const std::string& name, long market, long parentField, long flags) {
        Insert("Trading Styles", {{"Name", DbValue(name)},
                                  {"Market Type", DbValue(market)},
                                  {"Parent Field ID", DbValue(parentField)},
                                  {"Flags", DbValue(flags)}});
    };
    // Each of the other two styles fails one condition: Own has the right market but a parent
    // field, Forex has no parent field but another market.
    style("Swing", 3, 0, 0x4);
    style("Own", 3, 8, 0);
    style("Forex", 4, 0, 0);
    std::vector<std::string> market;
    for (const database::TradingStyleEntry& entry : m_db.ReadMarketTradingStyles(3)) {
        market.push_back(entry.name);
        EXPECT_EQ(entry.tradingStyleId, m_db.FindTradingStyleId(entry.name));
    }
    // This has to be an ASSERT because the next line takes the front of a list, which is undefined
    // when that list is empty.
    ASSERT_EQ(market, (std::vector<std::string>{"Swing"})) << "a field's own style is not the market's";
    EXPECT_EQ(m_db.ReadMarketTradingStyles(3).front().flags, 0x4);

    Insert("Trading Usage", {{"Field ID", DbValue(21L)}, {"Type", DbValue(0L)}, {"Trading Style ID", DbValue(7L)}});
    // The usage of field 22 has type 1 in place of 0. The read skips it and answers 0, the same as
    // for field 23, which has no usage row; a caller cannot tell the two apart.
    Insert("Trading Usage", {{"Field ID", DbValue(22L)}, {"Type", DbValue(1L)}, {"Trading Style ID", DbValue(9L)}});
    EXPECT_EQ(m_db.ReadFieldTradingUsageStyleId(21), 7);
    EXPECT_EQ(m_db.ReadFieldTradingUsageStyleId(22), 0) << "an analysis usage is not the field's trading";
    EXPECT_EQ(m_db.ReadFieldTradingUsageStyleId(23), 0);

    const long a = AddSeries("SA");
    const long b = AddSeries("SB");
    EXPECT_EQ(m_db.ReadSeriesIds(), (std::vector<long>{a, b}));

    // The row is found by field id and type together, and -1 is an ordinary key value here.
    // Changing either part, as the checks with field 0 and type 30 do, finds nothing.
    Insert("Field Genetic", {{"Field ID", DbValue(-1L)},
                             {"Type", DbValue(10L)},
                             {"Flags", DbValue(0x4000010L)},
                             {"Population Size", DbValue(60L)},
                             {"Topology Flags:0", DbValue(5L)},
                             {"Topology Flags:1", DbValue(6L)}});
    const auto brief = m_db.ReadGeneticRow(-1, 10);
    ASSERT_TRUE(brief);
    EXPECT_EQ(brief->m_flags, 0x4000010u);
    EXPECT_EQ(brief->m_populationSize, 60);
    // The columns numbered 0 and 1 are read into the array elements of the same index. The
    // different values 5 and 6 would reveal a swap.
    EXPECT_EQ(brief->m_topologyMask[0], 5u);
    EXPECT_EQ(brief->m_topologyMask[1], 6u);
    EXPECT_FALSE(m_db.ReadGeneticRow(0, 10)) << "the full search's row is another row";
    EXPECT_FALSE(m_db.ReadGeneticRow(-1, 30));
    // The notices were not cleared in this test, so the check covers adding the two series as well
    // as the reads.
    EXPECT_TRUE(m_services.seriesNotices.empty());
}

TEST_F(PortfolioListReads, ReadsAnnounceNothingAndThrowWhenATableCannotBeRead)
{
    const long s = AddSeries("THR");
    const long g = m_db.AddGroup("Thrown", 1);
    // Adding a group leaves a notice of its own, which would otherwise be mistaken for one sent by
    // a read.
    m_services.seriesNotices.clear();
    // Each read is paired with the table whose loss it has to report, so a new read belongs in
    // this list with its table. The cast to void discards results that matter to no check here.
    const std::vector<std::pair<const char*, std::function<void()>>> reads{
        {"Data Views", [&] { (void)m_db.ReadSavedViewRow(1); }},
        {"Data Views", [&] { (void)m_db.ReadSeriesViews(s, false); }},
        {"Data Views", [&] { (void)m_db.ReadSeriesViewsOfSource(s, 1); }},
        {"Data Views", [&] { (void)m_db.ReadViewsToRestore(); }},
        {"Data View Fields", [&] { (void)m_db.ReadSavedViewFields(1); }},
        {"Data View Subcharts", [&] { (void)m_db.ReadSavedViewSubcharts(1); }},
        {"Messages", [&] { (void)m_db.ReadMessageRow(1); }},
        {"Notes", [&] { (void)m_db.ReadNewestNote(s, 0); }},
        {"Fields", [&] { (void)m_db.ReadFieldRowsByName(s, 0); }},
        {"Fields", [&] { (void)m_db.ReadFieldIdsByOwner(s, g); }},
        {"Field Inputs", [&] { (void)m_db.ReadDefinitionInputs(1); }},
        {"Field Optimization", [&] { (void)m_db.HasFieldOptimization(1); }},
        {"Data Groups", [&] { (void)m_db.ReadGroupMemberIds(g); }},
        {"Field Display", [&] { (void)m_db.ReadGroupDisplayFields(g); }},
        {"Exchanges", [&] { (void)m_db.ReadExchangeRows(true); }},
        {"Data", [&] { (void)m_db.ReadExchangeSeriesIds(1); }},
        {"Formats", [&] { (void)m_db.ReadFormatRows(true); }},
        {"Formats", [&] { (void)m_db.ReadFormatRow(1); }},
        {"Trading Styles", [&] { (void)m_db.ReadMarketTradingStyles(1); }},
        {"Trading Usage", [&] { (void)m_db.ReadFieldTradingUsageStyleId(1); }},
        {"Data", [&] { (void)m_db.ReadSeriesIds(); }},
        {"Field Genetic", [&] { (void)m_db.ReadGeneticRow(0, 10); }},
        {"Trading Styles", [&] { (void)m_db.ReadTradingStyleIdsNamed("Default"); }},
    };
    // This first pass runs with the tables in place. It shows that an id without a row, such as 1,
    // is no failure, and that an exception in the second pass is due to the missing table.
    for (const auto& [table, read] : reads)
        EXPECT_NO_THROW(read()) << table;
    EXPECT_TRUE(m_services.seriesNotices.empty());

    for (const auto& [table, read] : reads) {
        // Renaming makes the table unreachable but keeps its content, unlike dropping it. The name
        // is put together as text because a table name cannot be passed as a parameter.
        m_db.Execute(std::string("ALTER TABLE [") + table + "] RENAME TO [Gone]");
        // A failed EXPECT lets the loop go on to the renaming back. An ASSERT would leave the
        // table under its other name and end the test before the remaining reads were tried.
        EXPECT_ANY_THROW(read()) << table;
        // The name must be restored before the next round: several reads share a table, such as
        // the first four, and the name Gone has to be free again.
        m_db.Execute(std::string("ALTER TABLE [Gone] RENAME TO [") + table + "]");
    }
    m_services.ClearMessages();
}

} // namespace
