// The repair command: what it mends and the sentence it reports.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include <string>

namespace {

using groupstest::DateTime;
using groupstest::DbValue;

class Repair : public groupstest::PortfolioFixture {
protected:
    std::string Run(bool unattended = true)
    {
        std::string report;
        m_db.VerifyAndRepair(unattended, report);
        return report;
    }
    long Column(const std::string& column, long fieldId)
    {
        return ScalarLong("SELECT [" + column + "] FROM [Fields] WHERE [Field ID] = ?", {DbValue(fieldId)});
    }
    // A series of the root group with three daily bars and its stored dates up to date.
    long SeriesWithBars(const std::string& ticker)
    {
        const long s = AddSeries(ticker);
        EXPECT_TRUE(m_db.AddSeriesToGroup(s, CUDBGroupsSet::kTopGroupId));
        for (int day = 0; day < 3; ++day)
            m_db.Execute("INSERT INTO [Data Series:" + std::to_string(s) + "] ([Date], [Close]) VALUES (?, ?)",
                         {DbValue(m_first + day), DbValue(1.5)});
        m_db.UpdateSeriesDateRange(s, 0);
        return s;
    }
    void SetLastProcessed(long fieldId, double date)
    {
        m_db.Execute("UPDATE [Fields] SET [Last Processed Date] = ? WHERE [Field ID] = ?",
                     {DbValue(date), DbValue(fieldId)});
    }

    const double m_first = 40000.0; // three bars from here
};

TEST_F(Repair, ACleanPortfolioHasNothingToReport)
{
    SeriesWithBars("S");
    EXPECT_EQ(Run(), "Repair completed without locating any problems.");
    EXPECT_EQ(Run(false), "Repair completed without locating any problems.");
}

TEST_F(Repair, StrandedRowsMissingColumnAndStalledAnalysis)
{
    const long s = SeriesWithBars("S");
    const std::uint32_t ownPrimary = kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput;
    // A failed field whose value column never came into being.
    const long failed = AddField(s, 0, "Failed", ownPrimary | kOriginHeldBack);
    // A field that stopped short of the last bar, and a signal analysis that reached the bar before
    // it (which is as far as an analysis can go).
    const long stalled = AddField(s, 0, "Stalled", ownPrimary);
    SetLastProcessed(stalled, m_first);
    const long analysis = AddField(s, 0, "Analysis", ownPrimary | kOriginSignalAnalysis);
    SetLastProcessed(analysis, m_first + 1);
    // A group whose parent is gone, with a series of its own, and a series in no group.
    const long orphanGroup = m_db.AddGroup("Orphan", CUDBGroupsSet::kTopGroupId);
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Parent ID] = 999 WHERE [Group ID] = ?", {DbValue(orphanGroup)});
    const long inOrphan = AddSeries("O");
    ASSERT_TRUE(m_db.AddSeriesToGroup(inOrphan, orphanGroup));
    const long loose = AddSeries("L");
    // A row without an id disappears without a clause.
    m_db.Execute("UPDATE [Fields] SET [Field ID] = 0 WHERE [Field ID] = ?", {DbValue(AddField(s, 0, "Zero", 1))});

    EXPECT_EQ(Run(), "Repair requested 1 stalled fields be recalculated and requested 1 missing field columns and "
                     "deleted 1 stranded data series and deleted 1 stranded groups.");
    EXPECT_FALSE(m_db.GroupExists(orphanGroup));
    EXPECT_FALSE(m_db.SeriesExists(inOrphan));
    EXPECT_FALSE(m_db.SeriesExists(loose));
    EXPECT_EQ(Column("Pending Update Type", failed), kPendingAdd);
    EXPECT_EQ(Column("Processing Type", failed), kProcessRecalculate);
    EXPECT_EQ(Column("Origin Flags", failed) & kOriginHeldBack, 0);
    EXPECT_EQ(Column("Processing Type", stalled), kProcessRecalculate);
    EXPECT_EQ(Column("Processing Type", analysis), 0);
    EXPECT_EQ(Count("Fields", "[Field ID] = 0"), 0);
}

TEST_F(Repair, StrandedFieldsAndPlaceholderDefinitions)
{
    const long group = m_db.AddGroup("G", CUDBGroupsSet::kTopGroupId);
    const long a = AddSeries("A");
    const long b = AddSeries("B");
    ASSERT_TRUE(m_db.AddSeriesToGroup(a, group));
    ASSERT_TRUE(m_db.AddSeriesToGroup(b, group));
    const long definition =
        AddField(0, CUDBGroupsSet::kTopGroupId, "F", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    for (long s : {a, b}) {
        const long instance = AddField(s, 0, "F", kOriginFunction | kOriginPrimaryOutput);
        m_db.Execute("UPDATE [Fields] SET [Definition Field ID] = ? WHERE [Field ID] = ?",
                     {DbValue(definition), DbValue(instance)});
    }
    const long placeholder = AddField(0, group, "F", kOriginPlaceholder);
    // A fixed field of a series whose definition is nowhere: deleted without a question.
    const long lost = AddField(a, 0, "Lost", kOriginFixed | kOriginFunction);
    m_db.UpdateSeriesDateRange(a, 0);
    m_db.UpdateSeriesDateRange(b, 0);

    const std::string report = Run(false);
    EXPECT_EQ(report, "Repair deleted 1 stranded fields.");
    EXPECT_EQ(Column("Definition Field ID", placeholder), definition)
        << "both instances share one definition, which the placeholder now names";
    EXPECT_FALSE(m_db.FieldExists(lost, false));
}

} // namespace
