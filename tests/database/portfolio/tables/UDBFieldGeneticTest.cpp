/*
 * Checks the genetic search settings of a field, its optimization dates and percentages, and the
 * table of date ranges per subset. Database tests cover new layouts, upgrades of older tables,
 * default rows and the conversion of old flags. The plain tests exercise CUDBFieldGeneticData, the
 * value object that is filled from a set with LoadFromSet and written to one with StoreData. The
 * text tests write a set, compare the exact output, and read it into a second set whose members
 * were changed beforehand, so that stale values would be noticed.
 */
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"

#include "UDBFieldTestFixture.h"

namespace {

using foundation::DateTime;

class FieldGeneticTables : public fieldtest::PortfolioTest {};

const char* const kGeneticLayout = R"(Field ID INTEGER
Type SMALLINT
Flags INTEGER
Population Size SMALLINT
Mutation DOUBLE
Crossover DOUBLE
Maximum Generations INTEGER
Maximum Time INTEGER
Improvement Generations INTEGER
Seed INTEGER
Topology Flags:0 INTEGER
Topology Flags:1 INTEGER
index Field ID_Type unique (Field ID, Type)
)";

const char* const kOptimizationLayout = R"(Field ID INTEGER
Start Date DATETIME REAL
End Date DATETIME REAL
CrossVal Percent SMALLINT
Testing Percent SMALLINT
Flags INTEGER
index Field ID unique (Field ID)
)";

const char* const kRangeLayout = R"(Field ID INTEGER
Subset SMALLINT
Start Date DATETIME REAL
End Date DATETIME REAL
index Field ID_Subset unique (Field ID, Subset)
)";

// The steps describe how the current dump looked at earlier versions. Between 59 and 70
// Improvement Generations exists as SMALLINT, and before 59 it does not exist at all. The last
// prefix ends at the colon so that it covers both topology columns.
const std::vector<schemadump::UpgradeStep> kGeneticSteps = {
    {24, {"Seed "}},
    {35, {"index Field ID_Type "}},
    {59, {"Improvement Generations "}},
    {71,
     {},
     {{"Maximum Generations INTEGER", "Maximum Generations SMALLINT"},
      {"Maximum Time INTEGER", "Maximum Time SMALLINT"},
      {"Improvement Generations INTEGER", "Improvement Generations SMALLINT"}}},
    {83, {"Topology Flags:"}},
};

TEST_F(FieldGeneticTables, LayoutsAndUpgrades)
{
    ExpectNewLayout<CUDBFieldGeneticTable>("Field Genetic", kGeneticLayout);
    ExpectNewLayout<CUDBFieldOptimizationTable>("Field Optimization", kOptimizationLayout);
    ExpectNewLayout<CUDBFieldOptimizationRangeTable>("Field OptimizationRange", kRangeLayout);
    ExpectUpgrades<CUDBFieldGeneticTable>("Field Genetic", kGeneticLayout, kGeneticSteps);
}

TEST_F(FieldGeneticTables, WideningKeepsTheLimits)
{
    // Version 58 lies just before the step at 59, so this table has SMALLINT limits and neither
    // the improvement nor the topology columns. One upgrade has to pass the steps at 59, 71 and
    // 83.
    schemadump::CreateFromDump(m_db, "Field Genetic", schemadump::LayoutAt(kGeneticLayout, kGeneticSteps, 58));
    schemadump::Exec(m_db, "INSERT INTO \"Field Genetic\" (\"Field ID\", Type, \"Maximum Generations\", \"Maximum "
                           "Time\") VALUES (3, 10, 1000, 240)");
    CUDBFieldGeneticTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 58));
    // The table is closed before the set reads the row, so the values come from the upgraded
    // table.
    table.Close();
    CUDBFieldGeneticSet set(&m_db);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_maximumGenerations, 1000);
    EXPECT_EQ(set.m_maximumTime, 240);
    // A row that existed before the column was added gets 0, whereas a new row starts with 25.
    EXPECT_EQ(set.m_improvementGenerations, 0);
    EXPECT_EQ(set.m_topologyFlags[0], 0u);
    ExpectNoMessages();
}

