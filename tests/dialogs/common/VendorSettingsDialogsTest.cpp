// The IQFeed and Prophet settings dialogs: values read from and written to the profile, bad values
// refused with the dialog left open, and the access token written to the keyring only, never
// shown or put in the profile.

#include "ScriptedDialogs.h"
#include "dialogs/common/options/IQFeedSettingsDialog.h"
#include "dialogs/common/options/ProphetSettingsDialog.h"
#include "dialogs/common/options/SourceSettingsServices.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <map>

namespace {

using dialogs::IQFeedSettingsDialog;
using dialogs::ProphetSettingsDialog;
using dialogs::test::ScriptedDialogs;

// Keeps the profile and the keyring as two plain maps, open to the tests, which fill them before a
// dialog is built and read them after Apply. A profile key is section and name joined by a slash,
// such as "IQFeed/History Port".
class RecordingSourceSettings : public dialogs::SourceSettingsServices {
public:
    std::string GetProfileString(const std::string& section, const std::string& name,
                                 const std::string& defaultValue) override
    {
        // Looks up with find because operator[] would insert an empty entry for each value missing
        // from the profile, and the tests count the entries to prove that a refused Apply stored
        // nothing.
        const auto found = profile.find(section + "/" + name);
        return found == profile.end() ? defaultValue : found->second;
    }
    void SetProfileString(const std::string& section, const std::string& name, const std::string& value) override
    {
        profile[section + "/" + name] = value;
    }
    bool HasSecret(const std::string& name) override { return secrets.count(name) != 0; }
    bool SetSecret(const std::string& name, const std::string& secret) override
    {
        // Fails before the map is touched, so a false result means an earlier secret is still
        // there unchanged.
        if (!keyringWorks)
            return false;
        // An empty secret removes the entry instead of storing an empty string. HasSecret then
        // answers false, and secrets.empty() can prove that a token was forgotten.
        if (secret.empty())
            secrets.erase(name);
        else
            secrets[name] = secret;
        return true;
    }

    std::map<std::string, std::string> profile;
    std::map<std::string, std::string> secrets;
    // Governs SetSecret alone; HasSecret goes on answering from the map when this is false.
    bool keyringWorks = true;
};

// 32 letters and digits. Dropping the first character gives the 31-character token that is too
// short, and adding a space or a hyphen to that restores the length, so only the character itself
// can be the reason for the refusal.
const std::string kToken = "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6";

// Each test gets a fresh fixture, so the maps and the recorded boxes start empty. The dialogs are
// locals of the test bodies and are gone before these members are destroyed.
class VendorSettingsDialogs : public ::testing::Test {
protected:
    RecordingSourceSettings m_services;
    ScriptedDialogs m_boxes;
};

TEST_F(VendorSettingsDialogs, IQFeedShowsDefaultsRefusesBadValuesAndStoresTheProfile)
{
    // Only this value is stored, and it differs from what a default would show: the other fields
    // prove the fallback, this one proves that the profile wins.
    m_services.profile["IQFeed/History Port"] = "9200";
    IQFeedSettingsDialog dialog(m_services, m_boxes);
    const auto& c = dialog.GetControls();
    EXPECT_EQ(c.level1Host->text(), "127.0.0.1");
    EXPECT_EQ(c.level1Port->text(), "5009");
    EXPECT_EQ(c.historyPort->text(), "9200");

    // Ports 0 and 65536 lie just outside 1 to 65535. The two registration keys each miss the
    // accepted form "0.12345678" by one thing: a leading 1, or seven decimals instead of eight.
    const std::vector<std::pair<QLineEdit*, QString>> bad = {{c.level1Host, ""},
                                                             {c.level1Host, "feed host"},
                                                             {c.historyHost, "a/b"},
                                                             {c.level1Port, "0"},
                                                             {c.historyPort, "65536"},
                                                             {c.historyPort, "91x"},
                                                             {c.registrationKey, "1.12345678"},
                                                             {c.registrationKey, "0.1234567"}};
    for (const auto& [edit, text] : bad) {
        // The good text is put back after each case, so there is one bad field at a time and a
        // refusal can't come from an earlier row.
        const QString before = edit->text();
        edit->setText(text);
        const std::size_t boxes = m_boxes.Boxes().size();
        EXPECT_FALSE(dialog.Apply()) << text.toStdString();
        // Asserts rather than expects, because back() in the next check needs at least one box.
        ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1) << text.toStdString();
        EXPECT_EQ(m_boxes.Boxes().back().title, "IQFeed Settings");
        edit->setText(before);
    }
    // The one entry is the history port seeded above.
    EXPECT_EQ(m_services.profile.size(), 1u) << "nothing stored while a value is bad";

