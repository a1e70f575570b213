/*
 * Supplies the neutral answers for the optional services of an opener, so one that overrides none
 * of them reads each setting as its default, stores nothing and recommends no compaction.
 */
#include "database/pool/DatabaseManagerOpener.h"

namespace database {

std::string DatabaseManagerOpener::GetSettingValue(CKDBDatabase&, const std::string&, const std::string& defaultValue)
{
    return defaultValue;
}

void DatabaseManagerOpener::SetSettingValue(CKDBDatabase&, const std::string&, const std::string&) {}

bool DatabaseManagerOpener::CheckSizeAndRemindCompact(CKDBDatabase&, bool, bool)
{
    return false;
}

bool DatabaseManagerOpener::IsNearSizeLimit(CKDBDatabase&)
{
    return false;
}

bool DatabaseManagerOpener::GetExchangeSymbolSourceGroup(CKDBDatabase&, long, long&)
{
    return false;
}

} // namespace database
