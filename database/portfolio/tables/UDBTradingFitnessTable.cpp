#include "database/portfolio/tables/UDBTradingFitnessTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBTradingFitnessData.h"

CUDBTradingFitnessTable::CUDBTradingFitnessTable(CKDBDatabase* database) : CUDBTable(database, tables::kTradingFitness)
{
}

void CUDBTradingFitnessTable::CreateFields()
{
    // A column that could not be added (reported where it failed) fails the table.
    const auto Require = [this](bool added) {
        if (!added)
            m_nState = kFailed;
    };
    using Set = CUDBTradingFitnessSet;
    Guarded([&] {
        Require(AddLongField(Set::kTradingStyleId));
        Require(AddShortField(Set::kType));
        Require(AddDoubleField(Set::kThreshold));
        Require(AddShortField(Set::kWeight));
        CreateTwoColumnIndex(Set::kTradingStyleId, Set::kType, true);
    });
}

void CUDBTradingFitnessTable::Upgrade(int storedVersion)
{
    using Set = CUDBTradingFitnessSet;
    if (storedVersion < 35)
        Guarded([&] { CreateTwoColumnIndex(Set::kTradingStyleId, Set::kType, true); });
}

CUDBTradingFitnessSet::CUDBTradingFitnessSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kTradingFitness)
{
    SetDefaults();
}

void CUDBTradingFitnessSet::SetDefaults()
{
    m_nTradingStyleId = 0;
    m_nType = 0;
    m_dThreshold = 0.0;
    m_nWeight = 0;
    m_nFields = 4;
}

void CUDBTradingFitnessSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kTradingStyleId, m_nTradingStyleId);
    ExchangeShort(fx, kType, m_nType);
    ExchangeDouble(fx, kThreshold, m_dThreshold);
    ExchangeShort(fx, kWeight, m_nWeight);
}

void CUDBTradingFitnessSet::StoreData(const CUDBTradingFitnessData& entry)
{
    m_nType = entry.m_nType;
    m_dThreshold = entry.m_dThreshold;
    m_nWeight = entry.m_nWeight;
}
