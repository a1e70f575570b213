/*
 * Binds a symbol source's id, name and data source; the default data source 0 is the value that
 * LookupSymbolName accepts for every source.
 */
#include "database/symboldb/TDBSymbolSourcesSet.h"

CTDBSymbolSourcesSet::CTDBSymbolSourcesSet(CKDBDatabase* database) : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBSymbolSourcesSet::SetDefaults()
{
    m_symbolSourceId = 0;
    m_name.clear();
    m_dataSource = 0;
    m_fields = 3;
}

void CTDBSymbolSourcesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kSymbolSourceId, m_symbolSourceId);
    ExchangeText(fx, kName, m_name);
    ExchangeLong(fx, kDataSource, m_dataSource);
}
