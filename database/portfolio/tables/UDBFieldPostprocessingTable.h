#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

class CUDBDatabase;

// The table "Field Postprocessing": the four numbers of the post-processing of a prediction's
// output, found by the prediction analysis; one row per field.
class CUDBFieldPostprocessingTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr int kValueCount = 4;
    // "[Value:0]" to "[Value:3]".
    static std::string ValueColumn(int index);

    explicit CUDBFieldPostprocessingTable(CUDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Field Postprocessing"; it writes the POSTPROC line of the field definition
// text.
class CUDBFieldPostprocessingSet : public CUDBRecordSet {
public:
    explicit CUDBFieldPostprocessingSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // One line, not followed by an empty line.
    void WriteText(std::ostream& out) const;
    // The POSTPROC line into the values; false for another keyword or not four numbers.
    bool ReadTextLine(std::string_view line);

    static constexpr const char* kTextPostproc = " POSTPROC: ";

    std::int32_t m_fieldID;
    double m_values[CUDBFieldPostprocessingTable::kValueCount];
};
