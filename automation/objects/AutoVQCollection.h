#pragma once

#include "automation/AutoResult.h"
#include "automation/objects/AutoIndex.h"
#include "automation/objects/AutoVQObject.h"
#include "automation/objects/EnumVariant.h"
#include "automation/objects/RowExists.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace automation {

// A list handed to a client: a snapshot of ready-made item objects in a fixed-capacity array with
// 1 as its first index. The owner gives the capacity once (Initialize) and appends the items;
// after that the collection never reads the database for its contents (lookups by name do).
template <typename Item> class CAutoVQCollection : public CAutoVQObject {
public:
    using ItemPtr = std::shared_ptr<Item>;
    // What an item index may be besides a number.
    enum class Lookup { NumberOnly, Name, Date };

    CAutoVQCollection(AutoClassId classId, Lookup lookup) : m_classId(classId), m_lookup(lookup) {}

    AutoClassId ClassId() const override { return m_classId; }
    long BoundId() const override { return 0; }

    HRESULT get_Item(const AutoIndex& index, ItemPtr& item)
    {
        item.reset();
        switch (index.type) {
        case AutoIndex::Type::I2:
        case AutoIndex::Type::I4:
        case AutoIndex::Type::Int: {
            const long long n =
                index.type == AutoIndex::Type::I2 ? static_cast<std::int16_t>(index.integer & 0xFFFF) : index.integer;
            if (n < m_lowerBound || n >= m_lowerBound + Count())
                return E_SUBSCRIPT_OUT_OF_RANGE;
            item = m_items[static_cast<std::size_t>(n - m_lowerBound)];
            return S_OK;
        }
        case AutoIndex::Type::Text:
            // A name longer than any stored one is refused before the search.
            if (m_lookup == Lookup::Name)
                return FitsColumn(index.text, kMaxSoughtNameLength)
                           ? FindByName(index.text, item)
                           : RefuseArgument("index", "the name is longer than " + std::to_string(kMaxSoughtNameLength) +
                                                         " characters, which no item has");
            break;
        case AutoIndex::Type::Date:
            if (m_lookup == Lookup::Date)
                return FindByDate(index.number, item);
            break;
        default:
            break;
        }
        return RefuseArgument("index", m_lookup == Lookup::Name   ? "this collection takes a number or a name"
                                       : m_lookup == Lookup::Date ? "this collection takes a number or a date"
                                                                  : "this collection takes a number");
    }

    HRESULT get_Count(long& count) const
    {
        count = Count();
        return S_OK;
    }

    // Stores the item after the last one; a full collection (or one without array) refuses it.
    HRESULT Append(ItemPtr item)
    {
        if (!m_hasArray)
            return E_FAIL;
        if (Count() >= m_capacity)
            return DISP_E_BADINDEX;
        m_items.push_back(std::move(item));
        return S_OK;
    }

    HRESULT Initialize(long capacity)
    {
        m_items.clear();
        m_lowerBound = 1;
        if (capacity < 0)
            return E_FAIL;
        m_capacity = capacity;
        m_items.reserve(static_cast<std::size_t>(capacity));
        m_hasArray = true;
        return S_OK;
    }

    HRESULT Remove(long index)
    {
        if (!m_hasArray || index < m_lowerBound || index >= m_lowerBound + Count())
            return E_FAIL;
        m_items.erase(m_items.begin() + (index - m_lowerBound));
        return S_OK;
    }

    HRESULT get__NewEnum(std::shared_ptr<CEnumVariant<Item>>& enumerator) const
    {
        enumerator.reset();
        if (!m_hasArray)
            return E_FAIL;
        enumerator = std::make_shared<CEnumVariant<Item>>(m_items, m_lowerBound);
        return S_OK;
    }

    virtual HRESULT FindByName(const std::string& name, ItemPtr& item)
    {
        (void)name;
        item.reset();
        return RefuseArgument("name", "this collection is not searched by name");
    }
    virtual HRESULT FindByDate(double date, ItemPtr& item)
    {
        (void)date;
        item.reset();
        return RefuseArgument("date", "this collection is not searched by date");
    }

    // The items in order (the adaptors hand them out as object paths).
    const std::vector<ItemPtr>& Items() const { return m_items; }

protected:
    // The first item at a date of the client's (FindByDate): E_INVALIDARG for the empty date, E_FAIL
    // at an item whose dates cannot be read (`at` answers nothing), 0x800A0009 when no item is at it.
    template <typename At> HRESULT FindItemAtDate(double date, ItemPtr& item, At at) const
    {
        item.reset();
        if (date == 0.0)
            return RefuseArgument("date", "0.0 names no date");
        for (const ItemPtr& candidate : m_items) {
            const std::optional<bool> found = candidate ? at(*candidate, date) : std::nullopt;
            if (!found)
                return E_FAIL;
            if (*found) {
                item = candidate;
                return S_OK;
            }
        }
        return E_SUBSCRIPT_OUT_OF_RANGE;
    }

    // The first item bound to the id: S_OK, or 0x800A0009 when no item is.
    HRESULT FindItemById(long id, ItemPtr& item) const
    {
        item.reset();
        for (const ItemPtr& candidate : m_items)
            if (candidate && candidate->BoundId() == id) {
                item = candidate;
                return S_OK;
            }
        return E_SUBSCRIPT_OUT_OF_RANGE;
    }

    // The first item bound to any of the ids (ids in no particular order).
    HRESULT FindItemByIds(const std::vector<long>& ids, ItemPtr& item) const
    {
        item.reset();
        for (const ItemPtr& candidate : m_items)
            for (const long id : ids)
                if (candidate && candidate->BoundId() == id) {
                    item = candidate;
                    return S_OK;
                }
        return E_SUBSCRIPT_OUT_OF_RANGE;
    }

private:
    long Count() const { return static_cast<long>(m_items.size()); }

    AutoClassId m_classId;
    Lookup m_lookup;
    bool m_hasArray = false;
    long m_capacity = 0;
    long m_lowerBound = 1;
    std::vector<ItemPtr> m_items;
};

} // namespace automation
