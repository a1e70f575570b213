/*
 * Tests the results of a field analysis: the figures computed from its confusion matrix and their
 * way into and out of the table. The matrix is a flat array of 25 counts, five actual by five
 * predicted directions, from strongly up through flat to strongly down. The first tests compute
 * counts and ratios from small matrices without a database. The last one stores a filled object in
 * one of three rows and reads that row back, with the ids left to the caller.
 */
#include "UDBDataTestFixture.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "foundation/numeric/MissingValue.h"

namespace {

using namespace udbtest;

TableHistory FieldAnalysisHistory()
{
    // Preprocessing came with version 5 as SMALLINT and was widened to INTEGER in version 40. The
    // numbered columns get their version entries in the loops below.
    TableHistory h{R"(Field ID INTEGER
Subset SMALLINT
Desired Field ID INTEGER
Offset SMALLINT
Preprocessing INTEGER
Start Date DATETIME REAL
End Date DATETIME REAL
State Flags SMALLINT
Passes Completed SMALLINT
Samples:0 INTEGER
Error:0 DOUBLE
Change Error:0 DOUBLE
Correlation:0 DOUBLE
Change Correlation:0 DOUBLE
Correct Direction:0 DOUBLE
Samples:1 INTEGER
Error:1 DOUBLE
Change Error:1 DOUBLE
Correlation:1 DOUBLE
Change Correlation:1 DOUBLE
Correct Direction:1 DOUBLE
Samples:2 INTEGER
Error:2 DOUBLE
Change Error:2 DOUBLE
Correlation:2 DOUBLE
Change Correlation:2 DOUBLE
Correct Direction:2 DOUBLE
Confusion Count:0 INTEGER
Confusion Count:1 INTEGER
Confusion Count:2 INTEGER
Confusion Count:3 INTEGER
Confusion Count:4 INTEGER
Confusion Count:5 INTEGER
Confusion Count:6 INTEGER
Confusion Count:7 INTEGER
Confusion Count:8 INTEGER
Confusion Count:9 INTEGER
Confusion Count:10 INTEGER
Confusion Count:11 INTEGER
Confusion Count:12 INTEGER
Confusion Count:13 INTEGER
Confusion Count:14 INTEGER
Confusion Count:15 INTEGER
Confusion Count:16 INTEGER
Confusion Count:17 INTEGER
Confusion Count:18 INTEGER
Confusion Count:19 INTEGER
Confusion Count:20 INTEGER
Confusion Count:21 INTEGER
Confusion Count:22 INTEGER
Confusion Count:23 INTEGER
Confusion Count:24 INTEGER
index Field ID_Subset unique (Field ID, Subset)
)",
                   {{"Preprocessing", 5, "SMALLINT", 40}, {"Passes Completed", 17}},
                   {{"Field ID_Subset", 35, true}}};
    for (int k = 0; k < 3; ++k) {
        h.columns.push_back({"Change Error:" + std::to_string(k), 5});
        h.columns.push_back({"Change Correlation:" + std::to_string(k), 5});
    }
    for (int c = 0; c < 25; ++c)
        h.columns.push_back({"Confusion Count:" + std::to_string(c), 10});
    return h;
}
UDB_LAYOUT_CASES(FieldAnalysis, CUDBFieldAnalysisTable, FieldAnalysisHistory());

// A cell number is 5 * actual + predicted, both from 0 to 4: cell 13 is actual 2 (flat) predicted
// as 3 (down). Cells not listed stay 0, and a cell listed twice keeps the last count.
CUDBFieldAnalysisData Matrix(std::initializer_list<std::pair<int, int>> cells)
{
    CUDBFieldAnalysisData d;
    for (auto [cell, count] : cells)
        d.m_confusionCounts[cell] = count;
    return d;
}

