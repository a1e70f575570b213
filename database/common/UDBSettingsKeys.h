#pragma once

#include <cstdint>
#include <string>

// One per-portfolio setting: its "UDB Settings" key and the default its readers pass.
struct UDBSettingsKey {
    const char* key;
    const char* defaultValue;
};

// The catalogue of the settings that belong to one portfolio rather than to the program (those are
// UserSettingKeys): text rows of the portfolio's "UDB Settings", read and written through
// CUDBDatabase::GetSetting and SetSetting. Integers are decimal, reals FormatDouble with 15
// decimals trimmed, flags "True" or "False"; every reader passes its own default, listed here.
class UDBSettingsKeys {
public:
    static constexpr const char* kTrue = "True";
    static constexpr const char* kFalse = "False";

    static constexpr UDBSettingsKey kVersion{"UDB Version", ""};
    // Seconds since 1 January 1970 of the last compact reminder; "0" reminds at the next check.
    static constexpr UDBSettingsKey kRemindCompactLastDate{"Remind Compact Last Date", ""};
    static constexpr UDBSettingsKey kRemindServiceSignup{"Remind Service Signup", ""};
    static constexpr UDBSettingsKey kRemindServiceUpdate{"Remind Service Update", ""};
    static constexpr UDBSettingsKey kMessagesLastUnchecked{"Messages Last Unchecked", ""};
    static constexpr UDBSettingsKey kMessagesLastChecked{"Messages Last Checked", ""};
    static constexpr UDBSettingsKey kLastStyleMarketType{"Last Style Market Type", "1"};
    static constexpr UDBSettingsKey kLastImportDataSource{"Last Import Data Source", ""};
    static constexpr UDBSettingsKey kLastImportPeriodicity{"Last Import Periodicity", ""};
    // Its readers default to the portfolio's default exchange (CUDBDatabase::GetDefaultExchangeId).
    static constexpr const char* kLastImportExchange = "Last Import Exchange";
    static constexpr UDBSettingsKey kDefaultSamplesToWeightsRatio{"Default Samples To Weights Ratio", "10"};
    static constexpr UDBSettingsKey kDefaultSigOptStyle{"Default SigOpt Style", "0"};

    // ---- keys with a suffix: one row per suffix value ----
    // The import wizard chooses the defaults of these two.
    static std::string LastImportSizeKey(std::int32_t periodicity);
    static std::string LastImportUnitKey(std::int32_t periodicity);
    // Training modes 0, 1 and 2 of new prediction fields; another mode has the defaults of mode 0.
    static std::string TrainingPassesKey(int mode);
    static std::string TrainingEpochsKey(int mode);
    static std::string TrainingImprovementEpochsKey(int mode);
    static const char* TrainingPassesDefault(int mode);
    static const char* TrainingEpochsDefault(int mode);
    static const char* TrainingImprovementEpochsDefault(int mode);
};
