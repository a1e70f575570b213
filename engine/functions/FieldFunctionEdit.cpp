/*
 * Keeps one process-wide factory behind a mutex, so that this layer can create field edits without
 * knowing the class that implements them.
 */
#include "engine/functions/FieldFunctionEdit.h"

#include <mutex>
#include <utility>

namespace engine {

namespace {

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

FieldFunctionEditFactory& installed()
{
    static FieldFunctionEditFactory factory;
    return factory;
}

} // namespace

FieldFunctionEditFactory InstallFieldFunctionEditFactory(FieldFunctionEditFactory factory)
{
    std::lock_guard lock(factoryMutex());
    return std::exchange(installed(), std::move(factory));
}

std::unique_ptr<FieldFunctionEdit> CreateFieldFunctionEdit()
{
    FieldFunctionEditFactory make;
    {
        std::lock_guard lock(factoryMutex());
        // The copy lets the factory run outside the lock, so it may call these functions itself
        // without deadlock.
        make = installed();
    }
    return make ? make() : nullptr;
}

} // namespace engine
