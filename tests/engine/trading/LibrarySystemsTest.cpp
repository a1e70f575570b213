// The entry/exit systems and alerts of the generated seed function database: their signals on
// small fixed series, computed by the formula engine from the seed rows, and the trades the
// simulator makes of one system's signals, against lists worked out by hand.

#include "TradingTestSupport.h"

#include "BuildDir.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "engine/formula/FunctionDefinition.h"
#include "engine/formula/FunctionDefinitionSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace trading_test;

namespace {

namespace fs = std::filesystem;

class SeedFile : public CMDBDatabase {
public:
    explicit SeedFile(const fs::path& path)
    {
        Open(path.string(), false, true);
        m_status = kKDBOpen;
    }
};

struct SeedRow {
    std::int32_t id = 0;
    short type = 0;
};

class LibrarySystems : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const fs::path path = testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb";
        ASSERT_TRUE(fs::exists(path)) << "the build makes the seed";
        // A copy: opening the installation's file would leave its lock file in the Seed folder,
        // whose every file a new work directory receives.
        std::random_device rd;
        folder = fs::temp_directory_path() / ("orvanta-library-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(folder);
        fs::copy_file(path, folder / "BWVQSeed.mdb");
        seed = std::make_unique<SeedFile>(folder / "BWVQSeed.mdb");
        CMDBFunctionDefsSet defs(seed.get());
        defs.Open(kDaoReadOnly);
        for (; !defs.IsEOF(); defs.MoveNext())
            rows[defs.m_nameInFormula] = {defs.m_functionDefId, defs.m_type};
        defs.Close();
    }
    static void TearDownTestSuite()
    {
        if (seed)
            seed->Close();
        seed.reset();
        std::error_code error;
        fs::remove_all(folder, error);
        rows.clear();
    }

    // The definition's value on each bar: inputs per bar are the series columns in order, then
    // the constants; the bar's date goes last.
    static std::vector<double> Run(const std::string& formula, const std::vector<std::vector<double>>& series,
                                   const std::vector<double>& constants)
    {
        std::vector<double> out;
        EXPECT_TRUE(rows.count(formula)) << formula;
        if (!rows.count(formula))
            return out;
        CFunctionDefinition definition;
        EXPECT_TRUE(definition.Load(seed.get(), rows.at(formula).id)) << formula;
        const int count = static_cast<int>(series.size() + constants.size());
        EXPECT_EQ(definition.GetInputCount(), count) << formula;
        CNumericVector setup(count + 1);
        for (std::size_t i = 0; i < constants.size(); ++i)
            setup[static_cast<int>(series.size() + i)] = constants[i];
        EXPECT_TRUE(definition.ComputeLags(setup)) << formula;
        definition.ClearState();
        std::vector<double> inputs(static_cast<std::size_t>(count) + 1);
        for (std::size_t t = 0; t < series.front().size(); ++t) {
            for (std::size_t i = 0; i < series.size(); ++i)
                inputs[i] = series[i][t];
            for (std::size_t i = 0; i < constants.size(); ++i)
                inputs[series.size() + i] = constants[i];
            inputs.back() = 43831.0 + static_cast<double>(t);
            out.push_back(definition.Evaluate(inputs.data(), static_cast<int>(inputs.size())));
        }
        return out;
    }

    // The bars on which the value is v.
    static std::vector<int> BarsWith(const std::vector<double>& values, double v)
    {
        std::vector<int> bars;
        for (std::size_t t = 0; t < values.size(); ++t)
            if (values[t] == v)
                bars.push_back(static_cast<int>(t));
        return bars;
    }

    static inline fs::path folder;
    static inline std::unique_ptr<SeedFile> seed;
    static inline std::map<std::string, SeedRow> rows; // by formula name
};

// Flat at 10, up to 14, down to 8, up again to 14: the 2-bar average crosses the 4-bar one upwards
// on bar 4 (10.5 over 10.25, both 10 on bar 3), downwards on bar 9 (12.5 under 13, 13.5 over 13
// on bar 8) and upwards on bar 15 (9.5 over 9, 8.5 under 9 on bar 14).
const std::vector<double> kCloses = {10, 10, 10, 10, 11, 12, 13, 14, 13, 12, 11, 10, 9, 8, 9, 10, 11, 12, 13, 14};

} // namespace

