#pragma once

#include <algorithm>
#include <vector>

// A list of row ids (fields, series, groups) in the order they were found. Operations that add to
// one say whether they skip ids it holds already.
using CIDList = std::vector<long>;

// Whether the list holds id.
inline bool ContainsId(const CIDList& list, long id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Appends id unless the list holds it already; true when it was appended.
inline bool AddUniqueId(CIDList& list, long id)
{
    if (ContainsId(list, id))
        return false;
    list.push_back(id);
    return true;
}
