#pragma once

#include "database/portfolio/series/UDBSeriesSet.h"

#include <functional>
#include <memory>
#include <vector>

class CUDBDatabase;

// The input series of one computation, in the order in which they were added, opened over one
// date range and stepped bar by bar in lockstep. The first set gives the exchange and period
// that the later sets are aligned to; every stepping set gives the bar date that the
// non-stepping sets after it follow. The list owns its sets.
class CUDBSeriesSetPtrList {
public:
    CUDBSeriesSetPtrList() = default;
    CUDBSeriesSetPtrList(const CUDBSeriesSetPtrList&) = delete;
    CUDBSeriesSetPtrList& operator=(const CUDBSeriesSetPtrList&) = delete;

    // The set of that series (or, for data id 0, of that group) with that lag (one with bit 0x8000
    // counts as 0); a new one is appended when there is none and a database is given, else null.
    CUDBSeriesSet* FindOrAddSeries(CUDBDatabase* database, long dataId, long groupId, short lag);

    // Opens every set over the range (converted into each intraday set's exchange time); the sets
    // after the first are cached. The first failure closes what was opened and is returned.
    int OpenAllRange(unsigned options, const foundation::DateTime& start, const foundation::DateTime& end,
                     foundation::TaskHandle owner);
    // One bar: stepping and lagged sets step, the others follow the last stepping set's bar.
    void StepAll();
    bool IsAtEnd();

    bool HasDifferentSeries() const;
    bool HasPendingLag() const;
    short GetMaxLag() const;
    void SelectAllColumns();
    void CloseAll();
    // Drops the sets after the first (the main one stays) that are not in use; how many went.
    std::size_t RemoveUnused(const std::function<bool(const CUDBSeriesSet*)>& inUse);

    std::size_t size() const { return m_sets.size(); }
    bool empty() const { return m_sets.empty(); }
    CUDBSeriesSet* operator[](std::size_t i) const { return m_sets[i].get(); }
    void clear() { m_sets.clear(); }

private:
    std::vector<std::unique_ptr<CUDBSeriesSet>> m_sets;
};
