/*
 * Options page for the history server's address and the Trader Workstation connection, with
 * buttons that open the settings of two other data services. The edits are filled on the first
 * activation only, and m_loaded records that; until then checking and applying succeed without
 * touching anything. Check() guards both leaving the page and applying it. OnApply() stores
 * trimmed text, with the server address first brought to one form by NormaliseServer().
 */
#include "dialogs/common/options/OptionsDataSourcesPage.h"
#include "database/common/UserSettingKeys.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/options/OptionsServices.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>

namespace dialogs {

namespace {

using Keys = UserSettingKeys;
// Serves both as the page's title and as the caption of its warnings.
const char* const kTitle = "Data Sources";

bool startsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned.
    return text.rfind(prefix, 0) == 0;
}

// A whole decimal number within the bounds.
bool readNumber(const std::string& text, long low, long high, long& value)
{
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, and it reports an error for empty or
    // overflowing text. Requiring the end to be reached refuses trailing characters: "80a" stops
    // at the "a". A minus sign does parse, so negative numbers are refused by the lower bound. The
    // value may be written even when the answer is false.
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && value >= low && value <= high;
}

std::string trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

} // namespace

COptionsDataSourcesPage::COptionsDataSourcesPage(COptionsSheet& sheet) : COptionsPage(kTitle, sheet)
{
    Controls& c = m_controls;
    auto* layout = new QVBoxLayout(this);
    auto* history = new QGroupBox("History Server", this);
    auto* historyForm = new QFormLayout(history);
    c.historyServer = new QLineEdit(history);
    c.historyServer->setPlaceholderText("https://");
    historyForm->addRow("Address:", c.historyServer);
    historyForm->addRow(new QLabel("Daily, weekly and monthly bars are downloaded from this address.", history));
    layout->addWidget(history);

    auto* tws = new QGroupBox("Interactive Brokers Trader Workstation", this);
    auto* twsForm = new QFormLayout(tws);
    c.twsHost = new QLineEdit(tws);
    c.twsPort = new QLineEdit(tws);
    c.twsClientId = new QLineEdit(tws);
    c.twsFolder = new QLineEdit(tws);
    c.twsFolder->setPlaceholderText("~/Jts");
    twsForm->addRow("Host:", c.twsHost);
    twsForm->addRow("Port:", c.twsPort);
    twsForm->addRow("Client ID (0: any):", c.twsClientId);
    twsForm->addRow("Installation folder:", c.twsFolder);
    layout->addWidget(tws);

    // IQFeed and Prophet keep their settings in the profile and keyring, each in a dialog of its own.
    auto* vendors = new QGroupBox("Other Data Services", this);
    auto* vendorRow = new QHBoxLayout(vendors);
    c.iqFeedSettings = new QPushButton("IQFeed Settings...", vendors);
    c.prophetSettings = new QPushButton("Prophet Settings...", vendors);
    vendorRow->addWidget(c.iqFeedSettings);
    vendorRow->addWidget(c.prophetSettings);
    vendorRow->addStretch();
    layout->addWidget(vendors);
    layout->addStretch();
    // These dialogs open at once on a click and take no part in this page's Check() or OnApply().
    connect(c.iqFeedSettings, &QPushButton::clicked, this,
            [this] { Options().Services().OpenVendorSettings(VendorSettings::IQFeed, this); });
    connect(c.prophetSettings, &QPushButton::clicked, this,
            [this] { Options().Services().OpenVendorSettings(VendorSettings::Prophet, this); });
}

bool COptionsDataSourcesPage::OnSetActive()
{
    // Later activations keep what is in the edits; reading the settings again would discard
    // changes not yet applied.
    if (m_loaded)
        return true;
    m_loaded = true;
    OptionsServices& s = Options().Services();
    const auto text = [&s](const UserSettingKey& key) {
        return QString::fromStdString(s.GetSetting(key.key, key.defaultValue));
    };
    m_controls.historyServer->setText(text(Keys::kHistoryServer));
    m_controls.twsHost->setText(text(Keys::kTwsHost));
    m_controls.twsPort->setText(text(Keys::kTwsPort));
    m_controls.twsClientId->setText(text(Keys::kTwsClientId));
    m_controls.twsFolder->setText(text(Keys::kTwsFolder));
    return true;
}

