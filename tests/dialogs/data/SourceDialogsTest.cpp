// The data-source dialogs: accounts go to the keyring and nowhere else, a refused keyring keeps
// the dialog open, the list shows each source's state, and links open only web addresses or, after
// a question naming it, an existing program.

#include "DataDialogFixture.h"
#include "dialogs/data/exchanges/SourceConfigurationDialog.h"
#include "dialogs/data/exchanges/SourceSelectionDialog.h"
#include "dialogs/data/exchanges/SourceSettingsDialog.h"
#include "foundation/AppServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using dialogs::CSourceConfigurationDialog;
using dialogs::CSourceSelectionDialog;
using dialogs::CSourceSettingsDialog;
using Answer = dialogs::DialogServices::Answer;

// Tests drive the three source dialogs through their own widgets and methods and then read back
// what reached the fixture's host, the message boxes and the database. What the host offers, such
// as keyring entries, installed sources or service dialogs, is set before the dialog that depends
// on it is built. Nested dialogs are replaced by runner callbacks that write straight to the
// keyring or the database, so a test sees whether the outer dialog reads its state again. The
// host's records add up during a test, which makes the order of the steps part of what is checked.
constexpr long kProphet = 2; // needs a login, streams
constexpr long kYahoo = 7;   // no login
constexpr long kBrokers = 9; // streams, no login
constexpr const char* kSecret = "pa55-w0rd-XYZ";

