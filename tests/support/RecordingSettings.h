#pragma once

#include "foundation/SettingsService.h"

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The user settings held in memory: a read answers the stored value, else the caller's default;
// every write is kept in settings and its key in written (in order). A fake host derives from it
// beside its host interface.
class RecordingSettings : public virtual foundation::SettingsService {
public:
    std::string GetSetting(const std::string& key, const std::string& defaultValue) override
    {
        const auto found = settings.find(key);
        return found == settings.end() ? defaultValue : found->second;
    }
    void SetSetting(const std::string& key, const std::string& value) override
    {
        settings[key] = value;
        written.push_back(key);
    }

    std::map<std::string, std::string> settings;
    std::vector<std::string> written;
};

} // namespace testsupport
