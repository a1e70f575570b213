#include "app/setup/ServiceSetup.h"

#include "app/AppSettings.h"
#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"
#include "app/platform/Profile.h"
#include "app/platform/QtMainThreadDispatcher.h"
#include "app/services/DialogServices.h"
#include "app/setup/PortfolioAccessOfProgram.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/service/ServiceSheet.h"
#include "dialogs/service/ServiceUpdateDialog.h"
#include "files/service/ServiceHost.h"
#include "files/service/ServiceManager.h"

#include <QStandardPaths>
#include <QSysInfo>

#include <atomic>
#include <random>

namespace app {

namespace {

// An identifier of this installation, made once, that the service knows the machine by.
constexpr const char* kInstallationKey = "Service Installation";
constexpr int kServiceAccountType = 1;

} // namespace

class ProgramServiceHost : public files::ServiceHost, public QtMainThreadCheck, public PortfolioAccessOfProgram {
public:
    explicit ProgramServiceHost(COrvantaApp& app) : PortfolioAccessOfProgram(app), m_app(app) {}

    CMDBDatabase* AcquireFunctions(const std::string& tag) override
    {
        return m_app.Pool() && m_app.IsWorkDirectoryOpen()
                   ? m_app.Pool()->AcquireFunctionDatabase(tag, kAcquireNoMessageBox)
                   : nullptr;
    }
    void ReleaseFunctions(const std::string& tag, CMDBDatabase* database) override
    {
        if (m_app.Pool() && database)
            m_app.Pool()->ReleaseDatabase(tag, database);
    }
    std::string GetProfileText(const std::string& key) override
    {
        return m_app.GetProfile().GetString(kSettingsSection, key, "");
    }
    void SetProfileText(const std::string& key, const std::string& value) override
    {
        m_app.GetProfile().SetString(kSettingsSection, key, value);
    }
    bool ReadServiceSecret(std::string& email, std::string& password) override
    {
        return m_app.Settings().GetDataSourceAccount(kServiceAccountType, email, password);
    }
    bool WriteServiceSecret(const std::string& email, const std::string& password) override
    {
        return m_app.Settings().SetDataSourceAccount(kServiceAccountType, email, password);
    }
    std::string GetSetting(const std::string& key, const std::string& defaultValue) override
    {
        return m_app.Pool() ? m_app.Pool()->GetSetting(key, defaultValue) : defaultValue;
    }
    void SetSetting(const std::string& key, const std::string& value) override
    {
        if (m_app.Pool())
            m_app.Pool()->SetSetting(key, value);
    }
    std::string BaseUrl() override { return GetProfileText(SolutionService::kBaseUrlKey); }
    std::string DownloadFolder() override
    {
        // The installation folder is not the user's to write: downloads go below the user's data.
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString() + "/Solution Service/";
    }
    std::string MachineValue(char which) override
    {
        switch (which) {
        case 's': {
            std::string id = GetProfileText(kInstallationKey);
            if (id.empty()) {
                std::random_device random;
                id = std::to_string(random()) + std::to_string(random());
                SetProfileText(kInstallationKey, id);
            }
            return id;
        }
        case 'p':
            return QSysInfo::productType().toStdString();
        default:
            // The program's version: the service tells the program's editions apart by it.
            return COrvantaApp::kVersionText;
        }
    }
    std::string PublisherKey() override
    {
        const std::string key = GetProfileText(SolutionService::kPublisherKeyKey);
        return key.empty() ? SolutionService::kBuiltInPublisherKey : key;
    }
    void ShowError(const std::string& text, bool overFrame) override
    {
        // A client's update reports to Messages only: nobody asked for a box on the screen.
        if (m_quiet)
            return;
        const CMainFrame* frame = m_app.Frame();
        if (overFrame && frame && frame->IsInterfaceReady() && !frame->IsHiddenInTray())
            return;
        m_app.Dialogs().Tell(nullptr, "Solution Service Error", text, DialogServices::Icon::Error);
    }
    void ProcessEvents() override { QtMainThreadDispatcher::PumpPending(); }
    void RunSignupWizard(CServiceManager& engine) override
    {
        if (m_quiet)
            return;
        dialogs::CServiceSheet sheet(engine, m_app.Dialogs(), nullptr);
        sheet.exec();
    }
    // Set by a client's update, cleared by the user's own command.
    void SetQuiet(bool quiet) { m_quiet = quiet; }

private:
    COrvantaApp& m_app;
    std::atomic<bool> m_quiet{false};
};

SolutionService::SolutionService(COrvantaApp& app) : m_app(app), m_host(std::make_unique<ProgramServiceHost>(app)) {}

SolutionService::~SolutionService()
{
    if (m_engine)
        m_engine->CancelUpdate(0);
}

CServiceManager& SolutionService::Engine()
{
    if (!m_engine)
        m_engine = std::make_unique<CServiceManager>(*m_host);
    return *m_engine;
}

bool SolutionService::IsRegistered()
{
    CServiceAccount account;
    account.Load(*m_host);
    return account.registered;
}

bool SolutionService::Stop()
{
    return !m_engine || m_engine->CancelUpdate(0);
}

void SolutionService::UpdateSolutionService(QWidget* parent)
{
    CServiceManager& engine = Engine();
    if (engine.IsUpdateRunning()) {
        m_app.Dialogs().Tell(parent, "Solution Service Already Updating",
                             "An update is already in the process of being performed for the Solution Service.");
        return;
    }
    m_host->SetQuiet(false);
    engine.ClearItems();
    if (!engine.Account().registered) {
        dialogs::CServiceSheet sheet(engine, m_app.Dialogs(), parent);
        if (sheet.exec() != QDialog::Accepted || !engine.Account().registered)
            return;
    }
    if (m_host->GetSetting(CServiceManager::kHideIntroKey, "") != "True") {
        dialogs::CServiceUpdateDialog intro(engine, m_app.Dialogs(), m_app.Options().IsDiagnostic(), parent);
        const int answer = intro.exec();
        if (intro.ClearRegistration()) {
            engine.Account().registered = false;
            engine.Account().Save(*m_host);
            UpdateSolutionService(parent);
            return;
        }
        if (answer != QDialog::Accepted)
            return;
    }
    engine.StartUpdate();
}

bool SolutionService::UpdateQuietly(std::string* why)
{
    CServiceManager& engine = Engine();
    const auto refuse = [why](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    if (engine.IsUpdateRunning())
        return refuse("a Solution Service update is running already");
    if (!engine.Account().registered)
        return refuse("no Solution Service account is registered");
    // An account the service no longer knows, or a failure, goes to Messages: no wizard, no box.
    m_host->SetQuiet(true);
    engine.ClearItems();
    return engine.StartUpdate() || refuse(engine.LastError());
}

} // namespace app
