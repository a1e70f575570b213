// Fields created in series and groups, sharing with groups and name clashes, group fields applied
// to their series, copies of definitions and moving groups.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "platform/SqliteConnection.h"

#include <string>
#include <vector>

namespace {

using groupstest::DbValue;

// Gives the tests a top group to build below and short readers for single columns, so that they
// check the stored rows and not only what the database object answers.
class GroupFields : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        // The group with the lowest id serves as the root of every tree the tests build.
        m_top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
    }

    long Column(const std::string& column, long fieldId)
    {
        // A column name cannot be bound as a parameter, so it is spliced into the text; the id is
        // bound.
        return ScalarLong("SELECT [" + column + "] FROM [Fields] WHERE [Field ID] = ?", {DbValue(fieldId)});
    }
    // Gives 0 when the series has no such field, which the tests use to check that an instance is
    // gone.
    long SeriesField(long dataId, const std::string& name) { return m_db.FindSeriesFieldId(dataId, name, true); }
    long CountFields(const std::string& name)
    {
        // A pending update type of 3 marks a field waiting for deletion, so such rows are left
        // out. Fields of series and of groups are counted together.
        return Count("Fields", "[Name] = ? AND [Pending Update Type] <> 3", {DbValue(name)});
    }
    long SeriesFlags(long dataId)
    {
        return ScalarLong("SELECT [Flags] FROM [Data] WHERE [Data ID] = ?", {DbValue(dataId)});
    }
    long OrderOf(long group)
    {
        return ScalarLong("SELECT [Order] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(group)});
    }
    long ParentOf(long group)
    {
        return ScalarLong("SELECT [Parent ID] FROM [Groups & Portfolios] WHERE [Group ID] = ?", {DbValue(group)});
    }
    // A group-defined field of the group computed from the named group fields.
    long AddGroupDefinition(long group, const std::string& name, const std::vector<long>& inputs)
    {
        // The series id 0 makes this a field of the group. It carries the inputs bit even when the
        // list is empty, so it counts as a definition and not as a placeholder.
        const long field = AddField(0, group, name, kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
        short order = 1;
        for (long input : inputs)
            AddInput(field, input, 0, order++);
        return field;
    }
    // Serves every flagged series as the data manager does, until a pass changes nothing; the
    // number of passes.
    int ApplyUntilSettled(const std::vector<long>& series)
    {
        // The flag is read afresh in each pass, because serving a series may leave it flagged for
        // another round. The pass that finds nothing is counted too: one pass of work returns 2.
        // The limit of 10 turns series that never settle into -1 instead of an endless loop.
        for (int pass = 1; pass <= 10; ++pass) {
            bool any = false;
            for (long s : series)
                if (SeriesFlags(s) & 0x1000) {
                    any = true;
                    m_db.ApplyGroupFieldsToSeries(s);
                }
            if (!any)
                return pass;
        }
        return -1;
    }

    long m_top = 0;
};

// ---- creating fields ----

TEST_F(GroupFields, NewSeriesFieldsGetTheirFirstProcessingRequest)
{
    struct Case {
        std::uint32_t origin;
        long processing;
    };
    // The origin alone decides the first request. A function is recalculated and a prediction
    // trained; with inputs of their own, the function is postprocessed and the prediction
    // optimized. Raw and fixed fields ask for nothing.
    const Case cases[] = {
        {kOriginFunction | kOriginPrimaryOutput, kProcessRecalculate},
        {kOriginPrediction | kOriginPrimaryOutput, kProcessTrain},
        {kOriginPrediction | kOriginPrimaryOutput | kOriginOwnInputs, kProcessOptimize},
        {kOriginFunction | kOriginPrimaryOutput | kOriginOwnInputs, kProcessPostprocess},
        {kOriginRawData, kProcessNone},
        {kOriginFixed | kOriginPrimaryOutput, kProcessNone},
    };
    const long s = AddSeries("S");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        CUDBFieldTypeInfo info;
        info.originFlags = c.origin;
        // Each case needs a new name, or the call would find the field of the case before and
        // leave its processing type as it was.
        const std::string name = "F" + std::to_string(n++);
        const long id =
            m_db.FindOrCreateSeriesField(s, name, CUDBDatabase::kCreateField | CUDBDatabase::kCreateAndAnnounce, info);
        ASSERT_GT(id, 0);
        EXPECT_EQ(Column("Processing Type", id), c.processing);
        EXPECT_EQ(Column("Pending Update Type", id), (c.origin & kOriginFixed) ? 0 : kPendingAdd)
            << "a fixed field has no column of its own";
    }
}

