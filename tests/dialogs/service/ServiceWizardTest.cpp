// The solution service's registration wizard and settings dialog against a fake service.

#include "ScriptedDialogs.h"
#include "dialogs/service/ServiceIntroPage.h"
#include "dialogs/service/ServiceReminderDialog.h"
#include "dialogs/service/ServiceSettingsDialog.h"
#include "dialogs/service/ServiceSheet.h"
#include "dialogs/service/ServiceSignupPage.h"
#include "dialogs/service/ServiceTermsPage.h"
#include "files/service/FakeServiceServer.h"
#include "files/service/ServiceHost.h"
#include "files/service/ServiceManager.h"
#include "foundation/AppServices.h"
#include "foundation/text/StringHelpers.h"
#include "support/RecordingMainThreadCheck.h"
#include "support/RecordingPortfolioAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace {

namespace fs = std::filesystem;
using dialogs::test::ScriptedDialogs;

// Stands in for the program around the service manager and keeps everything in memory: two text
// maps, one pair of address and password, and a list of error texts. Tests read these members
// directly to see what the manager stored or reported.
class DialogHost : public files::ServiceHost,
                   public testsupport::RecordingMainThreadCheck,
                   public testsupport::RecordingPortfolioAccess {
public:
    DialogHost() { answer = true; }
    CMDBDatabase* AcquireFunctions(const std::string&) override { return nullptr; }
    void ReleaseFunctions(const std::string&, CMDBDatabase*) override {}
    // Indexing adds an empty entry for an unknown key, so a profile that was never written reads
    // as empty text.
    std::string GetProfileText(const std::string& key) override { return profile[key]; }
    void SetProfileText(const std::string& key, const std::string& value) override { profile[key] = value; }
    // Both outputs are overwritten even when the result is false. An empty password counts as no
    // stored secret, whatever the address holds.
    bool ReadServiceSecret(std::string& email, std::string& password) override
    {
        email = secretUser;
        password = secret;
        return !secret.empty();
    }
    // With noKeyring set it returns before touching either member, so the secret stays empty and
    // the caller learns of it only from the false result.
    bool WriteServiceSecret(const std::string& email, const std::string& password) override
    {
        if (noKeyring)
            return false;
        secretUser = email;
        secret = password;
        return true;
    }
    // The fallback is for a missing key only: a value stored as empty text comes back empty.
    // Testing with count also avoids adding the key.
    std::string GetSetting(const std::string& key, const std::string& fallback) override
    {
        return settings.count(key) ? settings[key] : fallback;
    }
    void SetSetting(const std::string& key, const std::string& value) override { settings[key] = value; }
    std::string BaseUrl() override { return baseUrl; }
    std::string DownloadFolder() override { return "/nonexistent/"; }
    // Echoes the letter asked for: 's' gives "ms", 'p' gives "mp". The request then shows which
    // value went into which parameter, as in "&sn=ms&pl=mp&ed=me".
    std::string MachineValue(char which) override { return std::string("m") + which; }
    std::string PublisherKey() override { return {}; }
    void ShowError(const std::string& text, bool) override { errors.push_back(text); }

    std::map<std::string, std::string> profile, settings;
    std::string secretUser, secret, baseUrl;
    std::vector<std::string> errors;
    bool noKeyring = false; // the desktop has no keyring: it stores nothing
};

// Gives each test its own install directory, server and host. Members are destroyed in reverse
// order, so the server, whose handler reads m_code through this, goes before m_code does.
class ServiceWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The random suffix keeps test processes running at the same time out of each other's
        // directory.
        m_install = fs::temp_directory_path() / ("orvanta-service-ui-" + std::to_string(rd()));
        fs::create_directories(m_install);
        // This is set on the application object, not on the fixture, so TearDown has to clear it
        // or a later test would see a directory that has been removed.
        foundation::App().SetInstallDirectory(m_install.string() + "/");
        // The handler reads m_code when a request arrives, so a test can change the code after
        // SetUp, as the one with "3" does.
        m_server = std::make_unique<FakeServiceServer>([this](const std::string& target) {
            FakeServiceServer::Reply reply;
            reply.headers = {{"ReturnCode", m_code}};
            // Only a registration gets a password from the server. Any other request is answered
            // with the return code alone, which is too little for a sign-in.
            if (target.find("func=registernewuser") != std::string::npos)
                reply.headers.emplace_back("Password", "srv.pw1");
            return reply;
        });
        m_host.baseUrl = m_server->BaseUrl();
    }
    void TearDown() override
    {
        foundation::App().SetInstallDirectory({});
        fs::remove_all(m_install);
    }
    void WriteTerms()
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a wizard reads it. "Terms" is a short line and the 90 letters a long one, to cover both
        // kinds of text. Tests of missing terms simply don't call this.
        std::ofstream(m_install / "ServiceAgreement.txt") << "Terms\n" << std::string(90, 'x') << "\n\nNo warranty\n";
    }

    fs::path m_install;
    std::string m_code = "0";
    std::unique_ptr<FakeServiceServer> m_server;
    DialogHost m_host;
    ScriptedDialogs m_dialogs;
};

