#include "database/symboldb/TDBSymbolSourcesSet.h"

CTDBSymbolSourcesSet::CTDBSymbolSourcesSet(CKDBDatabase* database) : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBSymbolSourcesSet::SetDefaults()
{
    m_lSymbolSourceId = 0;
    m_strName.clear();
    m_lDataSource = 0;
    m_nFields = 3;
}

void CTDBSymbolSourcesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kSymbolSourceId, m_lSymbolSourceId);
    ExchangeText(fx, kName, m_strName);
    ExchangeLong(fx, kDataSource, m_lDataSource);
}
