/*
 * Checks three tables of per-field results: the schema a new table gets, the upgrade of tables
 * from earlier versions, the values a new row starts with, and the text form of a record. The
 * schema cases compare a table with a layout string, one line per column or index. The row cases
 * create or upgrade the table first, then write and read it through separate record sets. The text
 * cases work on the members of record sets that are not opened.
 */
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"
#include "foundation/numeric/MissingValue.h"

#include "UDBFieldTestFixture.h"

namespace {

class FieldResultTables : public fieldtest::PortfolioTest {};

const char* const kPerfectLayout = R"(Field ID INTEGER
Lead Size SMALLINT
Minimum Profit DOUBLE
Maximum Drawdown DOUBLE
Noise DOUBLE
Type SMALLINT
index Field ID unique (Field ID)
)";

const char* const kSigAnalLayout = R"(Field ID INTEGER
Annual Trades DOUBLE
Annual Gain DOUBLE
Percent Gain DOUBLE
Percent Wins DOUBLE
Number Of Trades INTEGER
index Field ID unique (Field ID)
)";

const char* const kPostprocessingLayout = R"(Field ID INTEGER
Value:0 DOUBLE
Value:1 DOUBLE
Value:2 DOUBLE
Value:3 DOUBLE
index Field ID unique (Field ID)
)";

// The first string is the index line as it stands in the three layouts above. The second is the
// form without "unique" that takes its place in the version 35 upgrade steps.
const std::pair<std::string, std::string> kNonPrimary = {"index Field ID unique (Field ID)",
                                                         "index Field ID (Field ID)"};

TEST_F(FieldResultTables, LayoutsAndUpgrades)
{
    ExpectNewLayout<CUDBFieldOptimalTable>("Field Perfect", kPerfectLayout);
    ExpectNewLayout<CUDBFieldSigAnalTable>("Field Signal Analysis", kSigAnalLayout);
    ExpectNewLayout<CUDBFieldPostprocessingTable>("Field Postprocessing", kPostprocessingLayout);
    // Each step gives a version, the starts of the layout lines it concerns and, where a line
    // differs instead, a pair of texts to swap. The blank after a column name is part of the
    // match, so the name has to end there.
    ExpectUpgrades<CUDBFieldOptimalTable>("Field Perfect", kPerfectLayout,
                                          {{7, {"Noise "}}, {35, {}, {kNonPrimary}}, {58, {"Maximum Drawdown "}}});
    ExpectUpgrades<CUDBFieldSigAnalTable>("Field Signal Analysis", kSigAnalLayout,
                                          {{25, {"Annual Trades ", "Annual Gain "}}, {35, {}, {kNonPrimary}}});
    ExpectUpgrades<CUDBFieldPostprocessingTable>("Field Postprocessing", kPostprocessingLayout,
                                                 {{35, {}, {kNonPrimary}}});
}

TEST_F(FieldResultTables, OldOptimalRowsKeepTheirInvestment)
{
    // A file of the first release: investment and commission, no noise, no drawdown.
    schemadump::CreateFromDump(m_db, "Field Perfect", R"(Field ID INTEGER
Lead Size SMALLINT
Minimum Profit DOUBLE
Type SMALLINT
Investment DOUBLE
Commission DOUBLE
index Field ID (Field ID)
)");
    // The statement names no columns, so the values must follow the order of the layout above:
    // field 4, lead size 12, profit 2.5, type 8, then investment and commission.
    schemadump::Exec(m_db, "INSERT INTO \"Field Perfect\" VALUES (4, 12, 2.5, 8, 10000, 9.95)");
    CUDBFieldOptimalTable table(&m_db);
    // Version 6 lies below 7, the lowest step listed for this table, so Noise, the unique index
    // and Maximum Drawdown are all still due.
    ASSERT_TRUE(table.OpenOrCreate(true, 6));
    table.Close();
    EXPECT_TRUE(table.HasField("Investment")) << "old columns stay";
    CUDBFieldOptimalSet_From_1_1 old(&m_db);
    old.Open(kDaoReadOnly);
    ASSERT_FALSE(old.IsEOF());
    EXPECT_EQ(old.m_fieldID, 4);
    EXPECT_EQ(old.m_leadSize, 12);
    EXPECT_EQ(old.m_type, 8);
    EXPECT_EQ(old.m_investment, 10000.0);
    EXPECT_EQ(old.m_commission, 9.95);
    // The row was inserted before the table had a Noise column, so a column added by the upgrade
    // must read as 0.0 here.
    EXPECT_EQ(old.m_noise, 0.0);
    ExpectNoMessages();
}

