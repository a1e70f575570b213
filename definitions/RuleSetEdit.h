#pragma once

#include "definitions/FunctionDefEdit.h"

#include <memory>
#include <vector>

// How a rule set combines its rules; stored as decimal text in the rule set's description.
enum RuleCombinationMode : short {
    kRuleCombinationNever = 0,
    kRuleCombinationAll = 256,
    kRuleCombinationAny = 1,
    kRuleCombinationAnyNot = -256,
    kRuleCombinationNone = -1,
};

// Built-in definitions that the generated formulas of rule sets, alerts and systems call.
inline constexpr std::int32_t kLogicalAndDefId = 3;   // two arguments
inline constexpr std::int32_t kLogicalOrDefId = 52;   // two arguments
inline constexpr std::int32_t kConditionalDefId = 29; // first not 0: the second, else the third

using CFunctionDefEditPtrList = std::vector<std::unique_ptr<CFunctionDefEdit>>;

// The rules of one part of an alert or entry/exit system, combined by a mode. Its rules share the
// owner's input list; on every save the set rewrites its rules as new rows and regenerates its own
// formula from them, so the formula engine evaluates it like any definition.
class CRuleSetEdit : public CFunctionDefEdit {
public:
    CRuleSetEdit(std::int32_t id, std::int32_t groupId, CFunctionDefInputEditPtrList* sharedInputs,
                 CFunctionDefEdit* owner, short order);

    bool UsesDateInformation() const override;
    bool IsComplete() const override;
    bool HasMisplacedArrayProcessing() const override;
    int UsesSummaryDefinition() const override;
    bool IsModified() const override;
    bool IsFormulaEmpty() const override { return m_rules.empty(); }
    bool IsProcessingChanged() const override;
    bool UsesBufferedFunction() const override;
    // The index of the rule under a position of the rules display; -1 (and rule 0) for none.
    CFunctionDefFormulaEdit* SelectNodeAtPosition(int position) override;
    int SelectRuleAtPosition(int position);
    void Save() override;

    void CopyRulesFrom(CRuleSetEdit& other);
    int SelectLastRule();
    // The numbered rules, one a line, with the current one selected.
    void RenderRules(definitions::FormulaDisplay& display);
    CFunctionDefEdit* GetCurrentRule() const;
    int GetCurrentRuleIndex() const { return m_currentRule; }
    void SetCurrentRuleIndex(int index) { m_currentRule = index; }
    void DeleteCurrentRule();
    // A new rule on the set's inputs, appended and made current.
    CFunctionDefEdit& AddRule();
    const CFunctionDefEditPtrList& GetRules() const { return m_rules; }
    short GetCombinationMode() const { return m_mode; }
    void SetCombinationMode(short mode);
    void BuildFormula();

private:
    CFunctionDefEditPtrList m_rules;
    short m_mode = kRuleCombinationNever; // RuleCombinationMode
    int m_currentRule = 0;
};
