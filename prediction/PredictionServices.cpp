#include "prediction/PredictionServices.h"

#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/GeneticAlgorithmSearch.h"
#include "prediction/GenerationalGeneticAlgorithm.h"
#include "prediction/PredictionFunction.h"
#include "prediction/SteadyStateGeneticAlgorithm.h"
#include "prediction/fields/PredictionFieldOperations.h"

#include <memory>

namespace prediction {

namespace {

PredictionFieldOperations& fieldOperations()
{
    static PredictionFieldOperations operations;
    return operations;
}

} // namespace

void InstallPredictionServices()
{
    engine::InstallProcessingOperations(&fieldOperations());
    engine::SetFunctionCreator(engine::FunctionClass::kPrediction, &CreatePredictionFunction);
    engine::SetGeneticSearchFactory([](bool steadyState) -> std::unique_ptr<engine::GeneticSearch> {
        if (steadyState)
            return std::make_unique<engine::GeneticAlgorithmSearch<CSteadyStateGeneticAlgorithm, CGenome>>();
        return std::make_unique<engine::GeneticAlgorithmSearch<CGenerationalGeneticAlgorithm, CGenome>>();
    });
}

void RemovePredictionServices()
{
    // Operations another part installed since stay.
    engine::FieldProcessingOperations* previous = engine::InstallProcessingOperations(nullptr);
    if (previous != &fieldOperations())
        engine::InstallProcessingOperations(previous);
    engine::SetGeneticSearchFactory({});
    engine::SetFunctionCreator(engine::FunctionClass::kPrediction, nullptr);
}

} // namespace prediction
