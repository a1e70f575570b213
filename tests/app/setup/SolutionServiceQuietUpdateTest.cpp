// A client's solution service update (the program's quiet form) against a fake service: refused
// without an account and while an update runs, started otherwise, and never a window on screen:
// not the sign-up wizard when the service no longer knows the machine, nor an error box.

#include "AppTestFixture.h"
#include "files/service/FakeServiceServer.h"

#include "app/AppSettings.h"
#include "app/services/ShellServices.h"
#include "app/setup/ServiceSetup.h"
#include "files/service/ServiceManager.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <algorithm>
#include <thread>

namespace apptest {
namespace {

// The service: its definition names one data file, which comes slowly, so that the update stays
// running until it is stopped; the account check answers with the code the test sets.
class QuietServiceRoute {
public:
    explicit QuietServiceRoute(std::string verifyCode) : m_verifyCode(std::move(verifyCode)) {}
    FakeServiceServer::Reply operator()(const std::string& target) const
    {
        if (target.find("solutionservice.asp?") != std::string::npos)
            return {200, {{"ReturnCode", m_verifyCode}}, "", false};
        if (target.ends_with("/ss.def"))
            return {200, {}, "1\r\nCompleteData,Data\\MSFT,,12/16/2026,\r\nVersion,,,V1,\r\n", false};
        if (target.ends_with("/Data/MSFT"))
            return {200, {}, std::string(4096, 'x'), true};
        return {404, {}, "", false};
    }

private:
    std::string m_verifyCode;
};

class SolutionServiceQuietUpdate : public StartedProgram {
protected:
    // The service's address and an account the engine holds (set before the engine is made).
    app::SolutionService& Serve(const std::string& verifyCode, bool registered)
    {
        m_server = std::make_unique<FakeServiceServer>(QuietServiceRoute(verifyCode));
        m_program->m_profile->SetString(app::kSettingsSection, app::SolutionService::kBaseUrlKey, m_server->BaseUrl());
        // The account as the sign-up stores it: the profile's text and the password in the keyring.
        CServiceAccount account;
        account.registered = registered;
        account.email = "ann@example.com";
        account.password = "pw.1";
        m_program->m_profile->SetString(app::kSettingsSection, CServiceAccount::kProfileKey, account.ToProfileText());
        m_program->App().Settings().SetDataSourceAccount(1, account.email, account.password);
        app::SolutionService& service = m_program->App().Service();
        // The start-of-day checks made the engine already: it reads the settings again.
        service.Engine().LoadSettings();
        m_program->App().Services().SetMessageListener(
            [this](const foundation::RecordedMessage& message) { m_messages.push_back(message.text); });
        return service;
    }
    // Any modal window that opens while the update runs is recorded and closed, so that a
    // fault shows as a failure instead of a test that waits for a click.
    void WatchForWindows()
    {
        m_watch = std::make_unique<QTimer>();
        QObject::connect(m_watch.get(), &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                m_windows.push_back(modal->windowTitle().toStdString());
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->done(QDialog::Rejected); // past any "really cancel?" question
            }
        });
        m_watch->start(50);
    }
    std::vector<std::string> CheckedTargets() const
    {
        std::vector<std::string> targets = m_server->Targets();
        for (std::string& target : targets)
            target = target.substr(0, target.find('&'));
        return targets;
    }

    std::unique_ptr<FakeServiceServer> m_server;
    std::unique_ptr<QTimer> m_watch;
    std::vector<std::string> m_windows;
    std::vector<std::string> m_messages;
};

TEST_F(SolutionServiceQuietUpdate, WithoutAnAccountNothingStartsAndNothingIsAsked)
{
    app::SolutionService& service = Serve("0", false);
    WatchForWindows();
    EXPECT_FALSE(service.UpdateQuietly());
    EXPECT_FALSE(service.Engine().IsUpdateRunning());
    EXPECT_TRUE(m_server->Targets().empty()) << "nothing is asked of the service";
    EXPECT_TRUE(m_windows.empty()) << m_windows.front();
    EXPECT_TRUE(m_program->m_dialogs->Boxes().empty());
}

TEST_F(SolutionServiceQuietUpdate, StartsWithoutAWindowAndRefusesASecondWhileRunning)
{
    app::SolutionService& service = Serve("0", true);
    WatchForWindows();
    ASSERT_TRUE(service.UpdateQuietly()) << ::testing::PrintToString(m_messages);
    EXPECT_TRUE(service.Engine().IsUpdateRunning());
    for (int i = 0; i < 500 && !m_server->SlowStarted(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(m_server->SlowStarted()) << "the worker downloads the data file";
    const std::vector<std::string> before = CheckedTargets();
    EXPECT_EQ(std::count(before.begin(), before.end(), "/service/ss.def"), 1);
    // The account check names the program's version, never an empty one.
    const std::vector<std::string> asked = m_server->Targets();
    const auto verify = std::find_if(asked.begin(), asked.end(), [](const std::string& t) {
        return t.find("func=verifyuser") != std::string::npos;
    });
    ASSERT_NE(verify, asked.end());
    EXPECT_TRUE(verify->ends_with(std::string("&ed=") + app::COrvantaApp::kVersionText)) << *verify;

    EXPECT_FALSE(service.UpdateQuietly()) << "an update is already running";
    EXPECT_EQ(CheckedTargets().size(), before.size()) << "the refused call asked nothing of the service";
    EXPECT_TRUE(service.Stop());
    EXPECT_FALSE(service.Engine().IsUpdateRunning());
    EXPECT_TRUE(m_windows.empty()) << m_windows.front();
    EXPECT_TRUE(m_program->m_dialogs->Boxes().empty());
}

TEST_F(SolutionServiceQuietUpdate, AMachineTheServiceNoLongerKnowsGetsAMessageNotTheWizard)
{
    // Code 5: the machine is not registered; the user's own command would open the sign-up wizard.
    app::SolutionService& service = Serve("5", true);
    WatchForWindows();
    EXPECT_FALSE(service.UpdateQuietly());
    const std::vector<std::string> asked = CheckedTargets();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "/service/solutionservice.asp?func=verifyuser"), asked.end())
        << ::testing::PrintToString(asked);
    EXPECT_FALSE(service.Engine().IsUpdateRunning());
    EXPECT_FALSE(service.Engine().Account().registered) << "marked unregistered, as the service said";
    EXPECT_TRUE(m_windows.empty()) << m_windows.front();
    EXPECT_TRUE(m_program->m_dialogs->Boxes().empty()) << m_program->m_dialogs->Boxes().front().title;
    EXPECT_FALSE(service.UpdateQuietly()) << "without an account nothing more is tried";
}

} // namespace
} // namespace apptest
