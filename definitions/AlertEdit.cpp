/*
 * Edits an alert as a function definition that wraps a rule set of its own. The rule set holds the
 * conditions and the message, while the alert's formula is generated from it on each save. Changes
 * to the inputs must therefore also reach the references in the message.
 */
#include "definitions/AlertEdit.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "foundation/Guarded.h"

#include <charconv>

CAlertEdit::CAlertEdit(std::int32_t id, std::int32_t groupId, CMDBDatabase* database, CDatabaseManager* pool)
    : CFunctionDefEdit(id, groupId, false, nullptr, nullptr, database, pool)
{
    m_kind = kFunctionDefAlert;
    // Stays 0 for a new alert or when no row names this alert as its primary function.
    std::int32_t ruleSetId = 0;
    if (id != 0 && m_database) {
        foundation::GuardedAll([&] {
            CMDBFunctionDefsSet row(m_database);
            row.SetFilterId(CMDBFunctionDefsTable::kPrimaryFunctionDefId, id);
            row.Open(kFirstRowReadOnly);
            if (!row.IsEOF())
                ruleSetId = row.m_functionDefId;
        });
    }
    m_ruleSet = std::make_unique<CRuleSetEdit>(ruleSetId, m_groupId, m_inputs, this, 0);
}

// Fills the nodes in order, giving a conditional over the rule set with its inputs that yields 1
// when met and 0 otherwise.
void CAlertEdit::BuildFormula()
{
    ResetFormula();
    SetCurrentFunction(kConditionalDefId);
    SelectNextNode();
    SetCurrentFunction(m_ruleSet->GetID());
    SelectNextNode();
    FillInputs();
    SetCurrentNumber(1);
    SelectNextNode();
    SetCurrentNumber(0);
    SelectNextNode();
}

void CAlertEdit::Save()
{
    SaveDefinition();
    if (IsBuiltIn())
        return;
    // The order matters: the rule set is given the alert's id, and the formula then refers to the
    // rule set's id.
    m_ruleSet->PrepareAsPart(m_id, 0);
    m_ruleSet->Save();
    // Regenerating the formula must not alter whether processing counts as changed.
    const bool processingChanged = m_processingChanged;
    BuildFormula();
    m_processingChanged = processingChanged;
    SaveFormula();
}

bool CAlertEdit::MoveInput(int position, bool up)
{
    if (!CFunctionDefEdit::MoveInput(position, up))
        return false;
    // The lower of the two swapped positions: moving 3 up or 2 down both give 2.
    const int low = up ? position - 1 : position;
    const int count = static_cast<int>(m_inputs->size());
    std::string message = m_ruleSet->GetNotes();
    bool replaced = false;
    for (std::size_t open = message.find('['); open != std::string::npos; open = message.find('[', open + 1)) {
        // A reference ends at its own "]": a colon beyond it belongs to another one.
        const std::size_t colon = message.find_first_of(":[]", open + 1);
        if (colon == std::string::npos || message[colon] != ':' || colon == open + 1)
            continue;
        const std::size_t close = message.find(']', colon + 1);
        if (close == std::string::npos || close == colon + 1)
            continue;
        int n = 0;
        // Text that is not a number leaves n at 0, so it counts as the first input, as does an
        // out-of-range number.
        std::from_chars(message.data() + colon + 1, message.data() + close, n);
        if (n < 0 || n >= count)
            n = 0;
        if (n != low && n != low + 1)
            continue;
        // When inputs 1 and 2 swap, "[Length:1]" becomes "[Length:2]" and the reverse.
        const std::string number = std::to_string(n == low ? low + 1 : low);
        message.replace(colon + 1, close - colon - 1, number);
        replaced = true;
        // Resumes after the new number, so a reference is not swapped back.
        open = colon + number.size();
    }
    if (replaced && message != m_ruleSet->GetNotes())
        m_ruleSet->SetNotes(message);
    return true;
}

bool CAlertEdit::CopyAlertFrom(CAlertEdit& other)
{
    m_ruleSet->CopyRulesFrom(*other.m_ruleSet);
    // Nothing may point at the inputs that go: the generated formula is made again on save.
    ResetFormula();
    TakeInputsFrom(other);
    m_modified = m_processingChanged = m_inputsChanged = true;
    return true;
}

void CAlertEdit::CopyMessageFrom(const CAlertEdit& other)
{
    // Rules and inputs stay as they are, so only m_modified is set.
    m_ruleSet->CopyDescriptionFrom(*other.m_ruleSet);
    m_modified = true;
}
