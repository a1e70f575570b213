// The portfolio object's settings of the portfolio file, kept in "UDB Settings".

#include "database/portfolio/UDBDatabase.h"

#include "database/common/UDBSettingsKeys.h"
#include "database/portfolio/tables/UDBSettingsTable.h"
#include "foundation/Guarded.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/text/StringHelpers.h"

namespace {

// A file whose open failed, or that was left unconverted, must not be read as if valid nor be
// written to: it may belong to a newer program or be damaged.
bool SettingsUsable(const CUDBDatabase& database)
{
    const int status = database.GetStatus();
    return database.IsOpen() && status != kKDBFailed && status != kKDBNeedsConversion;
}

} // namespace

// ---- messages, notes, settings and trading tables ----

std::string CUDBDatabase::GetSetting(const std::string& key, const std::string& defaultValue)
{
    if (!SettingsUsable(*this))
        return defaultValue;
    CUDBSettingsSet set(this);
    return set.GetValue(key, defaultValue);
}

void CUDBDatabase::SetSetting(const std::string& key, const std::string& value)
{
    if (key.empty() || !SettingsUsable(*this))
        return;
    CUDBSettingsSet set(this);
    set.SetValue(key, value);
}

std::string CUDBDatabase::StoreSettings(const std::vector<std::pair<std::string, std::string>>& settings)
{
    if (!SettingsUsable(*this))
        return {};
    // A value kept as it is needs no write: remembering what is remembered already never waits
    // for the portfolio, nor is refused while another program holds it.
    std::vector<std::pair<std::string, std::string>> changed;
    {
        CUDBSettingsSet set(this);
        constexpr const char* kAbsent = "\x01";
        for (const auto& [key, value] : settings) {
            const std::string stored = set.GetValue(key, kAbsent);
            if (!key.empty() && stored != value && !(value.empty() && stored == kAbsent))
                changed.emplace_back(key, value);
        }
    }
    if (changed.empty())
        return {};
    std::string refusal;
    const bool stored = foundation::GuardedWrite(refusal, [&] {
        CDaoSavepoint scope(*this, "store_settings");
        CUDBSettingsSet set(this);
        for (const auto& [key, value] : changed)
            set.StoreValue(key, value);
        scope.Finish(true);
    });
    if (stored)
        return {};
    return refusal.empty() ? "the portfolio could not be written" : refusal;
}

// ---- the catalogue's keys with a suffix ----

std::string UDBSettingsKeys::LastImportSizeKey(std::int32_t periodicity)
{
    return "Last Import Size For " + foundation::FormatInteger(periodicity);
}

std::string UDBSettingsKeys::LastImportUnitKey(std::int32_t periodicity)
{
    return "Last Import Unit For " + foundation::FormatInteger(periodicity);
}

std::string UDBSettingsKeys::TrainingPassesKey(int mode)
{
    return "Default Training Passes #" + foundation::FormatInteger(mode);
}

std::string UDBSettingsKeys::TrainingEpochsKey(int mode)
{
    return "Default Training Epochs #" + foundation::FormatInteger(mode);
}

std::string UDBSettingsKeys::TrainingImprovementEpochsKey(int mode)
{
    return "Default Training ImpEpochs #" + foundation::FormatInteger(mode);
}

const char* UDBSettingsKeys::TrainingPassesDefault(int mode)
{
    return mode == 1 ? "1" : "5";
}

const char* UDBSettingsKeys::TrainingEpochsDefault(int mode)
{
    return mode == 1 ? "100" : "500";
}

const char* UDBSettingsKeys::TrainingImprovementEpochsDefault(int mode)
{
    (void)mode;
    return "50";
}
