// Engine overhead per fitness evaluation: breeding, selection, sorting and bookkeeping around a
// fitness function that only sums the genes. Beside the nanoseconds per evaluation (target: at
// most 100 with 20 genes) its peer in the same run: the same fitness called alone as many times
// over a population of the same genomes; fitness_ratio is the CPU time of the algorithm's run
// over the peer's.
#include "prediction/GenerationalGeneticAlgorithm.h"
#include "prediction/SteadyStateGeneticAlgorithm.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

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

// CPU time of this thread.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The peer: the fitness alone, called as often over a population of the same genomes.
double FitnessAloneSeconds(int genes, long evaluations)
{
    constexpr int kPopulation = 50;
    std::vector<CGenome> population(kPopulation);
    for (int g = 0; g < kPopulation; ++g) {
        population[static_cast<std::size_t>(g)].Allocate(genes);
        for (int i = 0; i < genes; ++i)
            population[static_cast<std::size_t>(g)].m_genes[static_cast<std::size_t>(i)] =
                0.25f * static_cast<float>(i - g);
    }
    int abort = 0;
    float total = 0.0f;
    const double start = ThreadSeconds();
    for (long e = 0; e < evaluations; ++e) {
        CGenome& genome = population[static_cast<std::size_t>(e % kPopulation)];
        total += Trivial(genome, abort);
        benchmark::DoNotOptimize(genome.m_genes.data());
    }
    benchmark::DoNotOptimize(total);
    return ThreadSeconds() - start;
}

template <class Algorithm> void RunGenetic(benchmark::State& state, int generations)
{
    const int genes = static_cast<int>(state.range(0));
    long evaluations = 0;
    double gaSeconds = 0.0;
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
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(ga.Run());
        gaSeconds += ThreadSeconds() - start;
        evaluations += g_evaluations;
    }
    const double fitnessSeconds = FitnessAloneSeconds(genes, evaluations);
    state.counters["fitness_alone_ns"] = fitnessSeconds * 1e9 / static_cast<double>(evaluations);
    state.counters["ga_cpu_ns"] = gaSeconds * 1e9 / static_cast<double>(evaluations);
    state.counters["fitness_ratio"] = gaSeconds / fitnessSeconds;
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
