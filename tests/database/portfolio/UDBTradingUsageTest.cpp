// Reprocessing after trading changes: a changed style re-marks exactly its users, a deleted one
// leaves no usage row naming it, and child styles follow the trading input.

#include "UDBMarkingTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"

using namespace markingtest;

namespace {

// Checks which fields get a processing mark when trading styles or their assignments change, and
// how a field or series arrives at its style. Tests write [Trading Usage] rows with Use, where
// type 0 holds the trading style and type 1 the analysis style, change something through
// CUDBDatabase, then look at the marks with Read. A row with field 0 and a series id is that
// series' default. Fields that name a child style are reached through their dependency on the
// signal, so AddDependency has to come before the change.
constexpr std::uint32_t kOwnPrimary = kOriginHasInputs | kOriginPrimaryOutput;

// Both styles are saved in SetUp so that their m_tradingStyleId can be used in usage rows; the
// rows refer to a style by id, not by name.
class TradingUsageTest : public MarkingFixture {
protected:
    void SetUp() override
    {
        MarkingFixture::SetUp();
        m_style.m_name = "Shared";
        ASSERT_TRUE(m_db.SaveTradingStyle(m_style, true));
        m_other.m_name = "Other";
        ASSERT_TRUE(m_db.SaveTradingStyle(m_other, true));
    }
    // Inserts the row without going through SetFieldTradingStyle, so a mark read later comes from
    // the call being tested. The style id may also be a child placeholder such as
    // kChildDefaultStyle.
    void Use(long fieldId, long dataId, long styleId, short type)
    {
        Insert("Trading Usage", {{"Field ID", DbValue(fieldId)},
                                 {"Data ID", DbValue(dataId)},
                                 {"Group ID", DbValue(0L)},
                                 {"Trading Style ID", DbValue(styleId)},
                                 {"Type", DbValue(static_cast<long>(type))}});
    }
    // Counts rows of fields and of series defaults alike, whatever their type.
    long UsageRowsNaming(long styleId)
    {
        return ScalarLong("SELECT COUNT(*) FROM [Trading Usage]", "[Trading Style ID] = ?", {DbValue(styleId)});
    }

