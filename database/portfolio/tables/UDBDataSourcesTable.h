#pragma once

#include "database/common/DataSourceTypes.h"
#include "database/common/DatabaseBases.h"
#include "foundation/time/Period.h"

#include <array>
#include <cstdint>
#include <string>

// The origins from which data series are filled ("Data Sources"): the solution service, vendor
// feeds and files, each with a description, links, capability flags and a server. The rows are
// the program's built-in sources, written by id; a series names its source by "[Data Source ID]".
class CUDBDataSourcesTable : public CUDBTable {
public:
    explicit CUDBDataSourcesTable(CKDBDatabase* database);

    void CreateFields() override;
};

// Rows of "Data Sources", with the tests of whether a source can serve a request.
class CUDBDataSourcesSet : public CUDBRecordSet {
public:
    static constexpr const char* kDataSourceId = "[Data Source ID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kNotes = "[Notes]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kServer = "[Server]";
    static constexpr const char* kLinkForInfo = "[Link For Info]";
    static constexpr const char* kLinkForSignup = "[Link For Signup]";
    static constexpr const char* kDelayForEod = "[Delay For EOD]";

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

    explicit CUDBDataSourcesSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // Whether the current row serves a request of these kinds (0: any); source 1 only when
    // allowed. A kind with both bits is served by either capability.
    bool IsUsableFor(std::int32_t requestKinds, bool allowSolutionService) const;
    // Whether the current row is ready for use: a stored account when it needs a login, a
    // server when it needs one.
    bool IsConfigured() const;

    std::int32_t m_dataSourceId = 0;
    std::string m_name;
    std::string m_notes;
    std::int32_t m_flags = 0;
    std::string m_server;
    std::string m_linkForInfo;
    std::string m_linkForSignup;
    short m_delayForEod = 0;
};

// Month codes of futures contract symbols: 0 "?", 1 to 12 January to December, 13 "A".
inline constexpr std::array<const char*, 14> kFuturesMonthCodes = {"?", "F", "G", "H", "J", "K", "M",
                                                                   "N", "Q", "U", "V", "X", "Z", "A"};
