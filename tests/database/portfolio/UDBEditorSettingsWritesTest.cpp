// The writes of the format, trading selection, genetic settings and field overview editors: what
// each stores, what a refused write leaves behind, and that none of them announces a change (their
// windows do) except the field joining its group's display.

#include "UDBGroupsTestFixture.h"

#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "database/portfolio/values/UDBTradingStyleData.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using database::DisplayFieldAdd;
using groupstest::DbValue;

// A write is checked by reading its row back, by the messages a failure leaves and by the notices
// raised. A trigger put on the table plays the failing database, so the real write path runs up to
// the point of refusal.
class EditorSettingsWrites : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
    }
    void TearDown() override
    {
        // Runs after each test, so one whose set-up or writes do raise notices has to clear the
        // list itself, as those that add groups do.
        EXPECT_TRUE(m_services.seriesNotices.empty()) << "a write announced nothing it was not expected to";
        PortfolioFixture::TearDown();
    }
    // The columns of the first row of the query, "|"-separated; "<none>" without a row.
    std::string Row(const std::string& select, int columns, const std::string& where,
                    const std::vector<DbValue>& params = {})
    {
        CDaoRecordset set(&m_db);
        set.m_filter = where;
        set.m_filterParams = params;
        // The condition goes in as the set's filter with its parameters bound, so select holds
        // just the columns and the table.
        set.Open(kDaoReadOnly | kDaoForwardOnly, select);
        if (set.IsEOF())
            return "<none>";
        std::string text;
        for (int i = 0; i < columns; ++i) {
            const DbValue value = set.GetFieldVariantByIndex(i);
            text += (i ? "|" : "") + (value.HasValue() ? value.AsText() : std::string("NULL"));
        }
        return text;
    }
    // Makes every write of that kind into the table (of the rows the condition picks) fail until Allow.
    void Refuse(const std::string& table, const std::string& event, const std::string& when = {})
    {
        // RAISE(ABORT) makes SQLite undo the refused statement and return an error, but statements
        // that ran before it stay unless the caller rolls them back. The trigger has one fixed
        // name, so Allow must drop it before the next Refuse.
        m_db.Connection()->Exec("CREATE TRIGGER refuse BEFORE " + event + " ON [" + table + "]" +
                                (when.empty() ? "" : " WHEN " + when) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // Emptied here so that the check in Allow counts just what the refused write reports.
        m_services.ClearMessages();
    }
    void Allow()
    {
        EXPECT_FALSE(m_services.Messages().empty()) << "the failure is reported";
        m_db.Connection()->Exec("DROP TRIGGER refuse");
        m_services.ClearMessages();
    }
    long m_top = 0;
};

TEST_F(EditorSettingsWrites, AFormatIsAddedRewrittenAndDeletedByItsId)
{
    const long before = Count("Formats");
    // Id 0 asks for a new row and the answer is its id; a stored id comes back as the answer
    // itself. An answer of 0 means nothing was stored. The flags read back in decimal: 0x1234 is
    // 4660.
    const long added = m_db.StoreFormat(0, "Basis Points", 0x1234);
    ASSERT_GT(added, 0);
    EXPECT_EQ(Count("Formats"), before + 1);
    EXPECT_EQ(Row("SELECT [Name], [Flags] FROM [Formats]", 2, "[Format ID] = ?", {DbValue(added)}),
              "Basis Points|4660");

    EXPECT_EQ(m_db.StoreFormat(added, "Bp", 0x80000001u), added);
    EXPECT_EQ(Count("Formats"), before + 1) << "a stored id rewrites its row";
    // The flags are kept as a signed 32-bit number: 0x80000001 is 2147483649, and less 4294967296
    // that reads back as -2147483647. The bits survive although the sign changes.
    EXPECT_EQ(Row("SELECT [Name], [Flags] FROM [Formats]", 2, "[Format ID] = ?", {DbValue(added)}), "Bp|-2147483647");
    const std::string price = Row("SELECT [Name], [Flags] FROM [Formats]", 2, "[Name] = 'Price'");
    EXPECT_EQ(price, "Price|3380") << "the other rows stay";

    // A refused write answers 0 and leaves the row as it was.
    Refuse("Formats", "UPDATE");
    EXPECT_EQ(m_db.StoreFormat(added, "Lost", 7), 0);
    Allow();
    EXPECT_EQ(Row("SELECT [Name], [Flags] FROM [Formats]", 2, "[Format ID] = ?", {DbValue(added)}), "Bp|-2147483647");
    Refuse("Formats", "INSERT");
    EXPECT_EQ(m_db.StoreFormat(0, "Lost", 7), 0);
    Allow();
    EXPECT_EQ(Count("Formats", "[Name] = 'Lost'"), 0);

    Refuse("Formats", "DELETE");
    // False covers both a refused delete and, further down, an id whose row is gone; the row count
    // tells the two apart.
    EXPECT_FALSE(m_db.DeleteFormat(added));
    Allow();
    EXPECT_EQ(CountById("Formats", "Format ID", added), 1);
    EXPECT_TRUE(m_db.DeleteFormat(added));
    EXPECT_EQ(CountById("Formats", "Format ID", added), 0);
    EXPECT_FALSE(m_db.DeleteFormat(added)) << "nothing left to delete";
    EXPECT_EQ(Count("Formats"), before);
}

