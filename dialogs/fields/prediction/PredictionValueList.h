#pragma once

#include <string>
#include <vector>

class CUDBDatabase;

namespace dialogs {

// One entry of a prediction's "Value to Predict:" list: a field, or one of the wizard's entries
// that create the field first (item data -1 a new calculation, -2 a new optimal signal).
struct PredictionValueEntry {
    long fieldId = 0;
    std::string name;
};

inline constexpr long kNewCalculationEntry = -1;
inline constexpr long kNewOptimalSignalEntry = -2;

// The fields a prediction on the data series (or, with dataId 0, the group) may predict: values
// and signals, in name order within four classes: optimal signals, raw data, calculations and
// other fields, predictions. Fields in excluded (the prediction's own outputs) are left out; with
// creationEntries the wizard's two "<A New ...>" entries close the first and third class. Database
// failures are reported and end the reading with what was read.
std::vector<PredictionValueEntry> ReadPredictionValues(CUDBDatabase& database, long dataId, long groupId,
                                                       const std::vector<long>& excluded, bool creationEntries);

// The index of the entry with the field id (the last match from the second entry on when
// fromSecond; the first match otherwise), or 0 when none matches.
int FindPredictionValue(const std::vector<PredictionValueEntry>& entries, long fieldId, bool fromSecond);

} // namespace dialogs
