#pragma once

#include "dialogs/service/ServicePage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace dialogs {

// The sign-up of a new user: contact data sent with the registration request.
class CServiceSignupPage : public CServicePage {
    Q_OBJECT
public:
    CServiceSignupPage(CServiceManager& engine, DialogServices& dialogs);

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnWizardFinish() override;

    QComboBox* Prefix() const { return m_prefix; }
    QLineEdit* FirstName() const { return m_firstName; }
    QLineEdit* LastName() const { return m_lastName; }
    QLineEdit* Email() const { return m_email; }
    QLineEdit* Phone() const { return m_phone; }
    QCheckBox* NotifyBox() const { return m_notify; }

private:
    void ReadControls();

    QComboBox* m_prefix = nullptr;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_phone = nullptr;
    QCheckBox* m_notify = nullptr;
};

} // namespace dialogs
