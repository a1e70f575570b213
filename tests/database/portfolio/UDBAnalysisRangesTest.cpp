// Date ranges of a trained or optimised field's data sets, and figures of its whole-range analysis.

#include "UDBFieldTestFixture.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"

#include <gtest/gtest.h>

namespace {

using fieldtest::PortfolioTest;
using foundation::DateTime;
using foundation::DbValue;

// Gives the serial day number as a double, so that expected bounds can be compared exactly and
// stored as plain column values; Day(8) is seven more than Day(1).
double Day(int day)
{
    return DateTime(2024, 1, day).Value();
} // 2024-01-01 is a Monday

// It has to differ from 0.0, which the cases use for an open bound; otherwise an open end and an
// unset one would compare equal.
constexpr double kNull = -1; // the test's stand-in for a null date

class AnalysisRanges : public PortfolioTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before the tables are made, because everything below works on m_db.
        PortfolioTest::SetUp();
        CUDBExchangesTable exchanges(&m_db);
        ASSERT_TRUE(exchanges.OpenOrCreate(true, 0));
        exchanges.Close();
        CUDBFieldOptimizationRangeTable ranges(&m_db);
        ASSERT_TRUE(ranges.OpenOrCreate(true, 0));
        ranges.Close();
        // Daily bars on a Monday-to-Friday exchange from 1 to 31 January.
        const long exchange = m_db.SaveWeekdayExchange("Weekdays", 52, DateTime(0.375), DateTime(0.6875), "UTC",
                                                       foundation::TimeZoneInformation{});
        // The series row is added without an exchange, so the update ties it to the
        // Monday-to-Friday calendar. The neighbouring bars expected by kinds 6 and 7 rest on that
        // calendar and on these first and last days.
        AddSeriesRow(1, "AAA", 0x20001, Day(1), Day(31));
        m_db.Execute("UPDATE [Data] SET [Exchange ID] = ? WHERE [Data ID] = 1", {DbValue(exchange)});
    }
    // Writes one range row directly. A kNull bound becomes an empty column, whereas 0.0 is stored
    // as a number, so both forms of a bound without a date can be set up.
    void AddRange(long fieldId, short subset, double start, double end)
    {
        auto date = [](double d) { return d == kNull ? DbValue() : DbValue(d); };
        m_db.Execute("INSERT INTO [Field OptimizationRange] ([Field ID], [Subset], [Start Date], [End Date]) "
                     "VALUES (?, ?, ?, ?)",
                     {DbValue(fieldId), DbValue(static_cast<long>(subset)), date(start), date(end)});
    }
    void SetProcessing(long fieldId, short code)
    {
        m_db.Execute("UPDATE [Fields] SET [Processing Type] = ? WHERE [Field ID] = ?",
                     {DbValue(static_cast<long>(code)), DbValue(fieldId)});
    }
    // Turns an invalid date into kNull, so that one equality check covers both real dates and
    // dates that must come back unset.
    static double Out(const DateTime& d) { return d.IsValid() ? d.Value() : kNull; }
};

constexpr const char* kPrior = "There is no data available prior to the training range.";
constexpr const char* kAfter = "There is no data available after to the training range.";
constexpr const char* kNotIncluded = "The selected field does not include the selected date ranges.";

TEST_F(AnalysisRanges, EachKindGivesTheUnionOfItsSets)
{
    const long field = AddFieldRow("Net", kOriginPrediction, 0);
    AddRange(field, 0, Day(8), Day(12));
    AddRange(field, 1, Day(15), Day(19));
    AddRange(field, 2, Day(22), Day(24));
    // Bounds that are open (0.0) or not set take no part, also in the kinds that take every row.
    AddRange(field, 3, 0.0, kNull);
    AddRange(field, 4, kNull, 0.0);

    // start and end are the bounds the call must hand back: 0.0 for an open side, kNull for a date
    // left invalid.
    struct Case {
        short kind;
        bool ok;
        double start, end;
        std::string message;
    };
    // Kinds 0 to 2 name one subset each, and 3 to 5 join neighbours from the earliest start to the
    // latest end. Kind 3 joins 8-12 and 15-19 into 8-19, with the days between them included. Were
    // the 0.0 of subset 3 taken as a start, kind 5 would begin at 0.0 instead of the 8th. Kind 8
    // starts with subset 2 and stays open at the end.
    for (const auto& c : std::vector<Case>{
             {0, true, Day(8), Day(12), ""},
             {1, true, Day(15), Day(19), ""},
             {2, true, Day(22), Day(24), ""},
             {3, true, Day(8), Day(19), ""},
             {4, true, Day(15), Day(24), ""},
             {5, true, Day(8), Day(24), ""},
             // one bar before Monday the 8th is Friday the 5th; after Wednesday the 24th, the 25th
             {6, true, 0.0, Day(5), ""},
             {7, true, Day(25), 0.0, ""},
             {8, true, Day(22), 0.0, ""},
             {9, true, 0.0, 0.0, ""},
             {10, false, kNull, kNull, kNotIncluded},
         }) {
        // Both dates and the message start afresh for each case. The valid dates 123 and 456 show
        // that the call overwrites both bounds, even when it refuses: kind 10 must leave them
        // invalid.
        DateTime start(123.0), end(456.0);
        std::string message;
        EXPECT_EQ(m_db.CheckAnalysisRange(field, c.kind, start, end, message), c.ok) << c.kind;
        EXPECT_EQ(Out(start), c.start) << c.kind;
        EXPECT_EQ(Out(end), c.end) << c.kind;
        EXPECT_EQ(message, c.message) << c.kind;
    }
    ExpectNoMessages();
}

