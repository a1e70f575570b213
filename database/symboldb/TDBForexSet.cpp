/*
 * Binds the three currency columns to members; m_fields has to stay equal to the number of columns
 * exchanged in DoFieldExchange.
 */
#include "database/symboldb/TDBForexSet.h"

CTDBForexSet::CTDBForexSet(CKDBDatabase* database) : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBForexSet::SetDefaults()
{
    m_symbol.clear();
    m_name.clear();
    m_asUsd = 0;
    m_fields = 3;
}

void CTDBForexSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeText(fx, kSymbol, m_symbol);
    ExchangeText(fx, kName, m_name);
    ExchangeBool(fx, kAsUsd, m_asUsd);
}
