#pragma once

#include "automation/objects/AutoVQCollection.h"
#include "automation/objects/fields/AutoVQField.h"
#include "automation/objects/fields/EditViews.h"

#include <memory>
#include <string>

class CFieldOutputEdit;

namespace automation {

class CAutoVQTradingStyle;

// One statistic output of a signal analysis field: a view of the output at its position in the
// field's edit, gone (nothing answered) once the edit is dropped or the position is empty.
class CAutoVQSignalAnalysisFieldOutput : public CAutoVQObject {
public:
    AutoClassId ClassId() const override { return AutoClassId::kSignalAnalysisFieldOutput; }
    long BoundId() const override { return m_at.Position() + 1; }
    HRESULT Attach(const FieldEditShare& edit, int position) { return m_at.Attach(edit, position); }
    // S_OK and the name untouched when detached.
    HRESULT get_Name(std::string& name) const;

private:
    EditPosition m_at;
};

// The statistic outputs of a signal analysis field's edit.
class CAutoVQSignalAnalysisFieldOutputCollection : public CAutoVQCollection<CAutoVQSignalAnalysisFieldOutput> {
public:
    CAutoVQSignalAnalysisFieldOutputCollection()
        : CAutoVQCollection(AutoClassId::kSignalAnalysisFieldOutputCollection, Lookup::NumberOnly)
    {
    }
    using CAutoVQCollection::Initialize;
    HRESULT Initialize(const FieldEditShare& edit);
    HRESULT Refresh();

private:
    FieldEditShare m_edit;
    bool m_initialized = false;
};

// A signal analysis: statistics of the trades a signal field gives with a trading style, over a
// date range, one output per statistic.
class CAutoVQSignalAnalysisField : public CAutoVQField {
public:
    explicit CAutoVQSignalAnalysisField(AutomationHost& host) : CAutoVQField(host, AutoClassId::kSignalAnalysisField) {}

    HRESULT get_StartDate(double& date);
    HRESULT put_StartDate(double date);
    HRESULT get_EndDate(double& date);
    HRESULT put_EndDate(double date);
    HRESULT get_StartOffset(short& offset);
    HRESULT put_StartOffset(short offset);
    HRESULT get_StartUnits(long& units);
    HRESULT put_StartUnits(long units);
    // The analysed signal field; null when none is chosen.
    HRESULT get_Signal(std::shared_ptr<CAutoVQField>& signal);
    // field must be a signal field object (a pseudo signal counts).
    HRESULT put_Signal(const CAutoVQObject* field);
    // Null with S_OK when the field has no stored style.
    HRESULT get_TradingStyle(std::shared_ptr<CAutoVQTradingStyle>& style);
    HRESULT put_TradingStyle(const CAutoVQObject* style);
    HRESULT get_Outputs(std::shared_ptr<CAutoVQSignalAnalysisFieldOutputCollection>& outputs);
    // statistic must be a common signal analysis object.
    HRESULT AddOutput(const CAutoVQObject* statistic, std::shared_ptr<CAutoVQSignalAnalysisFieldOutput>& output);
    // Trade groups 0 to 8 (all, winners, losers, then long and short alike).
    HRESULT AddStatisticOutput(long statistic, long tradeGroup, long modifier, bool withCurrentPosition,
                               std::shared_ptr<CAutoVQSignalAnalysisFieldOutput>& output);
    HRESULT get_UseOriginalDataTradingSettings(bool& value);
    HRESULT put_UseOriginalDataTradingSettings(bool value);

private:
    HRESULT SetDate(bool start, double date);
    HRESULT AddCode(std::uint32_t code, std::shared_ptr<CAutoVQSignalAnalysisFieldOutput>& output);

    FollowingViews<CAutoVQSignalAnalysisFieldOutputCollection> m_outputs;
};

} // namespace automation
