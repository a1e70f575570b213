#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CFunction;

// The cache of reusable streaming function objects: a recalculation of a streaming series that
// may continue from its memory leaves its function here instead of deleting it, and the next
// recalculation of the same field takes it back. Every operation takes global lock 15 itself; an
// object is in the cache or in a run, never both.
class CFunctionPtrList {
public:
    CFunctionPtrList();
    ~CFunctionPtrList();
    CFunctionPtrList(const CFunctionPtrList&) = delete;
    CFunctionPtrList& operator=(const CFunctionPtrList&) = delete;

    // Keeps the object (its database cleared) unless one of the same output field is there;
    // false when it was not kept (the object is then deleted) or the lock was refused.
    bool Add(std::unique_ptr<CFunction> function);
    // Takes out the object computing that field; null when there is none or the lock was refused.
    std::unique_ptr<CFunction> Take(std::int32_t outputFieldId);
    std::size_t size() const;
    void clear();

private:
    std::vector<std::unique_ptr<CFunction>> m_functions;
};

namespace engine {
// The process-wide cache of streaming functions.
CFunctionPtrList& StreamingFunctionCache();
} // namespace engine
