/*
 * Connects the field-processing driver to the prediction functions of this namespace. Apart from
 * ReportRecallFailure, which forwards whatever function it gets, each override first asks
 * predictionOf whether the function is a prediction. For other functions the answer is
 * kNothingFurther, 0 or no action, except that Postprocess hands them to the base class.
 * PrepareRecall and CompleteRecall do work of their own around a recall: the first loads and
 * creates the network, the second copies the recall part of its status into the analysis rows.
 */
#include "prediction/fields/PredictionFieldOperations.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "engine/functions/Function.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/processing/FieldProcessing.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "prediction/PQNetwork.h"
#include "prediction/PredictionFunction.h"

#include <string>

namespace prediction {

namespace {

constexpr int kNothingFurther = 1;
// This mask and the next share no bit and together cover all 16, which lets CompleteRecall replace
// one part of the stored flags and keep the other.
constexpr std::uint16_t kRecallStatusMask = 0xF000;
constexpr std::uint16_t kTrainingStateMask = 0x0FFF;
// Library states of a custom network library that could not be used.
constexpr int kLibraryNotFound = 1;
constexpr int kLibraryNotValid = 2;
constexpr int kLibraryNotForProgram = 3;
constexpr int kLibraryNotForProgramToo = 4;

void postError(std::int32_t fieldId, const std::string& text)
{
    foundation::App().AddFieldMessage(fieldId, text, foundation::kMessageError);
}

// Returns null when the function is not a prediction, and callers rely on that to choose their
// path. The pointer refers to the caller's object and passes on no ownership.
CPredictionFunction* predictionOf(CFunction& function)
{
    return function.IsPrediction() ? static_cast<CPredictionFunction*>(&function) : nullptr;
}

} // namespace

int PredictionFieldOperations::AnalyzePrediction(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList&,
                                                 CFunctionOutputPtrList& outputs, bool variant)
{
    CPredictionFunction* prediction = predictionOf(function);
    return prediction ? AnalyzePredictionField(database, prediction, outputs, variant) : kNothingFurther;
}

int PredictionFieldOperations::ReuseTraining(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                                             CFunctionOutputPtrList& outputs)
{
    CPredictionFunction* prediction = predictionOf(function);
    return prediction ? ReuseFieldTraining(database, prediction, inputs, outputs) : kNothingFurther;
}

int PredictionFieldOperations::Postprocess(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                                           CFunctionOutputPtrList& outputs, bool variant)
{
    CPredictionFunction* prediction = predictionOf(function);
    // The qualified name calls the base version directly; a plain virtual call would come back to
    // this override.
    return prediction ? PostprocessPredictionField(database, prediction, inputs, outputs, variant)
                      : engine::FieldProcessingOperations::Postprocess(database, function, inputs, outputs, variant);
}

int PredictionFieldOperations::Train(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                                     CFunctionOutputPtrList& outputs, bool continueTraining)
{
    CPredictionFunction* prediction = predictionOf(function);
    return prediction ? TrainPredictionField(database, prediction, inputs, outputs, continueTraining) : kNothingFurther;
}

int PredictionFieldOperations::Optimize(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList& inputs,
                                        CFunctionOutputPtrList& outputs)
{
    CPredictionFunction* prediction = predictionOf(function);
    return prediction ? OptimizeField(database, prediction, inputs, outputs) : kNothingFurther;
}

void PredictionFieldOperations::PreAnalyze(CUDBDatabase& database, CFunction& function, CFunctionInputPtrList&,
                                           CFunctionOutputPtrList& outputs, int mode)
{
    // Any mode other than 0 asks for the messages about dropped data.
    if (CPredictionFunction* prediction = predictionOf(function))
        PreAnalyzePredictionField(database, prediction, outputs, mode != 0);
}

void PredictionFieldOperations::ReportRecallFailure(CUDBDatabase& database, CFunction& function,
                                                    CFunctionInputPtrList& inputs, bool newData, bool wholeSeries,
                                                    int result)
{
    // The namespace has to be named, because the plain name would find this member and not the
    // free function.
    prediction::ReportRecallFailure(database, function, inputs, newData, wholeSeries, result);
}

// Returns 0 when the recall may go on, which includes functions that are not predictions. The
// checks run in order, from inputs to settings to network, and the first that fails posts its own
// message and ends the method.
int PredictionFieldOperations::PrepareRecall(CUDBDatabase&, CFunction& function, CFunctionInputPtrList&,
                                             CFunctionOutputPtrList&, bool)
{
    CPredictionFunction* prediction = predictionOf(function);
    if (!prediction)
        return 0;
    const std::int32_t fieldId = function.GetFieldId();
    if (prediction->GetNetworkInputCount() == 0) {
        postError(fieldId, "Prediction does not have any valid inputs. Field requires optimization.");
        return engine::kProcessInputsGone;
    }
    // Comes before CreateNetwork, as it does in the export of training data.
    if (!prediction->LoadNetworkSettings(false)) {
        postError(fieldId, "The neural network for this prediction could not be loaded.");
        return engine::kProcessSetupFailed;
    }
    if (prediction->CreateNetwork())
        return 0;
    std::string text = "Internal Error. The neural network for this prediction could not be initialized.";
    // The network pointer is tested before its status is read, since creation has just failed. The
    // general text stays for built-in networks and for library states not listed here.
    if (prediction->IsCustomLibrary() && prediction->GetNetwork()) {
        switch (prediction->GetNetwork()->GetStatus()) {
        case kLibraryNotFound:
            text =
                "The Custom DLL for this prediction was not found at \"" + prediction->GetEngineLibraryPath() + "\".";
            break;
        case kLibraryNotValid:
            text = "The Custom DLL for this prediction is not valid.";
            break;
        case kLibraryNotForProgram:
        case kLibraryNotForProgramToo:
            text = "The Custom DLL for this prediction was not generated for specifically for Orvanta.";
            break;
        default:
            break;
        }
    }
    postError(fieldId, text);
    return engine::kProcessSetupFailed;
}

void PredictionFieldOperations::CompleteRecall(CUDBDatabase& database, CFunction& function,
                                               CFunctionOutputPtrList& outputs)
{
    CPredictionFunction* prediction = predictionOf(function);
    if (!prediction)
        return;
    // One recall status applies to all outputs and periods. Each row is guarded separately below,
    // so trouble with one does not keep the rest from being updated.
    const std::uint16_t recall = prediction->GetStatus() & kRecallStatusMask;
    for (const auto& output : outputs)
        for (short subset = 0; subset < CUDBFieldAnalysisData::kStatistics; ++subset)
            foundation::GuardedAll([&] {
                CUDBFieldAnalysisSet row(&database);
                row.SetFilterTwoIds(CUDBFieldAnalysisSet::kFieldId, output->m_fieldId, CUDBFieldAnalysisSet::kSubset,
                                    subset);
                row.Open();
                // A missing row is skipped, not added, as rows are created by the pre-analysis.
                if (row.IsEOF())
                    return;
                row.Edit();
                // Keeps the training bits and replaces the recall bits. A stored 0x1201 with a new
                // recall status of 0x8000 becomes 0x8201; with a status of 0 it becomes 0x0201, so
                // a successful recall clears an earlier failure.
                row.m_stateFlags = static_cast<short>((row.m_stateFlags & kTrainingStateMask) | recall);
                row.Update();
            });
}

} // namespace prediction
