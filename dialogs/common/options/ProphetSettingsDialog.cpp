/*
 * Edits the service's stored addresses and replaces or removes its token without displaying the
 * old one. The constructor fills the form from the profile and asks the keyring only whether a
 * token exists. OK reaches Check and then Store through the base class's Apply, and Store relies
 * on Check having passed. Store writes the keyring before the profile, so a refused token leaves
 * the addresses untouched.
 */
#include "dialogs/common/options/ProphetSettingsDialog.h"
#include "dialogs/common/options/OptionsDataSourcesPage.h"
#include "dialogs/common/options/SourceSettingsServices.h"
#include "feeds/source/VendorSettingNames.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cctype>

namespace dialogs {

namespace {

constexpr std::size_t kTokenLength = 32;

const char* tokenStateText(bool stored)
{
    return stored ? "A token is stored in the keyring." : "No token is stored.";
}

} // namespace

ProphetSettingsDialog::ProphetSettingsDialog(SourceSettingsServices& services, DialogServices& boxes, QWidget* parent)
    : VendorSettingsDialog("Prophet Settings", services, boxes, parent)
{
    Controls& c = m_controls;
    // Each address field starts with the profile's text, or blank when there is no entry for the
    // name. The placeholder shows only while the field is empty.
    const auto address = [this, &services](const char* name) {
        auto* line = new QLineEdit(this);
        line->setPlaceholderText("https://");
        line->setText(QString::fromStdString(services.GetProfileString(feeds::kProphetSection, name, "")));
        return line;
    };
    c.loginServer = address(feeds::kProphetLoginServer);
    c.dataServer = address(feeds::kProphetDataServer);
    c.streamingServer = address(feeds::kProphetStreamingServer);
    c.token = new QLineEdit(this);
    c.token->setEchoMode(QLineEdit::Password);
    c.token->setPlaceholderText("unchanged");
    c.tokenState = new QLabel(tokenStateText(services.HasSecret(feeds::kProphetTokenName)), this);
    c.tokenState->setTextFormat(Qt::PlainText);
    c.forgetToken = new QCheckBox("Forget the stored token", this);
    Form()->addRow("Login server:", c.loginServer);
    Form()->addRow("Data server:", c.dataServer);
    Form()->addRow("Streaming server:", c.streamingServer);
    Form()->addRow("Access token:", c.token);
    Form()->addRow("", c.tokenState);
    Form()->addRow("", c.forgetToken);
    // Called last, so that the buttons are created after the fields and follow them in the default
    // tab order.
    Finish();
}

bool ProphetSettingsDialog::IsAccessToken(const std::string& text)
{
    // The length counts UTF-8 bytes, not characters. The lambda takes unsigned char because
    // isalnum is undefined for the negative values a plain char can hold.
    return text.size() == kTokenLength &&
           std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isalnum(ch); });
}

bool ProphetSettingsDialog::Check()
{
    const Controls& c = m_controls;
    std::string address;
    // The fields are tried in form order and the first refused one ends the check, so one press of
    // OK gives one warning.
    for (QLineEdit* edit : {c.loginServer, c.dataServer, c.streamingServer})
        if (!COptionsDataSourcesPage::NormaliseServer(Trimmed(edit), address))
            return Refuse(edit, "The server's address must start with \"https://\".");
    // The token is checked as it was typed: blanks would be part of what the service receives.
    const std::string token = c.token->text().toStdString();
    if (!token.empty() && !IsAccessToken(token))
        return Refuse(c.token, "The access token is 32 letters and digits.");
    // Store makes a single SetSecret call, in which a typed token would silently win over the
    // ticked box.
    if (!token.empty() && c.forgetToken->isChecked())
        return Refuse(c.token, "Either type a new access token or forget the stored one, not both.");
    return true;
}

bool ProphetSettingsDialog::Store()
{
    const Controls& c = m_controls;
    const std::string token = c.token->text().toStdString();
    // A ticked box with an empty token passes an empty secret, which removes the stored one. With
    // neither, the keyring is not touched.
    if (!token.empty() || c.forgetToken->isChecked()) {
        if (!Services().SetSecret(feeds::kProphetTokenName, token)) {
            Warn("The access token could not be stored in the keyring. Nothing was changed.");
            return false;
        }
        // Apply does not close the dialog by itself. Resetting both inputs keeps a second run from
        // writing the keyring again.
        c.token->clear();
        c.forgetToken->setChecked(false);
        c.tokenState->setText(tokenStateText(!token.empty()));
    }
    StoreTexts(feeds::kProphetSection, {{feeds::kProphetLoginServer, c.loginServer},
                                        {feeds::kProphetDataServer, c.dataServer},
                                        {feeds::kProphetStreamingServer, c.streamingServer}});
    return true;
}

} // namespace dialogs