TEST_F(FieldGeneticTables, NewRowsHoldTheDefaults)
{
    CUDBFieldGeneticTable genetic(&m_db);
    ASSERT_TRUE(genetic.OpenOrCreate(true, 0));
    CUDBFieldOptimizationTable optimization(&m_db);
    ASSERT_TRUE(optimization.OpenOrCreate(true, 0));
    {
        CUDBFieldGeneticSet set(&m_db);
        set.Open();
        set.AddNew();
        // The field ID is the only member assigned, so everything else read back below is a
        // default.
        set.m_fieldID = 2;
        set.Update();
        CUDBFieldOptimizationSet opt(&m_db);
        opt.Open();
        opt.AddNew();
        opt.Update();
    }
    CUDBFieldGeneticSet set(&m_db);
    set.Open();
    EXPECT_EQ(set.m_type, 10);
    EXPECT_EQ(set.m_flags, 0x212010Bu);
    EXPECT_EQ(set.m_populationSize, 25);
    EXPECT_EQ(set.m_mutation, 0.5);
    EXPECT_EQ(set.m_crossover, 0.9);
    EXPECT_EQ(set.m_maximumGenerations, 100);
    EXPECT_EQ(set.m_maximumTime, 300);
    EXPECT_EQ(set.m_improvementGenerations, 25);
    EXPECT_EQ(set.m_seed, 1);
    // The OR of both words is zero only if each of them is zero.
    EXPECT_EQ(set.m_topologyFlags[0] | set.m_topologyFlags[1], 0u);
    CUDBFieldOptimizationSet opt(&m_db);
    opt.Open();
    EXPECT_EQ(opt.m_crossValPercent, 20);
    EXPECT_EQ(opt.m_testingPercent, 20);
    EXPECT_EQ(opt.m_start, DateTime(0.0));
}

TEST_F(FieldGeneticTables, UpgradeFlagsConvertsOldTrainingRows)
{
    CUDBFieldGeneticTable genetic(&m_db);
    ASSERT_TRUE(genetic.OpenOrCreate(true, 0));
    struct Case {
        short type;
        std::uint32_t flags;
        bool changed;
        std::uint32_t expect;
    };
    // The expected values show which bits move. For type 10, 0x3 loses 0x1 and gains 0x30000,
    // giving 0x30002. 0x10000103 also loses 0x100 and gains 0x1000000, giving 0x11030002. The
    // second row has 0x1 and 0x100 set too but must stay as it is, and so must the row of type 30.
    const Case cases[] = {
        {10, 0x10000103, true, 0x11030002},
        {10, 0x212010B, false, 0x212010B},
        {30, 0x103, false, 0x103},
        {10, 0x3, true, 0x30002},
    };
    // Field IDs count up from 1 in case order, so sorting by field ID later brings the rows back
    // in step with the array.
    int field = 1;
    for (const Case& c : cases) {
        CUDBFieldGeneticSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_fieldID = field++;
        set.m_type = c.type;
        set.m_flags = c.flags;
        set.Update();
    }
    CUDBFieldGeneticSet all(&m_db);
    all.SetSortOrder(CUDBFieldGeneticTable::kFieldID);
    all.Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_FALSE(all.IsEOF());
        // UpgradeFlags works on the current row, and its result tells whether that row was
        // changed. The caller moves on itself.
        EXPECT_EQ(all.UpgradeFlags(), c.changed);
        all.MoveNext();
    }
    // A second, read-only set shows that the converted flags were stored and not merely changed in
    // the members of the first.
    CUDBFieldGeneticSet check(&m_db);
    check.SetSortOrder(CUDBFieldGeneticTable::kFieldID);
    check.Open(kDaoReadOnly);
    for (const Case& c : cases) {
        EXPECT_EQ(check.m_flags, c.expect);
        check.MoveNext();
    }
}

TEST(FieldGeneticData, DefaultsAndSearchLength)
{
    struct Case {
        short type;
        bool shortSearch;
        bool keepFlags;
        std::uint32_t flagsBefore;
        std::uint32_t flags;
        int time, generations, improvement;
        bool tooShort;
    };
    // The limits depend on the type, the short search and whether the old flags are kept. For type
    // 10 with kept flags 0x10, a short search cuts 2500 and 500 generations to 250 and 50, and the
    // time from 300 to 15. With default flags, 100 and 25 become 10 and 5. The type 30 rows both
    // have time 5 and are not reported as too short.
    const Case cases[] = {
        {10, true, true, 0x10, 0x10, 15, 250, 50, true},       {10, true, false, 0x10, 0x212010B, 15, 10, 5, true},
        {10, false, false, 0, 0x212010B, 300, 100, 25, false}, {10, false, true, 0x10, 0x10, 300, 2500, 500, false},
        {30, false, false, 0, 2059, 5, 500, 100, false},       {30, true, true, 0x10, 0x10, 5, 10000, 2500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.shortSearch << " " << c.flagsBefore);
        CUDBFieldGeneticData data;
        data.m_flags = c.flagsBefore;
        // The mask starts out non-zero because it must be cleared in every case, even when the
        // flags are kept.
        data.m_topologyMask[0] = 7;
        data.SetDefaultsFor(c.type, c.shortSearch, c.keepFlags);
        EXPECT_EQ(data.m_flags, c.flags);
        EXPECT_EQ(data.m_maximumTime, c.time);
        EXPECT_EQ(data.m_maximumGenerations, c.generations);
        EXPECT_EQ(data.m_improvementGenerations, c.improvement);
        EXPECT_EQ(data.m_topologyMask[0], 0u);
        EXPECT_EQ(data.IsSearchTooShort(), c.tooShort);
    }
    CUDBFieldGeneticData one;
    one.m_maximumTime = 200;
    one.m_maximumGenerations = 60;
    one.m_improvementGenerations = 10;
    EXPECT_FALSE(one.IsSearchTooShort()) << "only one bound undercut";
    // Only the time changes here, from 200 to 156, and that tips the answer: one low limit is not
    // enough, but two are.
    one.m_maximumTime = 156;
    EXPECT_TRUE(one.IsSearchTooShort());

    CUDBFieldGeneticData init;
    // Init is a different starting point from SetDefaultsFor. For type 10 both give 100
    // generations and time 300, but Init sets other flags and an improvement limit of 0 instead of
    // 25.
    init.Init(10);
    EXPECT_EQ(init.m_flags, 0xF0003u);
    EXPECT_EQ(init.m_maximumGenerations, 100);
    EXPECT_EQ(init.m_maximumTime, 300);
    EXPECT_EQ(init.m_improvementGenerations, 0);
    // The object is reused, so Init must replace what the first call left, such as the time of
    // 300.
    init.Init(20);
    EXPECT_EQ(init.m_flags, 2051u);
    EXPECT_EQ(init.m_maximumGenerations, 500);
    EXPECT_EQ(init.m_maximumTime, 5);
}

