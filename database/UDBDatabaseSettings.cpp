// The portfolio object's settings of the portfolio file, kept in "UDB Settings".

#include "database/UDBDatabase.h"

#include "database/UDBSettingsTable.h"

// ---- messages, notes, settings and trading tables ----

std::string CUDBDatabase::GetSetting(const std::string& key, const std::string& defaultValue)
{
    if (!IsOpen())
        return defaultValue;
    CUDBSettingsSet set(this);
    return set.GetValue(key, defaultValue);
}

void CUDBDatabase::SetSetting(const std::string& key, const std::string& value)
{
    if (!IsOpen())
        return;
    CUDBSettingsSet set(this);
    set.SetValue(key, value);
}