    CUDBTradingStyleData m_style;
    CUDBTradingStyleData m_other;
};

// The marks differ by kind of user: a signal analysis is recalculated, a prediction is only
// post-processed, and a signal whose analysis style comes from the series default is analysed
// again.
TEST_F(TradingUsageTest, ChangedStyleMarksExactlyItsUsers)
{
    const long data = AddSeries("AAA");
    const long other = AddSeries("BBB");
    const long analysis = AddField(data, 0, "Analysis", kOwnPrimary | kOriginSignalAnalysis);
    const long prediction = AddField(data, 0, "Prediction", kOwnPrimary | kOriginPrediction);
    const long signal = AddCalculation(data, 0, "Signal", {}, 0, 40);
    const long follower = AddField(data, 0, "Follower", kOwnPrimary | kOriginSignalAnalysis);
    const long onOther = AddCalculation(other, 0, "OtherSignal", {}, 0, 40);
    const long seriesUser = AddCalculation(other, 0, "SeriesUser", {}, 0, 40);
    const long ownAnalysis = AddCalculation(other, 0, "OwnAnalysis", {}, 0, 40);
    Use(analysis, 0, m_style.m_tradingStyleId, 0);
    Use(prediction, 0, m_style.m_tradingStyleId, 0);
    Use(signal, 0, m_style.m_tradingStyleId, 0);
    Use(follower, 0, CUDBDatabase::kChildDefaultStyle, 0);
    AddDependency(follower, signal);
    // A type 0 row says nothing about the analysis style, so OtherSignal still takes that from the
    // series default and is marked although its own row names another style.
    Use(onOther, 0, m_other.m_tradingStyleId, 0);
    // This type 1 row takes precedence over the series default, so the change does not reach
    // OwnAnalysis.
    Use(ownAnalysis, 0, m_other.m_tradingStyleId, 1);
    Use(0, other, m_style.m_tradingStyleId, 1); // the series' default

    // The object keeps its id, so the save changes the existing style and the usage rows above
    // still point to it.
    m_style.m_investment = 25000.0;
    ASSERT_TRUE(m_db.SaveTradingStyle(m_style, true));

    EXPECT_EQ(Read(analysis).code, kProcessRecalculate);
    EXPECT_EQ(Read(prediction).code, kProcessPostprocessAfterAnalysis);
    EXPECT_EQ(Read(signal).code, 0) << "a plain signal is not simulated itself";
    EXPECT_EQ(Read(follower).code, kProcessRecalculate) << "follows the signal's trading style";
    EXPECT_EQ(Read(seriesUser).code, kProcessAnalyzeSignal) << "analyses with the series default";
    EXPECT_EQ(Read(onOther).code, kProcessAnalyzeSignal) << "no analysis style of its own either";
    EXPECT_EQ(Read(ownAnalysis).code, 0) << "its own analysis style";
    EXPECT_GT(m_services.m_queued.size(), 0u) << "the task manager heard of the marks";
}

// The three rows cover a field's trading style, a field's analysis style and a series default, so
// a deletion that clears only one kind leaves the count above 0.
TEST_F(TradingUsageTest, DeletedStyleLeavesNoUsageRowNamingIt)
{
    const long data = AddSeries("AAA");
    const long prediction = AddField(data, 0, "Prediction", kOwnPrimary | kOriginPrediction);
    const long signal = AddCalculation(data, 0, "Signal", {}, 0, 40);
    Use(prediction, 0, m_style.m_tradingStyleId, 0);
    Use(signal, 0, m_style.m_tradingStyleId, 1);
    Use(0, data, m_style.m_tradingStyleId, 1);
    ASSERT_EQ(UsageRowsNaming(m_style.m_tradingStyleId), 3);

    m_db.DeleteTradingStyle(m_style.m_tradingStyleId, false);
    EXPECT_EQ(UsageRowsNaming(m_style.m_tradingStyleId), 0);
    EXPECT_EQ(Read(prediction).code, kProcessPostprocessAfterAnalysis);
    EXPECT_EQ(Read(signal).code, 0) << "only post-processing is asked for";
}

// Follower names no real style: kChildDefaultStyle resolves to the type 0 row of Signal (Shared)
// and kChildCurrentStyle to its type 1 row (Other).
TEST_F(TradingUsageTest, ChildStylesFollowTheTradingInput)
{
    const long data = AddSeries("AAA");
    const long signal = AddCalculation(data, 0, "Signal", {}, 0, 40);
    const long follower = AddField(data, 0, "Follower", kOwnPrimary | kOriginSignalAnalysis);
    // The input at kTradingInputOrder tells which field the child styles are taken from; the
    // dependency added next lets a change of that field reach Follower.
    AddInput(follower, signal, 0, CUDBDatabase::kTradingInputOrder);
    AddDependency(follower, signal);
    Use(signal, 0, m_style.m_tradingStyleId, 0);
    Use(signal, 0, m_other.m_tradingStyleId, 1);

    for (const auto& [child, expected] : {std::pair{CUDBDatabase::kChildDefaultStyle, m_style.m_tradingStyleId},
                                          std::pair{CUDBDatabase::kChildCurrentStyle, m_other.m_tradingStyleId}}) {
        SCOPED_TRACE(child);
        // Each round needs the follower to have a single usage row. The row of the last round,
        // kChildCurrentStyle, stays in place and the checks after the loop depend on it.
        Exec("DELETE FROM [Trading Usage] WHERE [Field ID] = ?", {DbValue(follower)});
        Use(follower, 0, child, 0);
        CUDBTradingStyleData resolved;
        m_db.GetFieldTradingStyle(follower, CUDBTradingUsageSet::kUsageTrading, resolved, follower, true);
        EXPECT_EQ(resolved.m_tradingStyleId, expected);
    }

    // With -2 the follower is recalculated when the signal's analysis style changes, not its
    // trading style.
    SetPending(follower, 0);
    CUDBTradingStyleData style = m_style;
    // Signal starts with Shared for trading and Other for analysis, so this call and the next each
    // put in a different style.
    ASSERT_TRUE(m_db.SetFieldTradingStyle(signal, CUDBTradingUsageSet::kUsageTrading, m_other, false, true));
    EXPECT_EQ(Read(follower).code, 0);
    ASSERT_TRUE(m_db.SetFieldTradingStyle(signal, CUDBTradingUsageSet::kUsageAnalysis, style, false, true));
    EXPECT_EQ(Read(follower).code, kProcessRecalculate);
    EXPECT_EQ(Read(signal).code, kProcessAnalyzeSignal) << "its own analysis is asked for";
}

// A series instance of a group-defined analysis has no usage row of its own: it follows the child
// style that its definition names.
TEST_F(TradingUsageTest, AGroupInstanceFollowsTheChildStyleOfItsDefinition)
{
    const long top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]", "", {});
    const long group = m_db.AddGroup("G", top);
    const long data = AddSeries("AAA");
    ASSERT_TRUE(m_db.AddSeriesToGroup(data, group));
    const long signal = AddCalculation(data, 0, "Signal", {}, 0, 40);
    const long definition = AddField(0, group, "Follower", kOwnPrimary | kOriginSignalAnalysis);
    Use(definition, 0, CUDBDatabase::kChildDefaultStyle, 0);
    const long instance = AddField(data, 0, "Follower", kOriginPrimaryOutput | kOriginSignalAnalysis);
    // This link leads from the instance to its definition and so to the usage row with the child
    // style.
    Exec("UPDATE [Fields] SET [Definition Field ID] = ? WHERE [Field ID] = ?",
         {DbValue(definition), DbValue(instance)});
    AddDependency(instance, signal);
    // Drops any mark left by the setup, so the reads below show only what the two style changes
    // do.
    SetPending(instance, 0);

