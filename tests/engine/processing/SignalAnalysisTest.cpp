// Signal fields end to end: a moving-average crossover analysed by the driver (code 576) against a
// simulation of hand-built bars, and the signal-analysis function's statistics and saved state.

#include "CalculationTestFixture.h"

#include "../trading/TradingTestSupport.h"

#include "database/common/MarketType.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "engine/functions/SignalAnalysisFunction.h"
#include "engine/processing/FieldProcessing.h"
#include "engine/processing/FieldSignalAnalysis.h"

#include <array>
#include <bit>
#include <cmath>
#include <functional>

using namespace calctest;

namespace {

constexpr int kCrossover = 20301; // sign of (fast average - slow average) of input 1
constexpr int kFast = 3;
// Also fixes where the signals begin: the eighth bar, index 7, is the first with a full slow
// average.
constexpr int kSlow = 8;
// Long enough for the wave in SetUp to swing more than two and a half times, which gives the
// crossover several changes of direction to trade.
constexpr int kBars = 120;

// Reads from whichever services are installed at the moment of the call, so messages posted to a
// temporary replacement are not in it.
std::string messageTexts()
{
    std::string texts;
    for (const auto& m : foundation::App().Messages())
        texts += m.text + "\n";
    return texts;
}

// One bar as the tests keep it in memory, the source for both the series table and the simulations
// they compare with.
struct Ohlc {
    double open, high, low, close;
};

// Builds a series of 120 bars twice over, in the table and in m_bars, so that a test can let the
// driver analyse the one and work out the expected figures from the other. A test that changes the
// table and then uses Signals or Values has to change m_bars alike.
class SignalAnalysisTest : public CalculationTest {
protected:
    void SetUp() override
    {
        CalculationTest::SetUp();
        CUDBFieldDependencyTable dependency(&m_db);
        CUDBFieldUpdatesTable updates(&m_db);
        CUDBFieldSigAnalTable analysis(&m_db);
        CUDBTradingStylesTable styles(&m_db);
        CUDBTradingFieldsTable tradingFields(&m_db);
        CUDBTradingFitnessTable fitness(&m_db);
        CUDBTradingUsageTable usage(&m_db);
        CUDBDataTradingTable dataTrading(&m_db);
        CreateTables({&dependency, &updates, &analysis, &styles, &tradingFields, &fitness, &usage, &dataTrading});
        engine::RegisterCalculationFunction();
        // The crossover is given no style of its own, so its analysis falls back on the default
        // one created here.
        m_db.CreateDefaultTradingStyles();

        AddDefinition(kCrossover, engine::kDefinitionFunction, 3);
        // Steps refer to earlier steps by number, counted from 1, so their order cannot change
        // freely. Steps 1 and 2 make the fast average and steps 3 and 4 the slow one; step 5 takes
        // the difference and step 6 its sign. With 3 and 8 as inputs, the last three closes are
        // weighed against the last eight.
        AddStep(kCrossover, Primitive::Sum, {In(1), In(2)});
        AddStep(kCrossover, Primitive::Divide, {StepValue(1), In(2)});
        AddStep(kCrossover, Primitive::Sum, {In(1), In(3)});
        AddStep(kCrossover, Primitive::Divide, {StepValue(3), In(3)});
        AddStep(kCrossover, Primitive::Subtract, {StepValue(2), StepValue(4)});
        AddStep(kCrossover, Primitive::Sign, {StepValue(5)});

        // The table gets a column for the crossover now, but its field is added later by
        // AddCrossover, so the loop below registers only the four prices.
        m_series = AddSeries({"Open", "High", "Low", "Close", "Cross"});
        for (const char* name : {"Open", "High", "Low", "Close"})
            AddField(m_series, name);
        m_close = m_db.FindSeriesFieldId(m_series, "Close", true);
        std::vector<testsupport::PortfolioBuilder::Bar> bars;
        for (int i = 0; i < kBars; ++i) {
            // A wave ten points high with a period of about 44 bars, on a slope of 0.05 a bar.
            // Over 120 bars the averages cross repeatedly, which the tests need: they demand more
            // than three trades. The slope keeps successive swings from being exact copies.
            const double close = 100.0 + 10.0 * std::sin(i / 7.0) + 0.05 * i;
            // The open lies half a point under the close and the range 1.5 points to either side,
            // so the four prices of a bar differ and one read in place of another shows up in the
            // results.
            m_bars.push_back({close - 0.5, close + 1.5, close - 1.5, close});
            bars.push_back(
                {.date = Day(i), .close = close, .open = m_bars[i].open, .high = m_bars[i].high, .low = m_bars[i].low});
        }
        Builder().AddBars(m_series, bars);
    }

    long AddCrossover()
    {
        const long field = AddCalculationOn(m_series, m_close, "Cross", kCrossover, {kFast, kSlow});
        // Type and code are written straight into the row. Asking for a recalculation is enough to
        // have the field analysed as well, since the driver goes on to the analysis in the same
        // call.
        m_db.Execute("UPDATE [Fields] SET [Type] = 40, [Processing Type] = ? WHERE [Field ID] = ?",
                     {DbValue(static_cast<int>(kProcessRecalculate)), DbValue(static_cast<std::int32_t>(field))});
        return field;
    }

