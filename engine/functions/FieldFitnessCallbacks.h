#pragma once

#include <span>

namespace engine {

// What the prediction fitness callback needs of a prediction function. The prediction layer sits
// above this one, so its function class implements this beside CFunction; the callback finds it
// on the calling thread's registered function.
class PredictionFitnessTarget {
public:
    virtual ~PredictionFitnessTarget() = default;
    virtual void ReportGeneticProgress() = 0;
    virtual float EvaluateGeneticCandidate(std::span<const float> genes) = 0;
    // The fitness of an unusable candidate.
    virtual float GetWorstFitness() const = 0;
    // The allowed number of generations without improvement is reached.
    virtual bool IsNoImprovementStop() const = 0;
    // 0 in the first generation.
    virtual int GetGeneticGeneration() const = 0;
    // Candidates evaluated so far in the current generation.
    virtual int GetCandidatesEvaluated() const = 0;
    // The error code the first candidate left (0 none), e.g. a failed copy of the best weights.
    virtual int GetFirstCandidateError() const = 0;
};

} // namespace engine

// The genetic algorithms' fitness functions: no context of their own, they use the function
// registered for the calling thread (ThreadCallbackContext.h). Without one of the right kind they
// answer 0 and ask to stop; when stopping they answer the function's fitness of an unusable
// candidate.
float OptimizableFunctionFitnessCallback(std::span<const float> genome, bool& stop);
float PredictionFunctionFitnessCallback(std::span<const float> genome, bool& stop);
