#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"

using T = CUDBFieldSigAnalTable;

CUDBFieldSigAnalTable::CUDBFieldSigAnalTable(CUDBDatabase* database) : CUDBTable(database, tables::kFieldSignalAnalysis)
{
}

void CUDBFieldSigAnalTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        AddDoubleField(kAnnualTrades);
        AddDoubleField(kAnnualGain);
        AddDoubleField(kPercentGain);
        AddDoubleField(kPercentWins);
        AddLongField(kNumberOfTrades);
        CreateSingleColumnIndex(kFieldID, true, false);
    });
}

void CUDBFieldSigAnalTable::Upgrade(int storedVersion)
{
    if (storedVersion < 25) {
        // A database failure goes untold: it leaves the old summary readable.
        const bool ok = foundation::GuardedQuietDao([&] {
            CreateField(kAnnualTrades, kColumnDouble, 0);
            CreateField(kAnnualGain, kColumnDouble, 0);
        });
        if (!ok)
            m_tableState = kFailed;
    }
    if (storedVersion < 35)
        Guarded([&] { RecreatePrimaryIndex(kFieldID); });
}

CUDBFieldSigAnalSet::CUDBFieldSigAnalSet(CUDBDatabase* database) : CUDBRecordSet(database, tables::kFieldSignalAnalysis)
{
    SetDefaults();
}

void CUDBFieldSigAnalSet::SetDefaults()
{
    m_fieldID = 0;
    m_annualTrades = 0.0;
    m_annualGain = 0.0;
    m_percentGain = 0.0;
    m_percentWins = 0.0;
    m_numberOfTrades = 0;
    m_fields = 6;
}

void CUDBFieldSigAnalSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeDouble(fx, T::kAnnualTrades, m_annualTrades);
    ExchangeDouble(fx, T::kAnnualGain, m_annualGain);
    ExchangeDouble(fx, T::kPercentGain, m_percentGain);
    ExchangeDouble(fx, T::kPercentWins, m_percentWins);
    ExchangeLong(fx, T::kNumberOfTrades, m_numberOfTrades);
}
