/*
 * Checks the program's settings and the helpers around them: accounts and tokens in the keyring,
 * event sounds, the build date, token splitting, locale formats and the command line. The tests on
 * the Settings fixture each start a program in a new scratch folder and look behind the settings
 * at the recording fakes for keyring and sounds. The plain tests call static functions or value
 * objects directly and start no program.
 */
#include "AppTestFixture.h"

#include "app/AppSettings.h"
#include "app/platform/LocaleFormats.h"

#include <QLocale>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace apptest {
namespace {

// The base class starts a new program before each test and removes its scratch folder afterwards,
// so stored settings do not carry over. The reference S() returns is valid only while m_program
// lives.
class Settings : public StartedProgram {
protected:
    app::AppSettings& S() { return m_program->App().Settings(); }
};

TEST_F(Settings, ViewSizesHaveDefaultsPerPeriodicityAndRoundTrip)
{
    struct Case {
        long periodicity;
        int kind;
        long count;
        int unit;
    };
    const Case cases[] = {
        {0x20007, 2, 2, 7}, {0x10005, 1, 5, 4}, {0x10005, 0, 5, 3}, {0x2001E, 1, 25, 7}, {0x20001, 1, 5, 7},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a call that leaves its outputs untouched fails.
        long count = -1;
        int unit = -1;
        S().GetViewSize(c.periodicity, c.kind, count, unit);
        EXPECT_EQ(count, c.count) << std::hex << c.periodicity << " kind " << c.kind;
        EXPECT_EQ(unit, c.unit) << std::hex << c.periodicity << " kind " << c.kind;
    }
    S().SetViewSize(0x20001, 2, 40, 5);
    long count = 0;
    int unit = 0;
    S().GetViewSize(0x20001, 2, count, unit);
    EXPECT_EQ(count, 40);
    EXPECT_EQ(unit, 5);
    // The key holds the periodicity in decimal: 0x20001 is 131072 + 1 = 131073. Count and unit are
    // two separate text values, and the unit's key is the count's key with a "U" added.
    EXPECT_EQ(m_program->App().Pool()->GetSetting("View Size 131073SL", ""), "40");
    EXPECT_EQ(m_program->App().Pool()->GetSetting("View Size 131073SLU", ""), "5");
}

TEST_F(Settings, AccountsLiveInTheKeyringOnly)
{
    EXPECT_EQ(app::AppSettings::AccountValueName(2), "Buttons");
    EXPECT_EQ(app::AppSettings::AccountValueName(4), "Dock_4");
    ASSERT_TRUE(S().SetDataSourceAccount(4, "trader", "s3cret"));
    // User and password share one keyring entry, with a tab between them.
    EXPECT_EQ(m_program->m_secrets->m_entries.at("Dock_4"), "trader\ts3cret");
    std::string user, password;
    // Read through the global service object instead of S(), so both routes must reach the same
    // account.
    EXPECT_TRUE(foundation::App().GetDataSourceAccount(4, user, password));
    EXPECT_EQ(user, "trader");
    EXPECT_EQ(password, "s3cret");

    // A user name without a password is no account.
    m_program->m_secrets->m_entries["Buttons"] = "someone";
    // The entry has no tab. The call answers false but still hands out the user name, and it must
    // overwrite the password, which holds "s3cret" from the read above.
    EXPECT_FALSE(S().GetDataSourceAccount(2, user, password));
    EXPECT_EQ(user, "someone");
    EXPECT_EQ(password, "");

    // Without a keyring nothing is stored anywhere else.
    m_program->m_secrets->m_available = false;
    EXPECT_FALSE(S().SetDataSourceAccount(5, "u", "p"));
    // The entry "Dock_4" is still in the fake's map. The read fails only because the keyring is
    // marked unavailable.
    EXPECT_FALSE(S().GetDataSourceAccount(4, user, password));
    // The profile is the plain text file in which this program keeps its settings, so the password
    // must not turn up anywhere in it.
    std::ifstream profile(m_scratch / "profile.ini");
    const std::string text((std::istreambuf_iterator<char>(profile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
}

TEST_F(Settings, AnEmptyVendorTokenTakesTheStoredOneOutOfTheKeyring)
{
    ASSERT_TRUE(S().SetVendorToken("Prophet Access Token", "TOKEN42"));
    EXPECT_EQ(S().GetVendorToken("Prophet Access Token"), "TOKEN42");
    ASSERT_TRUE(S().SetVendorToken("Prophet Access Token", ""));
    EXPECT_EQ(m_program->m_secrets->m_entries.count("Prophet Access Token"), 0u);
    // The fake's Remove answers false for a key it does not hold, so the setter must not pass that
    // result on as a failure.
    EXPECT_TRUE(S().SetVendorToken("Prophet Access Token", "")) << "nothing to remove counts as done";
}

TEST_F(Settings, AMissingSoundFileIsReportedOncePerRun)
{
    const fs::path sound = m_scratch / "alert.wav";
    std::ofstream(sound) << "RIFF";
    S().SetEventSoundFile(app::kSoundNewAlert, sound.string());
    // Drops whatever the start has reported, so the count below covers this test's messages alone.
    foundation::App().ClearMessages();
    m_program->App().PlayEventSound(app::kSoundNewAlert);
    EXPECT_EQ(m_program->m_sounds->m_played, std::vector<std::string>{sound.string()});

    fs::remove(sound);
    m_program->App().PlayEventSound(app::kSoundNewAlert);
    m_program->App().PlayEventSound(app::kSoundNewAlert);
    // An event with an empty sound file is simply silent: playing it must not add a second
    // message.
    S().SetEventSoundFile(app::kSoundError, "");
    m_program->App().PlayEventSound(app::kSoundError);
    const auto messages = foundation::App().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Some sound files are no longer valid. To restore sounds, select Tools->Options->Sounds.");
    EXPECT_EQ(messages[0].type, foundation::kMessageError);
    // The missing file is never played (the error message itself sounds the error event).
    EXPECT_EQ(std::count(m_program->m_sounds->m_played.begin(), m_program->m_sounds->m_played.end(), sound.string()),
              1);

    // With true the call answers the installed sound, whatever the user has chosen.
    EXPECT_EQ(S().GetEventSoundFile(app::kSoundProcessingComplete, true),
              m_program->App().GetSoundDirectory() + "Closing Bell.wav");
    // The next test requires a file for every event below kSoundEventCount, so 7 lies outside that
    // range. It yields an empty path.
    EXPECT_EQ(S().GetEventSoundFile(7, true), "");
}

TEST_F(Settings, EveryEventHasAnInstalledSoundUntilTheUserChangesIt)
{
    // Nothing has been changed in this new program, so the current sound must equal the installed
    // one, and the file must exist in the build's data folder.
    for (int event = 0; event < app::kSoundEventCount; ++event) {
        const std::string file = S().GetEventSoundFile(event, false);
        EXPECT_EQ(file, S().GetEventSoundFile(event, true)) << event;
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    foundation::App().ClearMessages();
    m_program->App().PlayEventSound(app::kSoundInformation);
    EXPECT_EQ(m_program->m_sounds->m_played.size(), 1u);
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST(BuildDateTest, BuildTextAndDateComeFromTheFilesLocalDate)
{
    namespace fs = std::filesystem;
    const fs::path file = apptest::ScratchFolder("orvanta-build-") / "orvanta";
    std::ofstream(file) << "x";
    // Noon of 15 March 2008, local time.
    std::tm noon{};
    // The fields of std::tm count years from 1900 and months from 0, so 2 is March. With tm_isdst
    // at -1, mktime works out itself whether summer time applies.
    noon.tm_year = 2008 - 1900;
    noon.tm_mon = 2;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&noon));
    // The file clock may count from another epoch than the system clock, so the time is carried
    // over as a distance from now. The two now() calls differ by a moment, which cannot move noon
    // to another day.
    fs::last_write_time(file, fs::file_time_type::clock::now() + (when - std::chrono::system_clock::now()));

    EXPECT_EQ(app::AppSettings::BuildTextOf(file, true), "Build 080315");
    // The digits are year, month and day with two places each: 15 March 2008 gives 080315.
    EXPECT_EQ(app::AppSettings::BuildTextOf(file, false), "080315");
    const app::BuildDate date = app::AppSettings::BuildDateOf(file);
    EXPECT_EQ(date.month, 3);
    EXPECT_EQ(date.day, 15);
    EXPECT_EQ(date.year, 2008);

    fs::remove_all(file.parent_path());
    // A file that does not exist gives an empty text and a zero date.
    EXPECT_EQ(app::AppSettings::BuildTextOf(file, true), "");
    EXPECT_EQ(app::AppSettings::BuildDateOf(file).year, 0);

    // The running program: version 4.0 and its own file's date.
    int version = 0, month = 0, day = 0, year = 0;
    app::AppSettings::GetVersionAndBuildDate(version, month, day, year);
    EXPECT_EQ(version, 40);
    EXPECT_GE(year, 2020);
    // On Linux this link names the running executable, here the test binary, so its own file date
    // is the expected one.
    EXPECT_EQ(app::AppSettings::GetBuildText(false),
              app::AppSettings::BuildTextOf(fs::read_symlink("/proc/self/exe"), false));
}

TEST(DelimitedTokenTest, SplitsAtTheFirstSeparatorCharacter)
{
    struct Case {
        const char* text;
        const char* separators;
        int index;
        bool quotes;
        bool parentheses;
        const char* token;
    };
    // The index counts from 0, and one past the last token gives an empty text. In "f(a;b);c" the
    // parentheses flag protects the inner semicolon, leaving "f(a;b)" and "c"; without it the
    // pieces are "f(a", "b)" and "c", so index 1 changes from "c" to "b)". The quotes flag
    // protects a separator in the same way and also strips the quotes.
    const Case cases[] = {
        {"user\tsecret", "\t", 0, false, false, "user"},
        {"user\tsecret", "\t", 1, false, false, "secret"},
        {"a;b,c;d", ";,", 1, false, false, "b,c"}, // only the first character separates
        {"a;b", ";", 5, false, false, ""},
        {"  one   two", "", 1, false, false, "two"}, // no separator: blanks separate
        {"\"x;y\";z", ";", 0, true, false, "x;y"},
        {"f(a;b);c", ";", 1, false, true, "c"},
        {"f(a;b);c", ";", 1, false, false, "b)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::GetDelimitedToken(c.text, c.separators, c.index, c.quotes, c.parentheses), c.token)
            << c.text << " " << c.index;
}

TEST(LocaleFormatsTest, FormatStringsFollowTheLocale)
{
    // Formats built without a locale are the US ones. In "%#I" the # drops the hour's leading
    // zero, so 14:05 shows as 2:05PM.
    const app::LocaleFormats us;
    EXPECT_EQ(us.DateFormat(false), "%m/%d/%Y");
    EXPECT_EQ(us.TimeFormat(true), "%#I:%M:%S%p");
    EXPECT_EQ(us.GetDateTimeFormat(true, app::kTimeNoSeconds | app::kDateTwoDigitYearWithTime), "%m/%d/%y %#I:%M%p");
    EXPECT_EQ(us.GetDateTimeFormat(true, app::kTimeBeforeDate | app::kDateTimeTwoBlanks | app::kTime24HourMinutes),
              "%H:%M  %m/%d/%Y");
    // The flag decides here: the time is given although the first argument is false.
    EXPECT_EQ(us.GetDateTimeFormat(false, app::kTimeOnly), "%#I:%M:%S%p");
    EXPECT_EQ(us.GetDateTimeFormat(false, app::kDateDayMonthOnly), "%m/%d");

    const app::LocaleFormats german(app::LocaleFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(german.DateFormat(false), "%d.%m.%Y");
    EXPECT_EQ(german.TimeFormat(false), "%H:%M");
    // The month names are indexed from 0, so 2 is March.
    EXPECT_EQ(german.GetTexts().monthNames[2], "März");
}

TEST(LocaleFormatsTest, DatesAreFormattedWithAndWithoutTime)
{
    const app::LocaleFormats us;
    EXPECT_EQ(us.FormatDate(foundation::DateTime(2008, 3, 15, 0, 0, 30), 0), "03/15/2008") << "seconds alone: no time";
    EXPECT_EQ(us.FormatDate(foundation::DateTime(2008, 3, 15, 14, 5, 0), app::kTimeNoSeconds), "03/15/2008 2:05PM");
    const foundation::DateTime date(2008, 3, 15);
    EXPECT_EQ(us.FormatDateWithMonthName(date, 0, false, 0), "March 15, 2008 (Saturday)");
    EXPECT_EQ(us.FormatDateWithMonthName(date, 3, false, 0), "Mar 15, 2008");
    // A style without a form of its own, such as 9, falls back to the form of style 6.
    EXPECT_EQ(us.FormatDateWithMonthName(date, 9, false, 0), us.FormatDateWithMonthName(date, 6, false, 0));
    EXPECT_EQ(us.FormatDateWithMonthName(date, 6, false, 0), "03/15");
}

// The C locale's short date names its month ("d MMM yyyy"): its numeric dates take a real
// separator and read back, as do the locales whose short date has one of its own.
TEST(LocaleFormatsTest, NumericDatesAlwaysHaveASeparatorTheReaderTakes)
{
    struct Case {
        QLocale locale;
        const char* format;
        const char* text;
    };
    // Day and month are both at most 12, so a reader that swapped them would still get a valid
    // date, 1 February, and fail the comparison instead of the parse.
    const foundation::DateTime date(2024, 1, 2);
    for (const Case& c : {Case{QLocale::c(), "%d/%m/%Y", "02/01/2024"},
                          Case{QLocale(QLocale::German, QLocale::Germany), "%d.%m.%Y", "02.01.2024"},
                          Case{QLocale(QLocale::Swedish, QLocale::Sweden), "%Y-%m-%d", "2024-01-02"},
                          Case{QLocale(QLocale::English, QLocale::UnitedStates), "%m/%d/%Y", "01/02/2024"}}) {
        const app::LocaleFormats formats(app::LocaleFormats::FromLocale(c.locale));
        EXPECT_EQ(formats.DateFormat(false), c.format) << c.locale.name().toStdString();
        EXPECT_EQ(formats.FormatDate(date, 0), c.text) << c.locale.name().toStdString();
        foundation::DateTime read;
        ASSERT_TRUE(formats.ParseDate(c.text, read)) << c.text;
        EXPECT_EQ(read, date) << c.text;
    }
}

TEST(LocaleFormatsTest, DatesAreReadInTheUsersOrder)
{
    const app::LocaleFormats german(app::LocaleFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    foundation::DateTime date;
    // The text comes from the same formats object, so this checks that writer and reader agree,
    // including the time of day.
    ASSERT_TRUE(german.ParseDate(german.FormatDate(foundation::DateTime(2008, 3, 4, 14, 5, 0), 0), date));
    EXPECT_EQ(date, foundation::DateTime(2008, 3, 4, 14, 5, 0));
    // The same digits mean 4 March in the US order and would be 3 April with the day first.
    ASSERT_TRUE(app::LocaleFormats().ParseDate("03/04/2008", date));
    EXPECT_EQ(date, foundation::DateTime(2008, 3, 4));
    EXPECT_FALSE(german.ParseDate("later", date));
}

TEST(CommandLineTest, SwitchesAndOptions)
{
    using app::CommandLine;
    EXPECT_TRUE(CommandLine::Parse({"/REGSERVER"}, false).registerServer);
    const CommandLine two = CommandLine::Parse({"screenshot", "bwmode"}, false);
    EXPECT_TRUE(two.IsScreenshot()) << "only the first plain parameter counts";
    EXPECT_FALSE(two.RestoresWorkspace());
    // The folder may follow as the next argument, as here, or after an equals sign, as in the
    // check on "/data/x".
    const CommandLine work = CommandLine::Parse({"--work-dir", "/tmp/w", "--no-first-start-questions"}, false);
    EXPECT_EQ(work.workDirectory, "/tmp/w");
    EXPECT_TRUE(work.skipFirstStartQuestions);
    EXPECT_EQ(CommandLine::Parse({"--work-dir=/data/x"}, false).workDirectory, "/data/x");
    EXPECT_TRUE(CommandLine::Parse({"-Embedding"}, false).automationStart);
    EXPECT_EQ(CommandLine::Parse({"resetwindow"}, false).ownSwitch, CommandLine::OwnSwitch::ResetWindow);
}

// What the command line answers before anything starts: the exit code (none: the start goes on),
// and the text on each stream.
TEST(CommandLineTest, InformationAndUnknownOptionsAreAnsweredBeforeTheStart)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<int> exitCode;
        const char* out;   // text the standard output must hold ("" for none)
        const char* error; // text the error stream must hold ("" for none)
    };
    // A request for information ends with 0, even after a plain parameter or an unknown slash
    // switch; a bad option ends with 2. Options are matched without regard to case, but the
    // message repeats them as typed, as "--WORK-DIR" shows.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: orvanta", ""},
        {{"bwmode", "-h"}, 0, "--work-dir DIR", ""},
        {{"--version"}, 0, "Orvanta 4.0", ""},
        {{"--bogus"}, 2, "", "unknown option \"--bogus\""},
        {{"--work-dir"}, 2, "", "--work-dir needs a folder"},
        {{"bwmode", "--WORK-DIR"}, 2, "", "--WORK-DIR needs a folder"},
        {{"/frobnicate", "--help"}, 0, "Usage", ""},
        // Qt's own options and their values pass to the application object.
        {{"-platform", "offscreen", "-style", "fusion", "--work-dir", "/tmp/w", "screenshot"}, std::nullopt, "", ""},
        {{"-reverse", "-Embedding"}, std::nullopt, "", ""},
        {{}, std::nullopt, "", ""},
    };
    for (const Case& test : cases) {
        std::ostringstream out;
        std::ostringstream error;
        const std::optional<int> code = app::CommandLine::AnswerBeforeStart(test.arguments, out, error);
        const std::string label = test.arguments.empty() ? "(none)" : test.arguments.front();
        const std::string printed = out.str();
        const std::string complaint = error.str();
        EXPECT_EQ(code, test.exitCode) << label;
        // Searching for an empty text succeeds in any output, so for those cases only this
        // comparison proves that the stream stayed silent.
        EXPECT_EQ(printed.empty(), !*test.out) << label;
        EXPECT_NE(printed.find(test.out), std::string::npos) << label;
        EXPECT_EQ(complaint.empty(), !*test.error) << label;
        EXPECT_NE(complaint.find(test.error), std::string::npos) << label;
        EXPECT_LE(std::count(complaint.begin(), complaint.end(), '\n'), 1) << "one line: " << label;
    }
}

} // namespace
} // namespace apptest
