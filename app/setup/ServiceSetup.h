#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QDate>

class CServiceManager;
class QWidget;

namespace app {

class COrvantaApp;
class ProgramServiceHost;

// The program's solution service: the engine over the program's pool, profile, keyring and
// dialogs, and the update command that the frame, the reminder, the portfolio pane and the
// group dialog call.
class SolutionService {
public:
    // Profile settings ("Settings" section) of the service.
    static constexpr const char* kBaseUrlKey = "Service Base URL";
    static constexpr const char* kPublisherKeyKey = "Service Publisher Key";
    // The public key the service's libraries are signed with, unless the profile names another.
    static constexpr const char* kBuiltInPublisherKey =
        "8f4ba735a5b4311d2f293ccd95710b8086955e778b7ce837e28cb817cd88bbf0";

    explicit SolutionService(COrvantaApp& app);
    ~SolutionService();

    // The update command: refuses while an update runs; the sign-up wizard when not registered,
    // the introduction unless hidden, then the update.
    void UpdateSolutionService(QWidget* parent);
    // The same for automation clients, without a window: false when an update already runs or
    // the account is not set up (nobody is there to sign up), else the update is started.
    // why, when given, says why an update that did not start was refused.
    bool UpdateQuietly(std::string* why = nullptr);
    // Stops a running update; false when its worker did not end in time.
    bool Stop();
    bool IsRegistered();
    CServiceManager& Engine();

private:
    COrvantaApp& m_app;
    std::unique_ptr<ProgramServiceHost> m_host;
    std::unique_ptr<CServiceManager> m_engine;
};

} // namespace app