TEST_F(EditorSettingsWrites, TheMarketDefaultMarkMovesWholeOrNotAtAll)
{
    constexpr long kDefault = kMarketDefaultStyle;
    auto addStyle = [&](const std::string& name, long flags) {
        Insert("Trading Styles",
               {{"Name", DbValue(name)}, {"Flags", DbValue(flags)}, {"Market Type", DbValue(long{7})}});
        return ScalarLong("SELECT Max([Trading Style ID]) FROM [Trading Styles]");
    };
    const long a = addStyle("A", kDefault | 0x4);
    const long b = addStyle("B", 0x1);
    auto flags = [&](long id) {
        return ScalarLong("SELECT [Flags] FROM [Trading Styles] WHERE [Trading Style ID] = ?", {DbValue(id)});
    };

    // A holds the mark plus 0x4 and B holds 0x1. Moving the mark touches that one bit in both
    // rows: A ends at 0x4, B at the mark plus 0x1.
    ASSERT_TRUE(m_db.MoveMarketDefaultStyle(a, b));
    EXPECT_EQ(flags(a), 0x4) << "only the mark leaves the previous style";
    EXPECT_EQ(flags(b), kDefault | 0x1);

    EXPECT_FALSE(m_db.MoveMarketDefaultStyle(b, b + 100)) << "no row for the new default";
    EXPECT_EQ(flags(b), kDefault | 0x1) << "the previous default keeps its mark";

    // The second mark fails after the first was written.
    Refuse("Trading Styles", "UPDATE", "NEW.[Trading Style ID] = " + std::to_string(a));
    // The trigger picks the row of A alone, so taking the mark from B goes through and giving it
    // to A fails. The two updates must stand or fall together, or the market would be left without
    // a default.
    EXPECT_FALSE(m_db.MoveMarketDefaultStyle(b, a));
    Allow();
    EXPECT_EQ(flags(b), kDefault | 0x1) << "the cleared mark is given back";
    EXPECT_EQ(flags(a), 0x4);

    // Since the previous style named here has no row, nothing is cleared, and B keeps its mark
    // beside A's.
    EXPECT_TRUE(m_db.MoveMarketDefaultStyle(b + 100, a)) << "a previous style without a row is passed over";
    EXPECT_EQ(flags(a), kDefault | 0x4);
    // 0 names no previous style. B still has the mark from before, so setting it again must leave
    // its flags unchanged.
    ASSERT_TRUE(m_db.MoveMarketDefaultStyle(0, b));
    EXPECT_EQ(flags(b), kDefault | 0x1) << "a style already marked stays marked";
}

