#include "database/symboldb/TDBForexSet.h"

CTDBForexSet::CTDBForexSet(CKDBDatabase* database) : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBForexSet::SetDefaults()
{
    m_strSymbol.clear();
    m_strName.clear();
    m_bAsUsd = 0;
    m_nFields = 3;
}

void CTDBForexSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeText(fx, kSymbol, m_strSymbol);
    ExchangeText(fx, kName, m_strName);
    ExchangeBool(fx, kAsUsd, m_bAsUsd);
}
