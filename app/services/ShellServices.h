#pragma once

#include "app/frame/FrameProgress.h"
#include "processing/ProcessingServices.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QObject;

namespace app {

class COrvantaApp;

// The services the program installs for the layers below. Everything that belongs to the
// application shell (folders, settings, the main window's states and progress, month names,
// accounts) is answered here; the rest is the background managers': tasks, series locks and the
// message manager.
using ShellServicesBase = processing::ProcessingServices;

class ShellServices : public ShellServicesBase, public FrameProgress {
public:
    // The parts are the managers' (borrowed; the pool must outlive the services).
    ShellServices(COrvantaApp& app, const Parts& parts);
    ~ShellServices() override;

    // Called on the main thread for every message added (from any thread), in order.
    void SetMessageListener(std::function<void(const foundation::RecordedMessage&)> listener);

    // Receives the alert events of the fields' alerts for the automation clients (any thread).
    using AlertListener =
        std::function<void(long long fieldId, foundation::DateTime date, const std::string& text, bool newest)>;
    void SetAlertListener(AlertListener listener);
    // Whether automation clients are connected, kept here so that workers can ask too.
    void SetAutomationClients(bool any) { m_automationClients.store(any); }
    bool HasAuto() const override { return m_automationClients.load(); }
    // The engine libraries' folder: the one set (empty: the installation's own).
    void SetTopologyDirectory(const std::string& folder) { m_topologyDirectory = folder; }
    std::string GetTopologyDirectory() const override
    {
        return m_topologyDirectory.empty() ? ShellServicesBase::GetTopologyDirectory() : m_topologyDirectory;
    }
    void FireAlertEvent(long long fieldId, foundation::DateTime date, const std::string& text, bool newest) override;

    // The named update operations still open, joined by ", " (empty when none).
    std::string UpdateStackText() const;

    void AddMessage(int source, const std::string& text, int type, int flags = 0,
                    foundation::DateTime date = foundation::DateTime::Null()) override;
    void AddSeriesMessage(long long dataId, const std::string& text, int type, int flags = 0,
                          foundation::DateTime date = foundation::DateTime::Null()) override;
    void AddFieldMessage(long long fieldId, const std::string& text, int type, int flags = 0,
                         foundation::DateTime date = foundation::DateTime::Null()) override;
    std::string GetSetting(const std::string& key, const std::string& defaultValue) const override;
    bool GetDataSourceAccount(long long dataSourceId, std::string& user, std::string& password) const override;
    std::string GetMonthName(int month, bool abbreviated) const override;
    ClockConventions GetClockConventions() const override;
    // The user's date (and time) format of the program's locale conventions.
    std::string GetDateTimeFormat(bool withTime, unsigned flags) const override;
    // Through the one converter the windows' number formats use.
    std::string NumberForUser(std::string text) const override;
    std::string GetUserDataDirectory() const override;

    bool IsInterfaceReady() const override;
    bool HasDockingPanes() const override;
    bool IsHiddenInTray() const override;
    // The storage layers' progress calls (int counts) beside the role's.
    using ShellServicesBase::BeginProgress;

    // How many messages the plain record keeps at most before it starts over.
    static constexpr int kRecordLimit = 1000;

private:
    std::string m_topologyDirectory; // ends in "/"; empty: the installation's own
    // Keeps the message in the plain record of the base (what the diagnostics read), bounded.
    void Record(int source, const std::string& text, int type, int flags);
    // The message manager writes into the portfolio: only into one this copy has claimed.
    bool CanStoreMessages() const;

    COrvantaApp& m_app;
    std::atomic<int> m_recorded{0};
    std::atomic<bool> m_automationClients{false};
    std::function<void(const foundation::RecordedMessage&)> m_listener;
    std::mutex m_alertMutex; // guards m_alertListener, which workers read
    AlertListener m_alertListener;
    // The context of posted messages: what is still queued when the services go is dropped.
    std::unique_ptr<QObject> m_postContext;
};

} // namespace app
