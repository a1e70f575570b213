#pragma once

// The data sources as the windows read them: copies of their rows, and the rules over a copy
// that decide where the windows offer a source.

#include "foundation/time/Period.h"

#include <cstdint>
#include <functional>
#include <string>

namespace database {

// A "Data Sources" row.
struct DataSourceRow {
    // Capability bits of "[Flags]".
    static constexpr std::int32_t kFlagNeedsLogin = 0x1;
    static constexpr std::int32_t kFlagNeedsServer = 0x10;
    static constexpr std::int32_t kFlagEndOfDay = 0x100;
    static constexpr std::int32_t kFlagIntraday = 0x200;
    static constexpr std::int32_t kFlagIntradayAlt = 0x800; // streams intraday bars (and serves intraday requests)
    static constexpr std::int32_t kFlagWeekly = 0x1000;
    static constexpr std::int32_t kFlagMonthly = 0x2000;
    static constexpr std::int32_t kFlagExternalDownloader = 0x10000;        // data come through an outside program
    static constexpr std::int32_t kFlagStreamingBarsFromHistory = 0x100000; // streaming bars are formed from history
    static constexpr std::int32_t kFlagBuiltIn = 0x10000000;
    static constexpr std::int32_t kFlagDiagnosticOnly = 0x20000000; // offered in the diagnostic mode only
    static constexpr std::int32_t kFlagsKeptOnRefresh = 0xF00000;
    // What a series without a source ("Manual Entry or Files") can hold.
    static constexpr std::int32_t kManualSourceFlags = kFlagIntraday | kFlagEndOfDay;

    // Request kinds of IsUsableFor: the kind bits of the periods asked for.
    static constexpr std::int32_t kRequestIntraday = foundation::kPeriodIntradayBit;
    static constexpr std::int32_t kRequestEndOfDay = foundation::kPeriodEndOfDayBit;

    long dataSourceId = 0;
    std::string name;
    std::string notes;
    std::int32_t flags = 0;
    std::string server;
    std::string linkForInfo;
    std::string linkForSignup;
    short delayForEod = 0;
};

// Whether the source serves a request of these kinds (0: any); the solution service only when
// allowed. A kind with both bits is served by either capability.
bool IsUsableFor(const DataSourceRow& source, std::int32_t requestKinds, bool allowSolutionService);
// Whether the source is ready for use: an account when it needs a login (hasAccount answers for
// the source's id, and is asked only then), a server when it needs one.
bool IsConfigured(const DataSourceRow& source, const std::function<bool(long sourceId)>& hasAccount);
// The same with the accounts the program has stored.
bool IsConfigured(const DataSourceRow& source);

// What starting to stream asks of the portfolio besides a configured streaming source: whether it
// has an intraday series, and whether one of those takes part in streaming.
struct IntradaySeriesPresence {
    bool intraday = false;
    bool streaming = false;
};

} // namespace database
