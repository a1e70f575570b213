#include "processing/AllocatorTuning.h"

#include <malloc.h>

#include <mutex>

namespace processing {

namespace {
// Free memory at the top of an arena that stays with it instead of going back to the system.
constexpr int kTrimThresholdBytes = 64 * 1024 * 1024;
// Blocks below this size come from the arenas, not from a mapping of their own. 32 MiB is the
// largest value the allocator accepts on 64-bit systems.
constexpr int kMmapThresholdBytes = 32 * 1024 * 1024;
} // namespace

void KeepFreedMemoryForWorkers()
{
    // A field allocates its bar buffers, the value writer's queue and the connection's page cache
    // (emptied whenever another connection commits) and frees them at its end. With the default,
    // adaptive thresholds the allocator hands that memory back to the system after nearly every
    // field (trimming the worker's arena, unmapping large blocks) and the next field faults it in
    // again: about 4 % of a worker's CPU time. Fixed thresholds keep it in the arena; they are
    // process-wide, so they are set once, before the first worker starts.
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
        mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
    });
}

} // namespace processing
