/*
 * Declares the alert rules page, a thin wrapper around one rules widget.
 */
#pragma once

#include "dialogs/definitions/sheets/FunctionDefPropertyPage.h"

class CRulesSelectionPage;

// "Rules" of an alert definition: when it fires.
class CFunctionDefRulesPage : public CFunctionDefPropertyPage {
    Q_OBJECT
public:
    explicit CFunctionDefRulesPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    // Expects an alert definition, since the override casts to CAlertEdit without a check.
    void SetDefinition(CFunctionDefEdit* edit) override;
    void FormatCreateTitle() override;
    bool OnSetActive() override;
    WizardMove OnWizardNext() override;
    CRulesSelectionPage* Rules() const { return m_rules; }

private:
    CRulesSelectionPage* m_rules;
};
