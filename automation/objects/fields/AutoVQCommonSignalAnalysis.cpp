/*
 * Finds a statistic by its name in any letter case, going through the items in order so that the
 * first match wins.
 */
#include "automation/objects/fields/AutoVQCommonSignalAnalysis.h"

#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>

namespace automation {

HRESULT CAutoVQCommonSignalAnalysisCollection::FindByName(const std::string& name, ItemPtr& item)
{
    item.reset();
    const std::string wanted = foundation::Lower(name);
    if (wanted.empty())
        return RefuseArgument("name", "is empty");
    for (const ItemPtr& candidate : Items()) {
        std::string itemName;
        // A null item or one without a readable name ends the search, even if a later item would
        // match.
        if (!candidate || candidate->get_Name(itemName) != S_OK)
            return E_FAIL;
        if (foundation::Lower(itemName) == wanted) {
            item = candidate;
            return S_OK;
        }
    }
    return E_SUBSCRIPT_OUT_OF_RANGE;
}

} // namespace automation