TEST_F(GroupFields, ExistingAndPendingDeletionFields)
{
    const long s = AddSeries("S");
    const long existing = AddField(s, 0, "Sig", kOriginFunction | kOriginPrimaryOutput, kFieldTypeSignal);
    // The descriptor disagrees with the stored field in origin and type. The lookup goes by name,
    // so the stored field still wins, and its type is written back into the descriptor.
    CUDBFieldTypeInfo info;
    info.originFlags = kOriginPrediction;
    EXPECT_EQ(m_db.FindOrCreateSeriesField(s, "Sig", CUDBDatabase::kCreateField, info), existing);
    EXPECT_EQ(info.type, kFieldTypeSignal) << "the stored kind replaces the caller's";
    EXPECT_EQ(Column("Processing Type", existing), 0) << "an existing row is not written";

    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(existing)});
    CUDBFieldTypeInfo lookUp;
    // Without the create flag the call only looks up, so the field waiting for deletion stays as
    // it is until the next call revives it.
    EXPECT_EQ(m_db.FindOrCreateSeriesField(s, "Sig", 0, lookUp), 0) << "pending deletion is absent";
    EXPECT_EQ(m_db.FindOrCreateSeriesField(s, "Sig", CUDBDatabase::kCreateField, lookUp), existing)
        << "a revived field keeps its id";
    // The deletion mark is cleared on the same row, so references to the id stay valid and no
    // second row with the name appears.
    EXPECT_EQ(Column("Pending Update Type", existing), 0);
    EXPECT_EQ(CountFields("Sig"), 1);

    // The create flag is passed as well, to show that the mark in the descriptor outweighs it.
    CUDBFieldTypeInfo held;
    held.originFlags = kOriginHeldBack | kOriginFunction;
    EXPECT_EQ(m_db.FindOrCreateSeriesField(s, "New", CUDBDatabase::kCreateField | CUDBDatabase::kShareAlways, held), 0)
        << "a descriptor marked 0x10000000 only looks up";
    EXPECT_EQ(Count("Fields", "[Name] = 'New'"), 0);
}

