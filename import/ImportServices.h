#pragma once

#include "foundation/time/DateTime.h"

#include <string>

class CUDBDataTradingData;

namespace import {

// What the import needs of the symbol database: a security's name and market type, and the
// trading settings of a new series. The program installs the symbol database's implementation;
// without one nothing is known (names fall back to the ticker, settings stay cleared).
class SymbolLookup {
public:
    virtual ~SymbolLookup() = default;
    // The security's name, empty when unknown; the market type is updated when known.
    virtual std::string LookupSymbol(const std::string& ticker, short& marketType, long exchangeId,
                                     long dataSourceId) = 0;
    // Fills the settings; true when the symbol database had them.
    virtual bool LookupTradingSettings(short marketType, const std::string& ticker, long dataSourceId,
                                       CUDBDataTradingData& settings) = 0;
};

// The installed lookup (not owned), or nullptr.
SymbolLookup* GetSymbolLookup();
SymbolLookup* InstallSymbolLookup(SymbolLookup* lookup);

// The automation event of the import: code, series id and date (codes 0 to 15 of the import).
class ImportEventSink {
public:
    virtual ~ImportEventSink() = default;
    virtual void FireImportEvent(int code, long dataId, double date) = 0;
};
// The event that the import queue has run empty: the last import of the queue is ending.
constexpr int kEventImportOver = 0;
ImportEventSink* GetImportEventSink();
ImportEventSink* InstallImportEventSink(ImportEventSink* sink);
void FireImportEvent(int code, long dataId, double date);

// The new series an import is writing, from the commit of its row until its fields and values are
// in: clients find a series only once it is whole. Any thread.
void BeginSeriesCreation(long dataId);
void EndSeriesCreation(long dataId);
bool IsSeriesBeingCreated(long dataId);

// A date in a notice of the import: the user's date format, with the time when not midnight.
std::string NoticeDate(const foundation::DateTime& date);

} // namespace import