TEST_F(EditorSettingsWrites, GeneticDefaultsRowsTakeTheSettingsAndNewRowsTheirSearchDefaults)
{
    // The rows with ids 0 and below hold the defaults of the searches. They are removed so that
    // the first write of each kind has to add its row.
    m_db.Execute("DELETE FROM [Field Genetic] WHERE [Field ID] <= 0");
    const short training = CUDBFieldGeneticData::kTypeTraining;
    const short signal = CUDBFieldGeneticData::kTypeSignal;
    const std::string columns = "SELECT [Flags], [Population Size], [Mutation], [Crossover], [Maximum Generations], "
                                "[Maximum Time], [Improvement Generations], [Seed], [Topology Flags:0], "
                                "[Topology Flags:1] FROM [Field Genetic]";
    // A row is found by field id and type together: training under -1, training under 0 and signal
    // under -1 are three separate rows.
    auto row = [&](long fieldId, short type) {
        return Row(columns, 10, "[Field ID] = ? AND [Type] = ?", {DbValue(fieldId), DbValue(long{type})});
    };

    CUDBFieldGeneticData settings;
    settings.m_flags = 0x10;
    settings.m_populationSize = 40;
    settings.m_mutation = 1.5;
    settings.m_crossover = 0.7;
    settings.m_maximumGenerations = 80;
    settings.m_maximumTime = 12;
    settings.m_improvementGenerations = 9;
    settings.m_seed = 3;
    settings.m_topologyMask[0] = 5;
    settings.m_topologyMask[1] = 6;
    m_db.StoreGeneticDefaults(-1, training, settings);
    EXPECT_EQ(row(-1, training), "16|40|1.5|0.7|80|12|9|3|5|6");
    settings.m_populationSize = 41;
    m_db.StoreGeneticDefaults(-1, training, settings);
    EXPECT_EQ(row(-1, training), "16|41|1.5|0.7|80|12|9|3|5|6");
    EXPECT_EQ(Count("Field Genetic", "[Field ID] = -1"), 1) << "the row is rewritten, not added again";
    EXPECT_EQ(row(0, training), "<none>") << "the brief search's row is its own";

    // A new flags row: its own search's defaults (the brief one's limits for -1), the given flags.
    m_db.StoreGeneticDefaultFlags(0, training, {.flags = 0x2000, .topologies = {{7, 8}}});
    // The flags and topologies are the given ones, 0x2000 reading as 8192; the seven values
    // between are the defaults of the search with id 0.
    EXPECT_EQ(row(0, training), "8192|25|0.5|0.9|100|300|25|1|7|8");
    m_db.StoreGeneticDefaultFlags(-1, signal, {.flags = 0x20});
    EXPECT_EQ(row(-1, signal), "32|25|0.5|0.9|500|5|100|1|0|0");
    // The row still holds the settings stored earlier. Without the delete the next call would
    // change its flags alone and show no defaults.
    m_db.Execute("DELETE FROM [Field Genetic] WHERE [Field ID] = -1 AND [Type] = ?", {DbValue(long{training})});
    m_db.StoreGeneticDefaultFlags(-1, training, {.flags = 0x1});
    EXPECT_EQ(row(-1, training), "1|25|0.5|0.9|10|15|5|1|0|0");

    // An existing row changes its flags (and topologies only when given).
    m_db.StoreGeneticDefaultFlags(0, training, {.flags = 0x3});
    EXPECT_EQ(row(0, training), "3|25|0.5|0.9|100|300|25|1|7|8");
    m_db.StoreGeneticDefaults(0, training, settings);
    m_db.StoreGeneticDefaultFlags(0, training, {.flags = 0x4, .topologies = {{0, 9}}});
    // The flags are replaced and not merged: 16 from the full store is gone and 4 stands alone. A
    // topology given as 0 is written as 0, whereas topologies not given leave the row's as they
    // are.
    EXPECT_EQ(row(0, training), "4|41|1.5|0.7|80|12|9|3|0|9");

    Refuse("Field Genetic", "INSERT");
    m_db.StoreGeneticDefaultFlags(0, signal, {.flags = 0x1});
    m_db.StoreGeneticDefaults(0, signal, settings);
    Allow();
    EXPECT_EQ(row(0, signal), "<none>");
    Refuse("Field Genetic", "UPDATE");
    m_db.StoreGeneticDefaultFlags(0, training, {.flags = 0x9});
    m_db.StoreGeneticDefaults(0, training, CUDBFieldGeneticData{});
    Allow();
    EXPECT_EQ(row(0, training), "4|41|1.5|0.7|80|12|9|3|0|9");
}