TEST_F(GroupFields, SecondaryOutputNamesThePrimaryOfItsOwnSeries)
{
    const long s1 = AddSeries("S1");
    const long s2 = AddSeries("S2");
    const long primary = AddField(s1, 0, "Main", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    CUDBFieldTypeInfo info;
    info.originFlags = kOriginFunction;
    // The definition belongs to S1, but the new field goes into S2. Its primary output must be a
    // field of S2, so the id cannot simply be taken over from the descriptor.
    info.definitionFieldID = primary;
    const long lonely = m_db.FindOrCreateSeriesField(s2, "Second", CUDBDatabase::kCreateField, info);
    // S2 has no "Main" yet, so there is nothing to pair with and -1 is stored.
    EXPECT_EQ(Column("Primary Output Field ID", lonely), -1);
    const long main2 = AddField(s2, 0, "Main", kOriginFunction | kOriginPrimaryOutput);
    const long paired = m_db.FindOrCreateSeriesField(s2, "Third", CUDBDatabase::kCreateField, info);
    // Now that S2 has a "Main" of its own, the same descriptor leads to that field and not to the
    // one of S1.
    EXPECT_EQ(Column("Primary Output Field ID", paired), main2);
}

TEST_F(GroupFields, NewSeriesFieldIsSharedAsPlaceholderUpTheTree)
{
    // The series is placed in G only. A field that turns up in P as well must therefore have been
    // passed on from group to parent.
    const long parent = m_db.AddGroup("P", m_top);
    const long group = m_db.AddGroup("G", parent);
    const long s = AddSeries("S");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, group));
    CUDBFieldTypeInfo info;
    info.originFlags = kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput;
    info.type = kFieldTypeSignal;
    const long id =
        m_db.FindOrCreateSeriesField(s, "Sig", CUDBDatabase::kCreateField | CUDBDatabase::kCreateAndAnnounce, info);
    ASSERT_GT(id, 0);
    for (long g : {group, parent}) {
        const long placeholder = m_db.FindGroupFieldId(g, "Sig");
        ASSERT_GT(placeholder, 0) << g;
        // The series field has the inputs bit, but its group counterparts must not: they only
        // stand for the name and carry no definition.
        EXPECT_EQ(Column("Origin Flags", placeholder) & (kOriginHasInputs | kOriginPlaceholder), kOriginPlaceholder);
    }
    EXPECT_EQ(ScalarLong("SELECT [Signal Primary] FROM [Data] WHERE [Data ID] = ?", {DbValue(s)}), id)
        << "a new signal field becomes the primary signal of a series without one";
    EXPECT_EQ(m_services.queuedFields.back(), id) << "the new column is queued for the data manager";
}

TEST_F(GroupFields, NameClashesAreGroupDefinitionsAlongTheTargetsAncestry)
{
    const long parent = m_db.AddGroup("P", m_top);
    const long target = m_db.AddGroup("T", parent);
    // O lies outside P, so the series starts away from the target's branch and gains T and P as
    // new ancestors.
    const long other = m_db.AddGroup("O", m_top);
    const long s = AddSeries("S");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, other));
    AddField(s, 0, "F", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    AddField(s, 0, "P1", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    // One definition of F on each level of the target's ancestry, so the test shows that the walk
    // goes on past the first clash.
    const long atTarget = AddGroupDefinition(target, "F", {});
    const long atParent = AddGroupDefinition(parent, "F", {});
    AddField(0, target, "P1", kOriginPlaceholder); // a placeholder is no clash

    CIDList clashes;
    EXPECT_FALSE(m_db.FindGroupFieldNameClashes(s, 0, target, clashes, false));
    // The order is that of the walk: the target first, then its parent.
    EXPECT_EQ(clashes, (CIDList{atTarget, atParent}));
    clashes.clear();
    EXPECT_TRUE(m_db.FindGroupFieldNameClashes(s, 0, other, clashes, false)) << "already below the target";

    // 4096 is the bit 0x1000 in the group's flags.
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Flags] = 4096 WHERE [Group ID] = ?", {DbValue(other)});
    EXPECT_FALSE(m_db.FindGroupFieldNameClashes(0, other, target, clashes, false));
    EXPECT_TRUE(clashes.empty()) << "a flagged group is refused";
    // The last argument lifts the refusal. Both calls return false, so only the list tells a
    // refused group, which leaves it empty, from one with clashes.
    EXPECT_FALSE(m_db.FindGroupFieldNameClashes(0, other, target, clashes, true));
    EXPECT_EQ(clashes, (CIDList{atTarget, atParent})) << "the group's series are tested too";
}

// ---- group fields applied to series ----

