/*
 * Answers automation calls on one portfolio exchange from nothing but a stored id, reading its
 * name under a portfolio hold; the collection turns a name into such an id and leaves the item
 * itself to FindItemById.
 */
#include "automation/objects/portfolio/AutoVQExchange.h"

#include "automation/AutomationHost.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

namespace automation {

HRESULT CAutoVQExchange::get_Name(std::string& name) const
{
    name.clear();
    database::PortfolioHold db(m_host.Databases(), "VQX:GN");
    if (!db)
        return E_HANDLE;
    name = foundation::GuardedOr(std::string(), [&] { return db->GetExchangeName(m_exchangeId); });
    return name.empty() ? E_FAIL : S_OK;
}

HRESULT CAutoVQExchange::GetID(long& id) const
{
    id = m_exchangeId;
    return S_OK;
}

HRESULT CAutoVQExchange::SetID(long id)
{
    m_exchangeId = id;
    return id > 0 ? S_OK : E_FAIL;
}

HRESULT CAutoVQExchangeCollection::FindByName(const std::string& name, ItemPtr& item)
{
    item.reset();
    if (name.empty())
        return RefuseArgument("name", "is empty");
    // The inner block ends the portfolio hold before FindItemById runs. A lookup that fails inside
    // Guarded leaves id at 0 and so ends like an unknown name.
    long id = 0;
    {
        database::PortfolioHold db(m_host.Databases(), "VQEC:F");
        if (!db)
            return E_HANDLE;
        foundation::Guarded([&] { id = db->FindExchangeIdByName(name); });
    }
    if (id == 0)
        return E_SUBSCRIPT_OUT_OF_RANGE;
    return FindItemById(id, item);
}

} // namespace automation
