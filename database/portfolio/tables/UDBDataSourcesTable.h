#pragma once

#include "database/common/DataSourceTypes.h"
#include "database/common/DatabaseBases.h"
#include "database/portfolio/DataSourceRows.h"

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

    // Capability bits of "[Flags]" and request kinds: those of the row's copy.
    static constexpr std::int32_t kFlagNeedsLogin = database::DataSourceRow::kFlagNeedsLogin;
    static constexpr std::int32_t kFlagNeedsServer = database::DataSourceRow::kFlagNeedsServer;
    static constexpr std::int32_t kFlagEndOfDay = database::DataSourceRow::kFlagEndOfDay;
    static constexpr std::int32_t kFlagIntraday = database::DataSourceRow::kFlagIntraday;
    static constexpr std::int32_t kFlagIntradayAlt = database::DataSourceRow::kFlagIntradayAlt;
    static constexpr std::int32_t kFlagWeekly = database::DataSourceRow::kFlagWeekly;
    static constexpr std::int32_t kFlagMonthly = database::DataSourceRow::kFlagMonthly;
    static constexpr std::int32_t kFlagExternalDownloader = database::DataSourceRow::kFlagExternalDownloader;
    static constexpr std::int32_t kFlagStreamingBarsFromHistory =
        database::DataSourceRow::kFlagStreamingBarsFromHistory;
    static constexpr std::int32_t kFlagBuiltIn = database::DataSourceRow::kFlagBuiltIn;
    static constexpr std::int32_t kFlagDiagnosticOnly = database::DataSourceRow::kFlagDiagnosticOnly;
    static constexpr std::int32_t kFlagsKeptOnRefresh = database::DataSourceRow::kFlagsKeptOnRefresh;
    static constexpr std::int32_t kManualSourceFlags = database::DataSourceRow::kManualSourceFlags;
    static constexpr std::int32_t kRequestIntraday = database::DataSourceRow::kRequestIntraday;
    static constexpr std::int32_t kRequestEndOfDay = database::DataSourceRow::kRequestEndOfDay;

    explicit CUDBDataSourcesSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // A copy of the current row.
    database::DataSourceRow GetRow() const;
    // database::IsUsableFor and IsConfigured over the current row.
    bool IsUsableFor(std::int32_t requestKinds, bool allowSolutionService) const;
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
