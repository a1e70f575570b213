/*
 * Binds a symbol source group's id, name and order; ReadSymbolSourceGroups sorts by the order
 * column in its query and copies just the id and name.
 */
#include "database/symboldb/TDBSymbolSourceGroupsSet.h"

CTDBSymbolSourceGroupsSet::CTDBSymbolSourceGroupsSet(CKDBDatabase* database) : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBSymbolSourceGroupsSet::SetDefaults()
{
    m_symbolSourceGroupId = 0;
    m_name.clear();
    m_order = 0;
    m_fields = 3;
}

void CTDBSymbolSourceGroupsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kSymbolSourceGroupId, m_symbolSourceGroupId);
    ExchangeText(fx, kName, m_name);
    ExchangeLong(fx, kOrder, m_order);
}
