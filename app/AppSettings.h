#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class CDatabaseManager;

namespace app {

class Profile;
class SecretStore;
class SoundPlayer;

// The five message events that play a sound.
enum SoundEvent : int {
    kSoundInformation = 0,
    kSoundWarning = 1,
    kSoundError = 2,
    kSoundProcessingComplete = 3,
    kSoundNewAlert = 4,
    kSoundEventCount = 5,
};

// The version number handed to the data-feed sources (40 for 4.0).
inline constexpr int kProgramVersion = 40;

// The local date of the program file; all zero when it is not known.
struct BuildDate {
    int month = 0; // 1 to 12
    int day = 0;
    int year = 0; // four digits
};

// Token number index (from 0) of the text split at the first character of separators (blank
// mode when separators is empty), honouring quotation marks and parentheses when asked.
std::string GetDelimitedToken(std::string_view text, std::string_view separators, int index, bool quoteAware,
                              bool parenAware);

// View kinds of the default view sizes.
enum ViewSizeKind : int { kViewSizeChartDaily = 0, kViewSizeChartLine = 1, kViewSizeSpreadsheet = 2 };

// Small services of the application object over the registry, the program-wide settings, the
// keyring and the sound system: default view sizes, data-source accounts, event sounds and the
// build text.
class AppSettings {
public:
    // The pool may be null (no work directory yet): settings then read as missing.
    AppSettings(Profile& profile, SecretStore& secrets, SoundPlayer& sounds, std::string soundFolder);

    void SetPool(CDatabaseManager* pool) { m_pool = pool; }

    // ---- view sizes (program-wide settings of the function database) ----
    void GetViewSize(long periodicity, int kind, long& count, int& unit) const;
    void SetViewSize(long periodicity, int kind, long count, int unit);

    // ---- accounts of data sources (type 1 the online service, 2 to 9 the vendors) ----
    // The profile value name of a type: "Buttons" for 2, "Dock_<type>" for the others.
    static std::string AccountValueName(int type);
    // True when both user name and password are there. Passwords live in the keyring only.
    bool GetDataSourceAccount(int type, std::string& user, std::string& password) const;
    bool SetDataSourceAccount(int type, const std::string& user, const std::string& password);
    // A vendor's access token by its keyring name (empty when there is none); keyring only.
    std::string GetVendorToken(const std::string& name) const;
    // Stores the token; an empty one removes it.
    bool SetVendorToken(const std::string& name, const std::string& token);

    // ---- sounds ----
    static std::string EventName(int event);
    // With defaultFile: the sound folder + the event's default file; otherwise the chosen file,
    // empty when the sound is turned off.
    std::string GetEventSoundFile(int event, bool defaultFile) const;
    void SetEventSoundFile(int event, const std::string& file);
    // Plays the event's sound when allowed; problems with the files are reported once per run
    // through report (source, text, type).
    void PlayEventSound(int event, bool allowed, const std::function<void(int, const std::string&, int)>& report);

    // ---- the program file ----
    // "Build yymmdd" (prefix) or "yymmdd" from the program file's date; empty when unknown.
    static std::string GetBuildText(bool prefix);
    // The version number and the program file's date (zeros when unknown).
    static void GetVersionAndBuildDate(int& version, int& month, int& day, int& year);
    // The same of any file.
    static std::string BuildTextOf(const std::filesystem::path& file, bool prefix);
    static BuildDate BuildDateOf(const std::filesystem::path& file);

private:
    std::string GetSetting(const std::string& key) const;
    void SetSetting(const std::string& key, const std::string& value);

    Profile& m_profile;
    SecretStore& m_secrets;
    SoundPlayer& m_sounds;
    std::string m_soundFolder;
    CDatabaseManager* m_pool = nullptr;
    bool m_soundWarningGiven = false;
};

} // namespace app
