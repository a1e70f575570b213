#pragma once

// moc cannot read the standard library's concepts that the date header brings in.
#ifndef Q_MOC_RUN
#include "foundation/SeriesNotice.h"
#endif

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace app {

// The change notices a chart or spreadsheet window records as they come (on any thread) and
// hands to its document on the main thread, in the order of their first arrival. Notices of one
// series (field, signal) and kind that come before the next hand-over are one: their change bits
// are merged and the earliest changed date is kept, so a burst of notices costs one reload and the
// queue holds no more entries than there are series and kinds.
class ViewNotices {
public:
    struct Notice {
        enum Kind { kSeries, kField, kSignal } kind;
        long id;              // the field or (for a signal) series
        long other;           // the slot of a signal notice
        unsigned flags;       // the change bits of a field notice
        double date;          // the first changed date of a field notice (0: from the start)
        long long sender = 0; // the view that made a field change (0 none); a signal notice's value
        foundation::SeriesNotice series = {}; // a series notice as it came
    };

    void Add(const foundation::SeriesNotice& notice) { Add(Notice{.kind = Notice::kSeries, .series = notice}); }
    // A field notice keeps its first date only: the windows reload from there to the end.
    void Add(const foundation::FieldNotice& notice)
    {
        Add(Notice{Notice::kField, static_cast<long>(notice.fieldId), 0, notice.flags, notice.first.Value(),
                   notice.sender});
    }
    // A field entry as the notice the windows take.
    static foundation::FieldNotice FieldOf(const Notice& notice)
    {
        return {.fieldId = notice.id, .flags = notice.flags, .first = foundation::DateTime(notice.date),
                .sender = notice.sender};
    }
    void Add(const Notice& notice)
    {
        std::lock_guard lock(m_lock);
        const Key key = notice.kind == Notice::kSeries ? Key{notice.kind, notice.series.dataId, notice.series.groupId}
                                                       : Key{notice.kind, notice.id, notice.other};
        const auto [at, added] = m_pending.try_emplace(key, m_notices.size());
        if (added) {
            m_notices.push_back(notice);
            return;
        }
        Merge(m_notices[at->second], notice);
    }
    std::vector<Notice> Take()
    {
        std::lock_guard lock(m_lock);
        m_pending.clear();
        return std::exchange(m_notices, {});
    }

private:
    using Key = std::tuple<int, long long, long long>;

    static bool NamesDates(const foundation::SeriesNotice& n)
    {
        return n.first.IsValid() && n.first.Value() != 0.0 && n.last.IsValid() && n.last.Value() != 0.0;
    }
    static void Merge(foundation::SeriesNotice& pending, const foundation::SeriesNotice& later)
    {
        pending.flags |= later.flags;
        // Both dated: the span of both; a notice that names no dates leaves the merged one none.
        if (NamesDates(pending) && NamesDates(later)) {
            pending.first = std::min(pending.first, later.first);
            pending.last = std::max(pending.last, later.last);
        } else {
            pending.first = pending.last = foundation::DateTime(0.0);
        }
        if (pending.sender != later.sender)
            pending.sender = 0;
    }
    static void Merge(Notice& pending, const Notice& later)
    {
        if (pending.kind == Notice::kSeries) {
            Merge(pending.series, later.series);
            return;
        }
        pending.flags |= later.flags;
        if (pending.kind == Notice::kSignal) {
            pending.sender = later.sender; // the signal's latest value
            return;
        }
        // A date of 0 asks for everything from the start; else the earlier one covers both.
        if (pending.date != 0.0 && (later.date == 0.0 || later.date < pending.date))
            pending.date = later.date;
        // Changes of two different senders are no window's own: every window applies them.
        if (pending.sender != later.sender)
            pending.sender = 0;
    }

    std::mutex m_lock;
    std::vector<Notice> m_notices;        // under m_lock
    std::map<Key, std::size_t> m_pending; // under m_lock: the index of each key's entry
};

} // namespace app
