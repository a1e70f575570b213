/*
 * Declares a read-only view of one trade and the collection that holds such views. A view draws on
 * the shared trade list through AutoRecordView, and each getter reports success or failure by its
 * HRESULT and gives its value through the reference. The collection is built from a whole list by
 * Of and can then be searched by date.
 */
#pragma once

#include "automation/objects/AutoVQCollection.h"
#include "automation/objects/analysis/AutoRecordView.h"

#include <cstddef>
#include <memory>

// Forward declarations are enough because this header only names the record types as template
// arguments; the source file includes their definition to read the fields.
class CEquityByTradeData;
class CEquityByTradeDataPtrList;

namespace automation {

// One trade of a signal analysis' last run, read only, sharing the run's trade list.
class CAutoVQSignalAnalysisTrade : public CAutoVQObject,
                                   public AutoRecordView<CEquityByTradeDataPtrList, CEquityByTradeData> {
public:
    AutoClassId ClassId() const override { return AutoClassId::kSignalAnalysisTrade; }
    // A trade has no id of its own to be found by, so 0 is given for each one.
    long BoundId() const override { return 0; }

    // A getter declared here needs its macro line in the source file with the same value type,
    // double or long, or the program does not link or compile.
    HRESULT get_EndDrop(double& value) const;
    HRESULT get_EquityChange(double& value) const;
    HRESULT get_PriceChange(double& value) const;
    HRESULT get_ValueChange(double& value) const;
    HRESULT get_EntryCommission(double& value) const;
    HRESULT get_StartDate(double& value) const;
    HRESULT get_InitialMarginLeft(double& value) const;
    HRESULT get_InitialMarginRequired(double& value) const;
    HRESULT get_EntryPrice(double& value) const;
    HRESULT get_EntrySignal(double& value) const;
    HRESULT get_EndEquity(double& value) const;
    HRESULT get_StartEquity(double& value) const;
    HRESULT get_ExitCommission(double& value) const;
    // 0 while the trade is open.
    HRESULT get_EndDate(double& value) const;
    HRESULT get_ExitPrice(double& value) const;
    HRESULT get_ExitReason(long& value) const;
    HRESULT get_ExitSignal(double& value) const;
    HRESULT get_BarCount(long& value) const;
    HRESULT get_LimitMaxFraction(double& value) const;
    HRESULT get_LimitPrice(double& value) const;
    HRESULT get_LimitMaxUnits(double& value) const;
    HRESULT get_MaxDrop(double& value) const;
    HRESULT get_MaxGain(double& value) const;
    // Reads the record's smallest equity gain, so the sign is that of the stored gain and is not
    // turned round.
    HRESULT get_MaxLoss(double& value) const;
    // Gives the stored fraction as it stands, with no factor of 100 applied here.
    HRESULT get_MaxDropPercent(double& value) const;
    HRESULT get_MaxGainPercent(double& value) const;
    HRESULT get_MaxLossPercent(double& value) const;
    HRESULT get_MinMarginLeft(double& value) const;
    HRESULT get_EndDropPercent(double& value) const;
    HRESULT get_EquityChangePercent(double& value) const;
    HRESULT get_PriceChangePercent(double& value) const;
    HRESULT get_ValueChangePercent(double& value) const;
    HRESULT get_PercentGain(double& value) const;
    // The direction has to be read here, because get_Units gives only the size: a short trade of
    // 200 units shows 200 there.
    HRESULT get_Position(long& value) const;
    HRESULT get_EndValue(double& value) const;
    HRESULT get_StartValue(double& value) const;
    HRESULT get_Profit(double& value) const;
    HRESULT get_StopLength(long& value) const;
    HRESULT get_LengthStopHeadroom(long& value) const;
    HRESULT get_HighProfitBars(long& value) const;
    HRESULT get_MinTrailBars(long& value) const;
    HRESULT get_StopLossHeadroom(double& value) const;
    HRESULT get_StopLossMinUnits(double& value) const;
    HRESULT get_StopLossMinFraction(double& value) const;
    HRESULT get_StopLossHeadroomFraction(double& value) const;
    HRESULT get_StopLossPrice(double& value) const;
    HRESULT get_InitialStopLossPrice(double& value) const;
    HRESULT get_TrailUnits(double& value) const;
    HRESULT get_TrailFraction(double& value) const;
    HRESULT get_StopProfitHeadroom(double& value) const;
    HRESULT get_StopProfitMinUnits(double& value) const;
    HRESULT get_StopProfitMinFraction(double& value) const;
    HRESULT get_StopProfitHeadroomFraction(double& value) const;
    HRESULT get_StopProfitPrice(double& value) const;
    HRESULT get_BestSignal(double& value) const;
    HRESULT get_TotalCommission(double& value) const;
    // The magnitude of the units.
    HRESULT get_Units(double& value) const;
    HRESULT get_WorstSignal(double& value) const;
    // 0x100 long, 0x200 short, 0x400 winners, 0x800 the others; false first, also unattached.
    HRESULT MatchesFilter(long flags, bool& matches) const;
};

// The trades of a run in the order they closed; FindByDate gives the first trade open at the date
// (started on or before it, ended after it).
class CAutoVQSignalAnalysisTradeCollection : public CAutoVQCollection<CAutoVQSignalAnalysisTrade> {
public:
    // Lookup::Date announces the search that FindByDate below implements; the two belong together
    // and should change together.
    CAutoVQSignalAnalysisTradeCollection()
        : CAutoVQCollection(AutoClassId::kSignalAnalysisTradeCollection, Lookup::Date)
    {
    }
    static std::shared_ptr<CAutoVQSignalAnalysisTradeCollection> Of(const CAutoVQSignalAnalysisTrade::List& list);
    // Trades are tested with the start included and the end excluded, so a date on which one trade
    // ends and the next starts belongs to the next.
    HRESULT FindByDate(double date, ItemPtr& item) override;
};

} // namespace automation
