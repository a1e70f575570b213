// Engine overhead per fitness evaluation: breeding, selection, sorting and bookkeeping around a
// fitness function that only sums the genes.
#include "prediction/GenerationalGeneticAlgorithm.h"
#include "prediction/SteadyStateGeneticAlgorithm.h"

#include <benchmark/benchmark.h>

namespace {

long g_evaluations = 0;

float Trivial(CGenome& genome, int&)
{
    ++g_evaluations;
    float sum = 0.0f;
    for (float gene : genome.m_genes)
        sum += gene;
    return sum;
}

template <class Algorithm> void RunGenetic(benchmark::State& state, int generations)
{
    const int genes = static_cast<int>(state.range(0));
    long evaluations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Algorithm ga(&Trivial);
        ga.m_random.Seed(7);
        for (int i = 0; i < genes; ++i)
            ga.AddRealGene(-10.0f, 10.0f, 0.0f, CGeneticAlgorithm::GaussianMutation);
        ga.SetMaxGenerations(generations);
        ga.SetSelection(CGeneticAlgorithm::TournamentSelection);
        ga.SetMutationRate(0.05f);
        g_evaluations = 0;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ga.Run());
        evaluations += g_evaluations;
    }
    state.counters["per_evaluation"] =
        benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(evaluations);
}

void Generational(benchmark::State& state)
{
    RunGenetic<CGenerationalGeneticAlgorithm>(state, 200);
}

void SteadyState(benchmark::State& state)
{
    RunGenetic<CSteadyStateGeneticAlgorithm>(state, 10000);
}

} // namespace

BENCHMARK(Generational)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(SteadyState)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
