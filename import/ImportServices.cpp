#include "import/ImportServices.h"

#include "foundation/AppServices.h"

#include <atomic>

namespace import {

namespace {
std::atomic<SymbolLookup*> g_lookup{nullptr};
std::atomic<ImportEventSink*> g_events{nullptr};
} // namespace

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
    if (ImportEventSink* sink = g_events.load())
        sink->FireImportEvent(code, dataId, date);
}

std::string NoticeDate(const foundation::DateTime& date)
{
    constexpr unsigned kImportDateFlags = 16;
    return foundation::App().FormatDate(date, kImportDateFlags);
}

} // namespace import
