#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

class CUDBDatabase;

// The table "Field Updates": a first-in, first-out queue of changes to the "[Priority Flags]" of
// fields. Producers append rows; the data manager takes the oldest (lowest "[Index]"), deletes it
// and applies it to its field.
class CUDBFieldUpdatesTable : public CUDBTable {
public:
    static constexpr const char* kIndex = "[Index]";
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kAction = "[Action]";
    static constexpr const char* kPriorityUpdate = "[Priority Update]";

    explicit CUDBFieldUpdatesTable(CUDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
};

// The record set of "Field Updates".
class CUDBFieldUpdatesSet : public CUDBRecordSet {
public:
    explicit CUDBFieldUpdatesSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_index = 0; // numbered by the database in the order of insertion
    std::int32_t m_fieldID;
    std::int32_t m_action;          // FieldPriorityAction
    std::uint32_t m_priorityUpdate; // the bits to change
};
