#pragma once

#include "engine/functions/Function.h"
#include "engine/trading/TradeRecord.h"
#include "engine/trading/TradeSimulator.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFunctionOutput;

// Bits of a signal-analysis statistic code (the [Flags] of a "SigAnal Settings" row and the
// [Processing] of the input that describes an output).
enum SignalAnalysisStatisticCode : std::uint32_t {
    kStatKindMask = 0x000000FF,
    kStatOwnBasis = 0x00000008, // with kStatRelative: each value divided by its own basis first
    kStatFilterMask = 0x00000F00,
    kStatOpenPosition = 0x00001000,
    kStatAggregationMask = 0x000F0000,
    kStatSum = 0x00010000,
    kStatAverage = 0x00020000,
    kStatMaximum = 0x00030000,
    kStatMinimum = 0x00040000,
    kStatLast = 0x000A0000,
    kStatRelative = 0x00100000,
};

// Statistic kinds (the low byte of a code).
enum SignalAnalysisStatisticKind : int {
    kStatEquity = 1,
    kStatCount = 2,
    kStatUnits = 3,
    kStatBars = 4,
    kStatPercentGain = 5,
    kStatBuyAndHold = 6,
    kStatCurrentValue = 7,
    kStatGain = 8,
    kStatMaxGain = 9,
    kStatMinGain = 10,
    kStatEntrySignal = 16,
    kStatExitSignal = 32,
    kStatBestSignal = 48,
    kStatWorstSignal = 64,
};

// The codes of the default statistics, in their order.
inline constexpr std::uint32_t kDefaultSignalStatistics[] = {
    0x000001, 0x111F05, 0x131F06, 0x111F06, 0x011F02, 0x111702, 0x001010, 0x001004,
    0x101008, 0x0A1F07, 0x0E1F07, 0x0F1F07, 0x0D1F07, 0x0B1F07, 0x0C1F07,
};

// A signal-analysis field: a simulated account that trades another field's signal under a
// trading style, one output per statistic of the account after each bar. Bar by bar the signal
// and the trading prices go to its own trade simulator; the trades so far and a buy-and-hold
// comparison are kept, and all of it is saved between processing passes so that new bars continue
// the simulation.
//
// Input vector: the field's own inputs (each names the analysed signal field, its [Processing] the
// statistic of the output it describes; the last of them gives the signal), then one value per
// entry of the trading style's seven trading-field lists, list by list, then the bar's date.
class CSignalAnalysisFunction : public CFunction {
public:
    CSignalAnalysisFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId);

    bool UsesDateInput() const override { return true; }
    bool IsSignalAnalysis() const override { return true; }
    bool CanResumeFromState() const override { return m_resumable; }
    short GetLag() const override { return 0; }
    short GetLead() const override { return m_lead; }
    void SetLead(short lead) { m_lead = lead; }

    void ClearState(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs) override;
    void Initialize(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs, bool optimize) override;
    void Perform(const CNumericVector& inputs, CNumericVector& outputs) override;
    bool RestoreState(CUDBDatabase* database) override;
    bool SaveState(CUDBDatabase* database, bool overwrite) override;

    // The statistic of the code for the account as it stands.
    double ComputeStatistic(std::uint32_t code) const;
    // Settles the analysed period from the style's usage dates for the output; warn posts the
    // message of a start before the data.
    void SetAnalysisRange(const CFunctionOutput* output, bool warn);
    // For a reused object whose style has a relative start: the range again, and a fresh account
    // when it can no longer resume.
    void ResetIfRangeMoved(const CFunctionOutput* output);

    const CTradeSimulator& GetSimulator() const { return m_simulator; }
    const CEquityByTradeDataPtrList& GetTrades() const { return m_trades; }
    const std::vector<std::uint32_t>& GetCodes() const { return m_codes; }

private:
    // The buy-and-hold position bought at the first traded bar.
    struct BuyAndHold {
        double units = 0.0;      // 0 = not bought yet
        double entryPrice = 0.0; // price of the purchase
        double entryValue = 0.0; // its value at that bar
    };
    // The running sums of one statistic.
    struct Aggregate {
        double result = 0.0;
        double basisSum = 0.0;
    };

    void resetAccount();
    double buyAndHoldValue() const;
    void accumulate(std::uint32_t code, bool counted, double value, double basis, Aggregate& sum) const;

    CTradeSimulator m_simulator;
    CEquityByTradeDataPtrList m_trades;
    std::vector<std::uint32_t> m_codes; // one per output
    BuyAndHold m_buyAndHold;
    short m_lead = 0;
    bool m_signalSeen = false;
    bool m_resumable = true;
    int m_ownInputs = 0;     // the field's own inputs at the head of the vector
    int m_tradingInputs = 0; // the trading-style inputs after them
    foundation::DateTime m_analysisStart{0.0};
    foundation::DateTime m_analysisEnd{0.0};
};

namespace engine {
// The creator of signal-analysis fields (the built-in one of its class).
std::unique_ptr<CFunction> CreateSignalAnalysisFunction(CUDBDatabase& database, const CUDBFieldsSet& row,
                                                        std::int32_t fieldId);
} // namespace engine
