#pragma once

#include "automation/objects/AutoVQCollection.h"

#include <string>

namespace automation {

class AutomationHost;

// One exchange of the portfolio ("Exchanges" row); holds the id only.
class CAutoVQExchange : public CAutoVQObject {
public:
    explicit CAutoVQExchange(AutomationHost& host) : m_host(host) {}

    AutoClassId ClassId() const override { return AutoClassId::kExchange; }
    long BoundId() const override { return m_exchangeId; }

    HRESULT get_Name(std::string& name) const;
    HRESULT GetID(long& id) const;
    // Stores the id in every case; E_FAIL for 0 or below.
    HRESULT SetID(long id);

private:
    AutomationHost& m_host;
    long m_exchangeId = 0;
};

class CAutoVQExchangeCollection : public CAutoVQCollection<CAutoVQExchange> {
public:
    explicit CAutoVQExchangeCollection(AutomationHost& host)
        : CAutoVQCollection(AutoClassId::kExchangeCollection, Lookup::Name), m_host(host)
    {
    }
    HRESULT FindByName(const std::string& name, ItemPtr& item) override;

private:
    AutomationHost& m_host;
};

} // namespace automation
