#pragma once

#include "processing/MainThreadCheck.h"
#include "processing/MainThreadDispatcher.h"

#include <functional>

class QObject;

namespace app {

// Runs work on the main thread: what a worker posts is queued on the application object and run
// by the event loop, in the order posted. Callable from any thread.
//
// Posted work never runs while the main thread holds a global lock or lets only the user's input
// through (a modal progress window inside a main-thread operation): it waits, in order, until the
// locks are gone and the operation has returned to the event loop. Otherwise work that takes a
// lower lock would be refused in the middle of the main thread's own locked section.
class QtMainThreadDispatcher {
public:
    static void Post(std::function<void()> work);
    // The same, dropped when the context (an object of the main thread) is gone before it runs.
    static void Post(QObject* context, std::function<void()> work);
    static bool IsMainThread();

    // The main thread's runs of the event loop inside longer work. Both do nothing off the main
    // thread, while it holds a global lock or has a write scope open, and inside an input-only run. PumpPending lets
    // everything through for up to the given time slice (0: what is pending now); PumpInput lets through only the
    // user's input and the windows' own painting: posted work, timers and sockets wait.
    static void PumpPending(int milliseconds = 0);
    static void PumpInput();

    // How long the main thread runs its event loop at a time while it waits for other work.
    static constexpr int kPumpSliceMs = 10;
};

// The main-thread check of the program's hosts: the Qt main thread.
class QtMainThreadCheck : public virtual processing::MainThreadCheck {
public:
    bool IsMainThread() const override { return QtMainThreadDispatcher::IsMainThread(); }
};

// The same queue as the background managers see it.
class QtProcessingDispatcher : public processing::MainThreadDispatcher {
public:
    void Post(std::function<void()> call) override { QtMainThreadDispatcher::Post(std::move(call)); }
};

} // namespace app