    // Spaces around a host are trimmed before it is stored, while the space inside "feed host" was
    // refused.
    c.level1Host->setText(" 192.168.1.20 ");
    c.registrationKey->setText("0.12345678");
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(m_services.profile["IQFeed/Level1 Host"], "192.168.1.20");
    // This port was never typed: Apply writes the shown default into the profile as well.
    EXPECT_EQ(m_services.profile["IQFeed/Level1 Port"], "5009");
    EXPECT_EQ(m_services.profile["IQFeed/History Port"], "9200");
    EXPECT_EQ(m_services.profile["IQFeed/Registration Key"], "0.12345678");
}

TEST_F(VendorSettingsDialogs, ProphetStoresAddressesInTheProfileAndTheTokenOnlyInTheKeyring)
{
    m_services.profile["Prophet/Data Server"] = "https://data.example/";
    ProphetSettingsDialog dialog(m_services, m_boxes);
    const auto& c = dialog.GetControls();
    EXPECT_EQ(c.dataServer->text(), "https://data.example/");
    EXPECT_EQ(c.token->echoMode(), QLineEdit::Password);
    EXPECT_EQ(c.tokenState->text(), "No token is stored.");

    // Bad addresses and tokens keep the dialog open and change nothing.
    const std::vector<std::pair<QLineEdit*, QString>> bad = {{c.loginServer, "http://login.example/"},
                                                             {c.streamingServer, "ftp://stream.example/"},
                                                             {c.token, QString::fromStdString(kToken.substr(1))},
                                                             {c.token, QString::fromStdString(kToken.substr(1) + " ")},
                                                             {c.token, QString::fromStdString(kToken.substr(1) + "-")}};
    for (const auto& [edit, text] : bad) {
        const QString before = edit->text();
        edit->setText(text);
        EXPECT_FALSE(dialog.Apply()) << text.toStdString();
        EXPECT_EQ(m_boxes.Boxes().back().title, "Prophet Settings");
        edit->setText(before);
    }
    EXPECT_TRUE(m_services.secrets.empty());
    // Just the seeded data server, so the refused addresses left no trace.
    EXPECT_EQ(m_services.profile.size(), 1u);

    c.loginServer->setText("https://login.example");
    c.token->setText(QString::fromStdString(kToken));
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(m_services.secrets["Prophet Access Token"], kToken);
    EXPECT_EQ(m_services.profile["Prophet/Login Server"], "https://login.example");
    // Goes through every entry rather than one key, so the token is caught under whatever name it
    // might be written.
    for (const auto& [key, value] : m_services.profile)
        EXPECT_EQ(value.find(kToken), std::string::npos) << key;
    for (const auto& box : m_boxes.Boxes())
        EXPECT_EQ(box.text.find(kToken), std::string::npos);
    EXPECT_TRUE(c.token->text().isEmpty()) << "the stored token is not kept in the dialog";
    EXPECT_EQ(c.tokenState->text(), "A token is stored in the keyring.");

    // A dialog opened later shows only that a token is stored; leaving the field empty keeps it.
    ProphetSettingsDialog again(m_services, m_boxes);
    EXPECT_TRUE(again.GetControls().token->text().isEmpty());
    EXPECT_EQ(again.GetControls().tokenState->text(), "A token is stored in the keyring.");
    // The token field is empty here. Handing that empty text on to SetSecret would erase the
    // stored token, and the next check would fail.
    ASSERT_TRUE(again.Apply());
    EXPECT_EQ(m_services.secrets["Prophet Access Token"], kToken);

    // Typing a token and forgetting the stored one at once is refused; forgetting alone removes it.
    again.GetControls().forgetToken->setChecked(true);
    again.GetControls().token->setText(QString::fromStdString(kToken));
    EXPECT_FALSE(again.Apply());
    // The forget box stays ticked, so clearing the typed token leaves a single request and the
    // next Apply goes through.
    again.GetControls().token->clear();
    ASSERT_TRUE(again.Apply());
    EXPECT_TRUE(m_services.secrets.empty());
    EXPECT_EQ(again.GetControls().tokenState->text(), "No token is stored.");
}

TEST_F(VendorSettingsDialogs, AKeyringThatRefusesTheTokenLeavesEverythingAsItWas)
{
    m_services.keyringWorks = false;
    ProphetSettingsDialog dialog(m_services, m_boxes);
    // A valid address is entered beside the token, so the empty profile checked below shows that a
    // failed keyring write holds back the other settings too.
    dialog.GetControls().loginServer->setText("https://login.example/");
    dialog.GetControls().token->setText(QString::fromStdString(kToken));
    EXPECT_FALSE(dialog.Apply());
    ASSERT_FALSE(m_boxes.Boxes().empty());
    // The search is case-sensitive: the message has to contain "keyring" in lower case.
    EXPECT_NE(m_boxes.Boxes().back().text.find("keyring"), std::string::npos);
    EXPECT_TRUE(m_services.profile.empty());
    EXPECT_EQ(dialog.GetControls().token->text().toStdString(), kToken) << "the typed token is not lost";
}

} // namespace
