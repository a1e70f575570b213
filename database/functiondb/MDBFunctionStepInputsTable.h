#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <istream>
#include <ostream>

// The "Function Step Inputs" table: the arguments of a step, each an input of the composite
// definition (a positive column), the result of another of its steps (a negative column) or a
// constant (column 0).
class CMDBFunctionStepInputsTable : public CMDBTable {
public:
    static constexpr const char* kFunctionStepId = "[Function Step ID]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kInputColumn = "[Input Column]";
    static constexpr const char* kNumericValue = "[Numeric Value]";

    explicit CMDBFunctionStepInputsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Record set over "Function Step Inputs", with the argument's lines of function files (the
// function-file reader parses those lines itself).
class CMDBFunctionStepInputsSet : public CMDBRecordSet {
public:
    explicit CMDBFunctionStepInputsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The argument's block, ending with an empty line.
    void WriteText(std::ostream& out) const;
    // Same non-zero column, or both constants of equal value.
    bool IsSameInput(const CMDBFunctionStepInputsSet& other) const;
    // Reads one line and drops it: the empty line that ends an argument's block.
    static void SkipTextLine(std::istream& in);

    std::int32_t m_functionStepId;
    short m_order;
    short m_inputColumn;
    double m_numericValue;
};
