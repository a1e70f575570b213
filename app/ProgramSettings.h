#pragma once

#include "foundation/SettingsService.h"

#include <string>

namespace app {

class COrvantaApp;

// The settings role of the program's hosts and services: the user settings of the open work
// directory's databases through the pool. While no work directory is open nothing is read or
// written, so that no database of an unclaimed folder is ever opened for a setting. A host class
// derives from it beside its host interface.
class ProgramSettings : public virtual foundation::SettingsService {
public:
    explicit ProgramSettings(COrvantaApp& app) : m_app(app) {}

    std::string GetSetting(const std::string& key, const std::string& defaultValue) override;
    void SetSetting(const std::string& key, const std::string& value) override;

private:
    COrvantaApp& m_app;
};

} // namespace app