    // The crossover worked out by hand: missing until the slow average has its bars.
    std::vector<double> Signals() const
    {
        std::vector<double> signals;
        for (int i = 0; i < kBars; ++i) {
            // Bars 0 to 6 have fewer than eight closes behind them and are missing, just as in the
            // calculated column.
            if (i + 1 < kSlow) {
                signals.push_back(trading_test::kMissing);
                continue;
            }
            double fast = 0.0, slow = 0.0;
            // One walk back over eight closes feeds both sums. At bar 7 the slow sum takes bars 7
            // down to 0 and the fast sum bars 7, 6 and 5.
            for (int k = 0; k < kSlow; ++k) {
                slow += m_bars[i - k].close;
                if (k < kFast)
                    fast += m_bars[i - k].close;
            }
            const double d = fast / kFast - slow / kSlow;
            // Equal averages give 0, the third value a sign can have, and not a continued
            // position.
            signals.push_back(d > 0 ? 1.0 : d < 0 ? -1.0 : 0.0);
        }
        return signals;
    }

    // The bars as the default style reads them: trading at the next bar's open, bases on the close.
    CSignalAnalysisTradingValuesList Values(const std::vector<double>& signals) const
    {
        // Pairs the signals passed in with the current content of m_bars, so both must describe
        // the same state of the series.
        std::vector<trading_test::Bar> bars;
        for (int i = 0; i < kBars; ++i)
            bars.push_back({signals[i], m_bars[i].open, m_bars[i].high, m_bars[i].low, m_bars[i].close});
        return trading_test::MakeValues(bars, Day(0).Value());
    }

    long m_series = 0;
    long m_close = 0;
    std::vector<Ohlc> m_bars;
};

// The crossover is recalculated, then analysed in the same call; its "Field Signal Analysis" row
// holds what a simulation of the hand-built bars gives.
TEST_F(SignalAnalysisTest, CrossoverIsAnalysedThroughTheDriver)
{
    const long field = AddCrossover();
    std::int32_t wait = 0;
    ASSERT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(field), kTask, wait), engine::kProcessDone)
        << messageTexts();

    // The style is read from the database the way the analysis finds it. The assertions after it
    // pin what Values takes for granted, trading at the open one bar later; if the defaults
    // change, they fail before any figure is compared.
    CUDBTradingStyleData style;
    m_db.GetDefaultTradingStyle(m_series, 0, style);
    ASSERT_NE(style.m_tradingStyleId, 0);
    ASSERT_EQ(style.m_tradingFields[kTradingValue].size(), 1u);
    ASSERT_EQ(style.m_tradingFields[kTradingValue][0].m_fieldName, "Open");
    ASSERT_EQ(style.m_tradingFields[kTradingValue][0].m_offset, 1);
    CTradeSimulator reference;
    reference.SetStyle(style);
    // The statistics and the data period are set before the run, because the figures compared
    // below are gathered while it goes over the bars.
    reference.SetRequiredStatistics(kStatTrades | kStatWinLoss | kStatLongShort);
    reference.SetDataPeriod(static_cast<std::uint32_t>(m_db.GetPeriodFlags(m_series, 0)));
    reference.Run(Values(Signals()), nullptr, nullptr);
    // Rules out an agreement between two empty results: with no trades the stored row and the
    // reference could match without showing anything.
    ASSERT_GT(reference.GetResults().groups[kGroupAll].m_tradeCount, 3);

    CUDBFieldSigAnalSet row(&m_db);
    row.SetFilterId(CUDBFieldSigAnalTable::kFieldID, field);
    row.Open();
    ASSERT_FALSE(row.IsEOF());
    EXPECT_EQ(row.m_numberOfTrades, reference.GetResults().groups[kGroupAll].m_tradeCount);
    EXPECT_DOUBLE_EQ(row.m_annualTrades, reference.GetAnnualTrades(kGroupAll));
    EXPECT_DOUBLE_EQ(row.m_annualGain, reference.GetAnnualizedReturn());
    EXPECT_DOUBLE_EQ(row.m_percentGain, reference.GetTotalGain(kGroupAll, true));
    EXPECT_DOUBLE_EQ(row.m_percentWins, reference.GetPercentWins(0));
    row.Close();

    CUDBFieldsSet fields(&m_db);
    fields.SetFilterId(CUDBFieldsTable::kFieldID, field);
    fields.Open();
    // The code is cleared only when both the recalculation and the analysis are through.
    EXPECT_EQ(fields.m_processingType, 0);
}