TEST(FieldGeneticData, EqualityAndMask)
{
    CUDBFieldGeneticData a;
    a.Init(10);
    CUDBFieldGeneticData b = a;
    // This is the top bit of the second word, which IsMaskBitSet counts as bit 63, since 63 = 32 +
    // 31.
    b.m_topologyMask[1] = 0x80000000u;
    EXPECT_TRUE(a.IsEqual(b)) << "masks do not count while the mask is off";
    // AssignIfChanged must agree with IsEqual: a difference in an ignored mask is no change, so it
    // returns false.
    EXPECT_FALSE(a.AssignIfChanged(b));
    a.m_flags |= CUDBFieldGeneticData::kFlagTopologyMask;
    // The flags are made equal again so that the mask is the only difference left, and now it
    // counts.
    b.m_flags = a.m_flags;
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(a.AssignIfChanged(b));
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_TRUE(a.IsMaskBitSet(63));
    EXPECT_FALSE(a.IsMaskBitSet(62));
    // Bit numbers run from 0 to 63 over the two words. Anything outside, here 64 and -1, is
    // answered with false.
    EXPECT_FALSE(a.IsMaskBitSet(64));
    EXPECT_FALSE(a.IsMaskBitSet(-1));
    a.m_topologyMask[0] = 1u << 5;
    EXPECT_TRUE(a.IsMaskBitSet(5));
    b.m_mutation = 0.25;
    EXPECT_FALSE(a.IsEqual(b));
    a.Clear();
    EXPECT_EQ(a.m_flags, 0u);
    EXPECT_EQ(a.m_populationSize, 0);
    EXPECT_EQ(a.m_topologyMask[1], 0u);
}

