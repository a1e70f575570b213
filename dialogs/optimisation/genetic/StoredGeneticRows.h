#pragma once

#include <array>
#include <cstdint>
#include <optional>

class CUDBDatabase;

namespace dialogs {

// The flags and topology set of a stored defaults row of "Field Genetic" ([Field ID] 0, or -1 for
// the brief training search), as the optimisation dialogs read and write them. Failures are
// reported and count as no row; a write keeps the row's other columns (a new row starts from the
// defaults of its own search).
struct StoredGeneticRow {
    std::uint32_t flags = 0;
    std::array<std::uint32_t, 2> topologies{};
};
std::optional<StoredGeneticRow> ReadStoredGeneticRow(CUDBDatabase* database, long fieldId, short type);
void StoreGeneticRowFlags(CUDBDatabase* database, long fieldId, short type, std::uint32_t flags,
                          const std::array<std::uint32_t, 2>* topologies = nullptr);

} // namespace dialogs
