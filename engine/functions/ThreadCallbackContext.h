#pragma once

#include "foundation/AppServices.h"

class CFunction;

namespace engine {

// The task and function object a worker thread is optimising or training: context-free callbacks
// of the genetic algorithm and the network engines find their function here. Each thread has its
// own entry, so no lock is needed; the drivers register before a run and unregister after it.
void RegisterThreadCallbackContext(foundation::TaskHandle task, CFunction* function);
void UnregisterThreadCallbackContext();
// Both null when the calling thread has registered nothing.
void GetThreadCallbackContext(foundation::TaskHandle& task, CFunction*& function);

// Registers for the lifetime of the scope.
class ThreadCallbackScope {
public:
    ThreadCallbackScope(foundation::TaskHandle task, CFunction* function)
    {
        RegisterThreadCallbackContext(task, function);
    }
    ~ThreadCallbackScope() { UnregisterThreadCallbackContext(); }
    ThreadCallbackScope(const ThreadCallbackScope&) = delete;
    ThreadCallbackScope& operator=(const ThreadCallbackScope&) = delete;
};

} // namespace engine
