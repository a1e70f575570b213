/*
 * Reads and writes the flags and topology masks of one stored row through the database object,
 * which both functions accept as null: the read then gives no row and the write does nothing.
 */
#include "dialogs/optimisation/genetic/StoredGeneticRows.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"

namespace dialogs {

std::optional<StoredGeneticRow> ReadStoredGeneticRow(CUDBDatabase* database, long fieldId, short type)
{
    if (!database)
        return std::nullopt;
    std::optional<StoredGeneticRow> found;
    // A failure inside the guard leaves found empty, so the caller gets the same result as for a
    // missing row.
    foundation::Guarded([&] {
        if (const auto row = database->ReadGeneticRow(fieldId, type))
            found = StoredGeneticRow{row->m_flags, {row->m_topologyMask[0], row->m_topologyMask[1]}};
    });
    return found;
}

void StoreGeneticRowFlags(CUDBDatabase* database, long fieldId, short type, std::uint32_t flags,
                          const std::array<std::uint32_t, 2>* topologies)
{
    if (!database)
        return;
    database::GeneticRowFlags row{.flags = flags};
    if (topologies)
        row.topologies = *topologies;
    database->StoreGeneticDefaultFlags(fieldId, type, row);
}

} // namespace dialogs
