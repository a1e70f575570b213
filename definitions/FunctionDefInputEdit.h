#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFunctionDefFormulaEdit;
class CMDBFunctionDefInputsSet;

// Number of input kinds (FunctionInputKind of "Function Def Inputs"); the use and caller counts
// are indexed by them.
inline constexpr int kFunctionInputTypeCount = 5;

// One input of a definition being edited: the named value a caller passes and the formula refers
// to. Besides the stored values it carries the use counts that the formula nodes keep and, for a
// function that other definitions call, how those callers pass it, so that a type change that
// would break a caller can be refused.
class CFunctionDefInputEdit {
public:
    // From a formula slot (its name, type, default value, range and flags); without a node an input
    // named "Value" of type 0.
    explicit CFunctionDefInputEdit(const CFunctionDefFormulaEdit* node);
    // From the current row of a "Function Def Inputs" record set.
    explicit CFunctionDefInputEdit(const CMDBFunctionDefInputsSet& row);
    // A named input that already counts one use, so that it is never removed as unused.
    CFunctionDefInputEdit(const std::string& name, short number);

    // Everything but the caller record.
    void CopyFrom(const CFunctionDefInputEdit& other);
    // The stored values into the current row; the caller sets the definition id and updates.
    void StoreInto(CMDBFunctionDefInputsSet& row) const;
    // One more caller passing this input as kind; each name is listed once, at most five per kind.
    void AddCallerName(int kind, const std::string& name);
    // The name made safe for identifiers and file names.
    std::string GetSafeName() const;

    // A formula node of slotType starts (delta 1) or stops (delta -1) referencing this input.
    void AddUse(int slotType, int delta);

    short GetNumber() const { return m_number; }
    void SetNumber(short number) { m_number = number; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    double GetDefaultValue() const { return m_defaultValue; }
    void SetDefaultValue(double value) { m_defaultValue = value; }
    short GetFlags() const { return m_flags; }
    void SetFlags(short flags) { m_flags = flags; }
    double GetOptMin() const { return m_optMin; }
    double GetOptMax() const { return m_optMax; }
    void SetOptRange(double minimum, double maximum)
    {
        m_optMin = minimum;
        m_optMax = maximum;
    }
    short GetType() const { return m_type; }
    void SetType(short type) { m_type = type; }
    std::int32_t GetUseCount() const { return m_useCount; }
    std::int32_t GetSlotUseCount(int slotType) const;
    std::int32_t GetCallerCount(int kind) const;
    const std::string& GetCallerNames(int kind) const;

private:
    short m_number = 0; // 1-based place in the definition's input list ("[Order]")
    std::string m_name; // "[Default Name]"
    double m_defaultValue = 1.0;
    short m_flags = 0;
    double m_optMin = 1.0;
    double m_optMax = 1.0;
    short m_type = 0;            // FunctionInputKind
    std::int32_t m_useCount = 0; // formula nodes referencing the input (not stored)
    std::array<std::int32_t, kFunctionInputTypeCount> m_slotUseCounts{}; // by the slot's type
    std::array<std::int32_t, kFunctionInputTypeCount> m_callerCounts{};  // by argument kind
    std::array<std::string, kFunctionInputTypeCount> m_callerNames;      // "\n\t" + name per caller
};

using CFunctionDefInputEditPtrList = std::vector<std::unique_ptr<CFunctionDefInputEdit>>;
