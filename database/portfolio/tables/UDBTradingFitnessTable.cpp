/*
 * Defines the table of weighted thresholds per trading style and the record set for its rows.
 * Style and type together identify a row. StoreData takes the type from the entry along with
 * threshold and weight, which leaves the style for the caller to set.
 */
#include "database/portfolio/tables/UDBTradingFitnessTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/values/UDBTradingFitnessData.h"

CUDBTradingFitnessTable::CUDBTradingFitnessTable(CKDBDatabase* database) : CUDBTable(database, tables::kTradingFitness)
{
}

void CUDBTradingFitnessTable::CreateFields()
{
    // A column that could not be added (reported where it failed) fails the table.
    const auto Require = [this](bool added) {
        // Marks the table as failed without leaving CreateFields, so one missing column does not
        // keep the others from being added.
        if (!added)
            m_tableState = kFailed;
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
    // Builds the same index as CreateFields, for tables stored before version 35; a table at 35 or
    // later is left as it is.
    if (storedVersion < 35)
        Guarded([&] { CreateTwoColumnIndex(Set::kTradingStyleId, Set::kType, true); });
}

CUDBTradingFitnessSet::CUDBTradingFitnessSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kTradingFitness)
{
    SetDefaults();
}

void CUDBTradingFitnessSet::SetDefaults()
{
    // Gives the members their first defined values, as the class declares them without any.
    m_tradingStyleId = 0;
    m_type = 0;
    m_threshold = 0.0;
    m_weight = 0;
    // Must match the four Exchange calls below.
    m_fields = 4;
}

void CUDBTradingFitnessSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kTradingStyleId, m_tradingStyleId);
    ExchangeShort(fx, kType, m_type);
    ExchangeDouble(fx, kThreshold, m_threshold);
    ExchangeShort(fx, kWeight, m_weight);
}

void CUDBTradingFitnessSet::StoreData(const CUDBTradingFitnessData& entry)
{
    // The type is half of the key, so storing an entry into an existing row can move that row to
    // another key. Nothing reaches the table until the caller's Update.
    m_type = entry.m_type;
    m_threshold = entry.m_threshold;
    m_weight = entry.m_weight;
}
