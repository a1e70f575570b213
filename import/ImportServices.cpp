/*
 * Holds process-wide import state: two replaceable pointers, swapped atomically, and a
 * mutex-guarded list of series still being written. An import brackets the writing of a series
 * with a begin and an end call, and readers ask in between. Without an installed sink, events are
 * dropped.
 */
#include "import/ImportServices.h"

#include "foundation/AppServices.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace import {

namespace {
std::atomic<SymbolLookup*> g_lookup{nullptr};
std::atomic<ImportEventSink*> g_events{nullptr};
std::mutex g_creatingMutex;
std::vector<long> g_creating; // one entry per import writing the series
} // namespace

void BeginSeriesCreation(long dataId)
{
    const std::lock_guard lock(g_creatingMutex);
    g_creating.push_back(dataId);
}

void EndSeriesCreation(long dataId)
{
    const std::lock_guard lock(g_creatingMutex);
    // Removes one entry only: with 7 begun twice, one end leaves 7 still being created. An id that
    // is not listed is ignored.
    if (const auto found = std::find(g_creating.begin(), g_creating.end(), dataId); found != g_creating.end())
        g_creating.erase(found);
}

bool IsSeriesBeingCreated(long dataId)
{
    const std::lock_guard lock(g_creatingMutex);
    return std::find(g_creating.begin(), g_creating.end(), dataId) != g_creating.end();
}

SymbolLookup* GetSymbolLookup()
{
    return g_lookup.load();
}

SymbolLookup* InstallSymbolLookup(SymbolLookup* lookup)
{
    return g_lookup.exchange(lookup);
}

ImportEventSink* GetImportEventSink()
{
    return g_events.load();
}

ImportEventSink* InstallImportEventSink(ImportEventSink* sink)
{
    return g_events.exchange(sink);
}

void FireImportEvent(int code, long dataId, double date)
{
    // Loaded once, so a swap between the test and the call cannot make the pointer null.
    if (ImportEventSink* sink = g_events.load())
        sink->FireImportEvent(code, dataId, date);
}

std::string NoticeDate(const foundation::DateTime& date)
{
    constexpr unsigned kImportDateFlags = 16;
    return foundation::App().FormatDate(date, kImportDateFlags);
}

} // namespace import
