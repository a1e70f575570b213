#pragma once

#include "dialogs/definitions/sheets/FunctionDefPropertyPage.h"

class CFormulaHandler;

// "Formula": the formula editor on the function sheet, with the sheet's commit on leaving and,
// in the wizard, Next only while the formula is complete.
class CFunctionDefFormulaPage : public CFunctionDefPropertyPage {
    Q_OBJECT
public:
    explicit CFunctionDefFormulaPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void SetDefinition(CFunctionDefEdit* edit) override;
    void FormatCreateTitle() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    WizardMove OnWizardNext() override;
    void OnFormulaChanged();
    CFormulaHandler* Handler() const { return m_handler; }

private:
    CFormulaHandler* m_handler;
};
