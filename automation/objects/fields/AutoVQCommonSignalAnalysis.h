#pragma once

#include "automation/objects/AutoVQCollection.h"

#include <string>

namespace automation {

// One statistic a signal analysis field can show as an output: a name and a statistic code, one
// row of the portfolio's "SigAnal Settings". Its object path carries the code.
class CAutoVQCommonSignalAnalysis : public CAutoVQObject {
public:
    AutoClassId ClassId() const override { return AutoClassId::kCommonSignalAnalysis; }
    long BoundId() const override { return m_code; }

    HRESULT get_Name(std::string& name) const
    {
        name = m_name;
        return S_OK;
    }
    HRESULT get_Code(long& code) const
    {
        code = m_code;
        return S_OK;
    }
    // Stores both in every case; E_FAIL for an empty name or code 0.
    HRESULT Initialize(const std::string& name, long code)
    {
        m_name = name;
        m_code = code;
        return name.empty() || code == 0 ? E_FAIL : S_OK;
    }

private:
    std::string m_name;
    long m_code = 0;
};

// The common signal analyses, found by number or by name in any letter case.
class CAutoVQCommonSignalAnalysisCollection : public CAutoVQCollection<CAutoVQCommonSignalAnalysis> {
public:
    CAutoVQCommonSignalAnalysisCollection()
        : CAutoVQCollection(AutoClassId::kCommonSignalAnalysisCollection, Lookup::Name)
    {
    }
    HRESULT FindByName(const std::string& name, ItemPtr& item) override;
    // The item of the statistic code; 0x800A0009 when none has it.
    HRESULT FindByCode(long code, ItemPtr& item) const { return FindItemById(code, item); }
};

} // namespace automation