TEST_F(FieldResultTables, NewRowsHoldTheDefaults)
{
    CUDBFieldOptimalTable perfect(&m_db);
    ASSERT_TRUE(perfect.OpenOrCreate(true, 0));
    CUDBFieldSigAnalTable sigAnal(&m_db);
    ASSERT_TRUE(sigAnal.OpenOrCreate(true, 0));
    {
        CUDBFieldOptimalSet set(&m_db);
        set.Open();
        // Nothing is assigned between AddNew and Update, so what is read back below are the
        // defaults alone. The inner block ends the life of both writing sets before the reading
        // sets are opened.
        set.AddNew();
        set.Update();
        CUDBFieldSigAnalSet analysis(&m_db);
        analysis.Open();
        analysis.AddNew();
        analysis.m_fieldID = 3;
        analysis.Update();
    }
    CUDBFieldOptimalSet set(&m_db);
    set.Open();
    EXPECT_EQ(set.m_leadSize, 10);
    EXPECT_EQ(set.m_minimumProfit, 5.0);
    EXPECT_EQ(set.m_maximumDrawdown, 1.0);
    EXPECT_EQ(set.m_type, 4);
    EXPECT_EQ(set.m_noise, 0.0);
    // The copy is never opened: CopyValues works from one set's members to the other's. The noise
    // of 0.5 differs from the default 0.0, so it can only have come from the source.
    CUDBFieldOptimalSet copy(&m_db);
    set.m_noise = 0.5;
    copy.CopyValues(set);
    EXPECT_EQ(copy.m_noise, 0.5);
    CUDBFieldSigAnalSet analysis(&m_db);
    analysis.Open();
    EXPECT_EQ(analysis.m_fieldID, 3);
    EXPECT_EQ(analysis.m_annualGain, 0.0);
    EXPECT_EQ(analysis.m_numberOfTrades, 0);
}

TEST_F(FieldResultTables, OptimalAndPostprocessingTextLines)
{
    struct Case {
        double drawdown, noise;
        short type;
        const char* text;
    };
    // Optional lines depend on the value: a missing drawdown drops O_MAXDRAWDOWN and a zero noise
    // drops O_NOISE. The type is written in decimal, so 0x108 appears as 256 + 8 = 264. An empty
    // line ends the record.
    const Case cases[] = {
        {1.0, 0.0, 4, " O_LEAD: 10\n O_MINPROFIT: 5\n O_MAXDRAWDOWN: 1\n O_TYPE: 4\n\n"},
        {foundation::kMissingValue, 0.0, 4, " O_LEAD: 10\n O_MINPROFIT: 5\n O_TYPE: 4\n\n"},
        {2.75, 0.125, 0x108, " O_LEAD: 10\n O_MINPROFIT: 5\n O_MAXDRAWDOWN: 2.75\n O_TYPE: 264\n O_NOISE: 0.125\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CUDBFieldOptimalSet set(&m_db);
        set.m_maximumDrawdown = c.drawdown;
        set.m_noise = c.noise;
        set.m_type = c.type;
        std::ostringstream out;
        set.WriteText(out);
        EXPECT_EQ(out.str(), c.text);

        CUDBFieldOptimalSet read(&m_db);
        // The 9 must not survive: in the first two cases the text has no O_NOISE line, and the
        // reader has to bring the member back to 0.
        read.m_noise = 9;
        std::istringstream in(c.text);
        EXPECT_TRUE(read.ReadText(in));
        EXPECT_EQ(read.m_leadSize, 10);
        EXPECT_EQ(read.m_minimumProfit, 5.0);
        // For the second case this expects kMissingValue although a new row has 1.0, so an absent
        // drawdown line means "missing" and not "default".
        EXPECT_EQ(read.m_maximumDrawdown, c.drawdown);
        EXPECT_EQ(read.m_type, c.type);
        EXPECT_EQ(read.m_noise, c.noise);
    }

    CUDBFieldPostprocessingSet post(&m_db);
    const double values[] = {0.5, 0, -1.25, 2};
    std::copy(std::begin(values), std::end(values), post.m_values);
    std::ostringstream out;
    post.WriteText(out);
    EXPECT_EQ(out.str(), " POSTPROC: 0.5,0,-1.25,2\n");
    CUDBFieldPostprocessingSet read(&m_db);
    EXPECT_TRUE(read.ReadTextLine(" POSTPROC: 0.5,0,-1.25,2"));
    EXPECT_TRUE(std::equal(std::begin(values), std::end(values), read.m_values));
    // Refused are three values, five values, an empty place between commas, and the key of another
    // record type.
    for (const char* bad : {" POSTPROC: 1,2,3", " POSTPROC: 1,2,3,4,5", " POSTPROC: 1,,3,4", " O_LEAD: 3"})
        EXPECT_FALSE(read.ReadTextLine(bad)) << bad;
    // The first bad line has 3 in this position. Finding -1.25 still there shows that values are
    // not stored before the whole line has been accepted.
    EXPECT_EQ(read.m_values[2], -1.25) << "a refused line changes nothing";
}

} // namespace