// The program's task manager forgets a progress task once it is complete and answers "stop" when
// asked about it afterwards: the analysis asks before completing it, or it never finishes.
class ForgettingTasks : public LockServices {
public:
    static constexpr foundation::TaskHandle kProgress = 42;
    foundation::TaskHandle AddFieldTask(foundation::TaskHandle, int, long long, int) override
    {
        // From here until its completion the task is known; before and after, a question about it
        // is answered with "stop".
        m_open = true;
        return kProgress;
    }
    void CompleteTask(foundation::TaskHandle task, bool) override
    {
        if (task == kProgress)
            m_open = false;
    }
    // Other tasks are never told to stop, so an analysis that breaks off can only have asked about
    // its own progress task after completing it.
    bool ShouldTaskStop(foundation::TaskHandle task, bool) const override { return task == kProgress && !m_open; }
    bool m_open = false;
};

TEST_F(SignalAnalysisTest, TheAnalysisFinishesUnderAProgressTask)
{
    const long field = AddCrossover();
    ForgettingTasks tasks;
    // The replacement lives on this test's stack, so the previous services are put back before
    // anything is checked. The result is kept in a variable for that reason.
    foundation::AppServices* previous = foundation::InstallAppServices(&tasks);
    std::int32_t wait = 0;
    const int result = engine::ProcessField(m_db, static_cast<std::int32_t>(field), kTask, wait);
    foundation::InstallAppServices(previous);
    EXPECT_EQ(result, engine::kProcessDone);
    // The read locks taken for the analysis have been given back, whichever way it ended.
    EXPECT_EQ(tasks.HeldReadLocks(), 0);
    CUDBFieldsSet fields(&m_db);
    fields.SetFilterId(CUDBFieldsTable::kFieldID, field);
    fields.Open();
    EXPECT_EQ(fields.m_processingType, 0) << "nothing left pending";
}

// Analysed again after another worker's portfolio object rewrote the bars (the trend mirrored, the
// crossover's column written as its recalculation would), the row follows the new bars: nothing
// kept in memory from the earlier analyses is used.
TEST_F(SignalAnalysisTest, AnalysisAfterTheBarsChangeFollowsTheNewBars)
{
    const long field = AddCrossover();
    std::int32_t wait = 0;
    ASSERT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(field), kTask, wait), engine::kProcessDone);
    ASSERT_EQ(engine::AnalyzeSignalField(m_db, field, 0), engine::kProcessDone) << "the same bars again";
    // Opens the record set on each call, so the two uses below compare what was stored before the
    // change with what was stored after it.
    auto row = [&] {
        CUDBFieldSigAnalSet set(&m_db);
        set.SetFilterId(CUDBFieldSigAnalTable::kFieldID, field);
        set.Open();
        return std::pair<double, double>(set.m_numberOfTrades, set.m_percentGain);
    };
    const auto before = row();

    // A second connection to the same file stands for the other worker. Its writes do not pass
    // through m_db, so the analysis has to find out about them from the database.
    CDaoDatabase other;
    other.Open((m_dir / "BWVQPort.mdb").string());
    const std::string table = kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0));
    for (int i = 0; i < kBars; ++i) {
        Ohlc& bar = m_bars[i];
        // Mirrors the bar around 100, which makes high and low change places: 111.5 and 108.5
        // become 88.5 and 91.5, and the new high is 200 minus the old low. The braces build a
        // complete new bar from the old values before it is assigned, so no price is read after
        // being replaced. Since bar refers into m_bars, Signals follows.
        bar = {200.0 - bar.open, 200.0 - bar.low, 200.0 - bar.high, 200.0 - bar.close};
        other.Execute("UPDATE " + table + " SET [Open] = ?, [High] = ?, [Low] = ?, [Close] = ? WHERE [Date] = ?",
                      {DbValue(bar.open), DbValue(bar.high), DbValue(bar.low), DbValue(bar.close), DbValue(Day(i))});
    }
    const std::vector<double> signals = Signals();
    // No recalculation runs in this test, so the column is filled with the signals worked out from
    // the mirrored bars. Missing ones are stored as NULL.
    for (int i = 0; i < kBars; ++i)
        other.Execute("UPDATE " + table + " SET [Cross] = ? WHERE [Date] = ?",
                      {foundation::IsMissing(signals[i]) ? DbValue::Null() : DbValue(signals[i]), DbValue(Day(i))});
    other.Close();

    // Calls the analysis directly and not through the driver, because the signals are already in
    // the table and the field's code is 0 by now.
    ASSERT_EQ(engine::AnalyzeSignalField(m_db, field, 0), engine::kProcessDone);
    CUDBTradingStyleData style;
    m_db.GetDefaultTradingStyle(m_series, 0, style);
    CTradeSimulator reference;
    reference.SetStyle(style);
    reference.SetRequiredStatistics(kStatTrades | kStatWinLoss | kStatLongShort);
    reference.SetDataPeriod(static_cast<std::uint32_t>(m_db.GetPeriodFlags(m_series, 0)));
    reference.Run(Values(signals), nullptr, nullptr);
    const auto after = row();
    EXPECT_EQ(after.first, reference.GetResults().groups[kGroupAll].m_tradeCount);
    EXPECT_DOUBLE_EQ(after.second, reference.GetTotalGain(kGroupAll, true));
    // Without a visible change, a row left over from the earlier analysis would pass the two
    // comparisons above.
    EXPECT_NE(after, before);
}

