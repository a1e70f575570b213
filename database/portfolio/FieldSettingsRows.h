#pragma once

#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>
#include <string>

namespace database {

// A "Fields" row as the windows read it: a copy, so nothing they do with it reaches the stored
// row.
struct FieldRow {
    long fieldId = 0;
    long dataId = 0;
    long groupId = 0;
    std::string name;
    std::uint32_t originFlags = 0;
    short type = 0;
    long functionDefId = 0;
    long formatId = 0;
    long definitionFieldId = 0; // 0: the field holds its own definition
    long primaryOutputFieldId = 0;
    short outputFieldOrder = 0;
    short indexOffset = 0;
    std::uint32_t priorityFlags = 0;
    short processingType = 0; // 0: nothing pending
    short pendingUpdateType = 0;
    std::string pendingUpdateName;
    foundation::DateTime processingStart;
    foundation::DateTime processingEnd;
    foundation::DateTime lastProcessed;
};

// The training limits of a prediction's "Field Training" row that decide whether a retraining can
// give another result.
struct FieldTrainingRow {
    short topology = 0;
    std::int32_t epochs = 0;
    short passes = 0;
    std::int32_t improvementEpochs = 0;
    short targetRatio = 0;
    std::int32_t seedTraining = 0;
};

// The summary of a signal field's last analysis ("Field Signal Analysis").
struct SignalAnalysisFigures {
    long fieldId = 0;
    double annualTrades = 0;
    double annualGain = 0;
    double percentGain = 0;
    double percentWins = 0;
    std::int32_t numberOfTrades = 0;
};

// The dates of one data subset of a field ("Field OptimizationRange"); a zero date is an open
// bound.
struct SubsetRange {
    short subset = 0; // the subsets of the prediction analysis
    foundation::DateTime start;
    foundation::DateTime end;
};

// What a prediction output is compared with: the desired field, the bars it looks ahead and the
// preprocessing of the comparison.
struct PredictionPairing {
    long desiredFieldId = 0;
    short offset = 0;
    std::int32_t preprocessing = 0;
};

// The four numbers of a prediction output's post-processing.
using PostprocessingValues = std::array<double, 4>;

// One result of a correlation analysis: the pair of fields, the lead they were compared at, the
// samples and the coefficient. A row with either field 0 carries the critical value of the
// confidence level in lead.
struct CorrelationRow {
    long fieldId = 0;
    long comparedFieldId = 0;
    short lead = 0;
    std::int32_t count = 0;
    double correlation = 0;
    short flags = 0;
};

// A statistic the signal-analysis pages offer, with its display flags.
struct SignalAnalysisStatistic {
    std::string name;
    std::int32_t flags = 0;
};

// The progress tables a prediction's training and optimisation leave behind.
enum class ProgressKind {
    kLearning, // the learning curve
    kTesting,  // the steps of a training's genetic optimisation
    kSignal,   // the steps of a signal's optimisation
};

// One row of a progress table.
struct ProgressRow {
    // The row of index -1 sums up the run: value1 the best step, value2 the steps, value3 the
    // elapsed time.
    static constexpr std::int32_t kSummaryIndex = -1;

    std::int32_t index = 0;
    double value1 = 0;
    double value2 = 0;
    double value3 = 0;
};

// The usages under which a field names trading styles ("[Type]" of "Trading Usage").
struct TradingUsage {
    static constexpr short kTrading = 0;
    static constexpr short kAnalysis = 1;
    // Both at once, where an operation is asked for both.
    static constexpr short kBoth = 4096;
};

} // namespace database
