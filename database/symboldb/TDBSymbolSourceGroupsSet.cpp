#include "database/symboldb/TDBSymbolSourceGroupsSet.h"

CTDBSymbolSourceGroupsSet::CTDBSymbolSourceGroupsSet(CKDBDatabase* database) : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBSymbolSourceGroupsSet::SetDefaults()
{
    m_lSymbolSourceGroupId = 0;
    m_strName.clear();
    m_lOrder = 0;
    m_nFields = 3;
}

void CTDBSymbolSourceGroupsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kSymbolSourceGroupId, m_lSymbolSourceGroupId);
    ExchangeText(fx, kName, m_strName);
    ExchangeLong(fx, kOrder, m_lOrder);
}