TEST_F(GroupFields, GroupFieldReachesTheSeriesThatCanComputeItThroughRepeatedPasses)
{
    // Four series share the group, but D gets no "Vol". It is the one that must end up without F
    // and H.
    const long group = m_db.AddGroup("G", m_top);
    std::vector<long> series;
    for (const char* ticker : {"A", "B", "C", "D"}) {
        const long s = AddSeries(ticker);
        ASSERT_TRUE(m_db.AddSeriesToGroup(s, group));
        series.push_back(s);
    }
    for (std::size_t i = 0; i < 3; ++i)
        AddField(series[i], 0, "Vol", kOriginRawData);
    const long vol = AddField(0, group, "Vol", kOriginPlaceholder);
    const long close = m_db.FindGroupFieldId(group, "Close");
    const long f = AddGroupDefinition(group, "F", {vol});
    // H reads F and the group's Close. A series can compute H only once it holds its own F, so H
    // has to wait for F.
    const long h = AddGroupDefinition(group, "H", {f, close}); // a chain: H needs F's instance first
    // A stale instance from an earlier definition goes.
    const long stale = AddField(series[3], 0, "Old", kOriginFunction | kOriginPrimaryOutput);

    // The last pass is always an idle one, so a result above 2 means that at least two passes did
    // work: one for F and another for H.
    EXPECT_GT(ApplyUntilSettled(series), 2) << "the chain needs more than one pass";
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Index 3 is D: without Vol it gets no F, and without F no H.
        const bool computes = i < 3;
        EXPECT_EQ(SeriesField(series[i], "F") != 0, computes);
        EXPECT_EQ(SeriesField(series[i], "H") != 0, computes);
    }
    EXPECT_EQ(CountFields("F"), 4) << "3 instances and the group field";
    const long instance = SeriesField(series[0], "F");
    EXPECT_EQ(Column("Definition Field ID", instance), f);
    // An instance carries neither the inputs bit nor the placeholder bit; it refers to the group's
    // definition through its definition id.
    EXPECT_EQ(Column("Origin Flags", instance) & (kOriginHasInputs | kOriginPlaceholder), 0);
    EXPECT_EQ(SeriesField(series[3], "Old"), 0) << "an instance nothing backs is deleted";
    (void)stale;
    (void)h;

    // The series loses its input: its instances go on the next passes.
    m_db.DeleteField(SeriesField(series[2], "Vol"), true);
    // ApplyUntilSettled skips series without the bit 0x1000, so the series must be flagged before
    // the passes can withdraw anything.
    m_db.FlagSeriesForGroupUpdate(series[2]);
    ApplyUntilSettled(series);
    EXPECT_EQ(SeriesField(series[2], "F"), 0);
    // H goes although its own input Close is still there: losing F is enough, so the withdrawal
    // follows the chain just as the creation did.
    EXPECT_EQ(SeriesField(series[2], "H"), 0);
    EXPECT_TRUE(m_db.FieldExists(f, true)) << "withdrawing an instance keeps the group's definition";
    // The other series still have their inputs and keep both instances.
    EXPECT_GT(SeriesField(series[0], "H"), 0);
}

