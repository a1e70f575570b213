#include "dialogs/service/ServiceIntroPage.h"

#include "dialogs/common/DialogServices.h"
#include "dialogs/service/ServiceForms.h"
#include "dialogs/sheet/PropertySheet.h"
#include "files/service/ServiceHost.h"
#include "files/service/ServiceManager.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr const char* kExplanation = "contact the Solution Service server to have\nit e-mail you the password "
                                     "associated with this e-mail address.";

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

CServiceIntroPage::CServiceIntroPage(CServiceManager& engine, DialogServices& dialogs)
    : CServicePage("Register for the Solution Service: Introduction", engine, dialogs)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plainLabel("This wizard allows you to register for the Orvanta Solution Service.", this));
    layout->addWidget(plainLabel("The Solution Service provides you with sample models, data, and commentary for a "
                                 "select group of stocks so that you can see the software in action.",
                                 this));
    layout->addWidget(plainLabel("To register for the Solution Service, you will:\n"
                                 "1. Read the terms and conditions of the service being offered.\n"
                                 "2. Enter contact information, such as name and e-mail address.\n"
                                 "3. Submit your information and begin receiving updates.",
                                 this));
    layout->addWidget(plainLabel("If you have previously registered for the Solution Service, please enter your "
                                 "e-mail address and password here.",
                                 this));
    m_registered = new QCheckBox("I have already registered for the Solution Service.", this);
    layout->addWidget(m_registered);
    m_signIn = new QWidget(this);
    auto* form = new QFormLayout(m_signIn);
    m_email = new QLineEdit(m_signIn);
    m_password = new QLineEdit(m_signIn);
    m_password->setEchoMode(QLineEdit::Password);
    m_remind = new QPushButton("Remind Me", m_signIn);
    form->addRow("E-mail Address:", m_email);
    form->addRow("Password:", m_password);
    form->addRow(QString(), m_remind);
    m_signIn->setEnabled(false);
    layout->addWidget(m_signIn);
    layout->addStretch();
    connect(m_registered, &QCheckBox::toggled, this, [this] { OnRegisteredToggled(); });
    connect(m_remind, &QPushButton::clicked, this, [this] { RemindMe(); });
}

bool CServiceIntroPage::OnSetActive()
{
    const CServiceAccount& account = m_engine.Account();
    m_email->setText(QString::fromStdString(account.email));
    m_password->setText(QString::fromStdString(account.password));
    OnRegisteredToggled();
    m_filled = true;
    return true;
}

void CServiceIntroPage::OnRegisteredToggled()
{
    const bool registered = m_registered->isChecked();
    m_signIn->setEnabled(registered);
    if (Sheet())
        Sheet()->SetWizardButtons(registered ? PropertySheet::WizardFinish : PropertySheet::WizardNext);
}

void CServiceIntroPage::ReadEdits()
{
    CServiceAccount& account = m_engine.Account();
    account.email = service::Trimmed(m_email);
    account.password = service::Trimmed(m_password);
    account.Save(m_engine.Host());
}

void CServiceIntroPage::RemindMe()
{
    ReadEdits();
    const std::string email = m_engine.Account().email;
    if (email.empty()) {
        m_dialogs.Tell(this, "Enter E-mail Address",
                       std::string("This button will ") + kExplanation +
                           "\n\nPlease enter the e-mail address that has been registered with the Solution Service.");
        return;
    }
    if (!foundation::IsEmailAddressText(email)) {
        m_dialogs.Warn(this, "Invalid E-mail Address",
                       std::string("This button will ") + kExplanation +
                           "\n\nThe e-mail address you have entered does not appear to be valid.");
        return;
    }
    if (m_dialogs.Ask(this, "Request Password", std::string("Orvanta will now ") + kExplanation,
                      DialogServices::Icon::Information,
                      DialogServices::Buttons::OkCancel) != DialogServices::Answer::Ok)
        return;
    std::string message;
    const int code = m_engine.RequestPasswordEmail(email, message);
    if (code != 0) {
        m_engine.ReportServiceError(code, message, CServiceManager::kKindEmail);
        return;
    }
    m_dialogs.Tell(this, "Password Sent",
                   "The Solution Service has sent an e-mail to the indicated address.\n\nWhen it arrives, enter the "
                   "password on this page and press Finish.\n\nNote: Please allow up to 15 minutes for e-mail to "
                   "arrive.");
}

bool CServiceIntroPage::OnWizardFinish()
{
    ReadEdits();
    CServiceAccount& account = m_engine.Account();
    if (account.email.empty() || account.password.empty()) {
        m_dialogs.Tell(this, "Please Enter Information",
                       "Please enter the e-mail address that you used to register for the Solution Service,\nalong "
                       "with the password that was assigned to you by the Solution Service.");
        return false;
    }
    if (account.password.find('.') == std::string::npos &&
        m_dialogs.Ask(this, "Incorrect Password",
                      "The password you entered does not appear to be a Solution Service password.\n\n"
                      "If you do not remember your Solution Service password, verify your e-mail\n"
                      "address and press the \"Remind Me\" button to have it sent to you.\n\n"
                      "Would you like to try this password anyway?",
                      DialogServices::Icon::Warning, DialogServices::Buttons::OkCancel) != DialogServices::Answer::Ok)
        return false;
    files::ServiceHost& host = m_engine.Host();
    std::string message;
    std::string notify;
    const int code = m_engine.RegisterExistingUser(account.email, account.password, host.MachineValue('s'),
                                                   host.MachineValue('p'), host.MachineValue('e'), account.prefix,
                                                   account.firstName, account.lastName, account.phone, notify, message);
    account.notify = notify == "true";
    if (code != 0) {
        m_engine.ReportServiceError(code, message, CServiceManager::kKindReregistration);
        return false;
    }
    m_dialogs.Tell(this, "Registration Successful", "Thank you for registering with the Solution Service.");
    account.registered = true;
    if (!account.Save(host))
        m_dialogs.Warn(this, "Password Not Stored", CServiceManager::kPasswordNotStored);
    return true;
}

} // namespace dialogs