// The bars of the series as a fresh full read gives them: every row through the series record set,
// read as the default style reads them (trading at the next bar's open, the bases on the close).
CSignalAnalysisTradingValuesList TableBars(CUDBDatabase& db, long series)
{
    // The columns are selected before the set is opened, and their positions are kept in the order
    // in which the rows are unpacked further down: open, high, low, close, signal.
    CUDBSeriesSet set(&db, series, 0);
    std::vector<short> positions;
    for (const char* name : {"Open", "High", "Low", "Close", "Cross"})
        positions.push_back(set.SelectColumn(name));
    std::vector<std::array<double, 6>> rows;
    set.Open();
    for (; !set.IsEOF(); set.MoveNext()) {
        // The date is value 0 of a row, which shifts the selected columns by one both in the
        // record set and in this array.
        std::array<double, 6> row{set.GetValueAt(0, true)};
        for (std::size_t c = 0; c < positions.size(); ++c)
            row[c + 1] = set.GetValueAt(positions[c] + 1, true);
        rows.push_back(row);
    }
    set.Close();
    CSignalAnalysisTradingValuesList values;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [date, open, high, low, close, cross] = rows[i];
        CSignalAnalysisTradingValues v;
        // Bars are numbered from 1 without gaps in the order read, so inserting or deleting one
        // renumbers those after it.
        v.m_barNumber = static_cast<std::int32_t>(i + 1);
        v.m_date = foundation::DateTime(date);
        v.m_signal = cross;
        // The trading value is the next row's open, which is why the rows are gathered first and
        // converted afterwards. The last bar has no successor and nothing to trade at.
        v.m_tradingValue = i + 1 < rows.size() ? rows[i + 1][1] : trading_test::kMissing;
        v.m_limitBasis = v.m_trailBasis = v.m_equityBasis = close;
        v.m_tradingHigh = high;
        v.m_tradingLow = low;
        v.m_tradingOpen = open;
        values.push_back(v);
    }
    return values;
}

// Turns the bars into bit patterns, so that equality means identical values and not merely close
// ones. It also holds for values that do not equal themselves, as NaN does not, and tells 0 from
// -0.
std::vector<std::uint64_t> BarBits(const CSignalAnalysisTradingValuesList& values)
{
    std::vector<std::uint64_t> bits;
    for (const CSignalAnalysisTradingValues& v : values) {
        // The bar number is compared too, so a bar in the wrong place is noticed even when its
        // prices are right.
        bits.push_back(static_cast<std::uint64_t>(v.m_barNumber));
        for (double d : {v.m_date.Value(), v.m_signal, v.m_tradingValue, v.m_limitBasis, v.m_trailBasis,
                         v.m_equityBasis, v.m_tradingHigh, v.m_tradingLow, v.m_tradingOpen})
            bits.push_back(std::bit_cast<std::uint64_t>(d));
    }
    return bits;
}

