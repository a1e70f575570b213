#include "database/symboldb/TDBFuturesSet.h"

CTDBFuturesSet::CTDBFuturesSet(CKDBDatabase* database) : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBFuturesSet::SetDefaults()
{
    m_strSymbol.clear();
    m_strExchange.clear();
    m_strName.clear();
    m_lInitialMargin = 0;
    m_lMaintenanceMargin = 0;
    m_dTickMinimum = 0.0;
    m_dTickEquivalent = 0.0;
    m_nFields = 7;
}

void CTDBFuturesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeText(fx, kSymbol, m_strSymbol);
    ExchangeText(fx, kExchange, m_strExchange);
    ExchangeText(fx, kName, m_strName);
    ExchangeLong(fx, kInitialMargin, m_lInitialMargin);
    ExchangeLong(fx, kMaintenanceMargin, m_lMaintenanceMargin);
    ExchangeDouble(fx, kTickMinimum, m_dTickMinimum);
    ExchangeDouble(fx, kTickEquivalent, m_dTickEquivalent);
}
