/*
 * Declares how trading styles are stored: a table class that builds and upgrades the columns, and
 * a record set whose members hold the values of one row. Both go by the column name constants
 * below, so the spelling of a column is kept in one place. A row gets its values from SetDefaults,
 * from FromRecord or, through DoFieldExchange, from the database, and SetDefaultOptimizationRanges
 * resets just the optimisation part of it. The number of fitness columns follows
 * CUDBTradingStyleData.
 */
#pragma once

#include "database/common/DatabaseBases.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>
#include <string>

class CUDBDatabase;

// The table "Trading Styles": one row per trading style, shared or private to a field. Its
// trading-field and fitness entries live in "Trading Fields" and "Trading Fitness".
class CUDBTradingStylesTable : public CUDBTable {
public:
    explicit CUDBTradingStylesTable(CKDBDatabase* database);

    // The key is set up apart from the other columns, by an override that CUDBTradingUsageTable
    // does without.
    void CreateKeyFields() override;
    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The rows of "Trading Styles". The column names are shared with the table class and the loader.
class CUDBTradingStylesSet : public CUDBRecordSet {
public:
    // Taken from the record type, so a change of the count there resizes the two name arrays and
    // the two value arrays here together.
    static constexpr int kFitnessPairs = CUDBTradingStyleData::kFitnessPairs;

    // The brackets belong to the names: DAO's SQL needs them around a name that contains spaces.
    // The text has to match the column in existing databases, so changing it takes an upgrade step
    // as well.
    static constexpr const char* kTradingStyleId = "[Trading Style ID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kInvestment = "[Investment]";
    static constexpr const char* kCommissionMinimum = "[Commission Minimum]";
    static constexpr const char* kCommissionPercent = "[Commission Percent]";
    static constexpr const char* kDefaultLimit = "[Default Limit]";
    static constexpr const char* kDefaultStop = "[Default Stop]";
    static constexpr const char* kDefaultStopProfit = "[Default Stop Profit]";
    static constexpr const char* kDefaultStopLength = "[Default Stop Length]";
    static constexpr const char* kSlippage = "[Slippage]";
    static constexpr const char* kBenchmarkId = "[Benchmark ID]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kIntradayEnterStart = "[Intraday Enter Start]";
    static constexpr const char* kIntradayEnterEnd = "[Intraday Enter End]";
    static constexpr const char* kIntradayExitTime = "[Intraday Exit Time]";
    static constexpr const char* kMarketType = "[Market Type]";
    static constexpr const char* kPositionSize = "[Position Size]";
    static constexpr const char* kLotSize = "[Lot Size]";
    static constexpr const char* kMaximumLeverage = "[Maximum Leverage]";
    static constexpr const char* kFitnessFlags = "[Fitness Flags]";
    // Index i of this array, of kFitnessMax and of the two value arrays belongs to the same pair.
    // If kFitnessPairs grew to 5 without a fifth name here, the array would still compile and its
    // last entry would be a null pointer.
    static constexpr std::array<const char*, kFitnessPairs> kFitnessMin = {"[Fitness Min 0]", "[Fitness Min 1]",
                                                                           "[Fitness Min 2]", "[Fitness Min 3]"};
    static constexpr std::array<const char*, kFitnessPairs> kFitnessMax = {"[Fitness Max 0]", "[Fitness Max 1]",
                                                                           "[Fitness Max 2]", "[Fitness Max 3]"};
    static constexpr const char* kParentFieldId = "[Parent Field ID]";
    static constexpr const char* kBaseTradingStyleId = "[Base Trading Style ID]";
    static constexpr const char* kOptimizationFlags = "[Optimization Flags]";
    static constexpr const char* kLimitOptMin = "[Limit OptMin]";
    static constexpr const char* kLimitOptMax = "[Limit OptMax]";
    static constexpr const char* kStopLossOptMin = "[Stop Loss OptMin]";
    static constexpr const char* kStopLossOptMax = "[Stop Loss OptMax]";
    static constexpr const char* kStopProfitOptMin = "[Stop Profit OptMin]";
    static constexpr const char* kStopProfitOptMax = "[Stop Profit OptMax]";
    static constexpr const char* kStopLengthOptMin = "[Stop Length OptMin]";
    static constexpr const char* kStopLengthOptMax = "[Stop Length OptMax]";

    explicit CUDBTradingStylesSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The optimisation columns of the current row to their defaults; the limit range counts in
    // points (1 to 5) when the row's offsets do.
    void SetDefaultOptimizationRanges();
    // Every column but the key from the record; [Market Type] from its stored market type.
    void FromRecord(const CUDBTradingStyleData& style);

    // None of the value members has an initializer here, so their first values have to come from
    // the constructor or SetDefaults. A new column needs its name constant, its member and its
    // line in the field exchange together.
    std::int32_t m_tradingStyleId;
    std::string m_name;
    double m_investment;
    double m_commissionMinimum;
    double m_commissionPercent;
    double m_defaultLimit;
    double m_defaultStop;
    double m_defaultStopProfit;
    short m_defaultStopLength;
    double m_slippage;
    std::int32_t m_benchmarkId;
    std::int32_t m_flags;
    foundation::DateTime m_intradayEnterStart;
    foundation::DateTime m_intradayEnterEnd;
    foundation::DateTime m_intradayExitTime;
    short m_marketType;
    double m_positionSize;
    double m_lotSize;
    short m_maximumLeverage;
    std::int32_t m_fitnessFlags;
    std::array<double, kFitnessPairs> m_fitnessMin;
    std::array<double, kFitnessPairs> m_fitnessMax;
    std::int32_t m_parentFieldId;
    std::int32_t m_baseTradingStyleId;
    std::int32_t m_optimizationFlags;
    // The optimisation bounds have the types of the default values they belong to: double for
    // limit, stop loss and stop profit, short for the stop length.
    double m_limitOptMin;
    double m_limitOptMax;
    double m_stopLossOptMin;
    double m_stopLossOptMax;
    double m_stopProfitOptMin;
    double m_stopProfitOptMax;
    short m_stopLengthOptMin;
    short m_stopLengthOptMax;
};
