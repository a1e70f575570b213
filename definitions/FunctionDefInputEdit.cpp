/*
 * Carries one input's values between a formula slot, a database row and the editor, and counts who
 * uses it. AddUse moves the use counts up and down as formula nodes take up or drop the input,
 * while AddCallerName only adds. Slot types and argument kinds index fixed arrays, so each of
 * these accesses passes a range check first.
 */
#include "definitions/FunctionDefInputEdit.h"

#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "definitions/FunctionDefFormulaEdit.h"
#include "foundation/text/StringHelpers.h"

namespace {

bool IsKind(int kind)
{
    return kind >= 0 && kind < kFunctionInputTypeCount;
}

// Most callers listed by name per argument kind.
constexpr std::int32_t kMaxCallerNames = 5;

} // namespace

CFunctionDefInputEdit::CFunctionDefInputEdit(const CFunctionDefFormulaEdit* node)
{
    if (!node) {
        m_name = "Value";
        return;
    }
    m_name = node->GetSlotName();
    m_type = node->GetSlotType();
    m_defaultValue = node->GetValue();
    m_optMin = node->GetOptMin();
    m_optMax = node->GetOptMax();
    m_flags = node->GetInputFlags();
}

CFunctionDefInputEdit::CFunctionDefInputEdit(const CMDBFunctionDefInputsSet& row)
    : m_number(row.m_order), m_name(row.m_defaultName), m_defaultValue(row.m_defaultValue), m_flags(row.m_flags),
      m_optMin(row.m_defaultOptMin), m_optMax(row.m_defaultOptMax), m_type(row.m_type)
{
}

CFunctionDefInputEdit::CFunctionDefInputEdit(const std::string& name, short number)
    : m_number(number), m_name(name), m_useCount(1)
{
}

void CFunctionDefInputEdit::CopyFrom(const CFunctionDefInputEdit& other)
{
    m_number = other.m_number;
    m_name = other.m_name;
    m_defaultValue = other.m_defaultValue;
    m_optMin = other.m_optMin;
    m_optMax = other.m_optMax;
    m_flags = other.m_flags;
    m_type = other.m_type;
    m_useCount = other.m_useCount;
    m_slotUseCounts = other.m_slotUseCounts;
}

void CFunctionDefInputEdit::StoreInto(CMDBFunctionDefInputsSet& row) const
{
    row.m_order = m_number;
    row.m_defaultName = m_name;
    row.m_defaultValue = m_defaultValue;
    row.m_type = m_type;
    row.m_flags = m_flags;
    row.m_defaultOptMin = m_optMin;
    row.m_defaultOptMax = m_optMax;
}

void CFunctionDefInputEdit::AddCallerName(int kind, const std::string& name)
{
    if (!IsKind(kind))
        return;
    // The count rises before the limit is tested, so it also covers callers whose names are not
    // listed: a seventh caller makes it 7 and leaves the names alone. A repeated name uses up one
    // of the five places too.
    if (m_callerCounts[kind]++ >= kMaxCallerNames)
        return;
    std::string& names = m_callerNames[kind];
    // Separators on both sides make the search compare whole names: with "MACD" listed, "MA" is
    // not taken for a duplicate.
    if ((names + "\n\t").find("\n\t" + name + "\n\t") == std::string::npos)
        names += "\n\t" + name;
}

std::string CFunctionDefInputEdit::GetSafeName() const
{
    std::string name = m_name;
    return foundation::MakeFileNameSafe(name);
}

void CFunctionDefInputEdit::AddUse(int slotType, int delta)
{
    // The total moves even for a slot type out of range, so it can differ from the sum of the
    // per-type counts.
    m_useCount += delta;
    if (IsKind(slotType))
        m_slotUseCounts[slotType] += delta;
}

std::int32_t CFunctionDefInputEdit::GetSlotUseCount(int slotType) const
{
    return IsKind(slotType) ? m_slotUseCounts[slotType] : 0;
}

std::int32_t CFunctionDefInputEdit::GetCallerCount(int kind) const
{
    return IsKind(kind) ? m_callerCounts[kind] : 0;
}

const std::string& CFunctionDefInputEdit::GetCallerNames(int kind) const
{
    // Returned by reference, so the empty string must outlive the call.
    static const std::string none;
    return IsKind(kind) ? m_callerNames[kind] : none;
}
