#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <string>

class CUDBDatabase;

// A table "Field Progress:" + field ID + suffix: the numeric progress of one prediction's training
// ("_L" the learning curve, "_T" and "_S" further per-step results), made on demand and dropped
// with the field. Field ID -1 names the tables of a prediction while it runs.
class CUDBFieldProgressTable : public CUDBTable {
public:
    static constexpr const char* kIndex = "[Index]";
    static constexpr const char* kValue1 = "[Value 1]";
    static constexpr const char* kValue2 = "[Value 2]";
    static constexpr const char* kValue3 = "[Value 3]";
    static constexpr const char* kLearningSuffix = "_L";
    static constexpr const char* kTestingSuffix = "_T";
    static constexpr const char* kSignalSuffix = "_S";

    CUDBFieldProgressTable(CUDBDatabase* database, long fieldId, const std::string& suffix);

    static std::string TableName(long fieldId, const std::string& suffix);

    void CreateFields() override;
    // Gives an existing table its primary index "Index" (tables of old files had none). Failures
    // are reported and swallowed; a missing table is left alone.
    void CreatePrimaryIndex();
};

// The record set of one progress table.
class CUDBFieldProgressSet : public CUDBRecordSet {
public:
    CUDBFieldProgressSet(CUDBDatabase* database, long fieldId, const std::string& suffix);
    ~CUDBFieldProgressSet() override;

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    long GetFieldID() const { return m_ownerFieldID; }
    const std::string& GetSuffix() const { return m_suffix; }

    std::int32_t m_index; // epoch from 1; -1 the summary row
    double m_value1;
    double m_value2;
    double m_value3;

private:
    long m_ownerFieldID;
    std::string m_suffix;
};
