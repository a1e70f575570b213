#pragma once

#include "automation/objects/AutoVQCollection.h"
#include "automation/objects/fields/AutoVQField.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace automation {

// Where a view of one input or output of a field's edit stands: the edit it shares with the field
// object, and its position in the edit's list.
class EditPosition {
public:
    // A view made detached stands at `position` until it is attached (-1: at no item).
    explicit EditPosition(int position = 0) : m_position(position) {}
    // E_FAIL for a missing edit or a negative position.
    HRESULT Attach(const FieldEditShare& edit, int position)
    {
        if (!edit || position < 0)
            return E_FAIL;
        m_edit = edit;
        m_position = position;
        return S_OK;
    }
    FieldEditShare& Share() { return m_edit; }
    const FieldEditShare& Share() const { return m_edit; }
    CFieldEdit* Edit() const { return m_edit.Get(); }
    int Position() const { return m_position; }
    // The item at the position of one of the edit's lists (inputs, outputs); null past its end.
    template <typename List> auto In(const List& items) const -> decltype(items.front().get())
    {
        return m_position >= 0 && m_position < static_cast<int>(items.size())
                   ? items[static_cast<std::size_t>(m_position)].get()
                   : nullptr;
    }

private:
    FieldEditShare m_edit;
    int m_position;
};

// Appends a view of each of the first `count` positions of the edit to a collection sized for
// them. `make` gives a new view, or null when the edit's kind takes none; every view that cannot be
// made, attached or appended makes the answer E_FAIL, and the others are there all the same.
template <typename Item, typename Make>
HRESULT AppendViews(CAutoVQCollection<Item>& collection, const FieldEditShare& edit, long count, Make make)
{
    HRESULT result = S_OK;
    for (long i = 0; i < count; ++i) {
        std::shared_ptr<Item> item = make();
        if (!item || Failed(item->Attach(edit, static_cast<int>(i))) || Failed(collection.Append(item)))
            result = E_FAIL;
    }
    return result;
}

// Sizes a collection of views anew for `wanted` positions of the edit: the views it holds keep their
// places and are attached again, a missing one is made by `make` (null: E_FAIL, the edit's kind takes
// no new views). Stops at the first failure.
template <typename Item, typename Make>
HRESULT ReattachViews(CAutoVQCollection<Item>& collection, const FieldEditShare& edit, long wanted, Make make)
{
    const std::vector<std::shared_ptr<Item>> kept = collection.Items();
    collection.Initialize(wanted);
    for (long i = 0; i < wanted; ++i) {
        std::shared_ptr<Item> item = i < static_cast<long>(kept.size()) ? kept[static_cast<std::size_t>(i)] : nullptr;
        if (!item && !(item = make()))
            return E_FAIL;
        if (Failed(item->Attach(edit, static_cast<int>(i))) || Failed(collection.Append(item)))
            return E_FAIL;
    }
    return S_OK;
}

// A collection of views that a field object keeps for its life and fills again whenever the field
// holds another edit than it was filled from (after Unload or a reload).
template <typename Collection> class FollowingViews {
public:
    // The collection for the edit, made by `make` on first use. A failed first filling answers
    // E_FAIL; a failed refill too when refillCounts.
    template <typename Make>
    HRESULT For(const FieldEditShare& edit, Make make, bool refillCounts, std::shared_ptr<Collection>& out)
    {
        if (!m_views || m_viewed != edit.Get()) {
            const bool fresh = !m_views;
            if (fresh)
                m_views = make();
            m_viewed = edit.Get();
            if (Failed(m_views->Initialize(edit)) && (fresh || refillCounts))
                return E_FAIL;
        }
        out = m_views;
        return S_OK;
    }
    // Brings the collection, when there is one, in line with the edit it was filled from; with
    // sameEdit only while the field still holds that edit.
    void Refresh(const CFieldEdit* current, bool sameEdit)
    {
        if (m_views && (!sameEdit || m_viewed == current))
            m_views->Refresh();
    }

private:
    std::shared_ptr<Collection> m_views;
    const CFieldEdit* m_viewed = nullptr; // the edit the collection was filled from (compared only)
};

} // namespace automation
