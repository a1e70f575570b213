// The correlation analysis: coefficients per lag against an independent computation, and the
// portfolio operation that reads two fields' series and stores the rows.

#include "database/portfolio/CorrelationByLag.h"

#include "database/portfolio/tables/UDBFieldCorrelationDataTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationFieldsTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationTable.h"
#include "engine/FunctionTestFixture.h"
#include "foundation/numeric/MissingValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

using foundation::kMissingValue;

// Feeds known series to the lag correlation and checks the results against figures worked out by
// hand. The first tests drive the accumulator alone: bars go in one by one, then the rows come out
// per lag and are compared with this plain coefficient. The last test goes through the database,
// where the fixture creates the three tables and the test stores a series, two fields and a
// request. The series, fields and request must be stored before the analysis runs, because the
// test passes it only the analysed field's id.
double pearson(const std::vector<std::pair<double, double>>& pairs)
{
    double mx = 0, my = 0;
    for (const auto& [x, y] : pairs)
        mx += x, my += y;
    // The list must not be empty: with no pairs this is 0 / 0, which gives NaN and fails the
    // comparison.
    mx /= pairs.size();
    my /= pairs.size();
    double sxy = 0, sxx = 0, syy = 0;
    for (const auto& [x, y] : pairs) {
        sxy += (x - mx) * (y - my);
        sxx += (x - mx) * (x - mx);
        syy += (y - my) * (y - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// The analysed value at each bar against the correlated field's relative change at lag a + i.
TEST(CorrelationByLag, CoefficientsEqualADirectComputationPerLag)
{
    std::vector<double> x, y;
    for (int t = 0; t < 60; ++t) {
        x.push_back(std::sin(t * 0.4) + 0.01 * t);
        y.push_back(10.0 + std::cos(t * 0.25) + ((t * 7) % 5) * 0.1);
    }
    // One missing value removes two changes, those at bars 17 and 18, because each change needs
    // its own bar and the one before.
    y[17] = kMissingValue;
    constexpr int kAdvance = 1;
    database::CorrelationByLag lags({0, 2, false, kAdvance, 1, 4});
    for (std::size_t t = 0; t < x.size(); ++t)
        lags.AddBar(x[t], y[t]);
    const auto rows = lags.Results();
    ASSERT_EQ(rows.size(), 4u) << "lags 1 to 4";
    for (const auto& row : rows) {
        std::vector<std::pair<double, double>> pairs;
        for (int t = 0; t < static_cast<int>(x.size()); ++t) {
            // With lag 2, bar 10 is paired with the change from y[6] to y[7].
            const int at = t - kAdvance - row.lag;
            if (at - 1 < 0 || y[at] == kMissingValue || y[at - 1] == kMissingValue)
                continue;
            pairs.emplace_back(x[t], (y[at] - y[at - 1]) / y[at - 1]);
        }
        // Lag 1 can use t = 3 to 59, which is 57 bars less the 2 missing changes: 55. Lag 4 starts
        // at t = 6 and gives 52.
        EXPECT_EQ(row.count, static_cast<long>(pairs.size())) << "lag " << row.lag;
        EXPECT_NEAR(row.correlation, pearson(pairs), 1e-9) << "lag " << row.lag;
    }
}

TEST(CorrelationByLag, FlatPairsGiveNoRow)
{
    database::CorrelationByLag lags({3, 0, false, 0, 0, 2}); // a difference against lag 0: always 0
    for (int t = 0; t < 20; ++t)
        lags.AddBar(t * 1.5, std::sin(t));
    // The coefficient would divide by a spread of 0, so the lag is left out instead of being
    // reported with a made-up value.
    EXPECT_TRUE(lags.Results().empty());
}

class CorrelationAnalysis : public functest::FunctionTest {
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        CUDBFieldCorrelationTable settings(&m_db);
        CUDBFieldCorrelationFieldsTable fields(&m_db);
        CUDBFieldCorrelationDataTable data(&m_db);
        for (CKDBTable* table : std::initializer_list<CKDBTable*>{&settings, &fields, &data}) {
            ASSERT_TRUE(table->OpenOrCreate(true, 0));
            table->Close();
        }
    }
};

// Other runs two bars ahead of Close: at lag 2 the analysed field moves exactly with it.
TEST_F(CorrelationAnalysis, StoresACoefficientPerLagAndTheCriticalValues)
{
    constexpr int kBars = 60;
    const long series = AddSeries({"Close", "Other"});
    std::vector<double> close;
    // Two closes more than there are bars, so that close[t + 2] exists for the last bar.
    for (int t = 0; t < kBars + 2; ++t)
        close.push_back(50.0 + 5.0 * std::sin(t * 0.5) + ((t * 3) % 7));
    for (int t = 0; t < kBars; ++t)
        m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(series, 0)) +
                         " ([Date], [Close], [Other]) VALUES (?, ?, ?)",
                     {foundation::DbValue(Day(t)), foundation::DbValue(close[t]), foundation::DbValue(close[t + 2])});
    const long analysed = AddField(series, "Close", {.origin = 0x1, .type = 10});
    const long other = AddField(series, "Other", {.origin = 0x1, .type = 10});
    {
        // The block ends the life of both record sets before the analysis runs.
        CUDBFieldCorrelationSet row(&m_db);
        row.Open();
        row.AddNew();
        row.m_fieldID = static_cast<std::int32_t>(analysed);
        row.m_start = Day(0);
        row.m_end = Day(kBars - 1);
        row.m_flags = CUDBFieldCorrelationSet::kFlagEnabled;
        // Leads 0 to 3 give the four lags expected below.
        row.m_minimumLead = 0;
        row.m_lead = 3;
        row.m_samplesInAdvance = 0;
        row.m_percentOfRange = 100;
        row.Update();
        CUDBFieldCorrelationFieldsSet fields(&m_db);
        fields.Open();
        fields.AddNew();
        fields.m_defFieldID = static_cast<std::int32_t>(analysed);
        fields.m_corrFieldID = static_cast<std::int32_t>(other);
        fields.m_flags = 0;
        fields.Update();
    }
    m_db.RunCorrelationAnalysis(analysed);

    std::map<short, std::pair<long, double>> byLag;
    std::map<short, double> critical;
    CUDBFieldCorrelationDataSet rows(&m_db);
    rows.Open();
    for (; !rows.IsEOF(); rows.MoveNext()) {
        // Rows with a correlated field of 0 hold critical values, and their lead column then
        // carries the confidence percentage, such as 95, and not a lag.
        if (rows.m_corrFieldId == 0)
            critical[rows.m_lead] = rows.m_correlation;
        else
            byLag[rows.m_lead] = {rows.m_count, rows.m_correlation};
    }
    ASSERT_EQ(byLag.size(), 4u) << MessageTexts();
    EXPECT_NEAR(byLag[2].second, 1.0, 1e-12);
    // The first two bars have no partner two bars earlier, which leaves 58 pairs.
    EXPECT_EQ(byLag[2].first, kBars - 2);
    EXPECT_LT(byLag[0].second, 0.99);
    ASSERT_EQ(critical.size(), 3u);
    // (60 + 59 + 58 + 57) / 4 is 58 in whole numbers; the 95 percent value is then the root of
    // 3.8416 / 59.8416, about 0.253.
    const long average = (kBars + (kBars - 1) + (kBars - 2) + (kBars - 3)) / 4;
    EXPECT_NEAR(critical[95], std::sqrt(1.96 * 1.96 / (1.96 * 1.96 + average - 2)), 1e-12);

    CUDBFieldCorrelationSet done(&m_db);
    done.SetFilterId(CUDBFieldCorrelationTable::kFieldID, analysed);
    done.Open();
    EXPECT_FALSE(done.m_flags & CUDBFieldCorrelationSet::kFlagEnabled) << "the request is cleared";
}

} // namespace