TEST_F(GroupFields, OneGroupFieldAppliedToItsTree)
{
    const long group = m_db.AddGroup("G", m_top);
    const long sub = m_db.AddGroup("Sub", group);
    // A sits in the group itself, B only in the subgroup, and C in the group but without the
    // input. Together they cover the direct, the nested and the impossible case.
    const long a = AddSeries("A");
    const long b = AddSeries("B");
    const long c = AddSeries("C");
    ASSERT_TRUE(m_db.AddSeriesToGroup(a, group));
    ASSERT_TRUE(m_db.AddSeriesToGroup(b, sub));
    ASSERT_TRUE(m_db.AddSeriesToGroup(c, group));
    AddField(a, 0, "Vol", kOriginRawData);
    AddField(b, 0, "Vol", kOriginRawData);
    const long vol = AddField(0, group, "Vol", kOriginPlaceholder);
    const long f = AddGroupDefinition(group, "F", {vol});
    // C holds an F it cannot compute, so applying the group field must also remove and not only
    // add.
    const long cStale = AddField(c, 0, "F", kOriginFunction);

    EXPECT_TRUE(m_db.ApplyGroupFieldToSeries(f));
    EXPECT_GT(SeriesField(a, "F"), 0);
    EXPECT_GT(SeriesField(b, "F"), 0) << "subgroups' series too";
    EXPECT_FALSE(m_db.FieldExists(cStale, true)) << "a series without the input loses the field";
    // The series is left flagged for a group update, so a later pass visits it again. Fields that
    // build on the new F need that.
    EXPECT_TRUE(SeriesFlags(a) & 0x1000);

    EXPECT_TRUE(m_db.ApplyGroupFieldToSeries(SeriesField(a, "F"))) << "an instance follows its definition";
    EXPECT_TRUE(m_db.ApplyGroupFieldToSeries(SeriesField(a, "Vol"))) << "a raw field needs nothing";
    // No field has the id 0, so there is nothing to apply and the answer is false.
    EXPECT_FALSE(m_db.ApplyGroupFieldToSeries(0));
    EXPECT_TRUE(m_db.GroupHasFieldInstance(group, "F"));
    EXPECT_FALSE(m_db.GroupHasFieldInstance(group, "Nothing"));
}

// ---- copies of definitions ----

TEST_F(GroupFields, CopyingADefinitionOntoASeriesInstance)
{
    const long group = m_db.AddGroup("G", m_top);
    const long s = AddSeries("S");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, group));
    const long groupClose = m_db.FindGroupFieldId(group, "Close");
    const long outside = AddSeries("X");
    const long outsideClose = SeriesField(outside, "Close");
    // The source carries two bits, the placeholder bit and kOriginBit1000000, that the copy must
    // drop. Only the function, inputs and primary output bits are expected on the target.
    const long f =
        AddField(0, group, "F",
                 kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput | kOriginPlaceholder | kOriginBit1000000);
    // One input belongs to the group and one to a series outside it. The first must be translated
    // to the target series, the second must be taken over unchanged.
    AddInput(f, groupClose, 0, 1);
    AddInput(f, outsideClose, 0, 2);
    Insert("Field Genetic", {{"Field ID", DbValue(f)}});
    const long instance = AddField(s, 0, "F", kOriginFunction);
    m_db.Execute("UPDATE [Fields] SET [Definition Field ID] = ? WHERE [Field ID] = ?", {DbValue(f), DbValue(instance)});
    AddInput(instance, 999, 0, 1); // replaced: the source does not keep own settings

    // The first argument here is the field of the series, not the group's. It is refused although
    // it points to a definition.
    EXPECT_FALSE(m_db.CopyFieldDefinition(instance, s, 0)) << "only a group definition is copied";
    ASSERT_TRUE(m_db.CopyFieldDefinition(f, s, 0));
    EXPECT_EQ(static_cast<std::uint32_t>(Column("Origin Flags", instance)),
              kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    // The instance pointed to the group field before. The copy makes it its own definition and its
    // own primary output, so it no longer depends on the group.
    EXPECT_EQ(Column("Definition Field ID", instance), instance);
    EXPECT_EQ(Column("Primary Output Field ID", instance), instance);
    EXPECT_EQ(ScalarLong("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND "
                         "[Order] = 1",
                         {DbValue(instance)}),
              SeriesField(s, "Close"))
        << "an input of the group points at the series' own field";
    EXPECT_EQ(ScalarLong("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND "
                         "[Order] = 2",
                         {DbValue(instance)}),
              outsideClose);
    // Exactly the two inputs of the source: the earlier input 999 would make it three if the copy
    // only added rows.
    EXPECT_EQ(CountById("Field Inputs", "Primary Output Field ID", instance), 2);
    EXPECT_EQ(CountById("Field Genetic", "Field ID", instance), 1);

    // The field already had the placeholder bit next to its inputs bit and is still converted. It
    // is the inputs bit that marks a definition, and once that is gone the second call returns
    // false.
    EXPECT_TRUE(m_db.MakeGroupFieldPlaceholder(f));
    EXPECT_EQ(Column("Origin Flags", f) & (kOriginHasInputs | kOriginPlaceholder), kOriginPlaceholder);
    EXPECT_EQ(Column("Primary Output Field ID", f), -1);
    EXPECT_EQ(CountById("Field Inputs", "Primary Output Field ID", f), 0);
    EXPECT_FALSE(m_db.MakeGroupFieldPlaceholder(f)) << "a placeholder holds no definition";
}

