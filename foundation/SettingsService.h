#pragma once

#include <string>

namespace foundation {

// The program-wide user settings: text values under a key, kept in the work directory's databases.
// Hosts that read or write them derive from it (virtually, so that one implementation serves a
// host with several roles); the headless defaults answer the default and keep nothing.
class SettingsService {
public:
    virtual ~SettingsService() = default;
    virtual std::string GetSetting(const std::string& key, const std::string& defaultValue)
    {
        return (void)key, defaultValue;
    }
    virtual void SetSetting(const std::string& key, const std::string& value) { (void)key, (void)value; }
};

} // namespace foundation
