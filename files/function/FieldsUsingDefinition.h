#pragma once

#include "foundation/time/Period.h"

#include <cstdint>
#include <string>
#include <vector>

class CDatabaseManager;
class CMDBDatabase;
class CUDBDatabase;

namespace files {

// The source of a quantiset: the data series it was made from.
struct CSolutionSourceInfo {
    std::string m_sourceTicker;                                  // empty when unknown
    std::int32_t m_sourcePeriodicity = foundation::kPeriodDaily; // a periodicity code; daily when unknown

    void Clear()
    {
        m_sourceTicker.clear();
        m_sourcePeriodicity = foundation::kPeriodDaily;
    }
};

// Marks for recalculation every portfolio field computed from the definition, directly or through
// the definitions whose steps perform it. Each definition is visited once, so definitions that
// perform each other in a ring end the walk. The portfolio database comes from the pool under the
// tag "MDB:MFFD" (an object of its own, closed on release); without a pool nothing is marked.
// Fixed fields and fields pending deletion are passed over. Never throws.
void MarkFieldsUsingFunctionDef(CMDBDatabase& functions, CDatabaseManager* pool, std::int32_t functionDefId);
// The same on a portfolio database the caller holds.
void MarkFieldsUsingFunctionDef(CMDBDatabase& functions, CUDBDatabase& portfolio, std::int32_t functionDefId);
// The definition and every definition that performs it, directly or through others, each once,
// nearest first.
std::vector<std::int32_t> CollectDefinitionsUsing(CMDBDatabase& functions, std::int32_t functionDefId);

// The quantiset's "Solution Info" row, or the cleared source when it has none. Never throws.
void GetSolutionSource(CMDBDatabase& functions, std::int32_t functionDefId, CSolutionSourceInfo& info);

} // namespace files
