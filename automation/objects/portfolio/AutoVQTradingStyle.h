#pragma once

#include "automation/objects/AutoVQCollection.h"

#include <string>

namespace automation {

class AutomationHost;

// One trading style before automation clients: a stored style ("Trading Styles" row) or one of
// the two styles that stand for no row. Holds the id only; name and market type are read at
// each call.
class CAutoVQTradingStyle : public CAutoVQObject {
public:
    static constexpr long kDefaultForSignal = -1;
    static constexpr long kCurrentForSignal = -2;
    static constexpr const char* kDefaultForSignalName = "<Default For Signal>";
    static constexpr const char* kCurrentForSignalName = "<Current For Signal>";

    explicit CAutoVQTradingStyle(AutomationHost& host) : m_host(host) {}

    AutoClassId ClassId() const override { return AutoClassId::kTradingStyle; }
    long BoundId() const override { return m_styleId; }

    HRESULT get_IsForSignal(bool& value) const;
    HRESULT get_IsCurrentForSignal(bool& value) const;
    HRESULT get_IsDefaultForSignal(bool& value) const;
    // The special styles answer their placeholder text with E_FAIL.
    HRESULT get_Name(std::string& name) const;
    HRESULT get_MarketType(long& marketType) const;
    HRESULT get_ID(long& id) const;
    // Stores the id in every case; E_FAIL unless it is above 0, -1 or -2.
    HRESULT put_ID(long id);

private:
    AutomationHost& m_host;
    long m_styleId = 0;
};

// The stored trading styles of the portfolio, found by number or name.
class CAutoVQTradingStyleCollection : public CAutoVQCollection<CAutoVQTradingStyle> {
public:
    explicit CAutoVQTradingStyleCollection(AutomationHost& host)
        : CAutoVQCollection(AutoClassId::kTradingStyleCollection, Lookup::Name), m_host(host)
    {
    }
    HRESULT FindByName(const std::string& name, ItemPtr& item) override;

private:
    AutomationHost& m_host;
};

} // namespace automation
