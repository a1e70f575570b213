/*
 * Runs the OK sequence shared by the vendor dialogs and offers them helpers for warning, trimming,
 * storing and validating. A derived constructor adds its rows to the form and then calls Finish.
 * OK goes through accept to Apply, which calls the derived Check and Store, and the dialog closes
 * only if both succeed.
 */
#include "dialogs/common/options/VendorSettingsDialog.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/options/SourceSettingsServices.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <charconv>

namespace dialogs {

VendorSettingsDialog::VendorSettingsDialog(const QString& title, SourceSettingsServices& services,
                                           DialogServices& boxes, QWidget* parent)
    : QDialog(parent), m_services(services), m_boxes(boxes)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    layout->addLayout(m_form);
}

void VendorSettingsDialog::Finish()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The slot is virtual, so this connection reaches the accept override below, not QDialog's
    // own.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout()->addWidget(buttons);
}

bool VendorSettingsDialog::Apply()
{
    // The short circuit matters: Store never sees values that Check refused.
    return Check() && Store();
}

void VendorSettingsDialog::accept()
{
    if (Apply())
        QDialog::accept();
}

bool VendorSettingsDialog::Refuse(QLineEdit* edit, const std::string& text)
{
    Warn(text);
    // Focus and selection follow the warning, so the next typing replaces the refused text.
    edit->setFocus();
    edit->selectAll();
    return false;
}

void VendorSettingsDialog::Warn(const std::string& text)
{
    m_boxes.Warn(this, windowTitle().toStdString(), text);
}

std::string VendorSettingsDialog::Trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

void VendorSettingsDialog::StoreTexts(const char* section,
                                      std::initializer_list<std::pair<const char*, QLineEdit*>> values)
{
    for (const auto& [name, edit] : values)
        m_services.SetProfileString(section, name, Trimmed(edit));
}

bool VendorSettingsDialog::IsHost(const std::string& text)
{
    return !text.empty() && text.find_first_of(" \t\r\n/") == std::string::npos;
}

bool VendorSettingsDialog::IsPort(const std::string& text)
{
    // from_chars skips no blanks and takes no sign here, so " 80", "+80" and "-1" fail. "80a"
    // stops before the end, and a number too large for unsigned reports an error.
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end && value >= 1 && value <= 65535;
}

} // namespace dialogs
