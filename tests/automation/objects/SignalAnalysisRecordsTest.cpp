/*
 * Checks the signal-analysis records that automation clients read, against hand-made equity lists
 * with known numbers. The fixture builds a shared list of bars and one of trades, and the tests
 * wrap each in a collection whose items read from the list. Getters return a status code and
 * deliver their figure through a reference, so the tests look at both. The cases cover computed
 * figures, lookup by date, filtering by flags, items attached to nothing, and views kept after the
 * fixture has let go of its lists.
 */
#include "automation/objects/analysis/AutoVQSignalAnalysisBar.h"
#include "automation/objects/analysis/AutoVQSignalAnalysisTrade.h"
#include "engine/trading/TradeBarRecord.h"
#include "engine/trading/TradeRecord.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

namespace automationtest {
namespace {

using namespace automation;

// Two bars and three trades of a run: a long winner, a short loser and a long trade still open.
class SignalAnalysisRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto bars = std::make_shared<CEquityByBarDataPtrList>();
        CEquityByBarData first;
        first.m_values.m_date = foundation::DateTime(45000.0);
        first.m_values.m_barNumber = 1;
        first.m_values.m_signal = 0.7;
        first.m_signal = 0.7;
        first.m_startEquity = 1000.0;
        first.m_endEquity = 1100.0;
        first.m_marginRequirement = 300.0;
        first.m_action = 3;
        first.m_position = 1;
        bars->push_back(first);
        CEquityByBarData second = first;
        second.m_values.m_date = foundation::DateTime(45001.0);
        // DBL_MIN marks an equity that was never set. The end equity stays at 1100 from the copied
        // bar, so a change computed without checking the mark would come out as about 1100.
        second.m_startEquity = DBL_MIN;
        bars->push_back(second);
        m_bars = bars;

        auto trades = std::make_shared<CEquityByTradeDataPtrList>();
        trades->push_back(Trade(45000.0, 45005.0, 1, 1000.0, 1200.0, 10.0));
        trades->push_back(Trade(45005.0, 45010.0, -1, 1200.0, 1100.0, -10.0));
        // The exit date 0.0 is what makes this trade open; the equity after it is still filled in.
        CEquityByTradeData open = Trade(45010.0, 0.0, 1, 1100.0, 1150.0, 5.0);
        open.m_exitType = 7;
        trades->push_back(open);
        m_trades = trades;
    }
    // Units carry the sign of the direction, -10 for the short trade. The fixed commissions of 2
    // and 3 give each trade a total of 5.
    static CEquityByTradeData Trade(double start, double end, int direction, double before, double after, double units)
    {
        CEquityByTradeData trade;
        trade.m_entryDate = foundation::DateTime(start);
        trade.m_exitDate = foundation::DateTime(end);
        trade.m_direction = direction;
        trade.m_equityBefore = before;
        trade.m_equityAfter = after;
        trade.m_units = units;
        trade.m_entryCommission = 2.0;
        trade.m_exitCommission = 3.0;
        return trade;
    }

    CAutoVQSignalAnalysisBar::List m_bars;
    CAutoVQSignalAnalysisTrade::List m_trades;
};

TEST_F(SignalAnalysisRecordsTest, BarsReadTheirRecordAndItsComputedFigures)
{
    auto bars = CAutoVQSignalAnalysisBarCollection::Of(m_bars);
    ASSERT_EQ(bars->Items().size(), 2U);
    const auto& first = *bars->Items()[0];
    double value = 0.0;
    long number = 0;
    // From the first bar: 1100 - 1000 = 100, then 100 / 1000 = 0.1, so the percentage is a
    // fraction and not 10. The margin available is the end equity less the requirement, 1100 - 300
    // = 800.
    first.get_EquityChange(value);
    EXPECT_EQ(value, 100.0);
    first.get_EquityChangePercent(value);
    EXPECT_DOUBLE_EQ(value, 0.1);
    first.get_MarginAvailable(value);
    EXPECT_EQ(value, 800.0);
    // The exit reason of a bar comes from its m_action.
    first.get_ExitReason(number);
    EXPECT_EQ(number, 3);
    first.get_Date(value);
    EXPECT_EQ(value, 45000.0);
    const auto& second = *bars->Items()[1];
    second.get_EquityChange(value);
    EXPECT_EQ(value, DBL_MIN) << "an empty start equity";
    second.get_EquityChangePercent(value);
    EXPECT_EQ(value, DBL_MIN);

    CAutoVQSignalAnalysisBarCollection::ItemPtr found;
    EXPECT_EQ(bars->FindByDate(45001.0, found), S_OK);
    EXPECT_EQ(found, bars->Items()[1]);
    // A valid date without a bar is out of range, while a zero date is refused as an argument
    // before it counts as a search.
    EXPECT_EQ(bars->FindByDate(45002.0, found), E_SUBSCRIPT_OUT_OF_RANGE);
    EXPECT_EQ(bars->FindByDate(0.0, found), E_INVALIDARG);

    CAutoVQSignalAnalysisBar unattached;
    // The 7.0 is a sentinel: a failing getter must not write to its output.
    value = 7.0;
    EXPECT_EQ(unattached.get_Signal(value), E_FAIL);
    EXPECT_EQ(value, 7.0) << "left untouched";
    // Index 5 lies past the two bars in the list.
    EXPECT_EQ(unattached.Attach(m_bars, 5), E_FAIL);
}

