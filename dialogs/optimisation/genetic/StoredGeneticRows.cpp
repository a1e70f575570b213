#include "dialogs/optimisation/genetic/StoredGeneticRows.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldGeneticData.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"

namespace dialogs {

namespace {

constexpr long kBriefSearchId = -1; // the defaults row of the brief training search

} // namespace

std::optional<StoredGeneticRow> ReadStoredGeneticRow(CUDBDatabase* database, long fieldId, short type)
{
    if (!database)
        return std::nullopt;
    std::optional<StoredGeneticRow> found;
    foundation::Guarded([&] {
        CUDBFieldGeneticSet row(database);
        row.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, fieldId, CUDBFieldGeneticTable::kType, type);
        row.Open(kDaoReadOnly | kDaoFirstRowOnly);
        if (!row.IsEOF())
            found = StoredGeneticRow{row.m_flags, {row.m_topologyFlags[0], row.m_topologyFlags[1]}};
    });
    return found;
}

void StoreGeneticRowFlags(CUDBDatabase* database, long fieldId, short type, std::uint32_t flags,
                          const std::array<std::uint32_t, 2>* topologies)
{
    if (!database)
        return;
    foundation::Guarded([&] {
        CUDBFieldGeneticSet row(database);
        row.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, fieldId, CUDBFieldGeneticTable::kType, type);
        row.Open(kDaoForwardOnly | kDaoFirstRowOnly);
        if (row.EditOrAddNew()) {
            // A new row starts from the defaults of its own search (a brief one for id -1), not
            // the columns' full-search defaults: only what the user changed differs from them.
            CUDBFieldGeneticData defaults;
            defaults.SetDefaultsFor(type, fieldId == kBriefSearchId, false);
            row.m_fieldID = static_cast<std::int32_t>(fieldId);
            row.m_type = type;
            row.m_populationSize = defaults.m_populationSize;
            row.m_mutation = defaults.m_mutation;
            row.m_crossover = defaults.m_crossover;
            row.m_maximumGenerations = defaults.m_maximumGenerations;
            row.m_maximumTime = defaults.m_maximumTime;
            row.m_improvementGenerations = defaults.m_improvementGenerations;
            row.m_seed = defaults.m_seed;
        }
        row.m_flags = flags;
        if (topologies) {
            row.m_topologyFlags[0] = (*topologies)[0];
            row.m_topologyFlags[1] = (*topologies)[1];
        }
        row.Update();
    });
}

} // namespace dialogs
