#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// Buffer options of a step's call ("[Flags]" of "Function Steps") that function files carry.
enum FunctionStepFlags : std::int32_t {
    kFunctionStepBufferProp = 0x1,
    kFunctionStepBufferRecalc = 0x2,
};

// The "Function Steps" table: a composite definition's formula broken into steps, each calling
// one definition.
class CMDBFunctionStepsTable : public CMDBTable {
public:
    static constexpr const char* kFunctionStepId = "[Function Step ID]";
    static constexpr const char* kFunctionDefId = "[Function Def ID]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kPerformFunctionDefId = "[Perform Function Def ID]";
    static constexpr const char* kFlags = "[Flags]";

    explicit CMDBFunctionStepsTable(CKDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Record set over "Function Steps", with the step's lines of function files.
class CMDBFunctionStepsSet : public CMDBRecordSet {
public:
    explicit CMDBFunctionStepsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The step's block, its "   STEP: " line included; performName is the called definition's
    // "[Name In Formula]", which the caller looks up.
    void WriteText(std::ostream& out, const std::string& performName) const;
    // The lines after the "   STEP: " line (read by the caller) up to the block's empty line;
    // returns the called definition's name for the caller to resolve.
    std::string ReadText(std::istream& in);
    // Steps never make two definitions differ.
    bool IsSameStep(const CMDBFunctionStepsSet& other) const
    {
        (void)other;
        return true;
    }

    std::int32_t m_functionStepId = 0;
    std::int32_t m_functionDefId;
    short m_order;
    std::int32_t m_performFunctionDefId;
    std::int32_t m_flags;
};