TEST_F(ServiceWizardTest, NewUserRegistersThroughTheWizard)
{
    WriteTerms();
    CServiceManager engine(m_host);
    dialogs::CServiceSheet sheet(engine, m_dialogs);
    sheet.SetActivePage(0);
    ASSERT_TRUE(sheet.PressNext());
    EXPECT_EQ(sheet.ActivePage(), sheet.TermsPage());
    // The terms were read: a short line is a heading, a long one body text; Next waits for consent.
    EXPECT_TRUE(sheet.TermsPage()->Terms()->toPlainText().startsWith("Terms\n"));
    EXPECT_TRUE(sheet.TermsPage()->AcceptBox()->isEnabled());
    sheet.TermsPage()->AcceptBox()->setChecked(true);
    ASSERT_TRUE(sheet.PressNext());
    auto* signup = sheet.SignupPage();
    ASSERT_EQ(sheet.ActivePage(), signup);
    signup->Prefix()->setCurrentIndex(3);
    // The outer spaces must be trimmed and the rest escaped for the query: & becomes %26, the
    // inner space %20 and # becomes %23, which gives "R%26D%20%231".
    signup->FirstName()->setText("  R&D #1 ");
    signup->LastName()->setText("Lee");
    // The plus sign must go out as %2B, since a bare one can be read as a space in a query; the @
    // stays as it is.
    signup->Email()->setText("a+b@example.com");
    ASSERT_TRUE(sheet.PressFinish());

    EXPECT_EQ(m_dialogs.Titles(), std::vector<std::string>{"Registration Successful"});
    const auto targets = m_server->Targets();
    // Stops the test here unless exactly one request was sent, which also makes targets[0] valid
    // below.
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_NE(targets[0].find("func=registernewuser&pr=Dr.&fn=R%26D%20%231&ln=Lee&ea=a%2Bb@example.com&pn=&nu=true"
                              "&sn=ms&pl=mp&ed=me"),
              std::string::npos)
        << targets[0];
    // Registered and saved: the password went to the keyring, never into the profile.
    CServiceAccount stored;
    // A fresh account loaded through the host shows what was saved, not what the engine still
    // holds in memory.
    stored.Load(m_host);
    EXPECT_TRUE(stored.registered);
    EXPECT_EQ(stored.firstName, "R&D #1");
    EXPECT_EQ(m_host.secret, "srv.pw1");
    // A copy, because ScrambleText changes its argument in place and the host's own profile must
    // stay as stored.
    std::string profile = m_host.profile[CServiceAccount::kProfileKey];
    foundation::ScrambleText(profile);
    EXPECT_EQ(profile.find("srv.pw1"), std::string::npos);
}