// After each write to a series analysed before (its bars held in memory), the analysis reads what
// the write changed and nothing more; its bars and its row are those of a fresh full analysis of
// the table as it now stands, whatever the write and whoever made it.
TEST_F(SignalAnalysisTest, AnalysisAfterAWriteEqualsAFreshFullAnalysis)
{
    const long field = AddCrossover();
    std::int32_t wait = 0;
    ASSERT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(field), kTask, wait), engine::kProcessDone);
    CUDBTradingStyleData style;
    m_db.GetDefaultTradingStyle(m_series, 0, style);
    CDaoDatabase other;
    other.Open((m_dir / "BWVQPort.mdb").string());
    const std::string table = kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0));
    // A bar with fixed prices and a sell signal; the caller supplies just the date. A date with a
    // half in it falls between two daily bars.
    const std::string insert = "INSERT INTO " + table + " ([Date], [Open], [High], [Low], [Close], [Cross]) " +
                               "VALUES (?, 90, 95, 85, 91, -1)";
    // The cases run in this order on one table and their writes add up, so a new one must name a
    // date that still has a bar at that point. Some write through m_db and others through the
    // second connection, since the source must not matter. A changed open concerns the bar before
    // it as well: the open of day 70 is what the signal of day 69 trades at.
    struct Case {
        const char* name;
        std::function<void()> write;
    } const cases[] = {
        {"a close changed",
         [&] { m_db.Execute("UPDATE " + table + " SET [Close] = [Close] + 7 WHERE [Date] = ?", {DbValue(Day(60))}); }},
        {"a signal turned",
         [&] { other.Execute("UPDATE " + table + " SET [Cross] = -[Cross] WHERE [Date] = ?", {DbValue(Day(50))}); }},
        {"an open the bar before trades at",
         [&] { other.Execute("UPDATE " + table + " SET [Open] = 150 WHERE [Date] = ?", {DbValue(Day(70))}); }},
        {"a bar inserted between two", [&] { other.Execute(insert, {DbValue(Day(30) + 0.5)}); }},
        {"a bar appended", [&] { m_db.Execute(insert, {DbValue(Day(kBars + 2))}); }},
        {"a bar deleted", [&] { other.Execute("DELETE FROM " + table + " WHERE [Date] = ?", {DbValue(Day(40))}); }},
        {"a bar moved to another date",
         [&] {
             // One update changes the series in two places: a bar disappears at day 90 and turns
             // up after day 5, and the bars in between move up by one number.
             other.Execute("UPDATE " + table + " SET [Date] = ? WHERE [Date] = ?",
                           {DbValue(Day(5) + 0.25), DbValue(Day(90))});
         }},
        {"a signal cleared",
         [&] { m_db.Execute("UPDATE " + table + " SET [Cross] = NULL WHERE [Date] = ?", {DbValue(Day(100))}); }},
        {"several bars in one transaction",
         [&] {
             // Three changed highs, an inserted bar and a deleted one become visible together at
             // the commit, so one look at the changes has to account for updates, insertions and
             // deletions at separate dates.
             other.BeginTrans("T");
             other.Execute("UPDATE " + table + " SET [High] = [High] + 3 WHERE [Date] >= ? AND [Date] <= ?",
                           {DbValue(Day(80)), DbValue(Day(82))});
             other.Execute(insert, {DbValue(Day(85) + 0.5)});
             other.Execute("DELETE FROM " + table + " WHERE [Date] = ?", {DbValue(Day(20))});
             other.CommitTrans("T");
         }},
        {"a value rewritten as it was",
         [&] { other.Execute("UPDATE " + table + " SET [Low] = [Low] WHERE [Date] = ?", {DbValue(Day(10))}); }},
        {"every close changed", [&] { other.Execute("UPDATE " + table + " SET [Close] = [Close] * 1.01"); }},
        {"emptied at once and a few bars written again",
         [&] {
             // The new bars reuse the first three dates with other prices. Bars held from before
             // must neither survive beyond these three nor be taken for them because the dates
             // agree.
             other.Execute("DELETE FROM " + table);
             for (int i = 0; i < 3; ++i)
                 other.Execute(insert, {DbValue(Day(i))});
         }},
    };
    // The order of the figures has to match that of the expected list at the end of the loop:
    // trades, percent gain, annual gain, annual trades, percent wins.
    auto figures = [&] {
        CUDBFieldSigAnalSet set(&m_db);
        set.SetFilterId(CUDBFieldSigAnalTable::kFieldID, field);
        set.Open();
        return std::vector<double>{double(set.m_numberOfTrades), set.m_percentGain, set.m_annualGain,
                                   set.m_annualTrades, set.m_percentWins};
    };
    for (const Case& c : cases) {
        // Analysed twice: the bars are held in memory before the write.
        ASSERT_EQ(engine::AnalyzeSignalField(m_db, field, 0), engine::kProcessDone) << c.name;
        ASSERT_EQ(engine::AnalyzeSignalField(m_db, field, 0), engine::kProcessDone) << c.name;
        // Taken between the second analysis and the write, to show below that the write really
        // altered what the analysis reads.
        const CSignalAnalysisTradingValuesList before = TableBars(m_db, m_series);
        c.write();
        const CSignalAnalysisTradingValuesList fresh = TableBars(m_db, m_series);
        // Rewriting a value with itself leaves the bars identical, so that case is exempt. For the
        // others, unchanged bars would mean that the write missed its row and the case tested
        // nothing.
        if (std::string(c.name) != "a value rewritten as it was") {
            ASSERT_NE(BarBits(fresh), BarBits(before)) << c.name;
        }

        ASSERT_EQ(engine::AnalyzeSignalField(m_db, field, 0), engine::kProcessDone) << c.name;
        // The bars are compared as well as the row, because a wrong bar need not change any of the
        // five figures.
        CSignalAnalysisTradingValuesList loaded;
        ASSERT_EQ(engine::LoadSignalAnalysisTradingValues(m_db, m_series, style, loaded, field, 0),
                  engine::kProcessDone)
            << c.name;
        EXPECT_EQ(BarBits(loaded), BarBits(fresh)) << c.name;
        CTradeSimulator reference;
        reference.SetStyle(style);
        reference.SetRequiredStatistics(kStatTrades | kStatWinLoss | kStatLongShort);
        reference.SetDataPeriod(static_cast<std::uint32_t>(m_db.GetPeriodFlags(m_series, 0)));
        // The reference runs over the bars of the full read and not over the loaded ones, so an
        // error in the loading cannot cancel itself out.
        reference.Run(fresh, nullptr, nullptr);
        const std::vector<double> expected{double(reference.GetResults().groups[kGroupAll].m_tradeCount),
                                           reference.GetTotalGain(kGroupAll, true), reference.GetAnnualizedReturn(),
                                           reference.GetAnnualTrades(kGroupAll), reference.GetPercentWins(0)};
        // The figures are compared exactly: the same simulation over identical bars leaves no room
        // for rounding differences.
        EXPECT_EQ(figures(), expected) << c.name;
    }
    other.Close();
}