// The one-row-per-field settings of a target that has its own take the source's row; a copy that
// fails part of the way gives everything back and says so.
TEST_F(GroupFields, CopyingOntoATargetWithSettingsOfItsOwnIsOneUnit)
{
    const long group = m_db.AddGroup("G", m_top);
    const long s = AddSeries("S");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, group));
    const long f = AddGroupDefinition(group, "F", {m_db.FindGroupFieldId(group, "Close")});
    const long instance = AddField(s, 0, "F", kOriginFunction);
    m_db.Execute("UPDATE [Fields] SET [Definition Field ID] = ? WHERE [Field ID] = ?", {DbValue(f), DbValue(instance)});
    for (const long id : {f, instance}) {
        // The source is marked 1 and the target 2 in all three settings tables, so any value read
        // later shows which row it came from.
        const double mark = id == f ? 1.0 : 2.0;
        Insert("Field Optimization",
               {{"Field ID", DbValue(id)}, {"Crossval Percent", DbValue(static_cast<long>(mark))}});
        Insert("Field Genetic", {{"Field ID", DbValue(id)}, {"Mutation", DbValue(mark)}});
        Insert("Field Perfect", {{"Field ID", DbValue(id)}, {"Noise", DbValue(mark)}});
    }
    // The source's only input is the group's Close, so reading 999 later proves that the target's
    // old input is back or was never touched.
    AddInput(instance, 999, 0, 1);
    const long flagsBefore = Column("Origin Flags", instance);

    // A settings table that refuses its row: nothing of the copy stays, and the answer is false.
    m_db.Connection()->Exec("CREATE TRIGGER refuse_perfect BEFORE INSERT ON [Field Perfect] BEGIN SELECT RAISE(ABORT, "
                            "'refused'); END");
    // Emptied first, so that a message found afterwards must come from the failed copy.
    m_services.ClearMessages();
    EXPECT_FALSE(m_db.CopyFieldDefinition(f, s, 0));
    EXPECT_FALSE(m_services.Messages().empty()) << "the failure is reported";
    // Flags, definition, input and settings are checked one by one, because they lie in different
    // tables and a copy that stops half way could leave some of them changed.
    EXPECT_EQ(Column("Origin Flags", instance), flagsBefore);
    EXPECT_EQ(Column("Definition Field ID", instance), f);
    EXPECT_EQ(ScalarLong("SELECT [Input Field ID] FROM [Field Inputs] WHERE [Primary Output Field ID] = ?",
                         {DbValue(instance)}),
              999);
    EXPECT_EQ(CountById("Field Perfect", "Field ID", instance), 1);
    // The stored value is a real number. Multiplied by 10 it keeps one decimal in the whole number
    // that is read: 2.0 gives 20, the target's own mark.
    EXPECT_EQ(ScalarLong("SELECT [Mutation] * 10 FROM [Field Genetic] WHERE [Field ID] = ?", {DbValue(instance)}), 20);

    // With the trigger gone the same call succeeds, so the failed attempt left nothing behind that
    // stands in the way of another.
    m_db.Connection()->Exec("DROP TRIGGER refuse_perfect");
    ASSERT_TRUE(m_db.CopyFieldDefinition(f, s, 0));
    EXPECT_EQ(Column("Definition Field ID", instance), instance);
    // One row for each table shows that the target's row was replaced and not joined by a second;
    // the values below, 1 and 1.0 * 10 = 10, are the source's.
    for (const char* table : {"Field Optimization", "Field Genetic", "Field Perfect"})
        EXPECT_EQ(CountById(table, "Field ID", instance), 1) << table;
    EXPECT_EQ(
        ScalarLong("SELECT [Crossval Percent] FROM [Field Optimization] WHERE [Field ID] = ?", {DbValue(instance)}), 1);
    EXPECT_EQ(ScalarLong("SELECT [Mutation] * 10 FROM [Field Genetic] WHERE [Field ID] = ?", {DbValue(instance)}), 10);
    EXPECT_EQ(ScalarLong("SELECT [Noise] * 10 FROM [Field Perfect] WHERE [Field ID] = ?", {DbValue(instance)}), 10);
}

