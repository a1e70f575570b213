/*
 * Builds the list of fields a prediction may predict and finds entries in it. Reading first
 * collects the usable rows in name order, then sorts them into classes by their origin flags.
 */
#include "dialogs/fields/prediction/PredictionValueList.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

#include <algorithm>
#include <array>

namespace dialogs {

namespace {

struct Row {
    long id;
    std::string name;
    std::uint32_t origin;
};

// The class of a row: 0 optimal signal, 1 raw data, 2 other fields, 3 prediction.
int ClassOf(std::uint32_t origin)
{
    // The order of the tests decides when several flags are set: an optimal signal that also
    // carries the prediction flag is class 0.
    if (origin & kOriginOptimalSignal)
        return 0;
    if (origin & kOriginRawData)
        return 1;
    if (origin & kOriginPrediction)
        return 3;
    return 2;
}

} // namespace

std::vector<PredictionValueEntry> ReadPredictionValues(CUDBDatabase& database, long dataId, long groupId,
                                                       const std::vector<long>& excluded, bool creationEntries)
{
    // Declared outside the guarded call so that rows collected before a failure are kept.
    std::vector<Row> rows;
    foundation::Guarded([&] {
        for (const database::FieldRow& field : database.ReadFieldRowsByName(dataId, groupId)) {
            // Fields awaiting deletion are skipped for a data series only; a group's rows are not
            // tested for it.
            if (dataId != 0 && field.pendingUpdateType == kPendingDelete)
                continue;
            if (field.type != kFieldTypeValue && field.type != kFieldTypeSignal)
                continue;
            if (std::find(excluded.begin(), excluded.end(), field.fieldId) != excluded.end())
                continue;
            rows.push_back({field.fieldId, field.name, field.originFlags});
        }
    });
    std::vector<PredictionValueEntry> entries;
    // One pass per class keeps the name order within it. Rows A (prediction), B (raw data) and C
    // (optimal signal) come out as C, B, A.
    for (int pass = 0; pass < 4; ++pass) {
        for (const Row& row : rows)
            if (ClassOf(row.origin) == pass)
                entries.push_back({row.id, row.name});
        // Added even when its class has no rows.
        if (creationEntries && pass == 0)
            entries.push_back({kNewOptimalSignalEntry, "<A New Optimal Signal>     (Press \"Create Field...\")"});
        if (creationEntries && pass == 2)
            entries.push_back({kNewCalculationEntry, "<A New Calculation>     (Press \"Create Field...\")"});
    }
    return entries;
}

int FindPredictionValue(const std::vector<PredictionValueEntry>& entries, long fieldId, bool fromSecond)
{
    // With ids 7, 3, 7, a search for 7 gives 0, or 2 with fromSecond.
    int found = -1;
    for (std::size_t i = fromSecond ? 1 : 0; i < entries.size(); ++i)
        if (entries[i].fieldId == fieldId) {
            found = static_cast<int>(i);
            if (!fromSecond)
                break;
        }
    // No match and an empty list both give 0, so callers must check for an empty list before using
    // the index.
    return std::max(found, 0);
}

} // namespace dialogs
