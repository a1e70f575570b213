#include "foundation/text/KStringPtrList.h"

#include <algorithm>
#include <new>

CKStringPtrList::iterator CKStringPtrList::FindExact(std::string_view text)
{
    return std::find(begin(), end(), text);
}

CKStringPtrList::const_iterator CKStringPtrList::FindExact(std::string_view text) const
{
    return std::find(begin(), end(), text);
}

bool CKStringPtrList::AddHeadCopy(std::string_view text)
{
    try {
        emplace_front(text);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CKStringPtrList::AddTailCopy(std::string_view text)
{
    try {
        emplace_back(text);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