TEST_F(SignalAnalysisRecordsTest, ViewsOutliveANewRunOfTheAnalysis)
{
    auto bars = CAutoVQSignalAnalysisBarCollection::Of(m_bars);
    auto trades = CAutoVQSignalAnalysisTradeCollection::Of(m_trades);
    // With the fixture's references gone, only what the collections hold can keep the records
    // alive. A view with a bare pointer into the list would read freed memory here.
    m_bars.reset(); // the analysis ran again and dropped its lists
    m_trades.reset();
    double value = 0.0;
    EXPECT_EQ(bars->Items()[0]->get_EndEquity(value), S_OK);
    EXPECT_EQ(value, 1100.0);
    EXPECT_EQ(trades->Items()[1]->get_StartEquity(value), S_OK);
    EXPECT_EQ(value, 1200.0);
}

TEST_F(SignalAnalysisRecordsTest, TradesFilterAndAreFoundByTheDatesTheyWereOpen)
{
    auto trades = CAutoVQSignalAnalysisTradeCollection::Of(m_trades);
    const auto& winner = *trades->Items()[0];
    const auto& loser = *trades->Items()[1];
    bool matches = true;
    struct Case {
        long flags;
        bool winner;
        bool loser;
    };
    // The winner matches only with 0x100 and 0x400 both set, the loser only with 0x200 and 0x800.
    // So 0x100 alone selects neither, and 0x600 has one bit from each pair and also selects
    // neither.
    for (const Case& c : {Case{0x100, false, false}, Case{0x500, true, false}, Case{0xA00, false, true},
                          Case{0xF00, true, true}, Case{0x600, false, false}}) {
        winner.MatchesFilter(c.flags, matches);
        EXPECT_EQ(matches, c.winner) << std::hex << c.flags;
        loser.MatchesFilter(c.flags, matches);
        EXPECT_EQ(matches, c.loser) << std::hex << c.flags;
    }
    double value = 0.0;
    loser.get_Units(value);
    EXPECT_EQ(value, 10.0) << "the magnitude";
    loser.get_TotalCommission(value);
    EXPECT_EQ(value, 5.0);

    CAutoVQSignalAnalysisTradeCollection::ItemPtr found;
    // Both trades touch 45005, so this fixes the rule for a shared date: the start counts as
    // inside a trade and the end does not.
    EXPECT_EQ(trades->FindByDate(45005.0, found), S_OK);
    EXPECT_EQ(found, trades->Items()[1]) << "the first trade ended on that date, the second started";
    EXPECT_EQ(trades->FindByDate(45012.0, found), E_SUBSCRIPT_OUT_OF_RANGE) << "an open trade has no end date";
    long reason = 0;
    trades->Items()[2]->get_ExitReason(reason);
    EXPECT_EQ(reason, 7);
    // An empty collection gives the same answer as a date that no trade covers.
    CAutoVQSignalAnalysisTradeCollection empty;
    empty.Initialize(0);
    EXPECT_EQ(empty.FindByDate(45000.0, found), E_SUBSCRIPT_OUT_OF_RANGE);

    CAutoVQSignalAnalysisTrade unattached;
    // Starts as true to show that a failing filter call does write false, unlike the getter of an
    // unattached bar, which leaves its output alone.
    matches = true;
    EXPECT_EQ(unattached.MatchesFilter(0xF00, matches), E_FAIL);
    EXPECT_FALSE(matches);
}

} // namespace
} // namespace automationtest
