// The number formatter that every grid cell runs when it is drawn, against its peer in the same
// run: std::to_chars writing the same values with the same decimals (no grouping, signs or
// fractions). The ratio formatter / peer is reported per format; fractions with three digits are
// the slowest case (a search over every denominator below 1000).

#include "dialogs/common/formats/DisplayFormat.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<double> Values()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> price(-5000.0, 5000.0);
    std::vector<double> values(4096);
    for (double& v : values)
        v = price(random);
    return values;
}

void FormatWith(benchmark::State& state, std::uint32_t flags)
{
    const std::vector<double> values = Values();
    size_t i = 0;
    for (auto _ : state) {
        std::string text = dialogs::FormatNumber(values[i++ & 4095], flags);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatPrice(benchmark::State& state)
{
    FormatWith(state, dialogs::kPriceFormat);
}

void BM_FormatPercentage(benchmark::State& state)
{
    FormatWith(state, dialogs::kPercentageFormat);
}

void BM_FormatFractionThreeDigits(benchmark::State& state)
{
    FormatWith(state, 3);
}

void BM_PeerToChars(benchmark::State& state)
{
    const std::vector<double> values = Values();
    size_t i = 0;
    char buffer[64];
    for (auto _ : state) {
        const auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, values[i++ & 4095], std::chars_format::fixed, 4);
        std::string text(buffer, end);
        benchmark::DoNotOptimize(text);
        (void)ec;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PeerToChars);
BENCHMARK(BM_FormatPrice);
BENCHMARK(BM_FormatPercentage);
BENCHMARK(BM_FormatFractionThreeDigits);

} // namespace

BENCHMARK_MAIN();