TEST_F(AnalysisRanges, RefusalsSayWhy)
{
    const long trainedOnly = AddFieldRow("Trained", kOriginPrediction, 0);
    AddRange(trainedOnly, 0, Day(8), Day(12));
    // This range covers the series from its first day to its last, so no bar is left on either
    // side and kinds 6 and 7 have nothing to return.
    const long atEdges = AddFieldRow("Edges", kOriginPrediction, 0);
    AddRange(atEdges, 0, Day(1), Day(31));
    // Has no range rows at all. Kind 0 therefore fails, while kind 9, which is open on both sides,
    // needs none and succeeds.
    const long noRows = AddFieldRow("NoRows", kOriginPrediction, 0);
    const long awaitingTraining = AddFieldRow("Awaiting", kOriginPrediction, 0);
    SetProcessing(awaitingTraining, kProcessTrain);
    const long awaitingAnalysis = AddFieldRow("Analysis", kOriginPrediction, 0);
    SetProcessing(awaitingAnalysis, kProcessAnalyzeSignal);
    // Carries the same range as the first field but belongs to a group instead of a series. Both
    // neighbouring ranges are refused for it, kind 6 without adding a reason and kind 7 with the
    // text for a missing later range.
    const long groupField = AddFieldRow("GroupNet", kOriginPrediction, 0, 0, 1);
    AddRange(groupField, 0, Day(8), Day(12));

    // The expected text shows how each refusal treats what the caller passed in: some reasons are
    // appended after "Note: ", while those for a missing earlier or later range replace it
    // entirely.
    struct Case {
        long field;
        short kind;
        bool ok;
        std::string message; // after the caller's "Note: "
    };
    const std::string missing = "The analysis information for the field could not be found.";
    for (const auto& c : std::vector<Case>{
             {trainedOnly, 1, false, "Note: " + std::string(kNotIncluded)},
             {noRows, 0, false, "Note: " + missing},
             {noRows, 9, true, "Note: "},
             {awaitingTraining, 5, false,
              "Note: The selected field must be trained or optimized before the date ranges can be determined."},
             // only recalculation or above counts as waiting for training
             {awaitingAnalysis, 5, false, "Note: " + missing},
             {atEdges, 6, false, kPrior},
             {atEdges, 7, false, kAfter},
             {groupField, 6, false, "Note: "},
             {groupField, 7, false, kAfter},
             {0, 9, false, "Note: "},
         }) {
        DateTime start, end;
        // Set again for each case, since appended reasons would otherwise pile up from one case to
        // the next.
        std::string message = "Note: ";
        EXPECT_EQ(m_db.CheckAnalysisRange(c.field, c.kind, start, end, message), c.ok) << c.field << "/" << c.kind;
        EXPECT_EQ(message, c.message) << c.field << "/" << c.kind;
    }
    ExpectNoMessages();
}

TEST_F(AnalysisRanges, WholeRangeAnalysisFigures)
{
    CUDBFieldAnalysisTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    const auto add = [&](long field, long subset, long state, long passes) {
        m_db.Execute("INSERT INTO [Field Analysis] ([Field ID], [Subset], [State Flags], [Passes Completed]) "
                     "VALUES (?, ?, ?, ?)",
                     {DbValue(field), DbValue(subset), DbValue(state), DbValue(passes)});
    };
    // Field 5 gets its subset 1 row first and with larger figures, so a read that took the first
    // or the highest row would answer 9 instead of 3 passes and state 6. Field 7 has a row for
    // subset 2 only.
    add(5, 1, 9, 9);
    add(5, 0, 6, 3);
    add(7, 2, 4, 4);
    struct Case {
        long field;
        short passes, state;
    };
    // Only subset 0 counts as the whole range. A field with other subsets only (7), one without
    // rows (8) and id 0 all answer 0 for both figures.
    for (const auto& c : std::vector<Case>{{5, 3, 6}, {7, 0, 0}, {8, 0, 0}, {0, 0, 0}}) {
        EXPECT_EQ(m_db.GetAnalysisPassesCompleted(c.field), c.passes) << c.field;
        EXPECT_EQ(m_db.GetAnalysisStateFlags(c.field), c.state) << c.field;
    }
    ExpectNoMessages();
}

} // namespace