    // The analysis style goes first: once the trading style has marked the instance, a wrong mark
    // from the analysis change could not be told apart.
    ASSERT_TRUE(m_db.SetFieldTradingStyle(signal, CUDBTradingUsageSet::kUsageAnalysis, m_other, false, true));
    EXPECT_EQ(Read(instance).code, 0) << "follows the trading style, not the analysis style";
    ASSERT_TRUE(m_db.SetFieldTradingStyle(signal, CUDBTradingUsageSet::kUsageTrading, m_style, false, true));
    EXPECT_EQ(Read(instance).code, kProcessRecalculate);
}

} // namespace

namespace {

// Dates come from the series' own usage row if it has one and otherwise from the portfolio. BBB
// starts with 50, keeps it when the portfolio is given 100, and takes 100 once the portfolio's
// settings are applied to all.
TEST_F(TradingUsageTest, SeriesAndPortfolioUsageDates)
{
    const long followed = AddSeries("AAA");
    const long own = AddSeries("BBB");
    for (long member : {followed, own})
        Insert("Data Groups", {{"Data ID", DbValue(member)}, {"Group ID", DbValue(1L)}});
    CUDBTradingStyleData ownDates = m_style;
    ownDates.m_usageDates.m_startDate = DateTime(50.0);
    m_db.SetSeriesTradingUsage(own, ownDates, false);
    // Makes sure the row is there, so that the count of 0 at the end means it was removed.
    ASSERT_EQ(ScalarLong("SELECT COUNT(*) FROM [Trading Usage]", "[Data ID] = ?", {DbValue(own)}), 1);

    CUDBTradingStyleData portfolio;
    portfolio.m_tradingStyleId = 0;
    portfolio.m_usageDates.m_startDate = DateTime(100.0);
    m_db.SetGroupTradingUsage(portfolio, false);
    CUDBTradingStyleData style;
    m_db.GetDefaultTradingStyle(followed, 0, style);
    EXPECT_EQ(style.m_usageDates.m_startDate.Value(), 100.0) << "the series followed the portfolio's dates";
    m_db.GetDefaultTradingStyle(own, 0, style);
    EXPECT_EQ(style.m_usageDates.m_startDate.Value(), 50.0) << "dates of its own are left alone";
    EXPECT_EQ(style.m_tradingStyleId, m_style.m_tradingStyleId);

    // The same settings again; the second argument now makes them replace dates that a series set
    // itself.
    m_db.SetGroupTradingUsage(portfolio, true);
    m_db.GetDefaultTradingStyle(own, 0, style);
    EXPECT_EQ(style.m_usageDates.m_startDate.Value(), 100.0) << "applied to all";

    // Style 0 with the portfolio's dates: the series row goes.
    CUDBTradingStyleData fresh;
    fresh.m_tradingStyleId = 0;
    fresh.m_usageDates.m_startDate = DateTime(100.0);
    m_db.SetSeriesTradingUsage(own, fresh, false);
    EXPECT_EQ(ScalarLong("SELECT COUNT(*) FROM [Trading Usage]", "[Data ID] = ?", {DbValue(own)}), 0);
}

// A style built on another is listed after its base, so whoever walks the list meets Shared before
// Derived.
TEST_F(TradingUsageTest, BaseStylesComeFirst)
{
    const long data = AddSeries("AAA");
    CUDBTradingStyleData derived = m_other;
    // With the id reset, SaveTradingStyle stores a new style; keeping Other's id would aim the
    // save at that style.
    derived.m_tradingStyleId = 0;
    derived.m_name = "Derived";
    derived.m_baseTradingStyleId = m_style.m_tradingStyleId;
    ASSERT_TRUE(m_db.SaveTradingStyle(derived, true));
    const long signal = AddCalculation(data, 0, "Signal", {}, 0, 40);
    const long value = AddCalculation(data, 0, "Value", {});
    Use(signal, 0, derived.m_tradingStyleId, 0);
    // Value is no signal, so its use of Other adds nothing to the list.
    Use(value, 0, m_other.m_tradingStyleId, 0);
    CIDList styles;
    m_db.CollectFieldTradingStyles({value, signal}, styles);
    EXPECT_EQ(styles, (CIDList{m_style.m_tradingStyleId, derived.m_tradingStyleId})) << "value fields are left out";
    EXPECT_EQ(m_db.GetTradingStyleName(derived.m_tradingStyleId), "Derived");
    EXPECT_EQ(m_db.GetTradingStyleName(0), "");
}

} // namespace