class SourceDialogsTest : public datatest::DataDialogFixture {
protected:
    // Whether any file below the folder holds the text.
    static bool AnyFileHolds(const std::filesystem::path& folder, const std::string& text)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            // Reads the whole file unformatted, so the text is also found inside binary files and
            // whitespace is kept. The extra parentheses stop the line from being parsed as a
            // function declaration.
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (content.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::string flagsOf(long id)
    {
        // The result is text ending in a newline, so callers compare it through std::stol, which
        // stops at the first non-digit.
        return rows("SELECT [Flags] FROM [Data Sources] WHERE [Data Source ID] = " + std::to_string(id));
    }
    std::string stateOf(const CSourceSelectionDialog& dialog, const std::string& name)
    {
        const auto items = dialog.List()->findItems(QString::fromStdString(name), Qt::MatchExactly);
        return items.isEmpty() ? "<none>" : items.front()->text(1).toStdString();
    }
    std::string writeFile(const std::string& name, bool executable)
    {
        const auto path = m_dir / name;
        // The temporary stream is destroyed at the end of this statement, so the file is written
        // and closed before its mode changes.
        std::ofstream(path) << "#!/bin/sh\n";
        if (executable)
            ::chmod(path.c_str(), 0700);
        return path.string();
    }
};

TEST_F(SourceDialogsTest, AccountGoesToTheKeyringOnlyAndARefusalKeepsTheDialogOpen)
{
    {
        m_host.m_keyringRefuses = true;
        CSourceSettingsDialog dialog(m_host, kProphet);
        // isVisible() is true only when the whole parent chain is shown, so the dialog must be
        // shown before its fields are checked.
        dialog.show();
        ASSERT_TRUE(dialog.UserEdit()->isVisible());
        dialog.UserEdit()->setText("trader");
        dialog.PasswordEdit()->setText(kSecret);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << "the typed account stays for another try";
        EXPECT_EQ(titles().back(), "Account Not Stored");
        EXPECT_EQ(dialog.PasswordEdit()->text(), kSecret);
        m_host.m_keyringRefuses = false;
        // The same dialog is accepted again without retyping, which proves that the refused
        // attempt kept both entries usable.
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_host.m_keyring[kProphet], std::make_pair(std::string("trader"), std::string(kSecret)));
    // Two accepts but one release: the refused attempt must not release the source.
    EXPECT_EQ(m_host.m_released, std::vector<long>{kProphet});
    for (const auto& box : m_host.boxes.Boxes())
        EXPECT_EQ(box.text.find(kSecret), std::string::npos) << box.title;
    // Closed before the scan, so the files are searched after the database has finished with them.
    m_db.Close();
    EXPECT_FALSE(AnyFileHolds(m_dir, kSecret));
    EXPECT_FALSE(AnyFileHolds(m_dir, "trader"));
}

TEST_F(SourceDialogsTest, SettingsShowWhatTheSourceNeedsAndStoreOnlyChanges)
{
    m_host.m_keyring[kProphet] = {"trader", "old"};
    struct Case {
        long id;
        bool account;
        bool note;
        bool streaming;
    };
    // The login fields and the no-login note exclude each other, while streaming is independent of
    // both: source 9 shows the note and the streaming choice together.
    for (const Case& c :
         {Case{kProphet, true, false, true}, Case{kYahoo, false, true, false}, Case{kBrokers, false, true, true}}) {
        CSourceSettingsDialog dialog(m_host, c.id);
        dialog.show();
        EXPECT_EQ(dialog.UserEdit()->isVisible(), c.account) << c.id;
        EXPECT_EQ(dialog.NoLoginNote()->isVisible(), c.note) << c.id;
        EXPECT_EQ(dialog.StreamingCombo()->isVisible(), c.streaming) << c.id;
        EXPECT_FALSE(dialog.ConfigButton()->isVisible());
        dialog.accept();
    }
    EXPECT_TRUE(m_host.m_released.empty()) << "nothing changed";

    const std::string before = flagsOf(kBrokers);
    CSourceSettingsDialog streaming(m_host, kBrokers);
    streaming.StreamingCombo()->setCurrentIndex(1);
    streaming.accept();
    // Only the streaming bit may be added. Comparing with the earlier value OR 0x100000 catches a
    // save that drops other flags.
    EXPECT_EQ(std::stol(flagsOf(kBrokers)), std::stol(before) | 0x100000);
    CSourceSettingsDialog password(m_host, kProphet);
    EXPECT_EQ(password.UserEdit()->text(), "trader");
    password.PasswordEdit()->setText("new");
    password.accept();
    // The order follows the two accepts. A changed streaming choice releases its source just as a
    // changed password does.
    EXPECT_EQ(m_host.m_released, (std::vector<long>{kBrokers, kProphet}));
    EXPECT_EQ(m_host.m_keyring[kProphet].second, "new");
}

TEST_F(SourceDialogsTest, AdvancedConfigurationShowsTheAccountAtOnceKeepingTypedEntries)
{
    m_host.diagnostic = true;
    CSourceSettingsDialog dialog(m_host, kYahoo);
    dialog.show();
    EXPECT_TRUE(dialog.ConfigButton()->isVisible());
    // Stands in for the configuration dialog: it changes the flags in the database only, so the
    // login fields can appear only if the settings dialog reads the flags again after the runner
    // returns.
    dialog.SetConfigurationRunner([this](long id, QWidget*) {
        m_db.Connection()->Exec("UPDATE [Data Sources] SET [Flags] = [Flags] | 0x11 WHERE [Data Source ID] = " +
                                std::to_string(id));
        return true;
    });
    // Typed but not saved, so refilling every field from storage after the runner would lose it.
    dialog.ServerEdit()->setText("typed.server");
    dialog.OnAdvancedConfig();
    EXPECT_TRUE(dialog.UserEdit()->isVisible());
    EXPECT_TRUE(dialog.ServerEdit()->isVisible());
    EXPECT_EQ(dialog.ServerEdit()->text(), "typed.server");
}

TEST_F(SourceDialogsTest, ConfigurationChecksNameAndDelay)
{
    CSourceConfigurationDialog dialog(m_host, kYahoo);
    struct Step {
        const char* typed;
        int spin;
        const char* shown;
    };
    // One spin moves the delay by 15 and the result never drops below 0: 20 up gives 35, 10 down
    // would be -5 and gives 0. Text that is no number counts as 0, so "abc" up gives 15. That last
    // 15 stays in the field and is the value saved below.
    for (const Step& s : {Step{"-5", 0, "0"}, Step{"20", 1, "35"}, Step{"10", -1, "0"}, Step{"abc", 1, "15"}}) {
        dialog.DelayEdit()->setText(s.typed);
        dialog.OnDelayChanged();
        if (s.spin != 0)
            dialog.OnDelaySpin(s.spin);
        EXPECT_EQ(dialog.DelayEdit()->text().toStdString(), s.shown) << s.typed;
    }
    dialog.FlagBox(2)->setChecked(false);
    dialog.UpdateDelayControls();
    EXPECT_FALSE(dialog.DelayEdit()->isEnabled());
    EXPECT_FALSE(dialog.FlagBox(7)->isEnabled());

    dialog.show();
    // Differs from the existing "Prophet" only in case, so the check for a used name must ignore
    // case.
    dialog.NameEdit()->setText("prophet");
    dialog.accept();
    EXPECT_EQ(titles().back(), "Name In Use");
    EXPECT_TRUE(dialog.isVisible());
    // The source's own name is no clash with itself.
    dialog.NameEdit()->setText("Yahoo Finance");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The delay of 15 is stored although its field was disabled when the dialog was accepted.
    EXPECT_EQ(rows("SELECT [Delay For EOD], [Flags] & 0x100 FROM [Data Sources] WHERE [Data Source ID] = 7"), "15|0\n");

    CSourceConfigurationDialog service(m_host, 1);
    EXPECT_FALSE(service.InfoLinkEdit()->isEnabled());
    EXPECT_FALSE(service.InfoBrowse()->isEnabled());
}

TEST_F(SourceDialogsTest, ListShowsStatesAndTellsOnceWhenASourceGotItsAccount)
{
    m_host.installed = {kProphet, kYahoo};
    m_host.m_keyring[3] = {"someone", "secret"}; // eSignal: an account, but no client
    CSourceSelectionDialog dialog(m_host);
    EXPECT_EQ(stateOf(dialog, "Prophet"), "No Account");
    // Needs no login, so being installed is enough without a keyring entry.
    EXPECT_EQ(stateOf(dialog, "Yahoo Finance"), "Configured");
    EXPECT_EQ(stateOf(dialog, "eSignal"), "Not Installed");

    dialog.List()->setCurrentItem(dialog.List()->findItems("Prophet", Qt::MatchExactly).front());
    EXPECT_EQ(dialog.SelectedId(), kProphet);
    EXPECT_EQ(dialog.SignUpButton()->text(), "Sign Up For Service...");
    dialog.SetSettingsRunner([this](long id, QWidget*) { m_host.m_keyring[id] = {"trader", "pw"}; });
    // The box appears on the step from "No Account" to "Configured". The second call below starts
    // from "Configured" and so adds none.
    dialog.OnModifySettings();
    EXPECT_EQ(stateOf(dialog, "Prophet"), "Configured");
    EXPECT_EQ(titles(), std::vector<std::string>{"Data Source Added"});
    EXPECT_EQ(dialog.SignUpButton()->text(), "Update/Delete Account...");
    dialog.OnModifySettings();
    EXPECT_EQ(titles().size(), 1U) << "a changed account of a configured source is no news";

    dialog.List()->setCurrentItem(dialog.List()->findItems("Solution Service", Qt::MatchExactly).front());
    // Here the host offers no service dialogs, so both buttons stay off for this entry; the next
    // test turns them on.
    EXPECT_FALSE(dialog.ModifyButton()->isEnabled());
    EXPECT_FALSE(dialog.SignUpButton()->isEnabled());
    dialog.reject();
    // Even reject() ends with Accepted, so the result does not tell a caller how the list was
    // closed.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SourceDialogsTest, TheServiceIsSetUpThroughItsOwnDialogsNeverABrowser)
{
    // Gives the service a sign-up page that could be opened; without it the empty web page list at
    // the end would prove little.
    m_db.Execute("UPDATE [Data Sources] SET [Link For Signup] = 'https://example.com/join' WHERE [Data Source ID] = 1");
    m_host.m_serviceDialogs = true;
    CSourceSelectionDialog dialog(m_host);
    dialog.List()->setCurrentItem(dialog.List()->findItems("Solution Service", Qt::MatchExactly).front());
    ASSERT_EQ(dialog.SelectedId(), 1);
    // click() does nothing on a disabled button, so the test stops here if the buttons are off.
    ASSERT_TRUE(dialog.ModifyButton()->isEnabled());
    ASSERT_TRUE(dialog.SignUpButton()->isEnabled());
    dialog.ModifyButton()->click();
    dialog.SignUpButton()->click();
    EXPECT_EQ(m_host.m_serviceConfigurations, 2);
    EXPECT_EQ(dialog.SelectedId(), 1) << "the list is refreshed with the service still selected";
    EXPECT_TRUE(m_host.m_webPages.empty());
    EXPECT_TRUE(titles().empty());
}

TEST_F(SourceDialogsTest, LinksOpenWebAddressesOrAConfirmedProgramOnly)
{
    const std::string program = writeFile("signup.sh", true);
    const std::string document = writeFile("notes.txt", false);
    struct Case {
        std::string link;
        std::vector<Answer> answers;
        std::string page;    // handed to the browser
        std::string started; // program started
        std::string title;   // last box
    };
    const std::vector<Case> cases = {
        {"http://www.vendor.com/signup", {}, "http://www.vendor.com/signup", "", ""},
        {"www.vendor.net", {}, "https://www.vendor.net", "", ""},
        {"ftp://files.vendor.com/x", {}, "ftp://files.vendor.com/x", "", "Action Failed"},
        {"/no/such/program", {}, "", "", "Action Failed"},
        {document, {}, "", "", "Action Failed"},
        {program, {Answer::No}, "", "", "Start Program?"},
        {program, {Answer::Yes}, "", program, "Start Program?"},
    };
    // A program starts in the installation's folder.
    const std::string installed = foundation::App().GetInstallDirectory();
    foundation::App().SetInstallDirectory("/opt/orvanta/");
    CSourceSelectionDialog dialog(m_host);
    for (const Case& c : cases) {
        // Cleared for each case so that front() below belongs to this link.
        m_host.m_webPages.clear();
        m_host.m_programs.clear();
        // Boxes are not cleared, so the count tells whether this link showed one; otherwise
        // titles().back() could be an earlier case's title.
        const std::size_t boxes = m_host.boxes.Boxes().size();
        // Queued before the call, because the question is answered while OpenLink runs.
        for (Answer a : c.answers)
            m_host.boxes.QueueAnswer(a);
        dialog.OpenLink(c.link);
        EXPECT_EQ(m_host.m_webPages.empty() ? "" : m_host.m_webPages.front(), c.page) << c.link;
        EXPECT_EQ(m_host.m_programs.empty() ? "" : m_host.m_programs.front().first, c.started) << c.link;
        if (!c.started.empty()) {
            EXPECT_EQ(m_host.m_programs.front().second, "/opt/orvanta/");
        }
        const bool boxShown = m_host.boxes.Boxes().size() > boxes;
        EXPECT_EQ(boxShown ? titles().back() : "", c.title) << c.link;
        if (c.title == "Start Program?") {
            EXPECT_NE(m_host.boxes.Boxes().back().text.find(program), std::string::npos);
        }
    }
    // The application object is shared beyond this test. A failed ASSERT in the loop would return
    // before this line and leave the changed folder behind, so the checks there use EXPECT.
    foundation::App().SetInstallDirectory(installed);
}

} // namespace
