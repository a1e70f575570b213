#include "files/service/ServiceItem.h"

const std::string& CServiceItem::GetKey() const
{
    static const std::string kUnknown = "(Unknown)";
    return key.empty() ? kUnknown : key;
}

const std::string& CServiceItem::GetDisplayName() const
{
    static const std::string kUnknown = "Unknown Item";
    return displayName.empty() ? kUnknown : displayName;
}

int CServiceItem::GetStepCount() const
{
    int steps = addToGroup ? 1 : 0;
    if (dataFile && needData)
        steps += 2;
    if (solutionFile)
        steps += 2;
    if (remove)
        return 1;
    if (notesFile)
        steps += 2;
    return steps;
}

int CServiceItemPtrList::GetTotalStepCount() const
{
    int total = 0;
    for (const auto& item : *this)
        total += item->GetStepCount();
    return total;
}
