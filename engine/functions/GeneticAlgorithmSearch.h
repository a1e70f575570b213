/*
 * Adapts a genetic algorithm class to the GeneticSearch interface by forwarding to one algorithm
 * object held by value. Control also runs the other way: the algorithm gets the static Fitness
 * function at construction and its population and generation-end hooks from InstallCallbacks.
 * Fitness and Population turn genomes into spans of floats, so the functions they call need not
 * know the genome type.
 */
#pragma once

#include "engine/functions/GeneticSearch.h"
#include "engine/functions/OptimizableFunction.h"

#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace engine {

// The genetic search over one of the program's genetic algorithm classes (the generational or the
// steady-state one), for the layer that knows them to instantiate and install as the factory:
//   SetGeneticSearchFactory([](bool steady) -> std::unique_ptr<GeneticSearch> { ... });
// Algorithm is constructed from its fitness function and offers the algorithm's setters and
// members; Genome holds its genes in Genes. Written as a template so that this layer names no
// class of the layer above it.
template <class Algorithm, class Genome> class GeneticAlgorithmSearch : public GeneticSearch {
public:
    // Fitness is static, so its address fits a plain function pointer and needs no finished
    // adapter object.
    GeneticAlgorithmSearch() : m_algorithm(&Fitness) {}

    Algorithm& GetAlgorithm() { return m_algorithm; }

    int GeneCount() const override { return m_algorithm.GeneCount(); }
    void RemoveGene(int index) override { m_algorithm.RemoveGene(index); }
    // The last argument of the interface is left unnamed and has no effect here; the same holds
    // for real genes.
    int AddIntegerGene(float minimum, float maximum, float initial, int mutation, int) override
    {
        return m_algorithm.AddIntegerGene(minimum, maximum, initial, mutation);
    }
    int AddRealGene(float minimum, float maximum, float initial, int mutation, int) override
    {
        return m_algorithm.AddRealGene(minimum, maximum, initial, mutation);
    }
    int SetGeneInitial(int gene, float initial) override
    {
        // With 3 genes, indices 0 to 2 are accepted; anything else returns 1 and changes nothing.
        // The test also makes the cast to an unsigned index below sound.
        if (gene < 0 || gene >= m_algorithm.GeneCount())
            return 1;
        m_algorithm.m_genes[static_cast<std::size_t>(gene)].initial = initial;
        return 0;
    }
    int SetMaximize(bool maximize) override { return m_algorithm.SetMaximize(maximize ? 1 : 0); }
    int SetPopulationSize(int size) override { return m_algorithm.SetPopulationSize(size); }
    int SetCrossoverRate(float rate) override { return m_algorithm.SetCrossoverRate(rate); }
    int SetMutationRate(float rate) override { return m_algorithm.SetMutationRate(rate); }
    int SetMutationRetries(int retries) override { return m_algorithm.SetMutationRetries(retries); }
    void SetReuseDuplicateFitness(bool reuse) override { m_algorithm.m_reuseDuplicateFitness = reuse ? 1 : 0; }
    int SetStatisticsInterval(int interval) override { return m_algorithm.SetStatisticsInterval(interval); }
    void Seed(std::int32_t seed) override { m_algorithm.m_random.Seed(seed); }
    int SetMaxGenerations(int generations) override { return m_algorithm.SetMaxGenerations(generations); }
    int SetMaxSeconds(int seconds) override { return m_algorithm.SetMaxSeconds(seconds); }
    int SetTerminationFlags(int flags) override { return m_algorithm.SetTerminationFlags(flags); }
    void InstallCallbacks() override
    {
        m_algorithm.SetGenerationEndCallback(&OnGeneticGenerationEnd);
        // Dereferencing the population member gives a reference type; stripping the reference
        // yields the plain type that Population is instantiated with, so the algorithm's
        // population class is never named.
        m_algorithm.m_populationCallback = &Population<std::remove_reference_t<decltype(*m_algorithm.m_population)>>;
    }

    int Run() override { return m_algorithm.Run(); }
    int Generation() const override { return m_algorithm.m_generation; }
    std::vector<float> PopulationBest() override
    {
        // While no population exists the result is an empty vector, so callers must check its size
        // before reading genes.
        if (!m_algorithm.m_population)
            return {};
        return m_algorithm.m_population->GetBest(false).m_genes;
    }
    float BestFitness() override { return m_algorithm.GetBestGenome(false).m_fitness; }
    int BestGeneration() const override { return m_algorithm.m_bestGeneration; }
    bool GenerationBestFitness(int generation, float& fitness) const override
    {
        // History entries are numbered one lower than the generation asked for: generation 1 is
        // looked up as entry 0. When no entry matches, fitness keeps the caller's value.
        for (const auto& entry : m_algorithm.m_history)
            if (entry.generation == generation - 1) {
                fitness = entry.maxFitness;
                return true;
            }
        return false;
    }
    double ElapsedSeconds() const override
    {
        // During a run the time is counted live from the start; a start time of 0 counts as not
        // set, and then, as after a run, the stored figure is returned.
        if (m_algorithm.m_running && m_algorithm.m_startTime != 0)
            return static_cast<double>(m_algorithm.Now() - m_algorithm.m_startTime);
        return m_algorithm.m_elapsedSeconds;
    }

private:
    template <class PopulationType> static void Population(PopulationType& population)
    {
        // The spans point into the genomes' own storage, so a gene written through them changes
        // the population itself. They hold only as long as no gene vector is resized or freed.
        std::vector<std::span<float>> genomes;
        genomes.reserve(population.m_genomes.size());
        for (auto& genome : population.m_genomes)
            genomes.emplace_back(genome->m_genes.data(), genome->m_genes.size());
        OnGeneticPopulation(genomes);
    }
    static float Fitness(Genome& genome, int& abort)
    {
        // The evaluator gets a read-only view of the genes, while abort is passed on by reference
        // so that a value set there reaches the algorithm.
        return EvaluateFunctionGenome(std::span<const float>(genome.m_genes.data(), genome.m_genes.size()), abort);
    }

    Algorithm m_algorithm;
};

} // namespace engine
