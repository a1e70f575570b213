#pragma once

#include "database/common/DatabaseBases.h"
#include "database/portfolio/values/UDBTradingFieldData.h"
#include "database/portfolio/values/UDBTradingUsageDateInfo.h"
#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>
#include <string>

class CUDBDatabase;

// The profit-analysis settings of fields, series and groups as portfolio files before version 24
// kept them ("Profit Options"). Newer files keep them in trading styles; the table is opened only
// for older files, whose upgrade turns every row into a trading style.
class CUDBProfitOptionsTable : public CUDBTable {
public:
    explicit CUDBProfitOptionsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Profit Options", with what a row becomes as a trading style.
class CUDBProfitOptionsSet : public CUDBRecordSet {
public:
    static constexpr const char* kDataId = "[Data ID]";
    static constexpr const char* kGroupId = "[Group ID]";
    static constexpr const char* kFieldId = "[Field ID]";
    static constexpr const char* kStartDate = "[Start Date]";
    static constexpr const char* kEndDate = "[End Date]";
    static constexpr const char* kInvestment = "[Investment]";
    static constexpr const char* kCommission = "[Commission]";
    static constexpr const char* kTradeType = "[Trade Type]";
    static constexpr const char* kBenchmarkDataId = "[Benchmark Data ID]";
    // "[Trade Field ID:i]", i = 0 to 4.
    static std::string TradeFieldColumn(int index);
    static constexpr int kTradeFields = 5;

    // "[Trade Type]": the direction in the low four bits, and the trading prices taken one bar
    // later.
    static constexpr short kTradeLong = 1;
    static constexpr short kTradeShort = 2;
    static constexpr short kTradeBoth = 3;
    static constexpr short kTradeDirectionMask = 0xF;
    static constexpr short kTradeFieldOffsetFlag = 0x1000;

    // Keywords of the same settings in old quantiset text.
    static constexpr const char* kStartDateKeyword = " SA_STARTDATE: ";
    static constexpr const char* kEndDateKeyword = " SA_ENDDATE: ";
    static constexpr const char* kInvestmentKeyword = " SA_INVESTMENT: ";
    static constexpr const char* kCommissionKeyword = " SA_COMMISSION: ";
    static constexpr const char* kTradeTypeKeyword = " SA_TRADETYPE: ";

    // Trading-style flag bits of the trade direction.
    static constexpr std::int32_t kStyleLongTrades = 0x1;
    static constexpr std::int32_t kStyleShortTrades = 0x2;

    // The settings of a trading style that a row supplies. The trading-style record takes them
    // after its reset and before its default entries are added.
    struct TradingStyleSettings {
        double investment = 0.0;
        double minimumCommission = 0.0;
        std::int32_t benchmarkDataId = 0;
        std::int32_t directionFlags = 0; // kStyleLongTrades, kStyleShortTrades; replace the style's two low bits
        CUDBTradingUsageDateInfo usageDates;
        CUDBTradingFieldsList tradingPrices; // the style's first trading-field list
    };

    explicit CUDBProfitOptionsSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The current row as trading-style settings: investment, commission, benchmark, direction,
    // usage dates, and one trading price per trade field that still names a field.
    TradingStyleSettings GetTradingStyleSettings();

    std::int32_t m_dataId = 0;
    std::int32_t m_groupId = 0;
    std::int32_t m_fieldId = 0;
    foundation::DateTime m_startDate;
    foundation::DateTime m_endDate;
    double m_investment = 0.0;
    double m_commission = 0.0;
    short m_tradeType = 0;
    std::array<std::int32_t, kTradeFields> m_tradeFieldIds{};
    std::int32_t m_benchmarkDataId = 0;

private:
    CUDBDatabase* m_udbDatabase;
    std::array<std::string, kTradeFields> m_tradeFieldColumns;
};
