#pragma once

#include <functional>

namespace app {

// Runs work on the main thread: what a worker posts is queued on the application object and run
// by the event loop, in the order posted. Callable from any thread.
class QtMainThreadDispatcher {
public:
    static void Post(std::function<void()> work);
    static bool IsMainThread();
};

} // namespace app
