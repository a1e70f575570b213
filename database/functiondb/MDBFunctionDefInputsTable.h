#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// Kind of a declared input ("[Type]" of "Function Def Inputs").
enum FunctionInputKind : short {
    kFunctionInputNumeric = 0, // a data series or a constant
    kFunctionInputSeries = 1,
    kFunctionInputInteger = 2,
    kFunctionInputFloat = 3,
    kFunctionInputNumDefCon = 4, // a constant or a data series
};
inline constexpr int kFunctionInputKindCount = 5;

// The kinds' words in function files and their display names, indexed by the kind code.
inline constexpr const char* FunctionInputKindKeywords[kFunctionInputKindCount] = {"numeric", "series", "integer",
                                                                                   "float", "numdefcon"};
inline constexpr const char* FunctionInputKindNames[kFunctionInputKindCount] = {
    "Data Series or Constant", "Data Series", "Constant (integer only)", "Constant (any number)",
    "Constant or Data Series"};

// The items an alert's message text can insert.
inline constexpr const char* AlertMessageItems[7] = {"Field Name", "Current Value", "Current Signal", "Current Date",
                                                     "Last Value", "Last Signal",   "Last Date"};

// The "Function Def Inputs" table: the declared inputs of a definition, in order, with their
// kind, default value and default optimisation range.
class CMDBFunctionDefInputsTable : public CMDBTable {
public:
    static constexpr const char* kFunctionDefId = "[Function Def ID]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kDefaultName = "[Default Name]";
    static constexpr const char* kDefaultValue = "[Default Value]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kDefaultOptMin = "[Default OptMin]";
    static constexpr const char* kDefaultOptMax = "[Default OptMax]";

    explicit CMDBFunctionDefInputsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Record set over "Function Def Inputs", with the input's lines of function files.
class CMDBFunctionDefInputsSet : public CMDBRecordSet {
public:
    explicit CMDBFunctionDefInputsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The input's block, its "   INPUT: " line included, ending with an empty line.
    void WriteText(std::ostream& out) const;
    // The lines after the "   INPUT: " line (read by the caller) up to the block's empty line.
    void ReadText(std::istream& in);
    bool HasSameType(const CMDBFunctionDefInputsSet& other) const { return m_type == other.m_type; }
    // The optimisation range becomes the default value and the flags 0 (databases before version 8).
    void InitOptimizationRange();

    std::int32_t m_functionDefId;
    short m_order;
    std::string m_defaultName;
    double m_defaultValue;
    short m_type;
    short m_flags;
    double m_defaultOptMin;
    double m_defaultOptMax;
};
