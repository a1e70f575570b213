/*
 * Keeps a rule set as a list of rule definitions plus one generated formula that calls them. The
 * rules work on the set's own input list and have the set as their owner, and questions about the
 * set are answered by asking its rules. m_currentRule is the index that selection, display and
 * deletion act on. Save has to go in order: the set first, then the rules, which need its id, then
 * the formula, which needs theirs.
 */
#include "definitions/RuleSetEdit.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/FormulaDisplay.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cstdlib>

CRuleSetEdit::CRuleSetEdit(std::int32_t id, std::int32_t groupId, CFunctionDefInputEditPtrList* sharedInputs,
                           CFunctionDefEdit* owner, short order)
    : CFunctionDefEdit(id, groupId, false, sharedInputs, owner, nullptr)
{
    m_kind = kFunctionDefRuleSet;
    m_order = order;
    if (id == 0) {
        m_mode = owner && owner->IsAlert() ? kRuleCombinationAll : kRuleCombinationNever;
        return;
    }
    if (m_database) {
        foundation::GuardedAll([&] {
            // The ids are collected first, so that the scan is closed before the rules are built
            // and load themselves.
            std::vector<std::int32_t> ids;
            {
                CMDBFunctionDefsSet row(m_database);
                row.SetFilterId(CMDBFunctionDefsTable::kPrimaryFunctionDefId, id);
                // The order is the list position that Save hands to PrepareAsPart, so the rules
                // come back in the sequence they were saved in.
                row.SetSortOrder(CMDBFunctionDefsTable::kOrder);
                row.Open(kScan);
                for (; !row.IsEOF(); row.MoveNext())
                    ids.push_back(row.m_functionDefId);
            }
            for (const std::int32_t ruleId : ids)
                m_rules.push_back(std::make_unique<CFunctionDefEdit>(ruleId, m_groupId, true, m_inputs, this, nullptr));
        });
    }
    SelectLastRule();
    // Save keeps the combination mode as text in the description. Text that does not start with a
    // number gives 0.
    m_mode = static_cast<short>(std::atoi(m_description.c_str()));
}

bool CRuleSetEdit::UsesDateInformation() const
{
    return std::any_of(m_rules.begin(), m_rules.end(), [](const auto& r) { return r->UsesDateInformation(); });
}

bool CRuleSetEdit::IsComplete() const
{
    // A set without rules counts as complete, since all_of is true for an empty list.
    return std::all_of(m_rules.begin(), m_rules.end(), [](const auto& r) { return r->IsComplete(); });
}

bool CRuleSetEdit::HasMisplacedArrayProcessing() const
{
    return std::any_of(m_rules.begin(), m_rules.end(), [](const auto& r) { return r->HasMisplacedArrayProcessing(); });
}

int CRuleSetEdit::UsesSummaryDefinition() const
{
    // Passes on the first rule's non-zero result unchanged; results are not combined.
    for (const auto& rule : m_rules)
        if (const int found = rule->UsesSummaryDefinition())
            return found;
    return 0;
}

bool CRuleSetEdit::IsModified() const
{
    return m_modified || std::any_of(m_rules.begin(), m_rules.end(), [](const auto& r) { return r->IsModified(); });
}

bool CRuleSetEdit::IsProcessingChanged() const
{
    return m_processingChanged ||
           std::any_of(m_rules.begin(), m_rules.end(), [](const auto& r) { return r->IsProcessingChanged(); });
}

bool CRuleSetEdit::UsesBufferedFunction() const
{
    return std::any_of(m_rules.begin(), m_rules.end(), [](const auto& r) { return r->UsesBufferedFunction(); });
}

CFunctionDefFormulaEdit* CRuleSetEdit::SelectNodeAtPosition(int position)
{
    SelectRuleAtPosition(position);
    const CFunctionDefEdit* rule = GetCurrentRule();
    return rule ? rule->GetCurrentNode() : nullptr;
}

int CRuleSetEdit::SelectRuleAtPosition(int position)
{
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        // Rules are displayed one after another, so the first whose end reaches the position is
        // taken. With ends at 20 and 45, position 20 selects the first rule and 21 the second;
        // position 50 falls back to the first and returns -1.
        if (m_rules[i]->GetDisplayEnd() >= position) {
            m_currentRule = static_cast<int>(i);
            return m_currentRule;
        }
    }
    m_currentRule = 0;
    return -1;
}

