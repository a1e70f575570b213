/*
 * Keeps default view sizes in the pool's settings, accounts and vendor tokens in the secret store
 * and event sound choices in the profile, and derives the build text from the date of the running
 * program file. View sizes pass through GetSetting and SetSetting, which need a pool from SetPool
 * to reach any storage. An account is one secret that SetDataSourceAccount joins and
 * GetDataSourceAccount splits, so both must agree on its name and separator. PlayEventSound takes
 * its path from GetEventSoundFile and shares one flag across all events. The build functions need
 * no object and pass on a zero date as "unknown".
 */
#include "app/AppSettings.h"

#include "app/platform/Profile.h"
#include "app/platform/SecretStore.h"
#include "app/platform/SoundPlayer.h"
#include "database/pool/DatabaseManager.h"
#include "foundation/AppServices.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"
#include "processing/messages/MessageManager.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

namespace app {

namespace {

constexpr const char* kSoundsSection = "Sounds";
constexpr const char* kViewSizePrefix = "View Size ";
// Indexed by ViewSizeKind, so the order must follow that enum. The letters are part of the stored
// setting names: changing them leaves saved sizes unread.
constexpr const char* kViewSizeKindLetters[] = {"CD", "CL", "SL"};
constexpr const char* kViewSizeUnitSuffix = "U";

// Units of the view model: minutes shown per kind for intraday bars, else bars.
constexpr int kUnitIntradayChart = 3;
constexpr int kUnitIntradayLine = 4;
constexpr int kUnitBars = 7;

constexpr int kAccountServiceType = 1;
constexpr int kAccountButtonsType = 2;
constexpr int kAccountLastType = 9;
constexpr char kAccountSeparator = '\t';

struct SoundEventInfo {
    // Both the text EventName returns and the profile key of the chosen file, so a reworded name
    // loses the user's choice.
    const char* name;
    const char* defaultFile;
};
// Indexed by SoundEvent; the entries must stay in the order of that enum.
constexpr SoundEventInfo kSoundEvents[kSoundEventCount] = {
    {"Information Message", "Message.wav"},      {"Warning Message", "Message.wav"},   {"Error Message", "Error.wav"},
    {"Processing Complete", "Closing Bell.wav"}, {"New Alert Generated", "Alert.wav"},
};

constexpr int kCenturyYears = 100;
// std::tm counts years from 1900.
constexpr int kTmYearBase = 1900;

} // namespace

// The three services are held by reference and must outlive this object. File names are appended
// to soundFolder as it stands, so it has to end with a slash.
AppSettings::AppSettings(Profile& profile, SecretStore& secrets, SoundPlayer& sounds, std::string soundFolder)
    : m_profile(profile), m_secrets(secrets), m_sounds(sounds), m_soundFolder(std::move(soundFolder))
{
}

std::string AppSettings::GetSetting(const std::string& key) const
{
    return m_pool ? m_pool->GetSetting(key, "") : std::string();
}

void AppSettings::SetSetting(const std::string& key, const std::string& value)
{
    if (m_pool)
        m_pool->SetSetting(key, value);
}

void AppSettings::GetViewSize(long periodicity, int kind, long& count, int& unit) const
{
    // An unknown kind reads as the daily chart, which also keeps the look-ups by kind below inside
    // their three entries.
    if (kind < kViewSizeChartDaily || kind > kViewSizeSpreadsheet)
        kind = kViewSizeChartDaily;
    // Periodicity 7 with the line chart gives "View Size 7CL" for the count and "View Size 7CLU"
    // for the unit. SetViewSize must build the same names.
    const std::string name = kViewSizePrefix + std::to_string(periodicity) + kViewSizeKindLetters[kind];
    const std::string countText = GetSetting(name);
    const std::string unitText = GetSetting(name + kViewSizeUnitSuffix);
    const std::optional<long long> storedCount = foundation::ParseWholeNumber(countText);
    const std::optional<long long> storedUnit = foundation::ParseWholeNumber(unitText);
    // Half a stored pair is not used: unless both values parse, count and unit both come from the
    // defaults below.
    if (storedCount && storedUnit) {
        count = static_cast<long>(*storedCount);
        unit = static_cast<int>(*storedUnit);
        return;
    }
    // An intraday periodicity is the intraday bit plus the bar's minutes, so the bit + 15 gives
    // count 15, with unit 4 for the line chart and 3 for the other kinds.
    if (periodicity >= foundation::kPeriodIntradayBit && periodicity < foundation::kPeriodEndOfDayBit) {
        count = periodicity - foundation::kPeriodIntradayBit;
        unit = kind == kViewSizeChartLine ? kUnitIntradayLine : kUnitIntradayChart;
        return;
    }
    // Default bar counts indexed by kind: a weekly line chart gets 10, a monthly spreadsheet 10, a
    // daily chart of another periodicity 1.
    static constexpr long kMonthly[] = {5, 25, 10};
    static constexpr long kWeekly[] = {5, 10, 2};
    static constexpr long kOther[] = {1, 5, 1};
    count = periodicity == foundation::kPeriodMonthly  ? kMonthly[kind]
            : periodicity == foundation::kPeriodWeekly ? kWeekly[kind]
                                                       : kOther[kind];
    unit = kUnitBars;
}

void AppSettings::SetViewSize(long periodicity, int kind, long count, int unit)
{
    // Ignored rather than mapped to the daily chart as GetViewSize does, so a wrong kind cannot
    // overwrite that chart's size.
    if (kind < kViewSizeChartDaily || kind > kViewSizeSpreadsheet)
        return;
    const std::string name = kViewSizePrefix + std::to_string(periodicity) + kViewSizeKindLetters[kind];
    SetSetting(name, std::to_string(count));
    SetSetting(name + kViewSizeUnitSuffix, std::to_string(unit));
}

std::string AppSettings::AccountValueName(int type)
{
    return type == kAccountButtonsType ? "Buttons" : "Dock_" + std::to_string(type);
}

// The outputs are cleared first, but a false result can still leave one of them filled, as when
// the secret holds a user name and no password.
bool AppSettings::GetDataSourceAccount(int type, std::string& user, std::string& password) const
{
    user.clear();
    password.clear();
    if (type < kAccountServiceType || type > kAccountLastType)
        return false;
    std::string value;
    if (!m_secrets.Read(AccountValueName(type), value) || value.empty())
        return false;
    // Split at the first tab, so a password may contain tabs itself. Without a tab, substr takes
    // the whole value as the user name and the password stays empty.
    const auto tab = value.find(kAccountSeparator);
    user = value.substr(0, tab);
    if (tab != std::string::npos)
        password = value.substr(tab + 1);
    return !user.empty() && !password.empty();
}

std::string AppSettings::GetVendorToken(const std::string& name) const
{
    std::string token;
    return m_secrets.Read(name, token) ? token : std::string();
}

bool AppSettings::SetVendorToken(const std::string& name, const std::string& token)
{
    // No token: none stays in the keyring (removing one that is not there counts as done).
    if (token.empty())
        return m_secrets.Remove(name) || GetVendorToken(name).empty();
    return m_secrets.Write(name, token);
}

bool AppSettings::SetDataSourceAccount(int type, const std::string& user, const std::string& password)
{
    if (type < kAccountServiceType || type > kAccountLastType)
        return false;
    return m_secrets.Write(AccountValueName(type), user + kAccountSeparator + password);
}

std::string AppSettings::EventName(int event)
{
    return event >= 0 && event < kSoundEventCount ? kSoundEvents[event].name : "";
}

std::string AppSettings::GetEventSoundFile(int event, bool defaultFile) const
{
    // The index check has to come before the table look-ups below; an unknown event gives the same
    // empty path as a sound turned off.
    if (event < 0 || event >= kSoundEventCount)
        return {};
    const std::string defaultPath = m_soundFolder + kSoundEvents[event].defaultFile;
    if (defaultFile)
        return defaultPath;
    // A scheme never written is the installed one; an empty value means the sound is off.
    if (!m_profile.Contains(kSoundsSection, kSoundEvents[event].name))
        return defaultPath;
    return m_profile.GetString(kSoundsSection, kSoundEvents[event].name);
}

void AppSettings::SetEventSoundFile(int event, const std::string& file)
{
    if (event < 0 || event >= kSoundEventCount)
        return;
    m_profile.SetString(kSoundsSection, kSoundEvents[event].name, file);
}

void AppSettings::PlayEventSound(int event, bool allowed,
                                 const std::function<void(int, const std::string&, int)>& report)
{
    if (!allowed || event < 0 || event >= kSoundEventCount)
        return;
    const std::string file = GetEventSoundFile(event, false);
    std::error_code ec;
    // The error_code overload makes a path that cannot be examined count as no file instead of
    // throwing.
    if (!file.empty() && std::filesystem::is_regular_file(file, ec)) {
        m_sounds.Play(file);
        return;
    }
    if (m_soundWarningGiven)
        return;
    // Set before report is called, so a sound requested from inside report finds the flag and
    // cannot report again.
    m_soundWarningGiven = true;
    if (!report)
        return;
    if (!file.empty())
        report(foundation::kSourceProcessing,
               "Some sound files are no longer valid. To restore sounds, select Tools->Options->Sounds.",
               foundation::kMessageError);
    else
        report(foundation::kSourceProcessing,
               "Some sounds are currently turned off. To restore sounds, select Tools->Options->Sounds.",
               foundation::kMessageWarning);
}

BuildDate AppSettings::BuildDateOf(const std::filesystem::path& file)
{
    std::error_code ec;
    // A missing or unreadable file ends in the all-zero date, not in an exception.
    const auto written = std::filesystem::last_write_time(file, ec);
    if (ec)
        return {};
    // The file clock's epoch differs from the system clock's: carry the difference over.
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        written - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    // std::tm counts months from 0 and years from 1900: tm_mon 2 and tm_year 109 become month 3 of
    // 2009.
    return {local.tm_mon + 1, local.tm_mday, local.tm_year + kTmYearBase};
}

std::string AppSettings::BuildTextOf(const std::filesystem::path& file, bool prefix)
{
    const BuildDate date = BuildDateOf(file);
    // Year 0 is the mark of an unknown date from BuildDateOf.
    if (date.year == 0)
        return {};
    char text[32];
    // Two digits each with leading zeros: year 2009, month 3, day 7 gives "090307", since 2009 %
    // 100 is 9.
    std::snprintf(text, sizeof text, "%02d%02d%02d", date.year % kCenturyYears, date.month, date.day);
    return (prefix ? "Build " : "") + std::string(text);
}

namespace {

// The link /proc/self/exe leads to the running executable whatever the current folder is. An empty
// path tells the callers that it could not be read.
std::filesystem::path ProgramFile()
{
    std::error_code ec;
    auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : program;
}

} // namespace

std::string AppSettings::GetBuildText(bool prefix)
{
    const auto program = ProgramFile();
    return program.empty() ? std::string() : BuildTextOf(program, prefix);
}

void AppSettings::GetVersionAndBuildDate(int& version, int& month, int& day, int& year)
{
    const auto program = ProgramFile();
    const BuildDate date = program.empty() ? BuildDate() : BuildDateOf(program);
    // Set whether or not the date is known; only the three date values fall back to zero.
    version = kProgramVersion;
    month = date.month;
    day = date.day;
    year = date.year;
}

// Only the first character of separators splits: ",;" splits at commas and leaves semicolons in
// the tokens. An empty separators is passed on as a zero character.
std::string GetDelimitedToken(std::string_view text, std::string_view separators, int index, bool quoteAware,
                              bool parenAware)
{
    return foundation::GetToken(text, separators.empty() ? '\0' : separators.front(), index, quoteAware, parenAware);
}

} // namespace app
