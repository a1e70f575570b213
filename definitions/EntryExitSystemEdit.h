#pragma once

#include "definitions/RuleSetEdit.h"

#include <array>
#include <memory>

// The four rule sets of an entry/exit system, by their order.
enum SystemRuleSetOrder : short {
    kSystemEnterLong = 0,
    kSystemExitLong = 1,
    kSystemEnterShort = 2,
    kSystemExitShort = 3,
};
inline constexpr int kSystemRuleSetCount = 4;

// An entry/exit system: four rule sets whose formula, regenerated on every save, gives the signal
// of the first active rule set that holds, in the order Enter Long (1), Enter Short (-1), Exit Long
// (-0.5), Exit Short (0.5), else 0.
class CEntryExitSystemEdit : public CFunctionDefEdit {
public:
    // Without database the edit acquires one from pool (see CFunctionDefEdit).
    CEntryExitSystemEdit(std::int32_t id, std::int32_t groupId, CMDBDatabase* database = nullptr,
                         CDatabaseManager* pool = nullptr);

    bool UsesDateInformation() const override;
    bool IsComplete() const override;
    bool HasEntryRules() const override;
    bool HasMisplacedArrayProcessing() const override;
    bool HasUnexitedEntry() const override;
    int UsesSummaryDefinition() const override;
    bool IsModified() const override;
    bool IsEntryExitSystem() const override { return true; }
    bool IsProcessingChanged() const override;
    bool UsesBufferedFunction() const override;
    void Save() override;

    bool CopySystemFrom(CEntryExitSystemEdit& other);
    int SelectRuleAtPosition(int order, int position);
    int SelectLastRule(int order);
    CRuleSetEdit& GetRuleSet(int order) const { return *m_ruleSets[order]; }
    void BuildFormula();

private:
    bool AnyRuleSet(bool (CRuleSetEdit::*check)() const) const;

    std::array<std::unique_ptr<CRuleSetEdit>, kSystemRuleSetCount> m_ruleSets;
};