int CRuleSetEdit::SelectLastRule()
{
    m_currentRule = m_rules.empty() ? 0 : static_cast<int>(m_rules.size()) - 1;
    return m_currentRule;
}

void CRuleSetEdit::RenderRules(definitions::FormulaDisplay& display)
{
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        if (i > 0)
            display.AppendText("\n", definitions::kFormulaTextPlain);
        display.AppendText(std::to_string(i + 1) + ". ", definitions::kFormulaTextBold);
        m_rules[i]->RenderFormula(display);
    }
    // Comes after the loop because rendering a rule is what renews its display range.
    if (const CFunctionDefEdit* rule = GetCurrentRule())
        display.SetSelection(rule->GetDisplayStart(), rule->GetDisplayEnd());
}

CFunctionDefEdit* CRuleSetEdit::GetCurrentRule() const
{
    if (m_currentRule < 0 || m_currentRule >= static_cast<int>(m_rules.size()))
        return nullptr;
    return m_rules[m_currentRule].get();
}

void CRuleSetEdit::DeleteCurrentRule()
{
    if (!GetCurrentRule())
        return;
    m_rules.erase(m_rules.begin() + m_currentRule);
    // The index normally stays and so points at the rule that followed. Only when the last one
    // goes does it step back: deleting index 2 of three rules leaves index 1.
    if (m_currentRule > 0 && m_currentRule >= static_cast<int>(m_rules.size()))
        --m_currentRule;
    SetModified(true);
    RemoveUnusedInputs();
}

CFunctionDefEdit& CRuleSetEdit::AddRule()
{
    m_rules.push_back(std::make_unique<CFunctionDefEdit>(0, m_groupId, true, m_inputs, this, nullptr));
    SelectLastRule();
    SetModified(true);
    return *m_rules.back();
}

void CRuleSetEdit::SetCombinationMode(short mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    SetModified(true);
}

void CRuleSetEdit::CopyRulesFrom(CRuleSetEdit& other)
{
    m_rules.clear();
    // The generated formula goes with the rules it called; the next save makes it again.
    ResetFormula();
    for (const auto& rule : other.m_rules) {
        auto copy = std::make_unique<CFunctionDefEdit>(0, m_groupId, true, m_inputs, this, nullptr);
        // The copy was created with id 0, so saving it does not write over the other set's rule.
        copy->TakeDefinitionFrom(*rule);
        m_rules.push_back(std::move(copy));
    }
    m_mode = other.m_mode;
    m_modified = m_processingChanged = m_inputsChanged = true;
}

void CRuleSetEdit::BuildFormula()
{
    ResetFormula();
    // The argument is evaluated before the call, so each step fills the current node and then
    // moves on. Whether the node changed does not matter.
    auto apply = [&](bool) { SelectNextNode(); };
    if (m_mode == kRuleCombinationNever) {
        apply(SetCurrentNumber(0));
        return;
    }
    // None is Any negated, and AnyNot is All negated. The negation wraps the combination in a
    // conditional that yields 0 where it holds and 1 where it does not.
    const bool negated = m_mode == kRuleCombinationAnyNot || m_mode == kRuleCombinationNone;
    const bool any = m_mode == kRuleCombinationAny || m_mode == kRuleCombinationNone;
    if (negated)
        apply(SetCurrentFunction(kConditionalDefId));
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        // Nodes are filled in preorder, so an operator goes before each rule but the last. Rules
        // A, B and C joined by Or give Or(A, Or(B, C)); a single rule needs no operator.
        if (i + 1 < m_rules.size())
            apply(SetCurrentFunction(any ? kLogicalOrDefId : kLogicalAndDefId));
        apply(SetCurrentFunction(m_rules[i]->GetID()));
        FillInputs();
    }
    // By now the selection has passed the whole combination and stands on the conditional's two
    // remaining arguments.
    if (negated) {
        apply(SetCurrentNumber(0));
        apply(SetCurrentNumber(1));
    }
}

void CRuleSetEdit::Save()
{
    m_description = std::to_string(m_mode);
    SaveDefinition();
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        // Needs the id of the saved set, which a new set does not have before SaveDefinition.
        m_rules[i]->PrepareAsPart(m_id, static_cast<short>(i));
        m_rules[i]->Save();
    }
    // Regenerating the formula from the same rules changes nothing that was computed.
    const bool processingChanged = m_processingChanged;
    // Must follow the loop above, because the formula calls each rule by its id and a new rule's
    // id is 0 until it is saved.
    BuildFormula();
    m_processingChanged = processingChanged;
    SaveFormula();
}
