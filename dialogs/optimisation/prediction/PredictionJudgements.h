#pragma once

// The judgements that the prediction-analysis pages draw from a field's stored analysis records:
// the failure text of a training run, the normalised score in three respects, the graded
// sentences built from it and the composite texts of the overview, error-analysis and matrix
// pages. Plain rules over the records, so the pages only place the texts; the wording is part of
// the behaviour.

#include <array>
#include <cstdint>
#include <string>

class CUDBFieldAnalysisData;

namespace dialogs {

// The record's period ([Subset]).
enum AnalysisPeriod : int { kPeriodTraining = 0, kPeriodCrossValidation = 1, kPeriodTesting = 2 };
enum class AnalysisKind { Predictive = 0, Correlational = 1, Directional = 2 };

// What the judgements read of the field edit's current output.
struct PredictionAnalysisInput {
    bool hasOutput = false;           // the field edit has a current output
    bool signalOutput = false;        // its type is a signal (else a value output)
    std::uint32_t processingType = 0; // its processing word; bits 0xF00 say postprocessing
    // The analysis record of each period (borrowed; null when none is returned).
    std::array<const CUDBFieldAnalysisData*, 3> records{};
};

// Score, specialisation and direction bias of one kind; each the missing value when absent.
struct AnalysisScore {
    double score;
    double specialisation;
    double directionBias;
};

struct ModelTextOptions {
    bool performance = false;    // the clause on how it compares with a naive prediction
    bool specialisation = false; // the clauses on specialisation and direction bias
    bool inputsHint = false;     // the hint that a weak model may need other inputs
};

struct ModelText {
    std::string text;
    double score; // the missing value when none
};

// The failure text of a training record's status word; empty when the word is 0.
std::string TrainingFailureText(std::uint16_t statusWord);
// The failure text of the current output's training record, empty when there is none.
std::string TrainingFailureText(const PredictionAnalysisInput& input);

AnalysisScore ComputeAnalysisScore(const PredictionAnalysisInput& input, AnalysisKind kind);

// The graded sentence of one kind. needsPrediction is the sheet's flag set by the overview.
ModelText GetModelText(const PredictionAnalysisInput& input, AnalysisKind kind, bool needsPrediction,
                       ModelTextOptions options);

// The overview's summary; sets needsPrediction when the prediction has no predictive score.
std::string GetSummaryText(const PredictionAnalysisInput& input, bool& needsPrediction);
// The error-analysis text of a signal prediction.
std::string GetErrorAnalysisText(const PredictionAnalysisInput& input, bool needsPrediction);
// The prediction-matrix text of a signal prediction.
std::string GetMatrixText(const PredictionAnalysisInput& input, bool needsPrediction);

// What an analysis grid cell shows for a value: "n/a" as plain text for the missing value, else
// the number written with 13 significant digits for a formatted numeric cell.
struct AnalysisCell {
    bool numeric;
    std::string text;
};
AnalysisCell MakeAnalysisCell(double value);

} // namespace dialogs
