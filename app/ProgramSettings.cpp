#include "app/ProgramSettings.h"

#include "app/OrvantaApp.h"
#include "database/pool/DatabaseManager.h"

namespace app {

std::string ProgramSettings::GetSetting(const std::string& key, const std::string& defaultValue)
{
    CDatabaseManager* pool = m_app.Pool();
    if (!pool || !m_app.IsWorkDirectoryOpen())
        return defaultValue;
    return pool->GetSetting(key, defaultValue);
}

void ProgramSettings::SetSetting(const std::string& key, const std::string& value)
{
    CDatabaseManager* pool = m_app.Pool();
    if (pool && m_app.IsWorkDirectoryOpen())
        pool->SetSetting(key, value);
}

} // namespace app
