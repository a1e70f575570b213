#pragma once

#include "automation/AutoResult.h"

#include <memory>
#include <vector>

namespace automation {

class AutomationHost;

// A new object of a row bound to id by its binder (SetID or put_ID): E_FAIL, and out untouched,
// when the binder refuses the id.
template <typename Item>
HRESULT MakeBoundRow(AutomationHost& host, long id, HRESULT (Item::*bind)(long), std::shared_ptr<Item>& out)
{
    auto item = std::make_shared<Item>(host);
    if (Failed(((*item).*bind)(id)))
        return E_FAIL;
    out = std::move(item);
    return S_OK;
}

// Fills a new collection with one object per id, each bound by its binder (SetID or put_ID); the
// first failure ends the build with E_FAIL and no collection is handed out.
template <typename Collection, typename Item>
HRESULT BuildRowCollection(AutomationHost& host, long capacity, const std::vector<long>& ids,
                           HRESULT (Item::*bind)(long), std::shared_ptr<Collection>& out)
{
    out.reset();
    auto collection = std::make_shared<Collection>(host);
    if (collection->Initialize(capacity) != S_OK)
        return E_FAIL;
    for (const long id : ids) {
        auto item = std::make_shared<Item>(host);
        if (Failed(((*item).*bind)(id)) || Failed(collection->Append(item)))
            return E_FAIL;
    }
    out = std::move(collection);
    return S_OK;
}

template <typename Collection, typename Item>
HRESULT BuildRowCollection(AutomationHost& host, const std::vector<long>& ids, HRESULT (Item::*bind)(long),
                           std::shared_ptr<Collection>& out)
{
    return BuildRowCollection(host, static_cast<long>(ids.size()), ids, bind, out);
}

} // namespace automation
