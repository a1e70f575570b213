// The optimal-signal function on small hand-built series: each signal type's reading of a rise, a
// fall after a small rise, and a small decline, with a window of three bars.

#include "FunctionTestFixture.h"

#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/OptimalSignalFunction.h"
#include "foundation/numeric/NumericVector.h"

using namespace functest;

namespace {

constexpr short kWindow = 3;
constexpr double kMinimumProfit = 5.0; // percent

class OptimalSignalFunctionTest : public FunctionTest {
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        CUDBFieldOptimalTable perfect(&m_db);
        CUDBTradingUsageTable usage(&m_db);
        CreateTables({&perfect, &usage});
        m_field = AddField(AddSeries(), "Optimal", {.origin = 0x130, .type = 40});
    }

    // A stock style of ten units without commission, trading at the close.
    std::unique_ptr<COptimalSignalFunction> Make(short type, long styleId = 1)
    {
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, m_field);
        row.Open();
        auto f = std::make_unique<COptimalSignalFunction>(row, static_cast<std::int32_t>(m_field));
        CUDBTradingStyleData style;
        style.m_tradingStyleId = static_cast<std::int32_t>(styleId);
        style.m_flags = kTradeLong | kTradeShort | kSizingFixedUnits;
        style.m_positionSize = 10.0;
        style.m_commissionMinimum = 0.0;
        style.m_commissionPercent = 0.0;
        style.m_dataTrading.m_marketType = kMarketStockEtf;
        style.AddTradingField(kTradingValue, 0, "Close", 0);
        f->GetTradingStyle() = style;
        f->SetSettings(kWindow, type, kMinimumProfit, M, 0.0);
        f->SetPeriodFlags(kPeriodDaily);
        f->Initialize(m_inputs, m_outputs, false);
        f->ClearState(m_inputs, m_outputs);
        return f;
    }
    // The outputs for the closes; the first window - 1 bars give the missing value.
    static std::vector<double> Run(COptimalSignalFunction& f, const std::vector<double>& closes)
    {
        std::vector<double> out;
        for (std::size_t i = 0; i < closes.size(); ++i) {
            CNumericVector in(2), o(1);
            in[0] = closes[i];
            in[1] = Day(static_cast<int>(i)).Value();
            f.Perform(in, o);
            out.push_back(o[0]);
        }
        return out;
    }

    long m_field = 0;
    CFunctionInputPtrList m_inputs;
    CFunctionOutputPtrList m_outputs;
};

TEST_F(OptimalSignalFunctionTest, SignalTypesReadTheWindow)
{
    struct Case {
        const char* name;
        std::vector<double> closes; // the decision bar and the two after it
        double expected[5];         // types 0, 1, 2, 4, 8
    } cases[] = {
        // Long reaches 10 % (the target is 5 %): every type enters long.
        {"a rise", {100, 100, 110}, {1.0, 1.0, 1.0, 1.0, 1.0}},
        // The short makes 10 % after an adverse tick: the maximum-profit type does not count it.
        {"a fall after a small rise", {100, 101, 90}, {-1.0, -1.0, 0.0, -1.0, -1.0}},
        // Below the target: the long only loses, the short makes 3 %.
        {"a small decline", {100, 98, 97}, {-0.38, -0.3, -0.3, -0.38, -0.38}},
    };
    const short types[] = {kOptimalPriceMove, kOptimalThresholded, kOptimalMaximumProfit, kOptimalGraded,
                           kOptimalGradedNet};
    for (const Case& c : cases)
        for (int t = 0; t < 5; ++t) {
            SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(types[t]));
            auto f = Make(types[t]);
            const std::vector<double> out = Run(*f, c.closes);
            EXPECT_EQ(out[0], M);
            EXPECT_EQ(out[1], M);
            EXPECT_NEAR(out[2], c.expected[t], 1e-12);
            EXPECT_EQ(f->HasEntrySignal(), c.expected[t] >= 0.5 || c.expected[t] <= -0.5);
        }
}

TEST_F(OptimalSignalFunctionTest, NoStyleOrMissingPricesGiveNoSignal)
{
    auto unstyled = Make(kOptimalThresholded, 0);
    EXPECT_EQ(Run(*unstyled, {100, 100, 110})[2], M);
    auto gap = Make(kOptimalThresholded);
    const auto out = Run(*gap, {100, M, 110, 111, 112});
    EXPECT_EQ(out[2], M) << "a missing price inside the window";
    EXPECT_EQ(out[3], M);
    EXPECT_NE(out[4], M);
}

// The history continues across a saved state.
TEST_F(OptimalSignalFunctionTest, HistoryIsSavedState)
{
    CUDBFieldFunctionStateTable state(&m_db);
    auto first = Make(kOptimalThresholded);
    Run(*first, {100, 100});
    ASSERT_TRUE(first->SaveState(&m_db, false));
    auto second = Make(kOptimalThresholded);
    ASSERT_TRUE(second->RestoreState(&m_db));
    EXPECT_EQ(Run(*second, {110})[0], 1.0);
}

} // namespace
