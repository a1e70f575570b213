#pragma once

#include "processing/MainThreadDispatcher.h"

#include <functional>

class QObject;

namespace app {

// Runs work on the main thread: what a worker posts is queued on the application object and run
// by the event loop, in the order posted. Callable from any thread.
class QtMainThreadDispatcher {
public:
    static void Post(std::function<void()> work);
    // The same, dropped when the context (an object of the main thread) is gone before it runs.
    static void Post(QObject* context, std::function<void()> work);
    static bool IsMainThread();

    // How long the main thread runs its event loop at a time while it waits for other work.
    static constexpr int kPumpSliceMs = 10;
};

// The same queue as the background managers see it.
class QtProcessingDispatcher : public processing::MainThreadDispatcher {
public:
    void Post(std::function<void()> call) override { QtMainThreadDispatcher::Post(std::move(call)); }
};

} // namespace app
