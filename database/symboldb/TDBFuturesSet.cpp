/*
 * Holds one futures row at a time in members that start out empty or zero.
 */
#include "database/symboldb/TDBFuturesSet.h"

CTDBFuturesSet::CTDBFuturesSet(CKDBDatabase* database) : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBFuturesSet::SetDefaults()
{
    m_symbol.clear();
    m_exchange.clear();
    m_name.clear();
    m_initialMargin = 0;
    m_maintenanceMargin = 0;
    m_tickMinimum = 0.0;
    m_tickEquivalent = 0.0;
    // Keep this equal to the number of columns exchanged below.
    m_fields = 7;
}

void CTDBFuturesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeText(fx, kSymbol, m_symbol);
    ExchangeText(fx, kExchange, m_exchange);
    ExchangeText(fx, kName, m_name);
    // Margins are whole numbers, while tick size and tick value need doubles for their fractions.
    ExchangeLong(fx, kInitialMargin, m_initialMargin);
    ExchangeLong(fx, kMaintenanceMargin, m_maintenanceMargin);
    ExchangeDouble(fx, kTickMinimum, m_tickMinimum);
    ExchangeDouble(fx, kTickEquivalent, m_tickEquivalent);
}
