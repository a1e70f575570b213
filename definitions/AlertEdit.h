#pragma once

#include "definitions/RuleSetEdit.h"

#include <memory>

// An alert: one rule set and a message (the rule set's notes). Its formula is regenerated on every
// save as IF(rule set, 1, 0).
class CAlertEdit : public CFunctionDefEdit {
public:
    // Without database the edit acquires one from pool (see CFunctionDefEdit).
    CAlertEdit(std::int32_t id, std::int32_t groupId, CMDBDatabase* database = nullptr,
               CDatabaseManager* pool = nullptr);

    std::string GetAlertMessage() const override { return m_ruleSet->GetNotes(); }
    bool UsesDateInformation() const override { return m_ruleSet->UsesDateInformation(); }
    bool IsComplete() const override { return m_ruleSet->IsComplete(); }
    bool HasMisplacedArrayProcessing() const override { return m_ruleSet->HasMisplacedArrayProcessing(); }
    int UsesSummaryDefinition() const override { return m_ruleSet->UsesSummaryDefinition(); }
    bool IsAlert() const override { return true; }
    bool IsModified() const override { return m_modified || m_ruleSet->IsModified(); }
    bool IsProcessingChanged() const override { return m_ruleSet->IsProcessingChanged(); }
    bool UsesBufferedFunction() const override { return m_ruleSet->UsesBufferedFunction(); }
    bool UsesSystemOnlyDefinition() const override { return false; }
    CFunctionDefFormulaEdit* SelectNodeAtPosition(int position) override
    {
        return m_ruleSet->SelectNodeAtPosition(position);
    }
    void Save() override;
    // Also renumbers the message's input references "[kind:position]" of the two inputs.
    bool MoveInput(int position, bool up) override;

    bool CopyAlertFrom(CAlertEdit& other);
    void CopyMessageFrom(const CAlertEdit& other);
    int SelectLastRule() { return m_ruleSet->SelectLastRule(); }
    CRuleSetEdit& GetRuleSet() const { return *m_ruleSet; }
    void BuildFormula();

private:
    std::unique_ptr<CRuleSetEdit> m_ruleSet;
};