TEST_F(GroupFields, InheritedGroupFieldsStopAtTheCommonAncestor)
{
    // From and To are siblings below R, which makes R the first group that a series keeps as an
    // ancestor when it moves between them.
    const long root = m_db.AddGroup("R", m_top);
    const long from = m_db.AddGroup("From", root);
    const long to = m_db.AddGroup("To", root);
    const long s = AddSeries("S");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, from));
    // The series has a field F but no G, so of the two definitions in From only F concerns it.
    AddField(s, 0, "F", kOriginFunction);
    const long f = AddGroupDefinition(from, "F", {});
    AddGroupDefinition(from, "G", {});
    AddGroupDefinition(root, "F", {}); // stays: To lies under R too

    CIDList result;
    // The walk starts at From and ends before R. R's definition of F is therefore not in the
    // result.
    m_db.FindInheritedGroupFields(from, to, {s}, 0, result);
    EXPECT_EQ(result, (CIDList{f}));
    result.clear();
    // From lies below R, so a move from R to From takes nothing away from the series.
    m_db.FindInheritedGroupFields(root, from, {}, 0, result);
    EXPECT_TRUE(result.empty()) << "the old group is an ancestor of the new parent";
    m_db.FindInheritedGroupFields(from, to, {}, 0, result);
    // The list is still empty from the call before, so the two entries are F and G of From; R's F
    // is again left out.
    EXPECT_EQ(result.size(), 2u) << "without series and group every definition on the walk";
}

// ---- moving groups ----

TEST_F(GroupFields, MovingWithinTheParentKeepsARunOfOrders)
{
    const long parent = m_db.AddGroup("P", m_top);
    const long a = m_db.AddGroup("A", parent);
    const long b = m_db.AddGroup("B", parent);
    const long c = m_db.AddGroup("C", parent);
    const long d = m_db.AddGroup("D", parent);
    // Reads the four orders from the database at each call, always in the sequence A, B, C, D,
    // whatever places the groups hold.
    auto orders = [&] { return std::vector<long>{OrderOf(a), OrderOf(b), OrderOf(c), OrderOf(d)}; };

    // The position counts the places as they are before the move. Place 4 is D's, so A lands in
    // front of D; once A's old place closes, B is 1, C is 2, A is 3 and D is 4.
    m_db.MoveGroup(a, parent, 4); // after C
    EXPECT_EQ(orders(), (std::vector<long>{3, 1, 2, 4}));
    m_db.MoveGroup(a, parent, 1);
    // A is back at 1, which restores 1, 2, 3, 4. D then takes place 2 and pushes B to 3 and C to
    // 4.
    m_db.MoveGroup(d, parent, 2); // before B
    EXPECT_EQ(orders(), (std::vector<long>{1, 3, 4, 2}));

    // Notices of the earlier moves are dropped, so the check sees only what the repeated move
    // sends.
    m_services.seriesNotices.clear();
    m_db.MoveGroup(d, parent, 2);
    EXPECT_TRUE(m_services.seriesNotices.empty()) << "the same place changes nothing";
    // Positions start at 1. Zero, a negative position and, below, the parent 0 leave the orders as
    // they were.
    for (short bad : {short(0), short(-1)})
        m_db.MoveGroup(a, parent, bad);
    m_db.MoveGroup(a, 0, 1);
    EXPECT_EQ(orders(), (std::vector<long>{1, 3, 4, 2}));
}