TEST_F(FieldGeneticTables, GeneticTextLines)
{
    struct Case {
        std::uint32_t flags;
        int maxTime;
        std::uint32_t mask0, mask1;
        const char* text;
    };
    // Some lines are conditional. The second case has time 0 and so no G_MAXTIME line, and its
    // mask of 5 is not written because flag 0x4000000 is off. Mask words are printed as signed
    // numbers, so 0x80000001 appears as -2147483647.
    const Case cases[] = {
        {0x212010B, 300, 0, 0,
         " G_TYPE: 10\n G_FLAGS: 34734347\n G_POPSIZE: 25\n G_MUTATION: 0.5\n G_CROSSOVER: 0.9\n G_MAXGEN: 100\n"
         " G_MAXTIME: 300\n G_IMPGEN: 25\n G_SEED: 1\n\n"},
        {0x212010B, 0, 5, 0,
         " G_TYPE: 10\n G_FLAGS: 34734347\n G_POPSIZE: 25\n G_MUTATION: 0.5\n G_CROSSOVER: 0.9\n G_MAXGEN: 100\n"
         " G_IMPGEN: 25\n G_SEED: 1\n\n"},
        {0x4000000, 300, 5, 0,
         " G_TYPE: 10\n G_FLAGS: 67108864\n G_POPSIZE: 25\n G_MUTATION: 0.5\n G_CROSSOVER: 0.9\n G_MAXGEN: 100\n"
         " G_MAXTIME: 300\n G_IMPGEN: 25\n G_SEED: 1\n G_TOPOLOGY: 5,0\n\n"},
        {0x4000000, 300, 0, 0x80000001u,
         " G_TYPE: 10\n G_FLAGS: 67108864\n G_POPSIZE: 25\n G_MUTATION: 0.5\n G_CROSSOVER: 0.9\n G_MAXGEN: 100\n"
         " G_MAXTIME: 300\n G_IMPGEN: 25\n G_SEED: 1\n G_TOPOLOGY: 0,-2147483647\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CUDBFieldGeneticSet set(&m_db);
        set.m_flags = c.flags;
        set.m_maximumTime = c.maxTime;
        set.m_topologyFlags[0] = c.mask0;
        set.m_topologyFlags[1] = c.mask1;
        std::ostringstream out;
        set.WriteText(out);
        EXPECT_EQ(out.str(), c.text);

        CUDBFieldGeneticSet read(&m_db);
        // The type is set to something other than the 10 in the text, so the check at the end
        // proves that G_TYPE was read.
        read.m_type = 30;
        std::istringstream in(c.text);
        EXPECT_TRUE(read.ReadText(in));
        CUDBFieldGeneticData written, back;
        written.LoadFromSet(set);
        back.LoadFromSet(read);
        // A mask that was not written cannot come back, so the expected copy is zeroed while the
        // mask flag is off.
        if (!(c.flags & CUDBFieldGeneticData::kFlagTopologyMask))
            written.m_topologyMask[0] = written.m_topologyMask[1] = 0;
        EXPECT_TRUE(written.IsEqual(back));
        EXPECT_EQ(read.m_topologyFlags[1], c.flags & 0x4000000 ? c.mask1 : 0u);
        EXPECT_EQ(read.m_type, 10);
    }
    CUDBFieldGeneticData data;
    data.Init(30);
    CUDBFieldGeneticSet set(&m_db);
    // StoreData copies the settings but not the type: the time becomes 5 as Init(30) set it, while
    // the set keeps type 10.
    set.StoreData(data);
    EXPECT_EQ(set.m_type, 10) << "type stays";
    EXPECT_EQ(set.m_maximumTime, 5);
    CUDBFieldGeneticSet read(&m_db);
    // The topology line needs both mask words, and a value that is not a number is refused as
    // well.
    EXPECT_FALSE(read.ReadTextLine(" G_TOPOLOGY: 5"));
    EXPECT_FALSE(read.ReadTextLine(" G_MUTATION: half"));
}

TEST_F(FieldGeneticTables, OptimizationTextLines)
{
    struct Case {
        DateTime start, end;
        const char* text;
    };
    // The dates are written as a pair. If one of them has a time of day, both get one, so the end
    // date gains 0:0:00. With a start of 0 the T_DATES line is left out altogether, even though an
    // end date is set.
    const Case cases[] = {
        {DateTime(2001, 1, 2), DateTime(2004, 6, 30),
         " T_DATES: 01/02/2001 - 06/30/2004\n T_CROSSVAL: 15\n T_TESTING: 10\n T_OPTFLAGS: 3\n\n"},
        {DateTime(2001, 1, 2, 9, 30, 0), DateTime(2004, 6, 30),
         " T_DATES: 01/02/2001 9:30:00 - 06/30/2004 0:0:00\n T_CROSSVAL: 15\n T_TESTING: 10\n T_OPTFLAGS: 3\n\n"},
        {DateTime(0.0), DateTime(2004, 6, 30), " T_CROSSVAL: 15\n T_TESTING: 10\n T_OPTFLAGS: 3\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CUDBFieldOptimizationSet set(&m_db);
        set.m_start = c.start;
        set.m_end = c.end;
        set.m_crossValPercent = 15;
        set.m_testingPercent = 10;
        set.m_flags = 3;
        std::ostringstream out;
        set.WriteText(out);
        EXPECT_EQ(out.str(), c.text);

        CUDBFieldOptimizationSet read(&m_db);
        // The start gets a date beforehand, because reading a text without T_DATES must reset it
        // to 0 and not keep the old value.
        read.m_start = DateTime(2010, 1, 1);
        std::istringstream in(c.text);
        EXPECT_TRUE(read.ReadText(in));
        const bool dated = c.start.Value() != 0.0;
        EXPECT_EQ(read.m_start, dated ? c.start : DateTime(0.0));
        EXPECT_EQ(read.m_end, dated ? c.end : DateTime(0.0));
        EXPECT_EQ(read.m_crossValPercent, 15);
        EXPECT_EQ(read.m_testingPercent, 10);
        EXPECT_EQ(read.m_flags, 3);
    }
    CUDBFieldOptimizationSet read(&m_db);
    // A single date without the dash and the end date is not accepted.
    EXPECT_FALSE(read.ReadTextLine(" T_DATES: 01/02/2001"));
}

} // namespace