TEST_F(ServiceWizardTest, WithoutAKeyringTheWizardSaysThePasswordIsKeptOnlyForTheSession)
{
    WriteTerms();
    m_host.noKeyring = true;
    {
        // A new user: the server assigns the password.
        CServiceManager engine(m_host);
        dialogs::CServiceSheet sheet(engine, m_dialogs);
        // Page 2 is the signup page, so the intro and the terms with their consent are passed
        // over.
        sheet.SetActivePage(2);
        sheet.SignupPage()->Email()->setText("ann@example.com");
        ASSERT_TRUE(sheet.PressFinish());
    }
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Registration Successful", "Password Not Stored"}));
    EXPECT_TRUE(m_host.secret.empty());
    // The session goes on with the password: the next update has it to verify the account with.
    CServiceAccount session;
    // The engine and sheet of the block above are gone and the host's secret is empty, so the
    // password loaded here can come from none of them.
    session.Load(m_host);
    EXPECT_TRUE(session.registered);
    EXPECT_EQ(session.password, "srv.pw1");

    // An existing user signing in is told the same.
    ScriptedDialogs signIn;
    // Replaces the fixture's server with one that sends the full set of account fields a sign-in
    // needs.
    m_server = std::make_unique<FakeServiceServer>([](const std::string&) {
        return FakeServiceServer::Reply{200,
                                        {{"ReturnCode", "0"},
                                         {"Prefix", "Ms."},
                                         {"FirstName", "Ann"},
                                         {"LastName", "Lee"},
                                         {"PhoneNumber", "555"},
                                         {"NotifyOfUpdates", "true"}},
                                        "",
                                        false};
    });
    // The address has to be taken again, or requests would still go to the server just destroyed.
    m_host.baseUrl = m_server->BaseUrl();
    CServiceManager engine(m_host);
    dialogs::CServiceSheet sheet(engine, signIn);
    sheet.SetActivePage(0);
    // With this box ticked the wizard can finish from the intro page, without terms or signup.
    sheet.IntroPage()->RegisteredBox()->setChecked(true);
    sheet.IntroPage()->Email()->setText("ann@example.com");
    // The dot matters: a password without one, such as "nodot" in a later test, brings up a
    // question first, and no answer is queued here.
    sheet.IntroPage()->Password()->setText("pw.2");
    ASSERT_TRUE(sheet.PressFinish());
    EXPECT_EQ(signIn.Titles(), (std::vector<std::string>{"Registration Successful", "Password Not Stored"}));
    session.Load(m_host);
    EXPECT_EQ(session.password, "pw.2");
}

TEST_F(ServiceWizardTest, MissingTermsKeepTheWizardOnItsPage)
{
    CServiceManager engine(m_host);
    dialogs::CServiceSheet sheet(engine, m_dialogs);
    sheet.SetActivePage(0);
    ASSERT_TRUE(sheet.PressNext());
    EXPECT_TRUE(sheet.TermsPage()->Terms()->toPlainText().contains("could not be found."));
    EXPECT_FALSE(sheet.TermsPage()->AcceptBox()->isEnabled());
    // The result is left unchecked on purpose of the next line: what counts is that the terms page
    // is still the active one.
    sheet.PressNext();
    EXPECT_EQ(sheet.ActivePage(), sheet.TermsPage());
}

TEST_F(ServiceWizardTest, ServerErrorKeepsTheSignupOpenAndUnregistered)
{
    WriteTerms();
    m_code = "3";
    CServiceManager engine(m_host);
    dialogs::CServiceSheet sheet(engine, m_dialogs);
    sheet.SetActivePage(2);
    sheet.SignupPage()->Email()->setText("ann@example.com");
    EXPECT_FALSE(sheet.PressFinish());
    ASSERT_EQ(m_host.errors.size(), 1u);
    EXPECT_EQ(m_host.errors[0], "This e-mail address has already been registered with the Solution Service. "
                                "(registration error=3)");
    EXPECT_FALSE(engine.Account().registered);
}

TEST_F(ServiceWizardTest, ExistingUserSignsInAfterConfirmingAnOddPassword)
{
    CServiceManager engine(m_host);
    dialogs::CServiceSheet sheet(engine, m_dialogs);
    sheet.SetActivePage(0);
    auto* intro = sheet.IntroPage();
    intro->RegisteredBox()->setChecked(true);
    intro->Email()->setText("ann@example.com");
    intro->Password()->setText("nodot");
    // Cancel at the password question sends nothing.
    EXPECT_FALSE(sheet.PressFinish());
    EXPECT_TRUE(m_server->Targets().empty());
    // The queued Ok answers the same question on the second press, so the unchanged password now
    // goes to the server.
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::Ok);
    // The server does not send PhoneNumber: the reply is unusable.
    EXPECT_FALSE(sheet.PressFinish());
    ASSERT_EQ(m_host.errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // message begins with this text and may go on after it.
    EXPECT_EQ(m_host.errors[0].rfind("The Solution Service could not download account information from server. "
                                     "(re-registration error=2)",
                                     0),
              0u);
}

