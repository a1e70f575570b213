// The context-free fitness functions the genetic algorithms call for each candidate.

#include "engine/functions/FieldFitnessCallbacks.h"

#include "engine/functions/Function.h"
#include "engine/functions/OptimizableFunction.h"
#include "engine/functions/ThreadCallbackContext.h"
#include "foundation/AppServices.h"

float OptimizableFunctionFitnessCallback(std::span<const float> genome, bool& stop)
{
    int stopCode = 0;
    const float fitness = engine::EvaluateFunctionGenome(genome, stopCode);
    stop = stopCode != 0;
    return fitness;
}

float PredictionFunctionFitnessCallback(std::span<const float> genome, bool& stop)
{
    foundation::TaskHandle task = 0;
    CFunction* function = nullptr;
    engine::GetThreadCallbackContext(task, function);
    auto* prediction = dynamic_cast<engine::PredictionFitnessTarget*>(function);
    if (!task || !prediction || !function->IsPrediction()) {
        stop = true;
        return 0.0f;
    }
    prediction->ReportGeneticProgress();
    // A first candidate that failed (for instance copying the best weights) makes the rest of the
    // run pointless; it is seen when the second candidate is asked for.
    const bool firstCandidateFailed = prediction->GetGeneticGeneration() == 0 &&
                                      prediction->GetCandidatesEvaluated() == 1 &&
                                      prediction->GetFirstCandidateError() != 0;
    stop = foundation::App().IsTaskStopRequested(task) || prediction->IsNoImprovementStop() || firstCandidateFailed;
    if (stop)
        return prediction->GetWorstFitness();
    return prediction->EvaluateGeneticCandidate(genome);
}
