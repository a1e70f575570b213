#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

class CUDBDatabase;

// The table "Field Function State": the saved inner state of a field's function object, a
// sequence of doubles stored as rows numbered from 0, so that a recalculation can continue from
// the last processed bar. What each value means is private to the object that wrote it.
class CUDBFieldFunctionStateTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kIndex = "[Index]";
    static constexpr const char* kValue = "[Value]";

    explicit CUDBFieldFunctionStateTable(CUDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Field Function State". Writers and readers open it on one field's rows
// sorted by "[Index]" and step through them one value at a time.
class CUDBFieldFunctionStateSet : public CUDBRecordSet {
public:
    explicit CUDBFieldFunctionStateSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // Opens the set on the field's rows in "[Index]" order.
    void OpenForField(long fieldId);
    // Append mode adds a row. Overwrite mode replaces the current row's value and moves on; false
    // (nothing written) at the end or when the current row is not (fieldId, index). Database
    // failures go to the caller.
    bool WriteValue(long fieldId, long index, double value, bool overwrite);
    // The current row's value, moving on; at the end the missing value with ok set false (ok is
    // otherwise left as it was).
    double ReadValue(bool& ok);

    std::int32_t m_fieldID;
    std::int32_t m_index;
    double m_value;
};
