#pragma once

#include <thread>

class CFunction;

namespace processing {

class CTask;

// One entry of the thread callback registry: the thread that registered, its task and the
// function object it optimises or trains (neither owned).
struct ThreadCallbackContext {
    std::thread::id threadId;
    CTask* task = nullptr;
    CFunction* function = nullptr;
};

// The genetic algorithm and the engine libraries call back through plain function pointers without
// a context; a worker registers its task and function for its own thread before such a run, the
// callbacks (called synchronously on that thread) look them up, and the worker unregisters after.
// One process-wide list guarded by global lock 2; when the lock is refused nothing changes and the
// look-up answers two nulls.
void RegisterThreadCallbackContext(CTask* task, CFunction* function);
void UnregisterThreadCallbackContext();
void GetThreadCallbackContext(CTask*& task, CFunction*& function);

} // namespace processing