// Brings a server address to the form that is stored. Empty text is accepted and gives an empty
// address; on refusal the address is left empty as well.
bool COptionsDataSourcesPage::NormaliseServer(const std::string& text, std::string& address)
{
    address.clear();
    if (text.empty())
        return true;
    // The prefix is 8 characters long, so the scheme alone, with nothing after it, is refused. The
    // comparison is case-sensitive.
    const bool secure = startsWith(text, "https://") && text.size() > 8;
    bool local = false;
    if (startsWith(text, "http://")) {
        // Plain http only to this machine: the host is the whole authority up to its port or path.
        const std::string rest = text.substr(7);
        const std::string host = rest.substr(0, rest.find('/'));
        const std::string name =
            host.rfind(']') != std::string::npos ? host.substr(0, host.rfind(']') + 1) : host.substr(0, host.find(':'));
        local = name == "127.0.0.1" || name == "localhost" || name == "[::1]";
    }
    if ((!secure && !local) || text.find_first_of(" \t\r\n") != std::string::npos)
        return false;
    // The result always ends in a slash, added only if missing, so normalising a stored address
    // again leaves it unchanged. The text can't be empty here, which back() relies on.
    address = text.back() == '/' ? text : text + "/";
    return true;
}

bool COptionsDataSourcesPage::Check()
{
    // An unloaded page has blank edits, and the host and port tests would refuse them although the
    // user never saw the page.
    if (!m_loaded)
        return true;
    const Controls& c = m_controls;
    std::string address;
    long number = 0;
    // Shows the warning, then puts the focus on the field with its text selected, ready to be
    // overtyped. It returns false so that each test can return its result directly.
    const auto refuse = [this](QLineEdit* edit, const std::string& text) {
        Options().Dialogs().Tell(this, kTitle, text, DialogServices::Icon::Warning);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    if (!NormaliseServer(trimmed(c.historyServer), address))
        return refuse(c.historyServer, "The history server's address must start with \"https://\".");
    if (trimmed(c.twsHost).empty() || trimmed(c.twsHost).find_first_of(" \t/") != std::string::npos)
        return refuse(c.twsHost, "Enter the name or address of the computer where Trader Workstation runs.");
    // Only the verdict counts: the parsed number is dropped, and OnApply() stores the text as
    // typed, so leading zeros stay.
    if (!readNumber(trimmed(c.twsPort), 1, 65535, number))
        return refuse(c.twsPort, "The port must be a number from 1 to 65535.");
    if (!readNumber(trimmed(c.twsClientId), 0, 2147483647, number))
        return refuse(c.twsClientId, "The client ID must be a number from 0 to 2147483647.");
    return true;
}

bool COptionsDataSourcesPage::OnKillActive()
{
    return Check();
}

bool COptionsDataSourcesPage::OnApply()
{
    // Without this test a page that was never opened would overwrite the stored settings with
    // blanks, since Check() also succeeds while nothing is loaded.
    if (!m_loaded)
        return true;
    if (!Check())
        return false;
    OptionsServices& s = Options().Services();
    // Writes a setting only if it differs from what GetSetting() gives with the same default, the
    // value the page was filled from. Unchanged fields therefore cause no write.
    const auto store = [&s](const UserSettingKey& key, const std::string& value) {
        if (s.GetSetting(key.key, key.defaultValue) != value)
            s.SetSetting(key.key, value);
    };
    std::string address;
    // The result can be ignored because Check() has just accepted the same text.
    NormaliseServer(trimmed(m_controls.historyServer), address);
    store(Keys::kHistoryServer, address);
    store(Keys::kTwsHost, trimmed(m_controls.twsHost));
    store(Keys::kTwsPort, trimmed(m_controls.twsPort));
    store(Keys::kTwsClientId, trimmed(m_controls.twsClientId));
    // The folder is the one field Check() doesn't test; it is stored as typed apart from trimming,
    // so a leading "~" is not expanded here.
    store(Keys::kTwsFolder, trimmed(m_controls.twsFolder));
    return true;
}

} // namespace dialogs
