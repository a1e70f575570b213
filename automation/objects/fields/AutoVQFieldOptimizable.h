#pragma once

#include "automation/objects/fields/AutoVQField.h"

#include <memory>

class CFieldOutputEdit;

namespace automation {

class CAutoVQGeneticSettings;
class CAutoVQTradingStyle;

// The optimisation settings of a field trained or optimised over a date range (committee,
// entry/exit system, prediction, and the plain optimisable class that reaches any of them): the
// range and its division into training, cross-validation and testing sets, their order, genetic
// optimisation, the trading style and the data-trading choice. Setters change the edit; Save (or
// Optimize, which ends with it) writes them.
class CAutoVQOptimizableField : public CAutoVQField {
public:
    // The units of the range moves: minutes .. years, and bars of the field's data.
    enum RangeUnit : long { kMinutes = 1, kHours, kDays, kWeeks, kMonths, kQuarters, kYears, kBars };

    explicit CAutoVQOptimizableField(AutomationHost& host, AutoClassId classId = AutoClassId::kOptimizableField)
        : CAutoVQField(host, classId)
    {
    }

    HRESULT get_CrossValidationPercent(short& percent);
    HRESULT put_CrossValidationPercent(short percent);
    HRESULT get_TestingPercent(short& percent);
    HRESULT put_TestingPercent(short percent);
    HRESULT get_OptimizationStartDate(double& date);
    HRESULT put_OptimizationStartDate(double date);
    HRESULT get_OptimizationEndDate(double& date);
    HRESULT put_OptimizationEndDate(double date);
    HRESULT get_TestSetOrder(long& order);
    HRESULT put_TestSetOrder(long order);
    HRESULT SetOptimizationEndFromStart(long count, long unit);
    HRESULT SetOptimizationEndToLastDate();
    HRESULT SetOptimizationStartFromEnd(long count, long unit);
    HRESULT SetOptimizationStartToFirstDate();
    HRESULT get_TradingStyle(std::shared_ptr<CAutoVQTradingStyle>& style);
    // style must be a trading style object.
    HRESULT put_TradingStyle(const CAutoVQObject* style);
    HRESULT get_UseOriginalDataTradingSettings(bool& value);
    HRESULT put_UseOriginalDataTradingSettings(bool value);

    // By kind: the plain class answers E_NOTIMPL without loading; committee and entry/exit systems
    // use the edit's optimisation flag (change level 1); predictions override.
    virtual HRESULT get_GeneticOptimization(bool& value);
    virtual HRESULT put_GeneticOptimization(bool value);
    // Switches optimisation on over the whole data and saves the field.
    virtual HRESULT Optimize();
    // A settings object that reads and writes the edit in place (the current output's settings;
    // a prediction's training settings); it answers E_FAIL once this object let go of the edit.
    HRESULT get_GeneticSettings(std::shared_ptr<CAutoVQGeneticSettings>& settings);

protected:
    // Which settings get_GeneticSettings attaches (predictions: their training settings).
    virtual short GeneticSettingsSelector() const { return 0; }
    // A move of one end of the range by count units (E_NOTIMPL for a negative count or no unit).
    template <typename Move> HRESULT MoveRange(long count, long unit, Move move);
    // True for the classes whose optimisation flag is the edit's (committee, entry/exit system).
    bool UsesOptimizationFlag() const
    {
        return ClassId() == AutoClassId::kCommitteeField || ClassId() == AutoClassId::kEntryExitSystemField;
    }
};

// The trading-style and data-trading methods that optimisable and optimal-signal fields share.
HRESULT GetFieldTradingStyle(CAutoVQField& field, std::shared_ptr<CAutoVQTradingStyle>& style);
// A style object that cannot tell its id answers E_FAIL, or leaves the field as it is with S_OK
// when unknownKeepsStyle.
HRESULT PutFieldTradingStyle(CAutoVQField& field, const CAutoVQObject* style, bool unknownKeepsStyle);
HRESULT GetFieldUseOriginalDataTrading(CAutoVQField& field, bool& value);
HRESULT PutFieldUseOriginalDataTrading(CAutoVQField& field, bool value);

// An optimal signal: a signal field computed by looking ahead in the prices for the best entries
// and exits, with its look-ahead settings, trading style and data-trading choice.
class CAutoVQOptimalSignalField : public CAutoVQField {
public:
    // The signal types as clients number them.
    enum SignalType : long { kAnalog = 0, kThresholded = 1, kMaximumProfit = 2, kVersion1 = 3, kVersion3 = 4 };

    explicit CAutoVQOptimalSignalField(AutomationHost& host) : CAutoVQField(host, AutoClassId::kOptimalSignalField) {}

    HRESULT get_LookAheadBars(short& bars);
    HRESULT put_LookAheadBars(short bars);
    HRESULT get_MaximumDrawdown(double& value);
    HRESULT put_MaximumDrawdown(double value);
    HRESULT get_MinimumProfit(double& value);
    HRESULT put_MinimumProfit(double value);
    HRESULT get_SignalType(long& type);
    HRESULT put_SignalType(long type);
    HRESULT get_ProfitTargetsInPercent(bool& value);
    HRESULT put_ProfitTargetsInPercent(bool value);
    HRESULT get_TradingStyle(std::shared_ptr<CAutoVQTradingStyle>& style) { return GetFieldTradingStyle(*this, style); }
    HRESULT put_TradingStyle(const CAutoVQObject* style);
    HRESULT get_UseOriginalDataTradingSettings(bool& value) { return GetFieldUseOriginalDataTrading(*this, value); }
    HRESULT put_UseOriginalDataTradingSettings(bool value) { return PutFieldUseOriginalDataTrading(*this, value); }

private:
    // The current output after the guarded setters' checks (null with the error in result).
    CFieldOutputEdit* GuardedOutput(HRESULT& result);
    // Stores a changed setting: the description follows, the output is marked when asked, and the
    // field is computed again on its next save.
    template <typename T> void Change(CFieldOutputEdit& output, T& member, T value, bool markOutput);
    // A guarded setter of one member of the current output.
    template <typename T> HRESULT ChangeSetting(T CFieldOutputEdit::*member, T value, bool markOutput);
};

} // namespace automation
