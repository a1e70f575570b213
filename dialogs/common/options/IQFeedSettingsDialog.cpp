/*
 * Shows the IQFeed section of the profile as five text fields, checks them and writes them back.
 * The constructor fills each field from the profile, adds the rows and calls Finish() last.
 * Check() and Store() override the base dialog's hooks and work on the same five controls, so a
 * new setting has to be added in the constructor and in both of them.
 */
#include "dialogs/common/options/IQFeedSettingsDialog.h"
#include "dialogs/common/options/SourceSettingsServices.h"
#include "feeds/source/VendorSettingNames.h"

#include <QFormLayout>
#include <QLineEdit>

#include <algorithm>
#include <cctype>

namespace dialogs {

namespace {

// The client program's own defaults: this machine, its usual ports.
constexpr const char* kDefaultHost = "127.0.0.1";
// Ports are kept as text because they take the same path as the hosts: a profile string shown in a
// line edit.
constexpr const char* kDefaultLevel1Port = "5009";
constexpr const char* kDefaultHistoryPort = "9100";

} // namespace

IQFeedSettingsDialog::IQFeedSettingsDialog(SourceSettingsServices& services, DialogServices& boxes, QWidget* parent)
    : VendorSettingsDialog("IQFeed Settings", services, boxes, parent)
{
    Controls& c = m_controls;
    // Makes one line edit that starts with the profile's value. The services are captured by
    // reference, which is enough because the lambda is used only inside this constructor.
    const auto edit = [this, &services](const char* name, const char* defaultValue) {
        auto* line = new QLineEdit(this);
        line->setText(QString::fromStdString(services.GetProfileString(feeds::kIQFeedSection, name, defaultValue)));
        return line;
    };
    c.level1Host = edit(feeds::kIQFeedLevel1Host, kDefaultHost);
    c.level1Port = edit(feeds::kIQFeedLevel1Port, kDefaultLevel1Port);
    c.historyHost = edit(feeds::kIQFeedHistoryHost, kDefaultHost);
    c.historyPort = edit(feeds::kIQFeedHistoryPort, kDefaultHistoryPort);
    c.registrationKey = edit(feeds::kIQFeedRegistrationKey, "");
    // Shows the expected shape while the field is empty; it is a hint and not part of the field's
    // text.
    c.registrationKey->setPlaceholderText("0.00000000");
    Form()->addRow("Quotes host:", c.level1Host);
    Form()->addRow("Quotes port:", c.level1Port);
    Form()->addRow("History host:", c.historyHost);
    Form()->addRow("History port:", c.historyPort);
    Form()->addRow("Registration key:", c.registrationKey);
    Finish();
}

bool IQFeedSettingsDialog::IsRegistrationKey(const std::string& text)
{
    // Ten characters are the two of "0." plus eight digits: "0.12345678" passes, "0.1234567" fails
    // on length and "1.23456789" on its start. The length test comes first, so begin() + 2 stays
    // within the text. Taking the character as unsigned char matters because isdigit is undefined
    // for negative values.
    return text.empty() ||
           (text.size() == 10 && text.rfind("0.", 0) == 0 &&
            std::all_of(text.begin() + 2, text.end(), [](unsigned char ch) { return std::isdigit(ch); }));
}

bool IQFeedSettingsDialog::Check()
{
    // Fields are tested in the order they appear on the form, and the first bad one ends the
    // check, so the user gets one message at a time.
    const Controls& c = m_controls;
    const char* const host = "Enter the name or address of the computer where the IQFeed client runs.";
    const char* const port = "The port must be a number from 1 to 65535.";
    if (!IsHost(Trimmed(c.level1Host)))
        return Refuse(c.level1Host, host);
    if (!IsPort(Trimmed(c.level1Port)))
        return Refuse(c.level1Port, port);
    if (!IsHost(Trimmed(c.historyHost)))
        return Refuse(c.historyHost, host);
    if (!IsPort(Trimmed(c.historyPort)))
        return Refuse(c.historyPort, port);
    if (!IsRegistrationKey(Trimmed(c.registrationKey)))
        return Refuse(c.registrationKey, "The registration key is \"0.\" followed by eight digits.");
    return true;
}

bool IQFeedSettingsDialog::Store()
{
    const Controls& c = m_controls;
    StoreTexts(feeds::kIQFeedSection, {{feeds::kIQFeedLevel1Host, c.level1Host},
                                       {feeds::kIQFeedLevel1Port, c.level1Port},
                                       {feeds::kIQFeedHistoryHost, c.historyHost},
                                       {feeds::kIQFeedHistoryPort, c.historyPort},
                                       {feeds::kIQFeedRegistrationKey, c.registrationKey}});
    return true;
}

} // namespace dialogs
