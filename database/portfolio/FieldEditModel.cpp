/*
 * Holds one mutex-guarded factory for field edits and falls back to FieldRowsEdit when it is empty
 * or returns null.
 */
#include "database/portfolio/FieldEditModel.h"

#include "database/portfolio/FieldRowsEdit.h"

#include <mutex>

namespace database {

namespace {

std::mutex g_factoryMutex;
FieldEditFactory g_factory;

} // namespace

FieldEditFactory InstallFieldEditFactory(FieldEditFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    std::swap(g_factory, factory);
    return factory;
}

std::unique_ptr<FieldEditModel> CreateFieldEdit()
{
    FieldEditFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        // Copied under the lock but called after its release, so a factory may itself use these
        // functions without deadlock.
        factory = g_factory;
    }
    if (factory)
        if (auto edit = factory())
            return edit;
    return std::make_unique<FieldRowsEdit>();
}

} // namespace database
