#include "dialogs/service/ServiceSettingsDialog.h"

#include "dialogs/common/DialogServices.h"
#include "dialogs/service/ServiceForms.h"
#include "files/service/ServiceHost.h"
#include "files/service/ServiceManager.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dialogs {

CServiceSettingsDialog::CServiceSettingsDialog(CServiceManager& engine, DialogServices& dialogs, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_dialogs(dialogs)
{
    setWindowTitle("Modify Solution Service Settings");
    auto* layout = new QVBoxLayout(this);
    auto* info = new QGroupBox("Update your information for the Solution Service.", this);
    auto* form = new QFormLayout(info);
    m_prefix = new QComboBox(info);
    m_firstName = new QLineEdit(info);
    m_lastName = new QLineEdit(info);
    m_email = new QLineEdit(info);
    m_phone = new QLineEdit(info);
    m_password = new QLineEdit(info);
    m_password->setReadOnly(true);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow("Prefix:", m_prefix);
    form->addRow("First Name:", m_firstName);
    form->addRow("Last Name:", m_lastName);
    form->addRow("E-mail Address:", m_email);
    form->addRow("Phone (optional):", m_phone);
    form->addRow("Solution Service Password:", m_password);
    form->addRow(new QLabel("Note: In order to update this information with the Solution Service, you will need to "
                            "be connected to the Internet.",
                            info));
    layout->addWidget(info);
    auto* settings = new QGroupBox("Indicate the settings to use when updating the Solution Service.", this);
    auto* settingsLayout = new QVBoxLayout(settings);
    m_source = new QCheckBox("Do not update data for stocks set to another data source.", settings);
    settingsLayout->addWidget(m_source);
    layout->addWidget(settings);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Commit())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    service::FillPrefixes(m_prefix);
    CServiceAccount stored;
    stored.Load(m_engine.Host());
    Show(stored);
    m_source->setChecked(m_engine.Host().GetSetting(CServiceManager::kSourceOverrideKey, "True") == "False");
}

void CServiceSettingsDialog::Show(const CServiceAccount& account)
{
    service::SelectPrefix(m_prefix, account.prefix);
    m_firstName->setText(QString::fromStdString(account.firstName));
    m_lastName->setText(QString::fromStdString(account.lastName));
    m_email->setText(QString::fromStdString(account.email));
    m_phone->setText(QString::fromStdString(account.phone));
    m_password->setText(QString::fromStdString(account.password));
}

bool CServiceSettingsDialog::Commit()
{
    files::ServiceHost& host = m_engine.Host();
    CServiceAccount stored;
    stored.Load(host);
    CServiceAccount edited = stored;
    edited.prefix = m_prefix->currentText().toStdString();
    edited.firstName = service::Trimmed(m_firstName);
    edited.lastName = service::Trimmed(m_lastName);
    edited.email = service::Trimmed(m_email);
    edited.phone = service::Trimmed(m_phone);
    if (!foundation::IsEmailAddressText(edited.email)) {
        if (!edited.email.empty())
            m_dialogs.Warn(this, "Invalid E-mail Address",
                           "The e-mail address you have entered does not appear to be valid.");
        else
            m_dialogs.Warn(this, "Please Enter Information",
                           "A valid e-mail address is required to use the Solution Service.");
        return false;
    }
    if (!edited.IsEqual(stored)) {
        CServiceManager requests(host);
        std::string message;
        const int code = requests.UpdateRegisteredUser(stored.email, stored.password, host.MachineValue('s'),
                                                       edited.prefix, edited.firstName, edited.lastName, edited.email,
                                                       edited.phone, stored.notify ? "true" : "false", message);
        if (code != 0) {
            if (requests.ReportServiceError(code, message, CServiceManager::kKindUpdate)) {
                edited.email = stored.email;
                edited.registered = false;
                edited.Save(host);
                Show(edited);
            }
            return false;
        }
        edited.Save(host);
        m_engine.Account() = edited;
    }
    host.SetSetting(CServiceManager::kSourceOverrideKey, m_source->isChecked() ? "False" : "True");
    return true;
}

} // namespace dialogs