TEST(UDBFieldAnalysisData, ConfusionCounts)
{
    // actual strongly up: 3 predicted strongly up, 1 up; actual flat: 2 flat, 4 down.
    const auto d = Matrix({{0, 3}, {1, 1}, {12, 2}, {13, 4}});
    // An index of -1 sums over that side, and a predicted value of -2 takes just the predictions
    // equal to the actual direction. Cells 0 and 12 lie on the diagonal, so (-1, -2) gives 3 + 2 =
    // 5. A fraction is taken of the whole matrix and not of the row: (0, 1) is 1 / 10 = 0.1,
    // although row 0 holds 4.
    const struct {
        int actual, predicted;
        bool fraction;
        double expected;
    } cases[] = {
        {-1, -1, false, 10}, {-1, -1, true, 1.0}, {-1, -2, false, 5}, {-1, -2, true, 0.5}, {-1, 3, false, 4},
        {0, -1, false, 4},   {2, 3, false, 4},    {2, -2, false, 2},  {4, 4, false, 0},    {0, 1, true, 0.1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(d.GetConfusionCount(c.actual, c.predicted, c.fraction), c.expected)
            << c.actual << "," << c.predicted << "," << c.fraction;
    const CUDBFieldAnalysisData empty;
    EXPECT_EQ(empty.GetConfusionCount(-1, -1, false), 0.0);
    // Without samples there is no total to divide by, so the fraction is missing. The plain count
    // is still 0.
    EXPECT_EQ(empty.GetConfusionCount(-1, -1, true), foundation::kMissingValue);
}

TEST(UDBFieldAnalysisData, CorrectDirectionRatio)
{
    // A direction is right when both sides are up or both are down, whatever the strength, so {3,
    // 1} and {0, 3} give 3 / 4. Cell 7 is up predicted as flat. With two such samples and two
    // right ones the ratio is 2 / 4, or 2 / 2 when countAll is false and the flat ones leave the
    // total as well. If nothing remains in the total, as in the last case, the ratio is missing.
    const struct {
        CUDBFieldAnalysisData matrix;
        bool oneSidedFlat, countAll;
        double expected;
    } cases[] = {
        {Matrix({{1, 5}}), false, true, 1.0},           // strongly up predicted as up
        {Matrix({{7, 5}}), false, true, 0.0},           // up predicted as flat
        {Matrix({{7, 5}}), true, true, 1.0},            //   counts when one-sided flat is right
        {Matrix({{3, 1}, {0, 3}}), false, true, 0.75},  // strongly up predicted as down: wrong
        {Matrix({{7, 2}, {0, 2}}), false, true, 0.5},   // the flat prediction counts against
        {Matrix({{7, 2}, {0, 2}}), false, false, 1.0},  //   or not at all without count all
        {Matrix({{12, 4}, {24, 4}}), false, true, 1.0}, // the diagonal, flat included
        {Matrix({}), false, true, foundation::kMissingValue},
        {Matrix({{7, 2}}), false, false, foundation::kMissingValue},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_DOUBLE_EQ(cases[i].matrix.GetCorrectDirectionRatio(cases[i].oneSidedFlat, cases[i].countAll),
                         cases[i].expected)
            << "case " << i;
}

class UDBFieldAnalysis : public PortfolioTest {};

TEST_F(UDBFieldAnalysis, AnalysisDataIsStoredAndLoaded)
{
    Create<CUDBFieldAnalysisTable>();
    CUDBFieldAnalysisData cleared;
    // A cleared data object has a null start date, whereas a new set starts with date 0.0. The two
    // defaults differ, so they are checked separately.
    EXPECT_EQ(cleared.m_startDate.GetStatus(), foundation::DateTime::Status::Null);
    CUDBFieldAnalysisSet fresh(&m_db);
    EXPECT_EQ(fresh.m_startDate, foundation::DateTime(0.0));
    EXPECT_EQ(fresh.m_error[2], foundation::kMissingValue);

    CUDBFieldAnalysisData data = Matrix({{0, 3}, {24, 9}});
    // Too large for 16 bits, so it comes back intact just if the column has its wider type.
    data.m_preprocessing = 70000;
    data.m_startDate = foundation::DateTime(2004, 1, 2);
    data.m_endDate = foundation::DateTime(2005, 6, 30);
    data.m_stateFlags = 4;
    data.m_passesCompleted = 2;
    data.m_samples = {10, 20, 30};
    // One element in a different slot of each array is filled and the others keep their default.
    // Comparing whole arrays later reveals a value that landed in the wrong numbered column.
    data.m_error[1] = 0.5;
    data.m_changeCorrelation[2] = -0.25;
    data.m_correctDirection[0] = 0.75;
    {
        CUDBFieldAnalysisSet set(&m_db);
        set.Open();
        for (short subset = 0; subset < 3; ++subset) {
            set.AddNew();
            set.m_fieldId = 8;
            set.m_subset = subset;
            set.m_desiredFieldId = 5;
            // Subset 1 alone gets the data; its neighbours keep their defaults. The two-id filter
            // below must therefore find exactly this row, and 5 in m_desiredFieldId shows that
            // storing the data left the caller's value alone.
            if (subset == 1)
                set.StoreAnalysisData(data);
            set.Update();
        }
        EXPECT_EQ(set.m_fieldId, 8) << "the ids are the caller's";
    }
    CUDBFieldAnalysisSet set(&m_db);
    set.SetFilterTwoIds(CUDBFieldAnalysisSet::kFieldId, 8, CUDBFieldAnalysisSet::kSubset, 1);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_desiredFieldId, 5);
    CUDBFieldAnalysisData read;
    set.GetAnalysisData(read);
    EXPECT_EQ(read.m_preprocessing, 70000);
    EXPECT_EQ(read.m_startDate, data.m_startDate);
    EXPECT_EQ(read.m_endDate, data.m_endDate);
    EXPECT_EQ(read.m_passesCompleted, 2);
    EXPECT_EQ(read.m_samples, data.m_samples);
    EXPECT_EQ(read.m_error, data.m_error);
    EXPECT_EQ(read.m_changeCorrelation, data.m_changeCorrelation);
    EXPECT_EQ(read.m_correctDirection, data.m_correctDirection);
    EXPECT_EQ(read.m_confusionCounts, data.m_confusionCounts);
    // Subset 1 of the same field was stored with state flags 4, so a result of 4 would mean the
    // flags came from the wrong row.
    EXPECT_EQ(m_db.GetAnalysisStateFlags(8), 0) << "subset 0 was left at its defaults";
    EXPECT_EQ(MessageTexts(), "");
}

} // namespace
