#pragma once

#include "dialogs/definitions/sheets/FunctionDefPropertyPage.h"

#include <array>

class CRulesSelectionPage;
class QTabWidget;

// "Entry/Exit Rules": the four rule sets of an entry/exit system on tabs of their own.
class CFunctionDefSystemPage : public CFunctionDefPropertyPage {
    Q_OBJECT
public:
    explicit CFunctionDefSystemPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void SetDefinition(CFunctionDefEdit* edit) override;
    void FormatCreateTitle() override;
    bool OnSetActive() override;
    WizardMove OnWizardNext() override;
    CRulesSelectionPage* RulesPage(int order) const { return m_pages[order]; }
    QTabWidget* Tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
    std::array<CRulesSelectionPage*, 4> m_pages{};
};
