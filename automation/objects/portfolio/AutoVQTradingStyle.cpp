#include "automation/objects/portfolio/AutoVQTradingStyle.h"

#include "automation/AutomationHost.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

bool IsSpecial(long id)
{
    return id == CAutoVQTradingStyle::kDefaultForSignal || id == CAutoVQTradingStyle::kCurrentForSignal;
}

} // namespace

HRESULT CAutoVQTradingStyle::get_IsForSignal(bool& value) const
{
    value = IsSpecial(m_styleId);
    return S_OK;
}

HRESULT CAutoVQTradingStyle::get_IsCurrentForSignal(bool& value) const
{
    value = m_styleId == kCurrentForSignal;
    return S_OK;
}

HRESULT CAutoVQTradingStyle::get_IsDefaultForSignal(bool& value) const
{
    value = m_styleId == kDefaultForSignal;
    return S_OK;
}

HRESULT CAutoVQTradingStyle::get_Name(std::string& name) const
{
    name.clear();
    if (m_styleId == kDefaultForSignal) {
        name = kDefaultForSignalName;
        return E_FAIL;
    }
    if (m_styleId == kCurrentForSignal) {
        name = kCurrentForSignalName;
        return E_FAIL;
    }
    database::PortfolioHold db(m_host.Databases(), "VQTS:GN");
    if (!db)
        return E_HANDLE;
    name = foundation::GuardedOr(std::string(), [&] { return db->GetTradingStyleName(m_styleId); });
    return name.empty() ? E_OBJECT_REQUIRED : S_OK;
}

HRESULT CAutoVQTradingStyle::get_MarketType(long& marketType) const
{
    marketType = 0;
    if (IsSpecial(m_styleId))
        return S_OK;
    database::PortfolioHold db(m_host.Databases(), "VQTS:GMT");
    if (!db)
        return S_OK;
    foundation::Guarded([&] { marketType = db->GetTradingStyleMarketType(m_styleId); });
    return S_OK;
}

HRESULT CAutoVQTradingStyle::get_ID(long& id) const
{
    id = m_styleId;
    return S_OK;
}

HRESULT CAutoVQTradingStyle::put_ID(long id)
{
    m_styleId = id;
    return id > 0 || IsSpecial(id) ? S_OK : E_FAIL;
}

HRESULT CAutoVQTradingStyleCollection::FindByName(const std::string& name, ItemPtr& item)
{
    item.reset();
    if (name.empty())
        return RefuseArgument("name", "is empty");
    database::PortfolioHold db(m_host.Databases(), "VQTSC:F");
    if (!db)
        return E_HANDLE;
    const long id = foundation::GuardedOr(0L, [&] { return db->FindTradingStyleId(name); });
    if (id == 0)
        return E_SUBSCRIPT_OUT_OF_RANGE;
    return FindItemById(id, item);
}

} // namespace automation