// A style that trades a market without its data-trading settings is refused with 18.
TEST_F(SignalAnalysisTest, AnalysisWithoutStylesAsksForDataTrading)
{
    // With the defaults gone and no style assigned to the field, the analysis finds none to trade
    // with.
    m_db.Execute("DELETE FROM [Trading Styles]");
    const long field = AddCrossover();
    // Replaces the recalculation that AddCrossover asked for, so the driver goes straight to the
    // analysis.
    m_db.Execute("UPDATE [Fields] SET [Processing Type] = ? WHERE [Field ID] = ?",
                 {DbValue(static_cast<int>(kProcessAnalyzeSignal)), DbValue(static_cast<std::int32_t>(field))});
    std::int32_t wait = 0;
    EXPECT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(field), kTask, wait), engine::kProcessNoDataTrading);
    EXPECT_NE(messageTexts().find("No trading styles are available for this data."), std::string::npos);
}

// The signal-analysis function over the crossover: its 15 default statistics agree with its own
// trade list, and a run resumed from the state saved at bar k equals an unbroken one.
class SignalAnalysisFunctionTest : public SignalAnalysisTest {
protected:
    // Gives back a function that is ready for Feed. The lists passed in are emptied and filled
    // again, so a test that uses one pair for several functions feeds each before making the next.
    std::unique_ptr<CSignalAnalysisFunction> Make(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs)
    {
        // The field is added once and shared by the functions of a test. Its id is what saved
        // state is stored under, which lets a second function find what the first one saved.
        if (m_analysis == 0)
            m_analysis = AddField(m_series, "Analysis", {.origin = 0x830});
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, m_analysis);
        row.Open();
        auto f = std::make_unique<CSignalAnalysisFunction>(row, static_cast<std::int32_t>(m_analysis));
        // The analysed signal once per statistic, then the style's one trading value (the close).
        inputs.clear();
        outputs.clear();
        // Each statistic has an input that carries its code in the processing flags and an output
        // at the same position, so a result is found by the position of its code in the default
        // list.
        for (std::uint32_t code : kDefaultSignalStatistics) {
            auto input = std::make_unique<CFunctionInput>();
            input->m_processingFlags = static_cast<std::int32_t>(code);
            inputs.AddTail(std::move(input));
            outputs.AddTail(std::make_unique<CFunctionOutput>(static_cast<std::int32_t>(m_series)));
        }
        inputs.AddTail(std::make_unique<CFunctionInput>());
        CUDBTradingStyleData style = trading_test::StockStyle();
        style.m_tradingStyleId = 1;
        // Trades at the signal bar's own close, unlike the default style with its next open. Feed
        // can therefore hand over a bar without looking ahead.
        style.AddTradingField(kTradingValue, 0, "Close", 0);
        // The style goes in before Initialize, which prepares the function for the inputs and the
        // style it then has.
        f->GetTradingStyle() = style;
        f->SetPeriodFlags(m_db.GetPeriodFlags(m_series, 0));
        f->Initialize(inputs, outputs, false);
        return f;
    }
    // Bars from..to-1 through the function; the outputs of each bar.
    std::vector<std::vector<double>> Feed(CSignalAnalysisFunction& f, int from, int to)
    {
        // The function carries its position and equity from one call to the next, so bars must
        // come in order and without gaps. The first row returned belongs to bar from, not to bar
        // 0.
        const std::vector<double> signals = Signals();
        std::vector<std::vector<double>> rows;
        const int statistics = static_cast<int>(std::size(kDefaultSignalStatistics));
        // With 15 statistics the input has 17 places: 0 to 14 repeat the signal, 15 is the close
        // and 16 the date.
        CNumericVector in(statistics + 2), out(statistics);
        for (int i = from; i < to; ++i) {
            for (int s = 0; s < statistics; ++s)
                in[s] = signals[i];
            in[statistics] = m_bars[i].close;
            in[statistics + 1] = Day(i).Value();
            f.Perform(in, out);
            // Copied out bar by bar, because the output vector is reused for the next one.
            std::vector<double> row;
            for (int s = 0; s < statistics; ++s)
                row.push_back(out[s]);
            rows.push_back(row);
        }
        return rows;
    }
    long m_analysis = 0;
};

