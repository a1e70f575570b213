#pragma once

#include <list>
#include <string>
#include <string_view>

// A list of texts that owns its elements. Positions (iterators) stay valid while other elements
// are added or removed, so callers may keep one while they edit the list.
class CKStringPtrList : public std::list<std::string> {
public:
    using std::list<std::string>::list;

    // The first element equal to text (case-sensitive); end() when there is none.
    iterator FindExact(std::string_view text);
    const_iterator FindExact(std::string_view text) const;
    // Add a copy of text; false when no memory is left for it.
    bool AddHeadCopy(std::string_view text);
    bool AddTailCopy(std::string_view text);
};
