#pragma once

#include "foundation/time/PeriodArithmetic.h"

#include <array>
#include <string>

class CDatabaseManager;

// One program-wide user setting: the key of its "Settings" row and the default its readers pass.
struct UserSettingKey {
    const char* key;
    const char* defaultValue;
};

// The catalogue of the program-wide user settings: the choices of the options sheet, remembered
// folders, window and view preferences and answers to introductions not to be shown again. They
// are text rows of the function database's "Settings" table, read and written through the
// connection pool (CDatabaseManager::GetSetting and SetSetting), without a cache: a value written
// is what the next read sees. A reader gets the default when the key has no row or the function
// database cannot be acquired; a write that cannot acquire it is dropped.
//
// Numbers are decimal integers, booleans "True" or "False", folders end with "/".
class UserSettingKeys {
public:
    static constexpr const char* kTrue = "True";
    static constexpr const char* kFalse = "False";

    // ---- keys with a fixed default ----
    // The start-up reads "Startup Option" with an empty default; the options page with "Welcome".
    static constexpr UserSettingKey kStartupOption{"Startup Option", "Welcome"};
    static constexpr UserSettingKey kRestoreOption{"Restore Option", "Never"};
    static constexpr UserSettingKey kPortfolioFormat{"Portfolio Format", "0"};
    static constexpr UserSettingKey kTimeDisplayOption{"Time Display Option", "Exchange"};
    static constexpr UserSettingKey kChartLineHorizontal{"Chart Line Horizontal", "False"};
    static constexpr UserSettingKey kChartLineVertical{"Chart Line Vertical", "False"};
    static constexpr UserSettingKey kChartAxisRight{"Chart Axis Right", "False"};
    static constexpr UserSettingKey kChartDefaultMain{"Chart Default Main", "0"};
    static constexpr UserSettingKey kChartDefaultVolume{"Chart Default Volume", "True"};
    static constexpr UserSettingKey kChartDefaultSecondary{"Chart Default Secondary", "False"};
    static constexpr UserSettingKey kKlvDllDirectory{"KLVDLL Directory", ""};
    static constexpr UserSettingKey kDllFlags{"DLL Flags", "128"};
    static constexpr UserSettingKey kFunctionDescriptions{"Function Descriptions", ""};
    static constexpr UserSettingKey kFunctionSeedFileDate{"Function Seed File Date", ""};
    static constexpr UserSettingKey kHideIntroCalculation{"Hide Intro Calculation", ""};
    static constexpr UserSettingKey kHideIntroCommittee{"Hide Intro Committee", ""};
    static constexpr UserSettingKey kHideIntroOptimal{"Hide Intro Optimal", ""};
    static constexpr UserSettingKey kHideIntroPrediction{"Hide Intro Prediction", ""};
    static constexpr UserSettingKey kHideIntroService{"Hide Intro Service", ""};
    static constexpr UserSettingKey kHideIntroSignalAnalysis{"Hide Intro Signal Analysis", ""};
    static constexpr UserSettingKey kHideIntroSolution{"Hide Intro Solution", ""};
    static constexpr UserSettingKey kHideIntroSystem{"Hide Intro System", ""};
    static constexpr UserSettingKey kServiceSourceOverride{"Service Source Override", "True"};
    static constexpr UserSettingKey kServiceSkipDuplicates{"Service Skip Duplicates", "False"};
    static constexpr UserSettingKey kTaskManagerStarted{"Task Manager Started", ""};
    static constexpr UserSettingKey kImportUpdateFlags{"Import Update Flags", ""};
    static constexpr UserSettingKey kInternetOverwrite{"Internet Overwrite", "1"};
    static constexpr UserSettingKey kSigAnalEquityLogScale{"SigAnal Equity LogScale", "False"};
    static constexpr UserSettingKey kSigAnalLastDisplay{"SigAnal Last Display", "MAX"};
    static constexpr UserSettingKey kPredictionAnalysis{"Prediction Analysis", "2"};
    static constexpr UserSettingKey kPredictionGroupBy{"Prediction Group By", "0"};
    static constexpr UserSettingKey kPredictionSortBy{"Prediction Sort By", "4"};
    // The history server that daily, weekly and monthly bars are downloaded from (https, ending
    // with "/"); none set, downloads from it answer that no connection is available.
    static constexpr UserSettingKey kHistoryServer{"History Server", ""};
    // Where Trader Workstation listens for its API, the client id the program uses (0: a random
    // one per connection) and its installation folder (empty: "Jts" in the home folder).
    static constexpr UserSettingKey kTwsHost{"TWS Host", "127.0.0.1"};
    static constexpr UserSettingKey kTwsPort{"TWS Port", "7496"};
    static constexpr UserSettingKey kTwsClientId{"TWS Client Id", "0"};
    static constexpr UserSettingKey kTwsFolder{"TWS Folder", ""};

    static constexpr std::array<UserSettingKey, 37> kFixedKeys = {
        kStartupOption,
        kRestoreOption,
        kPortfolioFormat,
        kTimeDisplayOption,
        kChartLineHorizontal,
        kChartLineVertical,
        kChartAxisRight,
        kChartDefaultMain,
        kChartDefaultVolume,
        kChartDefaultSecondary,
        kKlvDllDirectory,
        kDllFlags,
        kFunctionDescriptions,
        kFunctionSeedFileDate,
        kHideIntroCalculation,
        kHideIntroCommittee,
        kHideIntroOptimal,
        kHideIntroPrediction,
        kHideIntroService,
        kHideIntroSignalAnalysis,
        kHideIntroSolution,
        kHideIntroSystem,
        kServiceSourceOverride,
        kServiceSkipDuplicates,
        kTaskManagerStarted,
        kImportUpdateFlags,
        kInternetOverwrite,
        kSigAnalEquityLogScale,
        kSigAnalLastDisplay,
        kPredictionAnalysis,
        kPredictionGroupBy,
        kPredictionSortBy,
        kHistoryServer,
        kTwsHost,
        kTwsPort,
        kTwsClientId,
        kTwsFolder,
    };
    // The introductions of the new-field wizard and the solution service; the options sheet sets
    // all eight at once.
    static constexpr std::array<UserSettingKey, 8> kHideIntroKeys = {
        kHideIntroCalculation, kHideIntroCommittee,      kHideIntroOptimal,  kHideIntroPrediction,
        kHideIntroService,     kHideIntroSignalAnalysis, kHideIntroSolution, kHideIntroSystem,
    };

