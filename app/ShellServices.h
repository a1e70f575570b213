#pragma once

#include "foundation/AppServices.h"

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace app {

class COrvantaApp;

// The services the program installs for the layers below. Everything that belongs to the
// application shell (folders, settings, the main window's states and progress, month names,
// accounts) is answered here; the rest is the base's. The background managers come in as the
// base: their services (tasks, series locks, the message manager) then take the place of the
// headless answers without a change here.
using ShellServicesBase = foundation::AppServices;

class ShellServices : public ShellServicesBase {
public:
    explicit ShellServices(COrvantaApp& app);
    ~ShellServices() override;

    // Called on the main thread for every message added (from any thread), in order.
    void SetMessageListener(std::function<void(const foundation::RecordedMessage&)> listener);

    // The named update operations still open, joined by ", " (empty when none).
    std::string UpdateStackText() const;

    void AddMessage(int source, const std::string& text, int type, int flags = 0,
                    foundation::DateTime date = foundation::DateTime::Null()) override;
    std::string GetSetting(const std::string& key, const std::string& defaultValue) const override;
    bool GetDataSourceAccount(long long dataSourceId, std::string& user, std::string& password) const override;
    std::string GetMonthName(int month, bool abbreviated) const override;
    std::string GetUserDataDirectory() const override;

    bool IsInterfaceReady() const override;
    bool HasDockingPanes() const override;
    bool IsHiddenInTray() const override;
    bool IsProgressActive() const override;
    void BeginProgress(const std::string& text, int steps) override;
    void StepProgress() override;
    void EndProgress() override;

private:
    COrvantaApp& m_app;
    std::function<void(const foundation::RecordedMessage&)> m_listener;
    // The context of posted messages: what is still queued when the services go is dropped.
    std::unique_ptr<QObject> m_postContext;
};

} // namespace app
