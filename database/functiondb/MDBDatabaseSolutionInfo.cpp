// The source series of quantisets, as the definition windows look them up.

#include "database/functiondb/MDBDatabase.h"

#include "database/functiondb/MDBSolutionInfoTable.h"

std::vector<std::int32_t> CMDBDatabase::GetSourceQuantisetIds(const std::string& ticker, std::int32_t periodicity)
{
    std::vector<std::int32_t> ids;
    CMDBSolutionInfoSet set(this);
    set.SetFilterTextAndId(CMDBSolutionInfoTable::kSourceTicker, ticker, CMDBSolutionInfoTable::kSourcePeriodicity,
                           periodicity);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        ids.push_back(set.m_functionDefId);
    return ids;
}
