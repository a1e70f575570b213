#pragma once

#include "database/common/IDList.h"
#include "foundation/SeriesNotice.h"
#include "views/panes/portfolio/PortfolioTreeTypes.h"

#include <atomic>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace views {

// A set of ids that is asked for membership on every cell: hashed, not searched.
using IdSet = std::unordered_set<long>;
using ::AddUniqueId;
using ::ContainsId;
inline bool ContainsId(const IdSet& set, long id)
{
    return set.count(id) > 0;
}
inline bool AddUniqueId(IdSet& set, long id)
{
    return set.insert(id).second;
}

// What the portfolio tree shares with the threads that announce changes: the id lists, the value
// cache and the streaming cells, guarded by the pane's global lock (16), and the flags, which are
// atomics. The notice handlers only record here; the tree applies the records on the main thread.
// When the lock cannot be taken a handler marks a rebuild instead of losing the change.
class CPortfolioNotices {
public:
    // The pane's global lock for one list or map operation; never held across database access.
    class Lock {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        explicit operator bool() const { return m_held; }

    private:
        bool m_held = false;
    };
    static constexpr int kGlobalLock = 16;

    // The sender value by which the tree recognises its own changes.
    void SetOwnSender(long long sender) { m_ownSender = sender; }
    // Whether a data source streams the series (the program's answer; none: never).
    void SetStreamingQuery(std::function<bool(long)> query) { m_isStreaming = std::move(query); }
    bool IsSeriesStreaming(long dataId) const { return m_isStreaming && m_isStreaming(dataId); }

    // ---- the notice handlers (any thread) ----
    void OnSeriesChanged(const foundation::SeriesNotice& notice);
    void OnFieldChangeNotice(long fieldId, int flags);
    void OnSignalFieldChanged(long kind, long dataId);
    // The list part of the processing-state notice of streaming starting (5) or stopping (6);
    // the intraday series to refresh are given for 6.
    void OnStreamingState(int code, const std::vector<long>& intradaySeries);

    // ---- flags ----
    std::atomic<bool> m_rebuildNeeded{false};
    std::atomic<bool> m_rootChanged{false};
    std::atomic<bool> m_structuralRebuild{false};

    // ---- under the lock ----
    IdSet m_pendingSeries;
    IdSet m_streamingSeries;
    IdSet m_shownFields;
    IdSet m_displayFields;
    IdSet m_signalSeries[3]; // primary (10), secondary (11), service (12)
    CIDList m_changedFields;
    CIDList m_restructuredFields;
    std::unordered_map<long, CDisplayFieldData> m_values;
    std::vector<CDisplayTickData> m_ticks;

    // The signal-series list of a kind (10 to 12, either sign), or null.
    IdSet* SignalList(long kind);
    // Every entry of the series (its value cells and its row entry).
    void DeleteSeriesEntries(long dataId);
    // Whether anything waits for ApplyPendingUpdates.
    bool HasWork();

private:
    long long m_ownSender = 0;
    std::function<bool(long)> m_isStreaming;
};

} // namespace views
