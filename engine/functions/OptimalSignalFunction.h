#pragma once

#include "engine/functions/Function.h"
#include "foundation/numeric/NumericVector.h"

#include <cstdint>
#include <memory>

// Signal types of an optimal-signal field (the low four bits of its "Field Perfect" [Type]).
enum OptimalSignalType : short {
    kOptimalPriceMove = 0,     // "(Version 1.0/1.1 Analog Signal)"
    kOptimalThresholded = 1,   // "Thresholded Analog Signal"
    kOptimalMaximumProfit = 2, // "Maximum Profit Signal": a target counts only before any adverse move
    kOptimalGraded = 4,        // "Analog Value Signal"
    kOptimalGradedNet = 8,     // "(Version 3.0 Analog Signal)": commissions counted on both sides
    kOptimalTypeMask = 0xF,
    kOptimalInPoints = 0x100, // profit and drawdown in price points
};

// An optimal-signal field: a trading signal made with hindsight. For every bar it looks the
// window of bars ahead, simulates one long and one short trade entered at that bar under the
// field's trading style, and turns the outcome into a signal: strong when one side reached the
// required profit, an exit value when one side would only have lost, a hold value otherwise.
//
// Input vector: one value per entry of the trading style's seven trading-field lists, list by
// list, each read window - 1 bars ahead (the binder adds the lead), then the bar's date. When the
// function computes bar t, the newest history row holds bar t + window - 1 and the row window - 1
// back the decision bar t itself.
class COptimalSignalFunction : public CFunction {
public:
    // History columns: the seven trading prices, then the bar's date.
    static constexpr int kHistoryColumns = 8;
    static constexpr int kDateColumn = 7;
    static constexpr short kDefaultWindow = 10;

    COptimalSignalFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId);

    bool UsesDateInput() const override { return true; }
    bool IsOptimalSignal() const override { return true; }
    short GetLag() const override { return m_window; }
    short GetLead() const override { return m_window; }

    void ClearState(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs) override;
    void Initialize(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs, bool optimize) override;
    void Perform(const CNumericVector& inputs, CNumericVector& outputs) override;
    bool RestoreState(CUDBDatabase* database) override;
    bool SaveState(CUDBDatabase* database, bool overwrite) override;

    // The "Field Perfect" settings (the constructor reads them from the field's row).
    void SetSettings(short window, short settings, double minimumProfit, double maximumDrawdown, double noise);
    bool HasEntrySignal() const { return m_entrySeen; }

    // One simulated trade of a decision bar (a long and a short one per bar).
    struct Scenario {
        double entryPrice;
        double entryCommission = 0.0;
        double liquidationPrice; // the price at which the position could be closed at once
        double units = 0.0;
        double invested;
        double drawdownBasis;
        double stopPrice;
        double bestTrail = 0.0;
        double marginPrice;
        bool closed = false;
        double bestReturn = 0.0;
        double maximumGain = 0.0;
        bool targetReached = false;
        bool chosen = false;
        bool drawdownExceeded = false;
        bool adverseMove = false;
        bool favourableMove = false;
        bool favourableWhileOpen = false;
        std::int32_t stopLengthLimit = 0;
        double entryCost;
        double requiredMove; // per unit
        double lowestMove = 0.0;
        double highestMove = 0.0;
        Scenario();
    };

private:
    bool pushBar(const CNumericVector& inputs);
    const double* bar(int back) const { return m_history.RowBack(back); }
    void openScenario(Scenario& s, bool isLong) const;
    void scanBar(int n, Scenario& s, bool isLong) const;
    static void chooseScenario(Scenario& buy, Scenario& sell);
    double gradedSignal(const Scenario& buy, const Scenario& sell) const;
    static double priceMoveSignal(const Scenario& buy, const Scenario& sell);
    static double thresholdedSignal(const Scenario& buy, const Scenario& sell);
    bool isForex() const;
    bool isFutures() const;
    double withSpread(double price) const;

    short m_window = kDefaultWindow;
    short m_settings = 0;
    double m_minimumProfit = 0.0;
    double m_maximumDrawdown = 0.0; // the missing value: not used
    double m_noise = 0.0;
    bool m_entrySeen = false;
    CNumericVector m_history;
};

namespace engine {
std::unique_ptr<CFunction> CreateOptimalSignalFunction(CUDBDatabase& database, const CUDBFieldsSet& row,
                                                       std::int32_t fieldId);
} // namespace engine
