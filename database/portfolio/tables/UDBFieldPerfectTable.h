#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string_view>

class CUDBDatabase;

// The table "Field Perfect": the settings of an optimal-signal field, one row per field: the
// look-ahead, the least profit and largest drawdown of a trade, the kind of signal and a noise
// level.
class CUDBFieldOptimalTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kLeadSize = "[Lead Size]";
    static constexpr const char* kMinimumProfit = "[Minimum Profit]";
    static constexpr const char* kMaximumDrawdown = "[Maximum Drawdown]";
    static constexpr const char* kNoise = "[Noise]";
    static constexpr const char* kType = "[Type]";
    // Only in the layout of old files.
    static constexpr const char* kInvestment = "[Investment]";
    static constexpr const char* kCommission = "[Commission]";

    explicit CUDBFieldOptimalTable(CUDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Field Perfect"; it writes the O_ lines of the field definition text.
class CUDBFieldOptimalSet : public CUDBRecordSet {
public:
    explicit CUDBFieldOptimalSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    void CopyValues(const CUDBFieldOptimalSet& other);

    void WriteText(std::ostream& out) const;
    // One line into the members; false for a keyword it does not know or a bad number. A record
    // without O_MAXDRAWDOWN has no limit and one without O_NOISE no noise: ReadText sets both first.
    bool ReadTextLine(std::string_view line);
    bool ReadText(std::istream& in);

    static constexpr const char* kTextLead = " O_LEAD: ";
    static constexpr const char* kTextMinProfit = " O_MINPROFIT: ";
    static constexpr const char* kTextMaxDrawdown = " O_MAXDRAWDOWN: ";
    static constexpr const char* kTextType = " O_TYPE: ";
    static constexpr const char* kTextNoise = " O_NOISE: ";

    // "[Type]": the kind in the low four bits (4 or 8); with kTypePriceAmounts, profit and
    // drawdown are price amounts instead of percentages.
    static constexpr short kTypePriceAmounts = 0x100;

    std::int32_t m_fieldID;
    short m_leadSize;
    double m_minimumProfit;
    double m_maximumDrawdown; // the missing value: no limit
    short m_type;
    double m_noise;
};

// A record set over "Field Perfect" in the layout of old portfolio files, with the investment and
// commission that the upgrade moves into a trading style.
class CUDBFieldOptimalSet_From_1_1 : public CUDBRecordSet {
public:
    explicit CUDBFieldOptimalSet_From_1_1(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_fieldID;
    short m_leadSize;
    double m_minimumProfit;
    short m_type;
    double m_noise;
    double m_investment;
    double m_commission;
};
