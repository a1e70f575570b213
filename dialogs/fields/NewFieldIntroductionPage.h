#pragma once

#include "dialogs/fields/FieldPage.h"

#include <string>

class QCheckBox;

namespace dialogs {

// What the wizard of one kind will ask, with the choice not to show this page again (written to
// the kind's "Hide Intro ..." setting whenever the page is left).
class CNewFieldIntroductionPage : public CFieldPage {
    Q_OBJECT
public:
    CNewFieldIntroductionPage(std::string settingsKey, int kind, const FieldContext& context,
                              QWidget* parent = nullptr);

    int Kind() const { return m_kind; }
    const std::string& SettingsKey() const { return m_settingsKey; }
    QCheckBox* HideBox() const { return m_hide; }

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnQueryCancel() override { return true; }
    void SetWizardTitle() override;

private:
    std::string m_settingsKey;
    int m_kind;
    QCheckBox* m_hide;
};

} // namespace dialogs
