/*
 * Binds the two ids that link a group to a symbol source; LookupSymbolName filters on the first
 * and collects the second to learn which sources a group admits.
 */
#include "database/symboldb/TDBSymbolSourceGroupDefinitionsSet.h"

CTDBSymbolSourceGroupDefinitionsSet::CTDBSymbolSourceGroupDefinitionsSet(CKDBDatabase* database)
    : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBSymbolSourceGroupDefinitionsSet::SetDefaults()
{
    m_symbolSourceGroupId = 0;
    m_symbolSourceId = 0;
    m_fields = 2;
}

void CTDBSymbolSourceGroupDefinitionsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kSymbolSourceGroupId, m_symbolSourceGroupId);
    ExchangeLong(fx, kSymbolSourceId, m_symbolSourceId);
}
