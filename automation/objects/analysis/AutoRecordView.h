#pragma once

#include "automation/AutoResult.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace automation {

// A read-only view of one record of a run's shared record list (a signal analysis' bars or
// trades). It shares the list, so a later run (which makes a new list) never leaves it pointing
// at freed records. Unattached, or past the list's end, every read answers E_FAIL and leaves its
// value alone. The list type needs to be complete only where the views are read.
template <typename RecordList, typename RecordType> class AutoRecordView {
public:
    using List = std::shared_ptr<const RecordList>;

    // E_FAIL without a record at the index (stored all the same).
    HRESULT Attach(List list, std::size_t index)
    {
        m_list = std::move(list);
        m_index = index;
        return Record() ? S_OK : E_FAIL;
    }

    // A collection of one view per record of the list, in list order.
    template <typename Collection, typename View> static std::shared_ptr<Collection> ViewsOf(const List& list)
    {
        auto collection = std::make_shared<Collection>();
        const std::size_t count = list ? list->size() : 0;
        collection->Initialize(static_cast<long>(count));
        for (std::size_t i = 0; i < count; ++i) {
            auto view = std::make_shared<View>();
            view->Attach(list, i);
            collection->Append(std::move(view));
        }
        return collection;
    }

protected:
    const RecordType* Record() const { return m_list && m_index < m_list->size() ? &(*m_list)[m_index] : nullptr; }
    template <typename Value, typename Read> HRESULT Get(Value& out, Read&& read) const
    {
        const RecordType* record = Record();
        if (!record)
            return E_FAIL;
        out = static_cast<Value>(read(*record));
        return S_OK;
    }

private:
    List m_list;
    std::size_t m_index = 0;
};

} // namespace automation
