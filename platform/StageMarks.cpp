#include "platform/StageMarks.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {

constexpr int kStages = static_cast<int>(Stage::kCount);

std::array<std::atomic<std::int64_t>, kStages> g_first{};
std::array<std::atomic<std::int64_t>, kStages> g_last{};

} // namespace

std::int64_t StageClockNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MarkStage(Stage stage)
{
    const auto k = static_cast<std::size_t>(stage);
    const std::int64_t now = StageClockNow();
    std::int64_t none = 0;
    g_first[k].compare_exchange_strong(none, now, std::memory_order_relaxed);
    g_last[k].store(now, std::memory_order_relaxed);
}

StageTimes ReadStageMarks()
{
    StageTimes times;
    for (std::size_t k = 0; k < kStages; ++k) {
        times.first[k] = g_first[k].load(std::memory_order_relaxed);
        times.last[k] = g_last[k].load(std::memory_order_relaxed);
    }
    return times;
}

void ResetStageMarks()
{
    for (std::size_t k = 0; k < kStages; ++k) {
        g_first[k].store(0, std::memory_order_relaxed);
        g_last[k].store(0, std::memory_order_relaxed);
    }
}

} // namespace platform
