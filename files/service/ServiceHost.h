#pragma once

#include "database/pool/PortfolioAccess.h"
#include "processing/MainThreadCheck.h"

#include <mutex>
#include <string>

class CMDBDatabase;
class CServiceManager;
class CUDBDatabase;

namespace files {

// What the solution service needs of the program above it: databases from the pool, the profile,
// the keyring, the user settings, the service's address and the few windows it opens. The
// program implements it in app/; tests give a small one. The portfolio comes through the access role.
class ServiceHost : public virtual processing::MainThreadCheck, public virtual database::PortfolioAccess {
public:
    virtual ~ServiceHost() = default;

    // ---- the function database (null when there is none) ----
    virtual CMDBDatabase* AcquireFunctions(const std::string& tag) = 0;
    virtual void ReleaseFunctions(const std::string& tag, CMDBDatabase* database) = 0;

    // ---- profile ("Settings" section) and keyring ----
    virtual std::string GetProfileText(const std::string& key) = 0;
    virtual void SetProfileText(const std::string& key, const std::string& value) = 0;
    // The service account's e-mail address and password in the keyring; false when none.
    virtual bool ReadServiceSecret(std::string& email, std::string& password) = 0;
    virtual bool WriteServiceSecret(const std::string& email, const std::string& password) = 0;
    // The password that the keyring would not take, kept in memory for the rest of the session
    // (never written anywhere), so that the account works until the program ends.
    void KeepSessionSecret(const std::string& email, const std::string& password)
    {
        const std::lock_guard<std::mutex> guard(m_sessionLock);
        m_sessionEmail = email;
        m_sessionPassword = password;
    }
    // The password kept for email this session; false when none is.
    bool SessionSecret(const std::string& email, std::string& password) const
    {
        const std::lock_guard<std::mutex> guard(m_sessionLock);
        if (m_sessionPassword.empty() || m_sessionEmail != email)
            return false;
        password = m_sessionPassword;
        return true;
    }

    // ---- user settings ----
    virtual std::string GetSetting(const std::string& key, const std::string& defaultValue) = 0;
    virtual void SetSetting(const std::string& key, const std::string& value) = 0;

    // ---- where the service is ----
    // The service's folder address, ending with "/"; empty when none is configured.
    virtual std::string BaseUrl() = 0;
    // The folder that downloads go to, ending with "/".
    virtual std::string DownloadFolder() = 0;
    // The values that identify this installation to the server (sn, pl, ed).
    virtual std::string MachineValue(char which) = 0;
    // The hex text of the Ed25519 public key that the service's libraries are signed with.
    virtual std::string PublisherKey() = 0;

    // ---- user interface (called on the main thread only) ----
    // Shows a service error box (caption "Solution Service Error"). overFrame: the box would belong
    // to the main window, which shows it only while it is not yet started or is hidden in the
    // tray (otherwise the message list carries the error).
    virtual void ShowError(const std::string& text, bool overFrame) = 0;
    // Lets queued main-thread work run while the main thread waits for the worker.
    virtual void ProcessEvents() {}
    virtual void SelectServiceGroup(long groupId) { (void)groupId; }
    // Runs the sign-up wizard over the main window, working on the engine.
    virtual void RunSignupWizard(CServiceManager& engine) { (void)engine; }

private:
    mutable std::mutex m_sessionLock;
    std::string m_sessionEmail;
    std::string m_sessionPassword;
};

} // namespace files