// Loaded for a series without the settings of its market, a FOREX style trades as stock; the
// check before an analysis still finds the settings missing, and passes once the series has them.
TEST_F(SignalAnalysisFunctionTest, AStyleLoadedWithoutItsMarketsSettingsLacksDataTrading)
{
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    const auto f = Make(inputs, outputs);
    const long forex = m_db.GetDefaultTradingStyleId(kMarketForexSpot, false, false);
    ASSERT_GT(forex, 0);
    // Ties the style to the analysis field itself, with no series or group, so the load below
    // finds the FOREX style and not a default for the series.
    m_db.Execute("INSERT INTO [Trading Usage] ([Field ID], [Data ID], [Group ID], [Trading Style ID], [Type]) "
                 "VALUES (?, 0, 0, ?, 0)",
                 {DbValue(static_cast<std::int32_t>(m_analysis)), DbValue(static_cast<std::int32_t>(forex))});

    // A reference into the function, not a copy: loading into it changes the style that the check
    // on the function looks at.
    CUDBTradingStyleData& style = f->GetTradingStyle();
    m_db.GetFieldTradingStyle(m_analysis, CUDBTradingUsageSet::kUsageTrading, style, 0, true);
    // The id remains that of the FOREX style although the market type falls back to stock. The
    // check can therefore not go by the market type in hand.
    ASSERT_EQ(style.m_tradingStyleId, forex);
    EXPECT_EQ(style.m_marketType, kMarketStockEtf) << "trades as stock without a pip size and spread";
    EXPECT_TRUE(engine::LacksDataTrading(*f));

    CUDBDataTradingData settings;
    settings.m_marketType = kMarketForexSpot;
    settings.m_minPriceMovement = 0.0001;
    settings.m_bidAskSpread = 2.0;
    EXPECT_TRUE(m_db.SetSeriesDataTrading(m_series, settings, true));
    // The style in hand was filled before the settings existed, so it is loaded again to take on
    // its real market.
    m_db.GetFieldTradingStyle(m_analysis, CUDBTradingUsageSet::kUsageTrading, style, 0, true);
    EXPECT_EQ(style.m_marketType, kMarketForexSpot);
    EXPECT_FALSE(engine::LacksDataTrading(*f));
}

TEST_F(SignalAnalysisFunctionTest, StatisticsAgreeWithTheTradeList)
{
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto f = Make(inputs, outputs);
    const auto rows = Feed(*f, 0, kBars);
    // Before the first signal every statistic but the current values is missing.
    EXPECT_TRUE(foundation::IsMissing(rows[0][0]));

    // The positions used below are those of the default list of statistics; a change to that list
    // moves them.
    const std::vector<double>& last = rows.back();
    const CTradeSimulator& sim = f->GetSimulator();
    const double investment = f->GetTradingStyle().m_investment;
    const double equity = sim.GetEquity(trading_test::kMissing, false, false);
    // The trades are counted again from the function's own list, to have figures that do not come
    // from the statistics being checked.
    int trades = 0, winners = 0;
    // Entries whose units are missing or zero bought and sold nothing and do not count as trades.
    for (const CEquityByTradeData& t : f->GetTrades())
        if (!foundation::IsMissing(t.m_units) && t.m_units != 0.0) {
            ++trades;
            // A trade that ends with the equity it began with is not a winner.
            winners += t.m_equityAfter > t.m_equityBefore ? 1 : 0;
        }
    // A position still open at the last bar counts as one more trade, and as a winner if the
    // equity is above that at its entry. Five closed trades with three winners and a winning open
    // one make 6 trades and 4/6 wins.
    const bool open = sim.GetPosition().direction != 0;
    const bool openWins = open && equity > sim.GetOpenTrade().equityAtEntry;
    // Makes sure there is something to compare, and keeps the divisor of the share of winners
    // above zero.
    ASSERT_GT(trades, 3);
    EXPECT_DOUBLE_EQ(last[0], equity);                             // Account Equity
    EXPECT_DOUBLE_EQ(last[1], (equity - investment) / investment); // Percent Gain
    EXPECT_DOUBLE_EQ(last[4], trades + (open ? 1 : 0));            // Number of Trades
    EXPECT_DOUBLE_EQ(last[5], double(winners + (openWins ? 1 : 0)) / (trades + (open ? 1 : 0)));
    EXPECT_DOUBLE_EQ(last[6], open ? sim.GetOpenTrade().entrySignal : 0.0); // Current Position
    EXPECT_DOUBLE_EQ(last[7], open ? sim.GetBarsSinceChange() : 0.0);       // Current Position Length
    EXPECT_DOUBLE_EQ(last[9], sim.GetTradedSignal());                       // Current Trading Signal
    // Buy and hold bought 50 units at the first signalled bar's close.
    const double boughtAt = m_bars[kSlow - 1].close;
    const double held = 50.0 * m_bars[kBars - 1].close;
    // The 50 units cancel out, leaving the last close against the first: about 96.34 against
    // 108.76, a loss of some 11.4 percent.
    EXPECT_DOUBLE_EQ(last[2], (held - 50.0 * boughtAt) / (50.0 * boughtAt)); // Buy/Hold Percent Gain
    // Measured against the final value of the holding and not against the investment: an equity of
    // 5500 beside a holding of 5000 gives 0.1.
    EXPECT_DOUBLE_EQ(last[3], (equity - held) / held);                       // Percent Gain Over Buy/Hold
}

