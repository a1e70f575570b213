#pragma once

#include "dialogs/fields/FieldPage.h"

class CFunctionDefSelectHandler;
class QGroupBox;
class QPushButton;

namespace dialogs {

// The choice of the definition a field applies: the function of a calculation, the entry/exit
// system, the alert definition or the quantiset, from the definition chooser, with the creation
// and import of a new definition.
class CFieldFunctionPage : public CFieldPage {
    Q_OBJECT
public:
    explicit CFieldFunctionPage(const FieldContext& context, QWidget* parent = nullptr);
    ~CFieldFunctionPage() override;

    CFunctionDefSelectHandler& Chooser() const { return *m_chooser; }
    QPushButton* CreateButton() const { return m_create; }
    QPushButton* ImportButton() const { return m_import; }

    bool OnSetActive() override;
    bool OnKillActive() override;
    // The wizard closes from here without asking; the modify-field sheet asks as on every page.
    bool OnQueryCancel() override { return IsWizardMode() || CFieldPage::OnQueryCancel(); }
    WizardMove OnWizardNext() override;
    void ResetVisited() override;
    void SetWizardTitle() override;

private:
    void CreateDefinition();
    void ImportDefinition();
    void AfterNewDefinition(std::int32_t id);
    void SetCaptions();

    CFunctionDefSelectHandler* m_chooser;
    QGroupBox* m_frame;
    QPushButton* m_create;
    QPushButton* m_import;
};

// The kind names of the function page and the pages after it, by definition category.
struct DefinitionKindNames {
    const char* capitalised; // "Entry/Exit System"
    const char* article;     // "an "
    const char* lower;       // "entry/exit system"
    const char* shortArticle;
    const char* shortName; // "System"
};
const DefinitionKindNames& KindNamesOf(int category);

} // namespace dialogs
