#pragma once

#include "automation/AutoResult.h"

#include <memory>
#include <vector>

namespace automation {

// The enumerator of a collection: a private copy of the collection's items made when it was
// created, so it outlives the collection and does not see later changes to it.
template <typename Item> class CEnumVariant {
public:
    using ItemPtr = std::shared_ptr<Item>;

    CEnumVariant(std::vector<ItemPtr> items, long lowerBound)
        : m_items(std::move(items)), m_lowerBound(lowerBound), m_position(lowerBound)
    {
    }

    // Up to celt items from the current position; S_FALSE when fewer were left.
    HRESULT Next(unsigned long celt, std::vector<ItemPtr>& elements, unsigned long* fetched)
    {
        elements.clear();
        if (fetched)
            *fetched = 0;
        long p = m_position;
        while (p < End() && elements.size() < celt)
            elements.push_back(m_items[static_cast<std::size_t>(p - m_lowerBound)]), ++p;
        m_position = p;
        if (fetched)
            *fetched = static_cast<unsigned long>(elements.size());
        return elements.size() == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(unsigned long celt)
    {
        const long long target = static_cast<long long>(m_position) + celt;
        if (target > End()) {
            m_position = End();
            return S_FALSE;
        }
        m_position = static_cast<long>(target);
        return S_OK;
    }
    HRESULT Reset()
    {
        m_position = m_lowerBound;
        return S_OK;
    }
    HRESULT Clone(std::shared_ptr<CEnumVariant>& out) const
    {
        out = std::make_shared<CEnumVariant>(m_items, m_lowerBound);
        out->m_position = m_position;
        return S_OK;
    }

private:
    long End() const { return m_lowerBound + static_cast<long>(m_items.size()); }

    std::vector<ItemPtr> m_items;
    long m_lowerBound;
    long m_position;
};

} // namespace automation
