/*
 * Holds the four rule sets of a system as one edit: most checks are answered by asking the sets,
 * and the system's formula consists of calls to them. The sets share the system's input list and
 * have the system as parent. The constructor leaves no place empty, which lets the other methods
 * use the four pointers without a check. Saving goes from the system's row to the rule sets and
 * then to the formula, because each stage needs ids made by the one before.
 */
#include "definitions/EntryExitSystemEdit.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "foundation/Guarded.h"

#include <algorithm>

namespace {

bool HasRules(const CRuleSetEdit& set)
{
    return !set.GetRules().empty();
}

} // namespace

CEntryExitSystemEdit::CEntryExitSystemEdit(std::int32_t id, std::int32_t groupId, CMDBDatabase* database,
                                           CDatabaseManager* pool)
    : CFunctionDefEdit(id, groupId, false, nullptr, nullptr, database, pool)
{
    m_kind = kFunctionDefSystem;
    if (id != 0 && m_database) {
        foundation::GuardedAll([&] {
            // The ids are collected first, so this scan is closed before the rule sets load
            // themselves.
            std::vector<std::pair<std::int32_t, short>> rows;
            {
                CMDBFunctionDefsSet row(m_database);
                row.SetFilterId(CMDBFunctionDefsTable::kPrimaryFunctionDefId, id);
                row.SetSortOrder(CMDBFunctionDefsTable::kOrder);
                row.Open(kScan);
                for (; !row.IsEOF(); row.MoveNext())
                    rows.emplace_back(row.m_functionDefId, row.m_order);
            }
            // A row outside the four places, or a second one for a place, is left out.
            for (const auto& [ruleSetId, order] : rows)
                if (order >= 0 && order < kSystemRuleSetCount && !m_ruleSets[order])
                    m_ruleSets[order] = std::make_unique<CRuleSetEdit>(ruleSetId, m_groupId, m_inputs, this, order);
        });
    }
    // Runs outside the guard, so each place gets a rule set even after a failed load or without a
    // database; one that was not read starts with id 0.
    for (short order = 0; order < kSystemRuleSetCount; ++order)
        if (!m_ruleSets[order])
            m_ruleSets[order] = std::make_unique<CRuleSetEdit>(0, m_groupId, m_inputs, this, order);
}

bool CEntryExitSystemEdit::AnyRuleSet(bool (CRuleSetEdit::*check)() const) const
{
    return std::any_of(m_ruleSets.begin(), m_ruleSets.end(), [&](const auto& set) { return (*set.*check)(); });
}

bool CEntryExitSystemEdit::UsesDateInformation() const
{
    if (m_externalDll)
        return (m_dllFlags & kExternalDllDateInformation) != 0;
    return AnyRuleSet(&CRuleSetEdit::UsesDateInformation);
}

// Four empty rule sets do not make a system, so at least one rule is required as well.
bool CEntryExitSystemEdit::IsComplete() const
{
    return std::all_of(m_ruleSets.begin(), m_ruleSets.end(), [](const auto& set) { return set->IsComplete(); }) &&
           std::any_of(m_ruleSets.begin(), m_ruleSets.end(), [](const auto& set) { return HasRules(*set); });
}

bool CEntryExitSystemEdit::HasEntryRules() const
{
    return HasRules(*m_ruleSets[kSystemEnterLong]) || HasRules(*m_ruleSets[kSystemEnterShort]);
}

bool CEntryExitSystemEdit::HasMisplacedArrayProcessing() const
{
    return AnyRuleSet(&CRuleSetEdit::HasMisplacedArrayProcessing);
}

// An entry in the opposite direction counts as an exit. Enter Long alone gives true; Enter Long
// together with Enter Short or Exit Long gives false.
bool CEntryExitSystemEdit::HasUnexitedEntry() const
{
    const bool enterLong = HasRules(*m_ruleSets[kSystemEnterLong]);
    const bool exitLong = HasRules(*m_ruleSets[kSystemExitLong]);
    const bool enterShort = HasRules(*m_ruleSets[kSystemEnterShort]);
    const bool exitShort = HasRules(*m_ruleSets[kSystemExitShort]);
    return (enterLong && !exitLong && !enterShort) || (enterShort && !exitShort && !enterLong);
}

int CEntryExitSystemEdit::UsesSummaryDefinition() const
{
    for (const auto& set : m_ruleSets)
        if (const int found = set->UsesSummaryDefinition())
            return found;
    return 0;
}

bool CEntryExitSystemEdit::IsModified() const
{
    return m_modified || AnyRuleSet(&CRuleSetEdit::IsModified);
}

bool CEntryExitSystemEdit::IsProcessingChanged() const
{
    return m_processingChanged || AnyRuleSet(&CRuleSetEdit::IsProcessingChanged);
}

bool CEntryExitSystemEdit::UsesBufferedFunction() const
{
    return AnyRuleSet(&CRuleSetEdit::UsesBufferedFunction);
}

// Builds nested conditions, IF(Enter Long, 1, IF(Enter Short, -1, ...)), by filling the selected
// node and stepping on. Each round ends on the else slot of its IF, where the next round or the
// final 0 goes. A set in the mode Never gets no level; four such sets leave just 0. The calls name
// the rule sets by id, so these must have been saved before.
void CEntryExitSystemEdit::BuildFormula()
{
    struct Part {
        SystemRuleSetOrder order;
        double signal;
    };
    ResetFormula();
    for (const Part& part : {Part{kSystemEnterLong, 1}, Part{kSystemEnterShort, -1}, Part{kSystemExitLong, -0.5},
                             Part{kSystemExitShort, 0.5}}) {
        const CRuleSetEdit& set = *m_ruleSets[part.order];
        if (set.GetCombinationMode() == kRuleCombinationNever)
            continue;
        SetCurrentFunction(kConditionalDefId);
        SelectNextNode();
        SetCurrentFunction(set.GetID());
        SelectNextNode();
        FillInputs();
        SetCurrentNumber(part.signal);
        SelectNextNode();
    }
    SetCurrentNumber(0);
    SelectNextNode();
}

void CEntryExitSystemEdit::Save()
{
    SaveDefinition();
    if (IsBuiltIn())
        return;
    for (short order = 0; order < kSystemRuleSetCount; ++order) {
        m_ruleSets[order]->PrepareAsPart(m_id, order);
        m_ruleSets[order]->Save();
    }
    // BuildFormula marks the processing as changed through the node setters. Regenerating the
    // formula on a save must not count as such a change, so the flag is put back.
    const bool processingChanged = m_processingChanged;
    BuildFormula();
    m_processingChanged = processingChanged;
    SaveFormula();
}

bool CEntryExitSystemEdit::CopySystemFrom(CEntryExitSystemEdit& other)
{
    CopyDLLSettingsFrom(other);
    for (int order = 0; order < kSystemRuleSetCount; ++order)
        m_ruleSets[order]->CopyRulesFrom(*other.m_ruleSets[order]);
    // The old nodes go before the input list is replaced, since they give their uses back to its
    // inputs.
    ResetFormula();
    TakeInputsFrom(other);
    m_modified = m_processingChanged = m_inputsChanged = true;
    return true;
}

int CEntryExitSystemEdit::SelectRuleAtPosition(int order, int position)
{
    return m_ruleSets[order]->SelectRuleAtPosition(position);
}

int CEntryExitSystemEdit::SelectLastRule(int order)
{
    return m_ruleSets[order]->SelectLastRule();
}
