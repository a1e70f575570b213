#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

class CUDBDatabase;

// Values of "[Type]" in "Field Dependency"; the walks over dependants test them as bits.
enum FieldDependencyType : short {
    kDependencyInput = 1,           // an input whose change recalculates the field
    kDependencyPredictionInput = 2, // an input of a prediction that a change does not recalculate
    kDependencyTrading = 16,        // a price the field's trading style reads
    kDependencyFixedInput = 32,     // a fixed field, or a disabled input the definition leaves out
};

// The table "Field Dependency": which fields and data series a field requires, rebuilt from its
// inputs and trading settings whenever its definition is saved; walked to find dependants.
class CUDBFieldDependencyTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kRequiredID = "[Required ID]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kReference = "[Reference]";
    static constexpr const char* kRequiredDataID = "[Required Data ID]";

    explicit CUDBFieldDependencyTable(CUDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Field Dependency".
class CUDBFieldDependencySet : public CUDBRecordSet {
public:
    explicit CUDBFieldDependencySet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // Appends one row.
    void AddDependency(long fieldId, long requiredId, short type, short reference, long requiredDataId);

    std::int32_t m_fieldID;
    std::int32_t m_requiredID;
    std::int32_t m_requiredDataID;
    short m_type;      // a FieldDependencyType
    short m_reference; // 1 or 256 for inputs, 16 through the trading settings
};
