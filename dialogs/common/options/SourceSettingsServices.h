#pragma once

#include <string>

namespace dialogs {

// What the vendor settings dialogs need of the program: the user's profile (hosts, ports,
// addresses) and the desktop keyring (access tokens). A token is only written or removed, never
// read back into a dialog. The program implements it over its profile and keyring; tests record.
class SourceSettingsServices {
public:
    virtual ~SourceSettingsServices() = default;

    virtual std::string GetProfileString(const std::string& section, const std::string& name,
                                         const std::string& defaultValue) = 0;
    virtual void SetProfileString(const std::string& section, const std::string& name, const std::string& value) = 0;
    virtual bool HasSecret(const std::string& name) = 0;
    // Stores the secret (false when the keyring refused it); an empty one removes it.
    virtual bool SetSecret(const std::string& name, const std::string& secret) = 0;
};

} // namespace dialogs
