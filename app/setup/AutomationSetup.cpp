#include "app/setup/AutomationSetup.h"

#include "automation/AutoResult.h"

#include "app/setup/ServiceSetup.h"

#include "app/AppSettings.h"
#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"
#include "app/platform/Profile.h"
#include "app/services/AppImports.h"
#include "app/services/AppWorkDirectory.h"
#include "app/services/LibraryLoadConsent.h"
#include "app/services/ShellServices.h"
#include "app/setup/ImportSetup.h"
#include "app/setup/ProcessingControl.h"
#include "app/setup/ProcessingSwitchOfProgram.h"
#include "app/setup/WorkDirectoryGateOfProgram.h"
#include "automation/AutoResult.h"
#include "automation/AutomationHost.h"
#include "automation/app/AutoEventQueue.h"
#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusServer.h"
#include "automation/server/ServerRegistration.h"
#include "database/common/ChangeFlags.h"
#include "database/pool/DatabaseManager.h"
#include "fieldmodel/FieldModelServices.h"
#include "foundation/AppServices.h"
#include "import/manager/ImportManager.h"
#include "processing/messages/MessageManager.h"
#include "processing/services/NotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace app {

namespace {

// The setting that lets clients raise the application's events for every other client ("1"; off
// when missing): a client could otherwise forge alerts and messages.
constexpr const char* kAutomationSection = "Automation";
constexpr const char* kClientEventsSetting = "Clients Raise Events";

} // namespace

// The program as the automation objects see it: every call comes on the main thread and none
// shows a dialog.
class AutomationSetup::ProgramHost : public automation::AutomationHost,
                                     public AppImports,
                                     public AppWorkDirectory,
                                     public ProcessingSwitchOfProgram,
                                     public WorkDirectoryGateOfProgram {
public:
    explicit ProgramHost(COrvantaApp& app)
        : AppImports(app), AppWorkDirectory(app),
          ProcessingSwitchOfProgram(app, ProcessingSwitchOfProgram::Caller::Client),
          WorkDirectoryGateOfProgram(app, WorkDirectoryGateOfProgram::Caller::Client), m_app(app)
    {
    }

    fieldmodel::DatabaseAccess* Databases() override
    {
        return m_app.IsWorkDirectoryOpen() ? fieldmodel::GetDatabaseAccess() : nullptr;
    }
    CDatabaseManager* Pool() override { return m_app.Pool(); }
    bool IsExiting() const override { return m_app.IsExiting(); }
    bool IsCompactRecommended() override { return m_app.Pool() && m_app.Pool()->IsCompactRecommended(false, true); }
    bool CanClosePortfolio() override { return !m_app.Frame() || m_app.Frame()->QueryClosePortfolio(true, nullptr); }
    std::string GetBuildText() const override { return AppSettings::GetBuildText(true); }
    // A refused control call tells its client why, as the program told it (or would have told the user).
    bool ChangeWorkDirectory(const std::string& folder, int appMode) override
    {
        std::string why;
        return Told(m_app.ChangeWorkDirectory(folder, static_cast<unsigned>(appMode), false, false, true, &why), why);
    }
    bool CompactPortfolio() override
    {
        std::string why;
        return Told(m_app.CompactPortfolio(false, true, &why), why);
    }
    bool RepairPortfolio() override
    {
        std::string why;
        return Told(m_app.RepairPortfolio(true, &why), why);
    }
    bool UpdateSolutionServiceQuietly() override
    {
        std::string why;
        return Told(m_app.Service().UpdateQuietly(&why), why);
    }
    // The same consent as the user's own libraries; in a copy started by a client nobody is asked.
    bool ConfirmClientLibrary(const std::string& path) override
    {
        LibraryLoadConsent& consent = m_app.LibraryConsent();
        return consent.IsAsking() && consent.AskOnMainThread(path);
    }
    void AddMessage(int source, const std::string& text, int type, int flags) override
    {
        m_app.Services().AddMessage(source, text, type, flags);
    }
    long GetTaskTableHighWater() override { return m_app.Processing().GetTaskTableHighWater(); }
    long GetTaskCount() override { return m_app.Processing().GetReservedTaskCount(); }
    bool IsStreaming() const override
    {
        CImportManager* manager = m_app.Import() ? m_app.Import()->Existing() : nullptr;
        return manager && manager->IsStreaming();
    }
    bool StartStreaming() override
    {
        CImportManager* manager = ImportManager();
        std::string why = manager ? "" : "the program is shutting down";
        return Told(manager && manager->StartStreaming(false, &why), why);
    }
    bool StopStreaming() override
    {
        CImportManager* manager = m_app.Import() ? m_app.Import()->Existing() : nullptr;
        return manager && manager->StopStreaming(false, false);
    }
    bool SetDefaultExchange(long exchangeId) override
    {
        CImportManager* manager = ImportManager();
        if (!manager)
            return false;
        manager->SetDefaultExchange(exchangeId);
        return true;
    }
    long GetDefaultExchange() override
    {
        CImportManager* manager = ImportManager();
        return manager ? manager->GetDefaultExchange() : 0;
    }
    bool UpdateGroupData(long groupId, bool updateAll, long barsBack) override
    {
        CImportManager* manager = ImportManager();
        return manager && manager->UpdateGroupData(groupId, updateAll, static_cast<int>(barsBack));
    }

private:
    static bool Told(bool done, const std::string& why)
    {
        if (!done)
            (void)automation::FailBecause(why);
        return done;
    }
    // Made when missing, as the program's own commands do; null once shut down.
    CImportManager* ImportManager() { return m_app.Import() ? m_app.Import()->Manager() : nullptr; }

    COrvantaApp& m_app;
};