    // ---- folder keys: their defaults lie in the installation folder ----
    static constexpr const char* kFunctionDirectory = "Function Directory";
    static constexpr const char* kSolutionDirectory = "Solution Directory";
    static constexpr const char* kDataDirectory = "Data Directory";
    static constexpr const char* kNotesDirectory = "Notes Directory";
    static constexpr std::array<const char*, 4> kFolderKeys = {kFunctionDirectory, kSolutionDirectory, kDataDirectory,
                                                               kNotesDirectory};
    // The default of a folder key ("Sample Solutions/" and "Sample Data/" in the installation
    // folder, the installation folder for the others); empty for any other key.
    static std::string FolderDefault(const std::string& key);

    // ---- reading and writing ----
    static std::string Get(CDatabaseManager& manager, const UserSettingKey& key);
    static void Set(CDatabaseManager& manager, const UserSettingKey& key, const std::string& value);
    // Writes only when the stored value differs; true when it wrote.
    static bool SetIfChanged(CDatabaseManager& manager, const UserSettingKey& key, const std::string& value);
    // "True" is true; anything else (the default included) is false.
    static bool GetBool(CDatabaseManager& manager, const UserSettingKey& key);
    static void SetBool(CDatabaseManager& manager, const UserSettingKey& key, bool value);
    // The decimal value; a value that is no number counts as 0.
    static int GetInt(CDatabaseManager& manager, const UserSettingKey& key);
    static void SetInt(CDatabaseManager& manager, const UserSettingKey& key, int value);
    // A chart toggle: reads with the default "False", writes the opposite and returns it.
    static bool Toggle(CDatabaseManager& manager, const UserSettingKey& key);
    // A remembered folder, or its default.
    static std::string GetFolder(CDatabaseManager& manager, const std::string& key);
    // Remembers the folder of a chosen file.
    static void SetFolderFromPath(CDatabaseManager& manager, const std::string& key, const std::string& path);

    // ---- "Import Update Flags" ----
    static constexpr int kImportIncludeNotMarked = 0x1;
    static constexpr int kImportOverwrite = 0x2;
    static constexpr int kImportKeepSettings = 0x10000000;
    // The stored flags when they are kept for future updates (bit 28); 0 otherwise.
    static int GetImportUpdateFlags(CDatabaseManager& manager);

    // ---- view sizes ----
    enum ViewKind : int { kChartDisplaySpan = 0, kChartDataSpan = 1, kSpreadsheetDataSpan = 2 };
    enum ViewUnit : int {
        kUnitBars = 0,
        kUnitMinutes = 1,
        kUnitHours = 2,
        kUnitDays = 3,
        kUnitWeeks = 4,
        kUnitMonths = 5,
        kUnitQuarters = 6,
        kUnitYears = 7,
    };
    static constexpr std::array<const char*, 8> kViewUnitNames = {"Bars",  "Minutes", "Hours",    "Days",
                                                                  "Weeks", "Months",  "Quarters", "Years"};
    struct ViewSize {
        short count = 0;
        int unit = kUnitBars;
        bool operator==(const ViewSize&) const = default;
    };
    // "View Size " + the periodicity code in decimal + "CD", "CL" or "SL"; the unit key adds "U".
    static std::string ViewSizeCountKey(foundation::PeriodicityCode periodicity, int viewKind);
    static std::string ViewSizeUnitKey(foundation::PeriodicityCode periodicity, int viewKind);
    static ViewSize DefaultViewSize(foundation::PeriodicityCode periodicity, int viewKind);
    // The stored size when both keys hold a value (and the unit is one of the eight); otherwise
    // the built-in default for both.
    static ViewSize GetViewSize(CDatabaseManager& manager, foundation::PeriodicityCode periodicity, int viewKind);
    static void SetViewSize(CDatabaseManager& manager, foundation::PeriodicityCode periodicity, int viewKind,
                            const ViewSize& size);

    // ---- text-schema details of import files ----
    static constexpr const char* kUseSchemaSuffix = "_UseSchema";
    static constexpr const char* kSkipLinesSuffix = "_SkipLines";
    static constexpr const char* kTimeWidthSuffix = "_TimeWidth";
    static constexpr const char* kSecondsDigitsSuffix = "_SecondsDigits";
    static constexpr std::array<const char*, 4> kImportSchemaSuffixes = {kUseSchemaSuffix, kSkipLinesSuffix,
                                                                         kTimeWidthSuffix, kSecondsDigitsSuffix};
    // "[" + the file name with its extension, upper-cased, + "]" (a path's folder is left out).
    static std::string ImportSchemaSection(const std::string& fileName);
    static std::string ImportSchemaKey(const std::string& fileName, const char* suffix);
    // When the schema section of the file is removed: each of its keys that holds a value is
    // overwritten with an empty text.
    static void ClearImportSchemaKeys(CDatabaseManager& manager, const std::string& fileName);
};
