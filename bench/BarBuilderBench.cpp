// 1,000,000 trade ticks of one stream through the source's bar builder (one-minute bars, a live
// stream, a clock that follows the ticks) against a hand loop that does the same minute bucketing
// in the same run. Reports ticks per second, the ratio of the two times and the heap allocations
// per tick of the builder (counted by the replaced global operator new of this binary).
// Target: at least 1,000,000 ticks/s and no allocation per tick.

#include "feeds/source/DataSourceBase.h"
#include "foundation/time/DateTime.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> g_allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

constexpr int kTicks = 1000000;
constexpr double kOpen = 9.5 / 24;
constexpr double kSession = 6.5 * 3600; // seconds

using foundation::DateTime;

// A source whose clock is the last tick's time and whose timers never run.
class BenchSource : public CDataSourceBase {
public:
    DateTime now{0.0};

protected:
    bool ResolveZone(const std::string&, foundation::TimeZoneInformation& zone) override
    {
        zone = {};
        return true;
    }
    DateTime LocalNow() override { return now; }
    bool LocalToExchangeTime(const DateTime& local, const foundation::TimeZoneInformation&, DateTime& exchange) override
    {
        exchange = local;
        return true;
    }
    bool StartTimer(Timer) override { return true; }
    void StopTimer(Timer) override {}
    bool IsTimerRunning(Timer) const override { return true; }
};

struct Tick {
    double time;
    double price;
    double size;
};

std::vector<Tick> MakeTicks(double day)
{
    std::vector<Tick> ticks(kTicks);
    for (int i = 0; i < kTicks; ++i) {
        const double second = kSession * i / kTicks;
        ticks[static_cast<size_t>(i)] = {day + kOpen + second / foundation::kSecondsPerDay, 100.0 + std::sin(i * 0.001),
                                         static_cast<double>(100 + i % 7)};
    }
    return ticks;
}

struct PeerBar {
    double start = 0, open = 0, high = 0, low = 0, close = 0, volume = 0;
};

// The same one-minute bucketing by hand: the bar of a tick, a new bar when its minute changes.
long PeerLoop(const std::vector<Tick>& ticks, double day)
{
    std::array<PeerBar, 16> ring{};
    int write = 0;
    long completed = 0;
    bool open = false;
    for (const Tick& t : ticks) {
        const double seconds = std::round((t.time - day) * foundation::kSecondsPerDay);
        const double start = day + std::floor(seconds / 60) * 60 / foundation::kSecondsPerDay;
        PeerBar& bar = ring[static_cast<size_t>(write)];
        if (open && bar.start == start) {
            bar.high = std::max(bar.high, t.price);
            bar.low = std::min(bar.low, t.price);
            bar.close = t.price;
            bar.volume += t.size;
            continue;
        }
        if (open) {
            ++completed;
            write = (write + 1) % 16;
        }
        ring[static_cast<size_t>(write)] = {start, t.price, t.price, t.price, t.price, t.size};
        open = true;
    }
    benchmark::DoNotOptimize(ring);
    return completed;
}

void BM_BarBuilderVsHandLoop(benchmark::State& state)
{
    const double day = DateTime(2026, 3, 4).Value(); // a Wednesday
    const std::vector<Tick> ticks = MakeTicks(day);
    double builder = 0;
    double plain = 0;
    long long allocations = 0;
    long long bars = 0;
    long long peerBars = 0;
    int runs = 0;
    for (auto _ : state) {
        BenchSource source;
        CDataSourceCallbacks callbacks;
        callbacks.streamUpdate = [](CDataSource*, long) {};
        callbacks.historicalBarDataReady = [](CDataSource*, long) {};
        callbacks.requestProgress = [](long, float) {};
        callbacks.message = [](short, long, const std::string&, const std::string&) {};
        // The import takes each finished bar out of the ring, as here.
        callbacks.streamingBarDataReady = [&bars](CDataSource* s, long id) {
            static_cast<CDataSourceBase*>(s)->FindStream(id)->PopBar();
            ++bars;
        };
        source.Initialise("", "", 1, 1, 1, 2026, callbacks);
        CStreamRequestArgs args;
        args.symbol = "ACME";
        args.dataId = 1;
        args.barSeconds = 60;
        args.lastBar = DateTime(day - 1 + 16.0 / 24);
        for (int i = 0; i < 7; ++i) {
            args.exchange.opens[static_cast<size_t>(i)] = DateTime(kOpen);
            args.exchange.closes[static_cast<size_t>(i)] = DateTime(16.0 / 24);
        }
        args.exchange.weekdayMask = 0x3E;
        args.exchange.zoneName = "Exchange";
        source.AddStream(args);
        feeds::StreamRecord& stream = *source.FindFeedStream(1);
        stream.state = feeds::kStreamLive;

        const long long before = g_allocations.load();
        auto start = std::chrono::steady_clock::now();
        for (const Tick& t : ticks) {
            source.now = DateTime(t.time);
            stream.tickTime = source.now;
            stream.tickPrice = t.price;
            stream.tickVolume = t.size;
            source.OnTick(stream, true);
        }
        builder += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += g_allocations.load() - before;

        start = std::chrono::steady_clock::now();
        peerBars += PeerLoop(ticks, day);
        plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    if (bars != peerBars)
        state.SkipWithError("the builder and the hand loop made different numbers of bars");
    state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(kTicks) * runs / builder);
    state.counters["peer_ticks_per_s"] = benchmark::Counter(static_cast<double>(kTicks) * runs / plain);
    state.counters["ratio"] = benchmark::Counter(builder / plain);
    state.counters["allocs_per_tick"] = benchmark::Counter(static_cast<double>(allocations) / kTicks / runs);
    state.counters["bars"] = benchmark::Counter(static_cast<double>(bars) / runs);
}

} // namespace

BENCHMARK(BM_BarBuilderVsHandLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
