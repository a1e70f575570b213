/*
 * Parks function objects between runs and hands them back by output field id, holding at most one
 * per field. Ownership moves with the pointer, in through Add and out through Take, and both
 * search and change the vector under one hold of the lock, so two threads cannot take the same
 * object.
 */
#include "engine/functions/FunctionPtrList.h"

#include "engine/functions/Function.h"
#include "foundation/AppServices.h"
#include "foundation/GlobalLocks.h"

namespace {

// Holds global lock 15 for a scope when it could be taken.
class CacheLock {
public:
    CacheLock() : m_taken(foundation::App().AcquireGlobalLock(kLockFunctionCache)) {}
    ~CacheLock()
    {
        // A refused acquisition must not be paired with a release.
        if (m_taken)
            foundation::App().ReleaseGlobalLock(kLockFunctionCache);
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;
    explicit operator bool() const { return m_taken; }

private:
    bool m_taken;
};

} // namespace

CFunctionPtrList::CFunctionPtrList() = default;
CFunctionPtrList::~CFunctionPtrList() = default;

bool CFunctionPtrList::Add(std::unique_ptr<CFunction> function)
{
    if (!function)
        return false;
    CacheLock lock;
    if (!lock)
        return false;
    for (const auto& cached : m_functions) {
        // Identity is tested before the field id, because the same object would also match on its
        // id and be deleted while the cache still points to it.
        if (cached.get() == function.get()) {
            (void)function.release(); // already owned by the cache
            return true;
        }
        if (cached->GetOutputFieldId() == function->GetOutputFieldId())
            return false;
    }
    function->SetDatabase(nullptr);
    m_functions.push_back(std::move(function));
    return true;
}

std::unique_ptr<CFunction> CFunctionPtrList::Take(std::int32_t outputFieldId)
{
    CacheLock lock;
    if (!lock)
        return nullptr;
    for (auto it = m_functions.begin(); it != m_functions.end(); ++it) {
        if ((*it)->GetOutputFieldId() == outputFieldId) {
            // Moved out first, since erasing the element would otherwise destroy the function.
            std::unique_ptr<CFunction> found = std::move(*it);
            m_functions.erase(it);
            return found;
        }
    }
    return nullptr;
}

std::size_t CFunctionPtrList::size() const
{
    CacheLock lock;
    return m_functions.size();
}

void CFunctionPtrList::clear()
{
    CacheLock lock;
    m_functions.clear();
}

namespace engine {

CFunctionPtrList& StreamingFunctionCache()
{
    // Constructed on the first call; the language makes that initialisation thread-safe.
    static CFunctionPtrList cache;
    return cache;
}

} // namespace engine
