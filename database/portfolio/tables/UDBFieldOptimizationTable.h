#pragma once

#include "database/common/DatabaseBases.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string_view>

class CUDBDatabase;

// The table "Field Optimization": the division of a field's data for optimisation and training,
// a date range with the shares held back for cross-validation and testing.
class CUDBFieldOptimizationTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kStartDate = "[Start Date]";
    static constexpr const char* kEndDate = "[End Date]";
    static constexpr const char* kCrossValPercent = "[CrossVal Percent]";
    static constexpr const char* kTestingPercent = "[Testing Percent]";
    static constexpr const char* kFlags = "[Flags]";

    explicit CUDBFieldOptimizationTable(CUDBDatabase* database);

    void CreateFields() override;
};

// The record set of "Field Optimization"; it writes the data-division lines of the field
// definition text.
class CUDBFieldOptimizationSet : public CUDBRecordSet {
public:
    explicit CUDBFieldOptimizationSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    void CopyValues(const CUDBFieldOptimizationSet& other);

    void WriteText(std::ostream& out) const;
    // One line into the members; false for a keyword it does not know or a value it cannot read.
    // A record without " T_DATES: " has zero dates: ReadText clears them first.
    bool ReadTextLine(std::string_view line);
    bool ReadText(std::istream& in);

    static constexpr const char* kTextDates = " T_DATES: ";
    static constexpr const char* kTextCrossVal = " T_CROSSVAL: ";
    static constexpr const char* kTextTesting = " T_TESTING: ";
    static constexpr const char* kTextOptFlags = " T_OPTFLAGS: ";

    std::int32_t m_fieldID;
    foundation::DateTime m_start;
    foundation::DateTime m_end;
    short m_crossValPercent;
    short m_testingPercent;
    std::int32_t m_flags;
};
