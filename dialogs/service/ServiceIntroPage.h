#pragma once

#include "dialogs/service/ServicePage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace dialogs {

// The wizard's introduction, with the sign-in of a user who registered before.
class CServiceIntroPage : public CServicePage {
    Q_OBJECT
public:
    CServiceIntroPage(CServiceManager& engine, DialogServices& dialogs);

    bool OnSetActive() override;
    bool OnWizardFinish() override;
    void RemindMe();

    QCheckBox* RegisteredBox() const { return m_registered; }
    QLineEdit* Email() const { return m_email; }
    QLineEdit* Password() const { return m_password; }

private:
    void OnRegisteredToggled();
    // Reads the two edits into the account and saves it.
    void ReadEdits();

    QCheckBox* m_registered = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_remind = nullptr;
    QWidget* m_signIn = nullptr;
};

} // namespace dialogs
