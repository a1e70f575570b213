#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// Kind of a definition ("[Type]" of "Function Defs" and of "Function Groups").
enum FunctionDefKind : short {
    kFunctionDefFunction = 0,
    kFunctionDefSystem = 1,  // an entry/exit system
    kFunctionDefRuleSet = 2, // a rule set of a system
    kFunctionDefRule = 3,    // a rule of a rule set
    kFunctionDefAlert = 4,
    kFunctionDefSolution = 5, // a quantiset
};
inline constexpr int kFunctionDefKindCount = 6;

// Names of the kinds, indexed by the kind code.
inline constexpr const char* FunctionDefKindNames[kFunctionDefKindCount] = {"Function", "System", "Rule Set",
                                                                            "Rule",     "Alert",  "Solution"};
inline constexpr const char* FunctionDefKindNameArticles[kFunctionDefKindCount] = {"a ", "a ", "a ", "a ", "an ", "a "};
inline constexpr const char* FunctionDefKindDisplayNames[kFunctionDefKindCount] = {
    "Function", "Entry/Exit System", "Rule Set", "Rule", "Alert Definition", "Quantiset"};
inline constexpr const char* FunctionDefKindLowerNames[kFunctionDefKindCount] = {
    "function", "entry/exit system", "rule set", "rule", "alert definition", "quantiset"};
inline constexpr const char* FunctionDefKindArticles[kFunctionDefKindCount] = {"a ", "an ", "a ", "a ", "an ", "a "};

// Bits of "[Flags]" of a definition that function files carry.
enum FunctionDefFlags : std::int32_t {
    kFunctionDefLocked = 0x1,
    kFunctionDefFromSeed = 0x2, // installed from the seed function file; not carried by files
    kFunctionDefHasDate = 0x10,
    kFunctionDefHasBuffer = 0x20,
    kFunctionDefSystemOnly = 0x40,
    kFunctionDefFunctionOnly = 0x80,
    kFunctionDefDescriptionIsFormula = 0x100, // the description is the formula's text; not carried by files
    kFunctionDefSummary = 0x1000,
    kFunctionDefExternalDll = 0x10000000,
};

// Ids below this are the built-in definitions of the seed; user definitions start here.
inline constexpr std::int32_t kFirstUserFunctionDefId = 10000;

// "[Name In Formula]" of rule sets and rules: the prefix followed by the "[Order]".
inline constexpr const char* kRuleSetFormulaPrefix = "~RS";
inline constexpr const char* kRuleFormulaPrefix = "~R";

// The "Function Defs" table: one row per definition (function, entry/exit system, rule set,
// rule, alert, quantiset), built-in and user definitions alike.
class CMDBFunctionDefsTable : public CMDBTable {
public:
    static constexpr const char* kFunctionDefId = "[Function Def ID]";
    static constexpr const char* kFunctionGroupId = "[Function Group ID]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kPrimaryFunctionDefId = "[Primary Function Def ID]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kNameInSelection = "[Name In Selection]";
    static constexpr const char* kNameInFormula = "[Name In Formula]";
    static constexpr const char* kDescription = "[Description]";
    static constexpr const char* kNotes = "[Notes]";
    static constexpr const char* kNumberOfInputs = "[Number Of Inputs]";
    static constexpr const char* kFlags = "[Flags]";
    // Added by version 8; these two carry no brackets in the program's constants.
    static constexpr const char* kDefaultPreprocessing = "Default Preprocessing";
    static constexpr const char* kDefaultFormatId = "Default Format ID";

    explicit CMDBFunctionDefsTable(CKDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Record set over "Function Defs", with the definition's header lines of function files.
class CMDBFunctionDefsSet : public CMDBRecordSet {
public:
    explicit CMDBFunctionDefsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The description, or with generate a sentence made from the kind and name when it is empty.
    std::string GetDescriptionText(bool generate) const;
    // The definition's header block, its first line included, ending with an empty line.
    void WriteText(std::ostream& out) const;
    // The lines after the header line (read by the caller) up to the block's empty line.
    void ReadText(std::istream& in);
    // Same names (exactly), same kind and same external-library bit.
    bool IsSameDefinition(const CMDBFunctionDefsSet& other) const;
    void ClearDefaultFormatAndPreprocessing();

    std::int32_t m_functionDefId = 0;
    std::int32_t m_functionGroupId;
    short m_type;
    std::int32_t m_primaryFunctionDefId;
    short m_order;
    std::string m_nameInSelection;
    std::string m_nameInFormula;
    std::string m_description;
    std::string m_notes;
    short m_numberOfInputs;
    std::int32_t m_flags;
    std::int32_t m_defaultFormatId;
    short m_defaultPreprocessing;
};
