#pragma once

#include "processing/MainThreadCheck.h"

#include <optional>
#include <thread>

namespace testsupport {

// The main-thread check of a test: the thread that made the fake is the main thread, unless the
// test fixes the answer for every thread. A fake host derives from it beside its host interface.
class RecordingMainThreadCheck : public virtual processing::MainThreadCheck {
public:
    bool IsMainThread() const override { return answer ? *answer : std::this_thread::get_id() == mainThread; }

    std::thread::id mainThread = std::this_thread::get_id();
    std::optional<bool> answer; // set: the answer on every thread
};

} // namespace testsupport
