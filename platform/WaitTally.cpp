#include "platform/WaitTally.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {

namespace {

constexpr int kKinds = static_cast<int>(WaitKind::kCount);

struct Record {
    std::string name; // under the registry's mutex
    std::array<std::atomic<long long>, kKinds> nanos{};
    std::array<std::atomic<long long>, kKinds> counts{};
};

struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Record>> records;
};

// Never destroyed: threads may add waits during the program's static destruction.
Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

Record& own()
{
    thread_local std::shared_ptr<Record> record = [] {
        auto made = std::make_shared<Record>();
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        made->name = "thread " + std::to_string(r.records.size() + 1);
        r.records.push_back(made);
        return made;
    }();
    return *record;
}

} // namespace

void AddWait(WaitKind kind, std::chrono::steady_clock::duration length)
{
    Record& record = own();
    const auto k = static_cast<std::size_t>(kind);
    record.nanos[k].fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(length).count(),
                              std::memory_order_relaxed);
    record.counts[k].fetch_add(1, std::memory_order_relaxed);
}

void NameWaitThread(const std::string& name)
{
    Record& record = own();
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    record.name = name;
}

std::vector<WaitTotals> WaitTotalsByThread()
{
    std::vector<WaitTotals> totals;
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    for (const auto& record : r.records) {
        WaitTotals* entry = nullptr;
        for (auto& t : totals)
            if (t.thread == record->name)
                entry = &t;
        if (!entry) {
            totals.push_back({record->name, {}, {}});
            entry = &totals.back();
        }
        for (std::size_t k = 0; k < kKinds; ++k) {
            entry->seconds[k] += static_cast<double>(record->nanos[k].load(std::memory_order_relaxed)) * 1e-9;
            entry->counts[k] += record->counts[k].load(std::memory_order_relaxed);
        }
    }
    return totals;
}

void ResetWaitTotals()
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    for (const auto& record : r.records)
        for (std::size_t k = 0; k < kKinds; ++k) {
            record->nanos[k] = 0;
            record->counts[k] = 0;
        }
}

} // namespace platform