TEST_F(SignalAnalysisFunctionTest, ResumingFromSavedStateEqualsAnUnbrokenRun)
{
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto whole = Make(inputs, outputs);
    const auto unbroken = Feed(*whole, 0, kBars);

    // Breaks off at two different stages: after 13 bars, soon after the first signal at bar 7, and
    // after 61, with about half the series and its trades behind it.
    for (int k : {kSlow + 5, 61}) {
        SCOPED_TRACE(k);
        auto first = Make(inputs, outputs);
        Feed(*first, 0, k);
        // Both functions belong to the same field, so the second reads what is saved here. The
        // second round saves over the state of the first.
        ASSERT_TRUE(first->SaveState(&m_db, true));
        auto second = Make(inputs, outputs);
        ASSERT_TRUE(second->RestoreState(&m_db));
        // The new function gets no earlier bars, so whatever it needs to know about them must be
        // in the saved state.
        const auto resumed = Feed(*second, k, kBars);
        // The resumed rows start at bar k, hence the shift. The values must be equal exactly, as a
        // small deviation would mean that part of the state was lost or rounded.
        for (int i = k; i < kBars; ++i)
            for (std::size_t s = 0; s < unbroken[i].size(); ++s)
                ASSERT_EQ(resumed[i - k][s], unbroken[i][s]) << "bar " << i << " statistic " << s;
    }
}

// State that cannot be read back is deleted and the analysis starts again.
TEST_F(SignalAnalysisFunctionTest, UnreadableStateIsDeleted)
{
    CFunctionInputPtrList inputs;
    CFunctionOutputPtrList outputs;
    auto f = Make(inputs, outputs);
    // A single value under index 0 is not a state the function can read back, which makes the
    // restore fail part of the way.
    m_db.Execute("INSERT INTO [Field Function State] ([Field ID], [Index], [Value]) VALUES (?, 0, 1)",
                 {DbValue(static_cast<std::int32_t>(m_analysis))});
    EXPECT_FALSE(f->RestoreState(&m_db));
    // An empty result shows that the remains are gone and that the next attempt starts from
    // nothing.
    CUDBFieldFunctionStateSet rows(&m_db);
    rows.OpenForField(static_cast<std::int32_t>(m_analysis));
    EXPECT_TRUE(rows.IsEOF());
}

// A start relative to the end: in bars (counted back over the series' rows) or in calendar units;
// a start before the data is moved past the end with a word, so nothing is analysed. A relative
// start makes the saved state unusable for resuming.
TEST_F(SignalAnalysisFunctionTest, RelativeStartsCountBackFromTheEnd)
{
    constexpr short kBarsUnit = 8; // the analysis's own unit: rows of the series
    // The offsets count back from the end date on the series' own row, so it is set to the last
    // bar, day 119.
    m_db.Execute("UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
                 {DbValue(Day(0)), DbValue(Day(kBars - 1)), DbValue(static_cast<std::int32_t>(m_series))});
    // The bar at the end is analysed too, so each count is one more than the distance: 20 bars
    // back give 21, and 2 weeks are 14 days and give 15. Thirty years lead to a date before the
    // first bar, which leaves none and brings a warning; without an offset all 120 are analysed.
    struct Case {
        short offset;
        short units;
        int analysedBars;
        bool warned;
    } const cases[] = {
        {20, kBarsUnit, 21, false},
        {10, CUDBTradingUsageDateInfo::kDays, 11, false},
        {2, CUDBTradingUsageDateInfo::kWeeks, 15, false},
        {30, CUDBTradingUsageDateInfo::kYears, 0, true},
        {0, CUDBTradingUsageDateInfo::kNone, kBars, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " units " << c.units);
        // Messages gather across the cases, so a warning from an earlier one would otherwise be
        // counted for the next.
        foundation::App().ClearMessages();
        CFunctionInputPtrList inputs;
        CFunctionOutputPtrList outputs;
        auto f = Make(inputs, outputs);
        // Counting back in bars has to look at the rows of the series, for which the function
        // needs the database.
        f->SetDatabase(&m_db);
        CUDBTradingUsageDateInfo& dates = f->GetTradingStyle().m_usageDates;
        dates.m_startOffset = c.offset;
        dates.m_startOffsetUnits = c.units;
        outputs[0]->m_fieldId = static_cast<std::int32_t>(m_analysis);
        // The range is worked out from the offsets set just above, and it must be known before the
        // first bar is fed.
        f->SetAnalysisRange(outputs[0], true);
        // The whole series is fed in each case; leaving out the bars before the start is up to the
        // function.
        Feed(*f, 0, kBars);
        // The simulator numbers the bars it is given from 1, so its last number is the count of
        // bars analysed, and 0 when there were none.
        EXPECT_EQ(f->GetSimulator().GetBar().m_barNumber, c.analysedBars);
        EXPECT_EQ(MessageTexts().empty(), !c.warned) << MessageTexts();
        // A start that is relative to the end moves as bars are added, so state saved for an
        // earlier start would not fit. The case without an offset is left out of this check.
        if (c.units != CUDBTradingUsageDateInfo::kNone) {
            EXPECT_FALSE(f->CanResumeFromState());
        }
    }
}

} // namespace