TEST_F(GroupFields, MovingToAnotherParent)
{
    const long p1 = m_db.AddGroup("P1", m_top);
    const long p2 = m_db.AddGroup("P2", m_top);
    const long a = m_db.AddGroup("A", p1);
    const long b = m_db.AddGroup("B", p1);
    const long x = m_db.AddGroup("X", p2);
    // The series hangs two levels below the group that moves, so the test shows that the whole
    // subtree is followed and not only the group's direct series.
    const long sub = m_db.AddGroup("Sub", a);
    const long s = AddSeries("S");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, sub));
    // Adding the series to a group may already have flagged it. Cleared here, the bit 0x1000 found
    // at the end must come from the move.
    m_db.Execute("UPDATE [Data] SET [Flags] = 0 WHERE [Data ID] = ?", {DbValue(s)});

    // Sub is a child of A. Accepting it as the new parent would close a loop and cut both off from
    // the top group.
    m_db.MoveGroup(a, sub, 1);
    EXPECT_EQ(ParentOf(a), p1) << "a group cannot move below its own descendant";
    m_db.MoveGroup(a, a, 1);
    EXPECT_EQ(ParentOf(a), p1);

    // Both parents are renumbered: X gives up place 1 and goes to 2, and B, now alone under P1,
    // goes from 2 to 1.
    m_db.MoveGroup(a, p2, 1);
    EXPECT_EQ(ParentOf(a), p2);
    EXPECT_EQ(OrderOf(a), 1);
    EXPECT_EQ(OrderOf(x), 2) << "the new siblings make room";
    EXPECT_EQ(OrderOf(b), 1) << "the gap under the old parent closes";
    EXPECT_TRUE(SeriesFlags(s) & 0x1000) << "the moved tree's series take their new group fields";
    EXPECT_GT(m_db.FindGroupFieldId(p2, "Close"), 0) << "the new parent reflects the moved fields";
    EXPECT_EQ(m_services.m_updates.front(), "+MoveG");
}

// ---- group deletion ----

TEST_F(GroupFields, DeletingAGroupReleasesTheDisplayBitsOfSurvivingSeries)
{
    const long keep = m_db.AddGroup("Keep", m_top);
    const long gone = m_db.AddGroup("Gone", m_top);
    // The series is in both groups, so it survives the deletion of one and its fields have to be
    // looked at again.
    const long s = AddSeries("S");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, keep));
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, gone));
    // The last argument, 0x10, gives the signal field the display bit whose release is checked at
    // the end; the query there looks for the same value as 16.
    const long sig = AddField(s, 0, "Sig", kOriginFunction | kOriginPrimaryOutput, kFieldTypeSignal, 0, 0x10);
    ASSERT_TRUE(m_db.AddFieldToGroupDisplay(gone, m_db.FindGroupFieldId(gone, "Close"), false));
    // The setup may have queued updates of its own. With the table emptied, the release found
    // below can only stem from the deletion.
    m_db.Execute("DELETE FROM [Field Updates]");
    m_db.Execute("UPDATE [Field Display] SET [Field ID] = ? WHERE [Group ID] = ?",
                 {DbValue(m_db.FindGroupFieldId(gone, "Close")), DbValue(gone)});

    ASSERT_TRUE(m_db.DeleteGroup(gone));
    EXPECT_EQ(ScalarLong("SELECT [Action] FROM [Field Updates] WHERE [Field ID] = ? AND [Priority Update] = 16",
                         {DbValue(sig)}),
              kPriorityRelease)
        << "the signal field no group shows any more releases its display bit";
}

} // namespace