// The program's change notifications, handed to the event queue (any thread).
class AutomationSetup::Listener : public processing::ChangeListener {
public:
    explicit Listener(automation::CAutoEventQueue& queue) : m_queue(queue) {}
    void OnSeriesChanged(const foundation::SeriesNotice& notice) override
    {
        m_queue.FireDataChanged(static_cast<long>(notice.dataId), static_cast<long>(notice.groupId),
                                static_cast<long>(notice.flags), notice.first.Value(), notice.last.Value());
    }
    void OnFieldChanged(const foundation::FieldNotice& notice) override
    {
        m_queue.FireFieldChanged(static_cast<long>(notice.fieldId), static_cast<long>(notice.flags));
    }
    // Clients learn of a new designated signal field as a data change of the series, without dates.
    void OnSignalFieldChanged(int, long long dataId, long long) override
    {
        m_queue.FireDataChanged(static_cast<long>(dataId), 0, kChangeImported, 0.0, 0.0);
    }
    void OnProcessingStateChange(int code) override { m_queue.FireProcessingState(code); }

private:
    automation::CAutoEventQueue& m_queue;
};

AutomationSetup::AutomationSetup(COrvantaApp& app)
    : m_app(app), m_host(std::make_unique<ProgramHost>(app)),
      m_application(std::make_unique<automation::CAutoVQApplication>(*m_host))
{
    // Worker events are fired when the main thread gets to them, unless the server is gone then.
    std::weak_ptr<int> alive = m_alive;
    m_queue = std::make_unique<automation::CAutoEventQueue>(*m_application, [this, alive] {
        COrvantaApp::PostToMainThread([this, alive] {
            if (alive.lock())
                m_queue->FireQueuedEvents();
        });
    });
    m_server = std::make_unique<automation::dbus::DBusServer>(*m_application);
    ShellServices& services = m_app.Services();
    QObject::connect(m_server.get(), &automation::dbus::DBusServer::clientsChanged,
                     [&services](int count) { services.SetAutomationClients(count > 0); });
    // A copy started for clients alone has nothing left to do once their bus is gone: it ends as
    // a signal ends it, releasing the work directory. A copy the user started, or took over from
    // the tray, is the user's and keeps running; one hidden in the tray ends at its next check, as
    // when its last client leaves.
    QObject::connect(m_server.get(), &automation::dbus::DBusServer::busLost, [&app] {
        CMainFrame* frame = app.Frame();
        if (app.Options().automationStart && frame && !frame->IsHeldByUser())
            frame->EndAsAsked();
    });
    m_listener = std::make_unique<Listener>(*m_queue);
    m_app.Services().Notifications().AddListener(m_listener.get(), processing::NotificationCenter::kOrderAutomation);
    automation::CAutoEventQueue& events = *m_queue;
    m_app.Services().SetAlertListener(
        [&events](long long fieldId, foundation::DateTime date, const std::string& text, bool newest) {
            events.FireAlert(static_cast<long>(fieldId), date.Value(), text, newest);
        });
    if (ImportSetup* import = m_app.Import())
        import->SetEventForwarder(
            [&events](int code, long dataId, double date) { events.FireImport(code, dataId, date);
});
} // namespace app

AutomationSetup::~AutomationSetup()
{
    if (ImportSetup* import = m_app.Import())
        import->SetEventForwarder({});
    m_app.Services().SetAlertListener({});
    m_app.Services().Notifications().RemoveListener(m_listener.get());
    Stop();
}

void AutomationSetup::Stop()
{
    m_server->Stop();
    m_app.Services().SetAutomationClients(false);
}

bool AutomationSetup::Start()
{
    return Start(QDBusConnection::sessionBus());
}

bool AutomationSetup::Start(const QDBusConnection& connection)
{
    m_server->SetClientEventsAllowed(m_app.GetProfile().GetString(kAutomationSection, kClientEventsSetting, "0") ==
                                     "1");
    return m_server->Start(connection);
}

bool AutomationSetup::IsServing() const
{
    return m_server->IsStarted();
}

automation::AutomationHost& AutomationSetup::Host()
{
    return *m_host;
}

bool AutomationSetup::HasClients() const
{
    return m_server->HasClients();
}

void AutomationSetup::OnMessage(const std::string& text, int type, long long dataId)
{
    m_queue->FireMessage(text, type, foundation::DateTime::Now().Value(), static_cast<long>(dataId), 0);
}

bool AutomationSetup::RegisterServer()
{
    return automation::RegisterServer(QCoreApplication::applicationFilePath().toStdString(),
                                      automation::ServiceFileDirectory());
}

bool AutomationSetup::UnregisterServer()
{
    return automation::UnregisterServer(automation::ServiceFileDirectory());
}

} // namespace app
