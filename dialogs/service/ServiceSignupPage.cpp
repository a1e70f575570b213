#include "dialogs/service/ServiceSignupPage.h"

#include "dialogs/common/DialogServices.h"
#include "dialogs/service/ServiceForms.h"
#include "dialogs/sheet/PropertySheet.h"
#include "files/service/ServiceHost.h"
#include "files/service/ServiceManager.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dialogs {

CServiceSignupPage::CServiceSignupPage(CServiceManager& engine, DialogServices& dialogs)
    : CServicePage("Register for the Solution Service: Enter Information", engine, dialogs)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("You are almost ready to begin using the Solution Service!", this));
    auto* group = new QGroupBox("Please enter the following information to register for the Solution Service.", this);
    auto* form = new QFormLayout(group);
    m_prefix = new QComboBox(group);
    m_firstName = new QLineEdit(group);
    m_lastName = new QLineEdit(group);
    m_email = new QLineEdit(group);
    m_phone = new QLineEdit(group);
    m_notify = new QCheckBox("Notify me of product updates at this e-mail address.", group);
    form->addRow("Prefix:", m_prefix);
    form->addRow("First Name:", m_firstName);
    form->addRow("Last Name:", m_lastName);
    form->addRow("E-mail Address:", m_email);
    form->addRow("Phone (optional):", m_phone);
    form->addRow(QString(), m_notify);
    layout->addWidget(group);
    layout->addStretch();
}

bool CServiceSignupPage::OnSetActive()
{
    if (Sheet())
        Sheet()->SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardFinish);
    if (!m_filled) {
        m_filled = true;
        service::FillPrefixes(m_prefix);
        const CServiceAccount& account = m_engine.Account();
        m_email->setText(QString::fromStdString(account.email));
        service::SelectPrefix(m_prefix, account.prefix);
        m_firstName->setText(QString::fromStdString(account.firstName));
        m_lastName->setText(QString::fromStdString(account.lastName));
        m_phone->setText(QString::fromStdString(account.phone));
        m_notify->setChecked(account.notify);
    }
    return true;
}

void CServiceSignupPage::ReadControls()
{
    CServiceAccount& account = m_engine.Account();
    account.prefix = m_prefix->currentText().toStdString();
    account.firstName = service::Trimmed(m_firstName);
    account.lastName = service::Trimmed(m_lastName);
    account.email = service::Trimmed(m_email);
    account.phone = service::Trimmed(m_phone);
    account.notify = m_notify->isChecked();
}

bool CServiceSignupPage::OnKillActive()
{
    ReadControls();
    m_engine.Account().Save(m_engine.Host());
    return true;
}

bool CServiceSignupPage::OnWizardFinish()
{
    ReadControls();
    CServiceAccount& account = m_engine.Account();
    if (!foundation::IsEmailAddressText(account.email)) {
        if (!account.email.empty())
            m_dialogs.Warn(this, "Invalid E-mail Address",
                           "The e-mail address you have entered does not appear to be valid.");
        else
            m_dialogs.Warn(this, "Please Enter Information",
                           "Please enter your information to register for the Solution Service.");
        return false;
    }
    files::ServiceHost& host = m_engine.Host();
    std::string message;
    std::string password;
    const int code = m_engine.RegisterNewUser(account.prefix, account.firstName, account.lastName, account.email,
                                              account.phone, account.notify ? "true" : "false", host.MachineValue('s'),
                                              host.MachineValue('p'), host.MachineValue('e'), password, message);
    if (code != 0) {
        m_engine.ReportServiceError(code, message, CServiceManager::kKindRegistration);
        return false;
    }
    account.password = password;
    m_dialogs.Tell(this, "Registration Successful", "Thank you for registering with the Solution Service.");
    account.registered = true;
    if (!account.Save(host))
        m_dialogs.Warn(this, "Password Not Stored", CServiceManager::kPasswordNotStored);
    return true;
}

} // namespace dialogs
