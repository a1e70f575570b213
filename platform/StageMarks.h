#pragma once

#include <array>
#include <cstdint>

namespace platform {

// When a field last passed each stage between its Save and its first values: the benchmarks read
// the marks to show where a field's latency goes. A mark costs a clock read and two atomic stores.
enum class Stage : int {
    kUpdateTaken = 0, // the data manager took the field's column update from its queue
    kUpdateApplied,   // the column update is applied and its tasks are told
    kTaskStarted,     // the task manager handed the field's task to a worker
    kWorkerRunning,   // the worker's thread began the task
    kFieldProcessed,  // the driver returned: the values are computed and committed
    kWorkerReported,  // the worker posted its end to the main thread
    kTaskCollected,   // the main thread collected the ended task
    kCount,
};

struct StageTimes {
    // Steady-clock nanoseconds of the first and the last mark since the reset; 0 when none.
    std::array<std::int64_t, static_cast<int>(Stage::kCount)> first{};
    std::array<std::int64_t, static_cast<int>(Stage::kCount)> last{};
};

void MarkStage(Stage stage);
StageTimes ReadStageMarks();
void ResetStageMarks();
// The clock the marks use, in the same nanoseconds.
std::int64_t StageClockNow();

} // namespace platform
