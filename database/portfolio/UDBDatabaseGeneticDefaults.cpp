// The stored defaults rows of the genetic optimiser ("Field Genetic" rows of field 0, and -1 for
// the brief training search) as the optimisation dialogs write them.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"

#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"

namespace {

constexpr long kBriefSearchId = -1; // the defaults row of the brief training search

} // namespace

void CUDBDatabase::StoreGeneticDefaults(long fieldId, short type, const CUDBFieldGeneticData& settings)
{
    foundation::Guarded([&] {
        CUDBFieldGeneticSet row(this);
        row.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, fieldId, CUDBFieldGeneticTable::kType, type);
        row.Open(kDaoForwardOnly | kDaoFirstRowOnly);
        if (row.EditOrAddNew()) {
            row.m_fieldID = static_cast<std::int32_t>(fieldId);
            row.m_type = type;
        }
        row.StoreData(settings);
        row.Update();
    });
}

void CUDBDatabase::StoreGeneticDefaultFlags(long fieldId, short type, const database::GeneticRowFlags& flags)
{
    foundation::Guarded([&] {
        CUDBFieldGeneticSet row(this);
        row.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, fieldId, CUDBFieldGeneticTable::kType, type);
        row.Open(kDaoForwardOnly | kDaoFirstRowOnly);
        if (row.EditOrAddNew()) {
            // A new row starts from the defaults of its own search (a brief one for id -1), not
            // the columns' full-search defaults: only what the user changed differs from them.
            CUDBFieldGeneticData defaults;
            defaults.SetDefaultsFor(type, fieldId == kBriefSearchId, false);
            row.m_fieldID = static_cast<std::int32_t>(fieldId);
            row.m_type = type;
            row.m_populationSize = static_cast<short>(defaults.m_populationSize);
            row.m_mutation = defaults.m_mutation;
            row.m_crossover = defaults.m_crossover;
            row.m_maximumGenerations = defaults.m_maximumGenerations;
            row.m_maximumTime = defaults.m_maximumTime;
            row.m_improvementGenerations = defaults.m_improvementGenerations;
            row.m_seed = defaults.m_seed;
        }
        row.m_flags = flags.flags;
        if (flags.topologies) {
            row.m_topologyFlags[0] = (*flags.topologies)[0];
            row.m_topologyFlags[1] = (*flags.topologies)[1];
        }
        row.Update();
    });
}
