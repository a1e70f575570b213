#pragma once

#include <mutex>
#include <utility>
#include <vector>

namespace app {

// The change notices a chart or spreadsheet window records as they come (on any thread) and
// hands to its document on the main thread, in their order.
class ViewNotices {
public:
    struct Notice {
        enum Kind { kSeries, kField, kSignal } kind;
        long id;              // the series, field or (for a signal) series
        long other;           // the group of a series notice, the slot of a signal notice
        unsigned flags;       // the change bits
        double date;          // the first changed date of a field notice
        long long sender = 0; // the view that made the change (0 none); a signal notice's value
    };

    void Add(const Notice& notice)
    {
        std::lock_guard lock(m_lock);
        m_notices.push_back(notice);
    }
    std::vector<Notice> Take()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_notices, {});
    }

private:
    std::mutex m_lock;
    std::vector<Notice> m_notices;
};

} // namespace app