TEST_F(EditorSettingsWrites, AFieldJoinsItsGroupsDisplayAsTheLastColumnOnce)
{
    const long g = m_db.AddGroup("G", m_top);
    const long empty = m_db.AddGroup("Empty", m_top);
    Insert("Field Display",
           {{"Group ID", DbValue(g)}, {"Order", DbValue(1L)}, {"Field ID", DbValue(11L)}, {"Width", DbValue(35L)}});
    // The orders 1 and 3 leave a gap. The next column must take 4, one past the highest; counting
    // the columns would give 3, which is taken.
    Insert("Field Display",
           {{"Group ID", DbValue(g)}, {"Order", DbValue(3L)}, {"Field ID", DbValue(12L)}, {"Width", DbValue(50L)}});
    auto columns = [&](long group) {
        CDaoRecordset set(&m_db);
        set.m_filter = "[Group ID] = ?";
        set.m_filterParams = {DbValue(group)};
        set.m_sort = "[Order], [Field ID]";
        set.Open(kDaoReadOnly | kDaoForwardOnly, "SELECT [Order], [Field ID], [Width] FROM [Field Display]");
        std::string text;
        for (; !set.IsEOF(); set.MoveNext())
            text += set.GetFieldVariantByIndex(0).AsText() + ":" + set.GetFieldVariantByIndex(1).AsText() + ":" +
                    set.GetFieldVariantByIndex(2).AsText() + " ";
        return text;
    };
    m_services.seriesNotices.clear(); // those of the new groups

    struct Case {
        const char* what;
        long group;
        long field;
        DisplayFieldAdd answer;
        const char* columns;
    };
    // The cases build on one another: field 20 is added by the first and already shown in the
    // second, and the table text stays as the first left it.
    const std::vector<Case> cases = {
        {"after the highest order", g, 20, DisplayFieldAdd::kAdded, "1:11:35 3:12:50 4:20:-1 "},
        {"the field just added", g, 20, DisplayFieldAdd::kAlreadyShown, "1:11:35 3:12:50 4:20:-1 "},
        {"a column the group had", g, 11, DisplayFieldAdd::kAlreadyShown, "1:11:35 3:12:50 4:20:-1 "},
        {"no field", g, 0, DisplayFieldAdd::kFailed, "1:11:35 3:12:50 4:20:-1 "},
        {"no group", 0, 21, DisplayFieldAdd::kFailed, "1:11:35 3:12:50 4:20:-1 "},
    };
    // Only a column added is announced, as the group's display columns.
    const auto displayNotices = [&] {
        std::vector<std::pair<long long, unsigned>> seen;
        // A notice about a series is turned into group -1, which matches no expected entry, so a
        // stray series notice fails the case.
        for (const auto& n : m_services.seriesNotices)
            seen.emplace_back(n.dataId == 0 ? n.groupId : -1, n.flags);
        m_services.seriesNotices.clear();
        return seen;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_db.AddGroupDisplayField(c.group, c.field), c.answer) << c.what;
        EXPECT_EQ(columns(g), c.columns) << c.what;
        using Seen = std::vector<std::pair<long long, unsigned>>;
        const Seen expected = c.answer == DisplayFieldAdd::kAdded ? Seen{{c.group, 0x4000000u}} : Seen{};
        EXPECT_EQ(displayNotices(), expected) << c.what;
    }
    EXPECT_EQ(Count("Field Display", "[Field ID] = 21"), 0);

    Refuse("Field Display", "INSERT");
    EXPECT_EQ(m_db.AddGroupDisplayField(empty, 20), DisplayFieldAdd::kFailed);
    EXPECT_TRUE(displayNotices().empty()) << "a refused write";
    Allow();
    EXPECT_EQ(columns(empty), "");
    EXPECT_EQ(m_db.AddGroupDisplayField(empty, 20), DisplayFieldAdd::kAdded);
    EXPECT_EQ(columns(empty), "1:20:-1 ") << "a group without columns starts at 1";
    EXPECT_EQ(displayNotices(), (std::vector<std::pair<long long, unsigned>>{{empty, 0x4000000u}}));
}

TEST_F(EditorSettingsWrites, OnlyAFieldNamingTheMovedDefinitionLetsGoOfIt)
{
    const long g = m_db.AddGroup("G", m_top);
    const long definition = AddField(0, g, "Avg", kOriginFunction);
    auto fieldWithDefinition = [&](const std::string& name, long definitionId, long pending) {
        const long id = AddField(0, g, name, kOriginFunction);
        m_db.Execute("UPDATE [Fields] SET [Definition Field ID] = ?, [Pending Update Type] = ? WHERE [Field ID] = ?",
                     {DbValue(definitionId), DbValue(pending), DbValue(id)});
        return id;
    };
    auto definitionOf = [&](long id) {
        return ScalarLong("SELECT [Definition Field ID] FROM [Fields] WHERE [Field ID] = ?", {DbValue(id)});
    };
    const long named = fieldWithDefinition("Named", definition, 0);
    const long other = fieldWithDefinition("Other", definition + 1000, 0);
    const long deleting = fieldWithDefinition("Deleting", definition, kPendingDelete);
    // A pending value other than the delete; it shows that pending work as such does not hold the
    // write back.
    const long updating = fieldWithDefinition("Updating", definition, kPendingDelete - 1);
    m_services.seriesNotices.clear(); // that of the new group

    Refuse("Fields", "UPDATE");
    // A refused update is the one case here that answers false; a field that needs no change
    // answers true.
    EXPECT_FALSE(m_db.DetachFieldDefinition(named, definition));
    Allow();
    EXPECT_EQ(definitionOf(named), definition);

    struct Case {
        const char* what;
        long field;
        long stored;
    };
    const std::vector<Case> cases = {
        {"names the definition", named, 0},
        {"names another definition", other, definition + 1000},
        {"is being deleted", deleting, definition},
        {"has other work pending", updating, 0},
    };
    for (const Case& c : cases) {
        // True does not mean that something was written: two of the four cases keep the definition
        // they had.
        EXPECT_TRUE(m_db.DetachFieldDefinition(c.field, definition)) << c.what;
        EXPECT_EQ(definitionOf(c.field), c.stored) << c.what;
    }
    EXPECT_TRUE(m_db.DetachFieldDefinition(updating + 100, definition)) << "no row, nothing to do";
    EXPECT_TRUE(m_services.Messages().empty());
}

} // namespace