TEST_F(LibrarySystems, MovingAverageCrossoverTradesAsWorkedOutByHand)
{
    const std::vector<double> signals = Run("MACrossoverSystem", {kCloses}, {2, 4});
    ASSERT_EQ(signals.size(), kCloses.size());
    // Crossing up enters long, crossing down enters short (reversing); nothing else signals. The
    // bars before the first whose previous bar has both averages have no signal at all.
    EXPECT_EQ(BarsWith(signals, 1.0), (std::vector<int>{4, 15}));
    EXPECT_EQ(BarsWith(signals, -1.0), (std::vector<int>{9}));
    for (std::size_t t = 0; t < signals.size(); ++t) {
        if (t < 4)
            EXPECT_TRUE(foundation::IsMissing(signals[t])) << "bar " << t;
        else if (t != 4 && t != 9 && t != 15) {
            EXPECT_EQ(signals[t], 0.0) << "bar " << t;
        }
    }

    // Each order fills at the next bar's open (the bars are flat: open = close).
    std::vector<Bar> bars;
    for (std::size_t t = 0; t < kCloses.size(); ++t)
        bars.push_back({signals[t], kCloses[t], kCloses[t], kCloses[t], kCloses[t]});
    CTradeSimulator sim = MakeSimulator(StockStyle());
    CEquityByTradeDataPtrList trades;
    const CSignalAnalysisTradingValuesList values = MakeValues(bars);
    sim.Run(values, nullptr, &trades);

    struct Expected {
        double entrySignal;
        int entryBar; // the bar of the fill, the one after the signal
        double entryPrice;
        double exitPrice;
    };
    // Long from the open after bar 4 (12) to the open after bar 9 (11); short from there to the
    // open after bar 15 (11); long again from 11, still open at the end.
    const std::vector<Expected> expected = {{1, 5, 12, 11}, {-1, 10, 11, 11}, {1, 16, 11, foundation::kMissingValue}};
    // The last trade is listed open.
    ASSERT_EQ(trades.size(), expected.size());
    for (std::size_t i = 0; i < trades.size(); ++i) {
        SCOPED_TRACE("trade " + std::to_string(i + 1));
        const CEquityByTradeData& trade = trades[i];
        EXPECT_GT(trade.m_entrySignal * expected[i].entrySignal, 0.0) << "direction";
        EXPECT_DOUBLE_EQ(trade.m_entryDate.Value(),
                         values[static_cast<std::size_t>(expected[i].entryBar)].m_date.Value());
        EXPECT_DOUBLE_EQ(trade.m_entryPrice, expected[i].entryPrice);
        if (i + 1 < expected.size()) {
            EXPECT_DOUBLE_EQ(trade.m_exitPrice, expected[i].exitPrice);
        }
    }
}

TEST_F(LibrarySystems, ChannelBreakoutSignalsWhereTheCloseLeavesThePriorChannel)
{
    // A 2-bar channel of the closes themselves: the close is above both earlier closes on bars 4
    // to 7 and 15 to 19, below both on bars 9 to 13. Exits coincide with the opposite entries,
    // which come first.
    const std::vector<double> signals = Run("ChannelBreakoutSystem", {kCloses, kCloses, kCloses}, {2});
    EXPECT_EQ(BarsWith(signals, 1.0), (std::vector<int>{4, 5, 6, 7, 15, 16, 17, 18, 19}));
    EXPECT_EQ(BarsWith(signals, -1.0), (std::vector<int>{9, 10, 11, 12, 13}));
    EXPECT_EQ(BarsWith(signals, 0.0), (std::vector<int>{2, 3, 8, 14}));
    EXPECT_TRUE(foundation::IsMissing(signals[0]) && foundation::IsMissing(signals[1])) << "no prior channel yet";
}

TEST_F(LibrarySystems, AlertsHoldOnTheirEvents)
{
    struct Case {
        const char* formula;
        std::vector<double> constants;
        std::vector<int> raised;
    };
    // The close crosses its 4-bar average where the crossover system reverses (it only touches
    // it on bars 8 and 14); it is above the three closes before it on bars 4 to 7 and 15 to 19,
    // below them on bars 9 to 13.
    const std::vector<Case> cases = {
        {"PriceCrossesMAAlert", {4}, {4, 9, 15}},
        {"NewHighAlert", {3}, {4, 5, 6, 7, 15, 16, 17, 18, 19}},
        {"NewLowAlert", {3}, {9, 10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        ASSERT_TRUE(rows.count(c.formula));
        EXPECT_EQ(rows.at(c.formula).type, engine::kDefinitionAlert);
        EXPECT_EQ(BarsWith(Run(c.formula, {kCloses}, c.constants), 1.0), c.raised);
    }
}

TEST_F(LibrarySystems, TheFiveSystemsAndFiveAlertsAreInTheSeed)
{
    for (const char* formula : {"MACrossoverSystem", "ChannelBreakoutSystem", "RSIReversalSystem", "MACDCrossSystem",
                                "BollingerReversionSystem"}) {
        ASSERT_TRUE(rows.count(formula)) << formula;
        EXPECT_EQ(rows.at(formula).type, engine::kDefinitionEntryExitSystem) << formula;
    }
    for (const char* formula :
         {"PriceCrossesMAAlert", "RSIAboveAlert", "RSIBelowAlert", "NewHighAlert", "NewLowAlert"}) {
        ASSERT_TRUE(rows.count(formula)) << formula;
        EXPECT_EQ(rows.at(formula).type, engine::kDefinitionAlert) << formula;
    }
}
