#pragma once

// moc cannot read the standard library's concepts that the date header brings in.
#ifndef Q_MOC_RUN
#include "foundation/SeriesNotice.h"
#endif

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace dialogs {

// An open sheet that wants the program's change notices while it lives. The notices may come on
// any thread (a listener only records them); ApplyPendingUpdates comes on the main thread.
class DataChangeListener {
public:
    virtual ~DataChangeListener() = default;
    virtual void OnSeriesChanged(const foundation::SeriesNotice& notice) { (void)notice; }
    virtual void OnFieldChanged(const foundation::FieldNotice& notice) { (void)notice; }
    virtual void ApplyPendingUpdates() {}
};

// Where open sheets register for the program's change notices (and leave again before they
// close). Hosts that offer the notices derive from it (virtually, as the other roles); headless
// nothing is ever told.
class ChangeNotices {
public:
    virtual ~ChangeNotices() = default;
    virtual void AddChangeListener(DataChangeListener* listener) { (void)listener; }
    virtual void RemoveChangeListener(DataChangeListener* listener) { (void)listener; }
};

// Field notices a listener records on any thread until the main thread takes them: one entry per
// field, its flags joined, so that notices of one field that come together are one look-up there.
class FieldNoticeRecord {
public:
    using Notices = std::vector<std::pair<long, unsigned>>;
    void Add(long fieldId, unsigned flags)
    {
        const std::lock_guard lock(m_mutex);
        const auto pending = std::find_if(m_notices.begin(), m_notices.end(),
                                          [fieldId](const auto& notice) { return notice.first == fieldId; });
        if (pending != m_notices.end())
            pending->second |= flags;
        else
            m_notices.emplace_back(fieldId, flags);
    }
    // The notices recorded so far, in the order their fields first came; the record is empty after.
    Notices Take()
    {
        Notices taken;
        const std::lock_guard lock(m_mutex);
        taken.swap(m_notices);
        return taken;
    }

private:
    std::mutex m_mutex;
    Notices m_notices; // under m_mutex
};

} // namespace dialogs
