#include "database/symboldb/TDBSymbolSourceGroupDefinitionsSet.h"

CTDBSymbolSourceGroupDefinitionsSet::CTDBSymbolSourceGroupDefinitionsSet(CKDBDatabase* database)
    : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBSymbolSourceGroupDefinitionsSet::SetDefaults()
{
    m_lSymbolSourceGroupId = 0;
    m_lSymbolSourceId = 0;
    m_nFields = 2;
}

void CTDBSymbolSourceGroupDefinitionsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kSymbolSourceGroupId, m_lSymbolSourceGroupId);
    ExchangeLong(fx, kSymbolSourceId, m_lSymbolSourceId);
}
