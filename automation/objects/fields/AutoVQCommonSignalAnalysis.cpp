#include "automation/objects/fields/AutoVQCommonSignalAnalysis.h"

#include <algorithm>
#include <cctype>

namespace automation {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

HRESULT CAutoVQCommonSignalAnalysisCollection::FindByName(const std::string& name, ItemPtr& item)
{
    item.reset();
    const std::string wanted = Lower(name);
    if (wanted.empty())
        return E_INVALIDARG;
    for (const ItemPtr& candidate : Items()) {
        std::string itemName;
        if (!candidate || candidate->get_Name(itemName) != S_OK)
            return E_FAIL;
        if (Lower(itemName) == wanted) {
            item = candidate;
            return S_OK;
        }
    }
    return E_SUBSCRIPT_OUT_OF_RANGE;
}

} // namespace automation
