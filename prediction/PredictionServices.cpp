#include "prediction/PredictionServices.h"

#include "engine/functions/GeneticAlgorithmSearch.h"
#include "prediction/GenerationalGeneticAlgorithm.h"
#include "prediction/SteadyStateGeneticAlgorithm.h"

#include <memory>

namespace prediction {

void InstallPredictionServices()
{
    engine::SetGeneticSearchFactory([](bool steadyState) -> std::unique_ptr<engine::GeneticSearch> {
        if (steadyState)
            return std::make_unique<engine::GeneticAlgorithmSearch<CSteadyStateGeneticAlgorithm, CGenome>>();
        return std::make_unique<engine::GeneticAlgorithmSearch<CGenerationalGeneticAlgorithm, CGenome>>();
    });
}

void RemovePredictionServices()
{
    engine::SetGeneticSearchFactory({});
}

} // namespace prediction
