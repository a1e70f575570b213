#pragma once

#include "database/common/DatabaseBases.h"
#include "database/portfolio/PortfolioRows.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <string>

// The catalogue of the portfolio's data series ("Data"): one row per series with its name,
// ticker, periodicity, bar span, flags, last import file, signal fields, data source, exchange
// and base-currency series. Its "[Data ID]" is the data id used by every other table.
class CUDBDataTable : public CUDBTable {
public:
    explicit CUDBDataTable(CKDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Data".
class CUDBDataSet : public CUDBRecordSet {
public:
    // Column names.
    static constexpr const char* kDataId = "[Data ID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kTicker = "[Ticker]";
    static constexpr const char* kPeriodFlags = "[Period Flags]";
    static constexpr const char* kStartDate = "[Start Date]";
    static constexpr const char* kEndDate = "[End Date]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kLastFilePath = "[Last File Path]";
    static constexpr const char* kLastFileTime = "[Last File Time]";
    static constexpr const char* kLastFileType = "[Last File Type]";
    static constexpr const char* kSignalPrimary = "[Signal Primary]";
    static constexpr const char* kSignalSecondary = "[Signal Secondary]";
    static constexpr const char* kSignalService = "[Signal Service]";
    static constexpr const char* kDataSourceId = "[Data Source ID]";
    static constexpr const char* kExchangeId = "[Exchange ID]";
    static constexpr const char* kBaseConversionDataId = "[Base Conversion Data ID]";

    // Flag bits of "[Flags]" and values of "[Last File Type]" (PortfolioRows.h).
    static constexpr std::int32_t kFlagStreaming = database::SeriesRow::kFlagStreaming;
    static constexpr std::int32_t kFlagUpdateWithGroup = database::SeriesRow::kFlagUpdateWithGroup;
    static constexpr std::int32_t kFlagUpdateEndOfDay = database::SeriesRow::kFlagUpdateEndOfDay;
    static constexpr std::int32_t kFlagGroupUpdatePending = database::SeriesRow::kFlagGroupUpdatePending;
    static constexpr std::int32_t kFlagServiceSeries = database::SeriesRow::kFlagServiceSeries;
    static constexpr short kLastFileText = database::SeriesRow::kLastFileText;
    static constexpr short kLastFileEndOfDay = database::SeriesRow::kLastFileEndOfDay;
    static constexpr short kLastFileMetaStock = database::SeriesRow::kLastFileMetaStock;

    explicit CUDBDataSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_dataId = 0;
    std::string m_name;
    std::string m_ticker;
    std::int32_t m_periodFlags = 0;
    foundation::DateTime m_startDate;
    foundation::DateTime m_endDate;
    std::int32_t m_flags = 0;
    std::string m_lastFilePath;
    foundation::DateTime m_lastFileTime;
    short m_lastFileType = 0;
    std::int32_t m_signalPrimary = 0;
    std::int32_t m_signalSecondary = 0;
    std::int32_t m_signalService = 0;
    std::int32_t m_dataSourceId = 0;
    std::int32_t m_exchangeId = 0;
    std::int32_t m_baseConversionDataId = 0;
    short m_type = 0;
};
