/*
 * Declares the read-only view of a single bar and the collection of such views. A bar object
 * stores no figures of its own: its getters read the record in the shared list through
 * AutoRecordView, so it stays usable after the analysis has moved on to a newer run.
 */
#pragma once

#include "automation/objects/AutoVQCollection.h"
#include "automation/objects/analysis/AutoRecordView.h"

#include <cstddef>
#include <memory>

// Forward declarations are enough here, as the records are opened only in the source file, which
// includes their full definition. Users of this header are spared that dependency.
class CEquityByBarData;
class CEquityByBarDataPtrList;

namespace automation {

// One bar of a signal analysis' last run, read only, sharing the run's bar list.
class CAutoVQSignalAnalysisBar : public CAutoVQObject,
                                 public AutoRecordView<CEquityByBarDataPtrList, CEquityByBarData> {
public:
    AutoClassId ClassId() const override { return AutoClassId::kSignalAnalysisBar; }
    long BoundId() const override { return 0; }

    // Each getter needs a matching ORVANTA_BAR_GET line in the source file with the same name and
    // value type; a mismatch does not compile there.
    HRESULT get_Action(double& value) const;
    HRESULT get_ActionPrice(double& value) const;
    HRESULT get_EquityBasis(double& value) const;
    HRESULT get_LimitBasis(double& value) const;
    HRESULT get_TrailBasis(double& value) const;
    HRESULT get_Date(double& value) const;
    HRESULT get_Account(double& value) const;
    HRESULT get_EquityChange(double& value) const;
    HRESULT get_EndEquity(double& value) const;
    HRESULT get_EquityChangePercent(double& value) const;
    HRESULT get_Position(long& value) const;
    HRESULT get_Profit(double& value) const;
    HRESULT get_PositionSize(double& value) const;
    HRESULT get_ExitReason(long& value) const;
    HRESULT get_LimitPrice(double& value) const;
    HRESULT get_MarginAvailable(double& value) const;
    HRESULT get_MarginRequired(double& value) const;
    HRESULT get_BarNumber(long& value) const;
    HRESULT get_Signal(double& value) const;
    HRESULT get_StartEquity(double& value) const;
    HRESULT get_StopLength(long& value) const;
    HRESULT get_StopLossPrice(double& value) const;
    HRESULT get_StopProfitPrice(double& value) const;
    HRESULT get_TradeBar(long& value) const;
    HRESULT get_High(double& value) const;
    HRESULT get_Low(double& value) const;
    HRESULT get_Open(double& value) const;
    HRESULT get_TradeValue(double& value) const;
};

// The bars of a run in date order; FindByDate gives the first bar of exactly that date.
class CAutoVQSignalAnalysisBarCollection : public CAutoVQCollection<CAutoVQSignalAnalysisBar> {
public:
    // Lookup::Date goes together with the FindByDate override below.
    CAutoVQSignalAnalysisBarCollection() : CAutoVQCollection(AutoClassId::kSignalAnalysisBarCollection, Lookup::Date) {}
    // A collection of every bar of the list.
    static std::shared_ptr<CAutoVQSignalAnalysisBarCollection> Of(const CAutoVQSignalAnalysisBar::List& list);
    // Dates are compared as raw date values, so pass one obtained from get_Date or GetEquityCurve.
    HRESULT FindByDate(double date, ItemPtr& item) override;
};

} // namespace automation
