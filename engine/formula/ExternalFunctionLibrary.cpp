/*
 * Holds the one process-wide binder pointer in an atomic, so threads can read and swap it without
 * a lock.
 */
#include "engine/formula/ExternalFunctionLibrary.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<ExternalFunctionBinder*> g_binder{nullptr};
} // namespace

ExternalFunctionBinder* GetExternalFunctionBinder()
{
    return g_binder.load();
}

ExternalFunctionBinder* InstallExternalFunctionBinder(ExternalFunctionBinder* binder)
{
    return g_binder.exchange(binder);
}

} // namespace engine