TEST_F(ServiceWizardTest, SettingsWithChangedAddressSendsOldAndNew)
{
    CServiceAccount account;
    account.registered = true;
    account.email = "old@example.com";
    account.password = "p.w";
    // Saved before the engine is created, so that the dialog starts from a registered account with
    // the old address.
    account.Save(m_host);
    CServiceManager engine(m_host);
    dialogs::CServiceSettingsDialog settings(engine, m_dialogs);
    settings.Email()->setText("new@example.com");
    settings.SourceBox()->setChecked(true);
    ASSERT_TRUE(settings.Commit());
    const auto targets = m_server->Targets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_NE(targets[0].find("oea=old@example.com&pw=p.w&sn=ms"), std::string::npos) << targets[0];
    EXPECT_NE(targets[0].find("&nea=new@example.com"), std::string::npos);
    // A ticked box is stored as "False". A key never written would read as empty text here and
    // fail the check.
    EXPECT_EQ(m_host.settings[CServiceManager::kSourceOverrideKey], "False");
    CServiceAccount stored;
    stored.Load(m_host);
    EXPECT_EQ(stored.email, "new@example.com");

    // Unchanged entries send nothing.
    dialogs::CServiceSettingsDialog again(engine, m_dialogs);
    ASSERT_TRUE(again.Commit());
    EXPECT_EQ(m_server->Targets().size(), 1u);
}

// The user ticks "Do not show me this reminder again." and leaves the reminder by any way out: each
// keeps the tick (Esc and the close box used to drop it, and the reminder came back at every start).
TEST_F(ServiceWizardTest, ReminderKeepsTheTickHoweverTheUserLeavesIt)
{
    enum class Way { Yes, No, Escape, CloseBox };
    const struct {
        Way way;
        int result;
    } cases[] = {{Way::Yes, QDialog::Accepted},
                 {Way::No, QDialog::Rejected},
                 {Way::Escape, QDialog::Rejected},
                 {Way::CloseBox, QDialog::Rejected}};
    for (const auto& c : cases) {
        dialogs::CServiceReminderDialog reminder("Register for the Solution Service Reminder", "Text");
        // exec() blocks in its own event loop, so the user's actions are scheduled beforehand and
        // run once that loop starts. Capturing by reference holds because exec() returns within
        // the same pass of the loop.
        QTimer::singleShot(0, &reminder, [&] {
            // Clicks 4 pixels from the left edge at half height, where the box itself is drawn;
            // the middle of a wide check box can lie beyond the area that reacts.
            QTest::mouseClick(reminder.CheckBox(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(4, reminder.CheckBox()->height() / 2));
            QPushButton* yes = nullptr;
            QPushButton* no = nullptr;
            // Every push button not labelled "&Yes" is taken as No, so this relies on the dialog
            // having just these two.
            for (QPushButton* button : reminder.findChildren<QPushButton*>())
                (button->text() == "&Yes" ? yes : no) = button;
            switch (c.way) {
            case Way::Yes:
                QTest::mouseClick(yes, Qt::LeftButton);
                break;
            case Way::No:
                QTest::mouseClick(no, Qt::LeftButton);
                break;
            case Way::Escape:
                QTest::keyClick(&reminder, Qt::Key_Escape);
                break;
            case Way::CloseBox:
                // Closing the window from code takes the same close event as its close box.
                reminder.close();
                break;
            }
        });
        EXPECT_EQ(reminder.exec(), c.result) << static_cast<int>(c.way);
        // Proves that the click landed, so a failure on the next line points to the way out and
        // not to a missed tick.
        EXPECT_TRUE(reminder.CheckBox()->isChecked()) << "the click ticked the box";
        EXPECT_TRUE(reminder.DoNotShowAgain()) << static_cast<int>(c.way);
    }
}

TEST_F(ServiceWizardTest, ReminderKeepsTheCheckBoxWithEitherAnswer)
{
    dialogs::CServiceReminderDialog reminder("Caption", "Text");
    reminder.CheckBox()->setChecked(true);
    // Answers directly, without exec(), so the outcome is read from result() instead of a return
    // value.
    reminder.Answer(false);
    EXPECT_EQ(reminder.result(), QDialog::Rejected);
    EXPECT_TRUE(reminder.DoNotShowAgain());
}

} // namespace
