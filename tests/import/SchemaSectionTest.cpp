/*
 * Writes small quote files into a temporary folder, has a CTextFileValidator analyse them, and
 * checks what it writes to, reads from and removes out of schema.ini. The section is named after
 * the working copy's file name, so SetWorkingCopyPath() has to run before the section name or its
 * settings are used. Some values are kept beside the section in a settings store, under the
 * section name plus a suffix; _UseSchema there decides whether a read applies the section. Other
 * tests cover the hold between threads, the lock between processes and the retries that follow
 * when the file is taken.
 */
#include "import/text/SchemaFile.h"
#include "import/text/TextFileValidator.h"
#include "support/FakeServices.h"
#include "support/FileText.h"

#include "foundation/AppServices.h"
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The validator keeps working with m_settings through the pointer that analyse() hands over.
// m_settings is declared before it, so it is destroyed after it.
class SchemaSectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes that run side by side out of each
        // other's schema.ini.
        m_dir =
            std::filesystem::temp_directory_path() / ("orvanta_schema_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Sets up the one validator of the fixture and returns a reference to it, so a second call
    // would change the object the first caller holds. The folder and the store are set before the
    // analysis; copyName decides the section name. The checks are EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    CTextFileValidator& analyse(const std::string& text, const std::string& copyName = "IMP0001.TXT")
    {
        const auto path = m_dir / "source.txt";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the validator opens it. Binary mode keeps the line ends as the test wrote
        // them.
        std::ofstream(path, std::ios::binary) << text;
        m_validator.SetSchemaFolder(m_dir.string());
        m_validator.SetSettingsStore(&m_settings);
        EXPECT_TRUE(m_validator.OpenSourceFile(path.string()));
        m_validator.AssignDefaultSettings();
        EXPECT_TRUE(m_validator.SetWorkingCopyPath((m_dir / copyName).string()));
        return m_validator;
    }
    // The section name carries its brackets, so a key looks like [IMP0001.TXT]_SkipLines. The
    // tests take an empty result to mean that no value is kept.
    std::string setting(const char* suffix) { return m_settings.GetSetting(m_validator.GetSectionName() + suffix); }

    std::filesystem::path m_dir;
    MemorySchemaSettings m_settings;
    CTextFileValidator m_validator;
};

// Settings that note, at each use, whether another thread could have taken the hold over
// schema.ini then (the validator uses them while it has the file open or has just changed it).
class HoldProbingSettings : public MemorySchemaSettings {
public:
    std::string GetSetting(const std::string& key) const override
    {
        probe();
        return MemorySchemaSettings::GetSetting(key);
    }
    void SetSetting(const std::string& key, const std::string& value) override
    {
        probe();
        MemorySchemaSettings::SetSetting(key, value);
    }
    mutable int uses = 0;
    mutable int usesWithTheHoldFree = 0;

private:
    // Tries for the hold from a second thread, because a try on the calling thread would not show
    // whether others are kept out. join() makes the write to free visible before it is read and
    // keeps one probe from overlapping the next. The counters are mutable since GetSetting() is
    // const.
    void probe() const
    {
        bool free = false;
        std::thread other([&] { free = import::HoldSchemaFile(std::try_to_lock).owns_lock(); });
        other.join();
        ++uses;
        usesWithTheHoldFree += free ? 1 : 0;
    }
};

// The wizard's section writes on the main thread and the import worker's on its own go through one
// hold: each of the validator's reads and rewrites of schema.ini keeps it to itself while it works.
TEST_F(SchemaSectionTest, EachReadAndRewriteOfTheFileHoldsItAgainstTheOtherThreads)
{
    auto& v = analyse("Date,Time,Close\n01/02/2003,0930,10.5\n01/02/2003,0931,10.75\n");
    HoldProbingSettings probing;
    // Takes the place of the store from analyse(), so the analysis itself is not probed.
    v.SetSettingsStore(&probing);
    v.SetLinesToSkip(0);
    struct Row {
        const char* label;
        bool (CTextFileValidator::*operation)(bool);
    };
    // The order counts: the write makes the section that the read and then the remove work on.
    for (const Row& row :
         {Row{"write", &CTextFileValidator::WriteSchemaSection}, Row{"read", &CTextFileValidator::ReadSchemaSection},
          Row{"remove", &CTextFileValidator::RemoveSchemaSection}}) {
        SCOPED_TRACE(row.label);
        // Settings of the file that the remove clears: it reads them to see.
        probing.MemorySchemaSettings::SetSetting(v.GetSectionName() + "_SkipLines", "1");
        probing.uses = probing.usesWithTheHoldFree = 0;
        EXPECT_TRUE((v.*row.operation)(false));
        // Without this check the next one would also pass for an operation that never touched the
        // settings, as both counts would be 0.
        EXPECT_GT(probing.uses, 0);
        EXPECT_EQ(probing.usesWithTheHoldFree, 0);
        EXPECT_TRUE(import::HoldSchemaFile(std::try_to_lock).owns_lock()) << "given back at the end";
    }
}

TEST_F(SchemaSectionTest, DailyFileGivesUnquotedDateFormat)
{
    // The copy name is given in small letters and the section comes out as [IMP0001.TXT], so
    // section names are in capitals.
    auto& v =
        analyse("Date,Open,Close\n01/02/2003,10.5,10.8\n01/03/2003,10.8,11.1\n01/06/2003,11.1,11.0\n", "imp0001.txt");
    ASSERT_TRUE(v.WriteSchemaSection(false));
    EXPECT_EQ(testsupport::ReadAll(m_dir / "schema.ini"),
              "[IMP0001.TXT]\nColNameHeader=True\nFormat=CSVDelimited\nMaxScanRows=25\n"
              "CharacterSet=OEM\nDateTimeFormat=mm/dd/yyyy\nDecimalSymbol=.\n"
              "Col1=\"Date\" datetime\nCol2=\"Open\" double\nCol3=\"Close\" double\n");
    EXPECT_EQ(setting("_SkipLines"), "");
    EXPECT_EQ(setting("_TimeWidth"), "");
    EXPECT_EQ(setting("_UseSchema"), "");
}

TEST_F(SchemaSectionTest, SeparateTimeColumnMergesIntoTheDate)
{
    auto& v = analyse("Date,Time,Close,High\n01/02/2003,093000,10.5,10.7\n01/02/2003,093500,10.6,10.8\n"
                      "01/02/2003,094000,10.7,10.9\n");
    ASSERT_EQ(v.GetColumnType(2), "Time");
    ASSERT_TRUE(v.WriteSchemaSection(false));
    const std::string text = testsupport::ReadAll(m_dir / "schema.ini");
    // The times have no separators in the source, 093000, yet the section's format is written with
    // colons. Holding a blank, the format stands in quotes, unlike the plain date format of a
    // daily file.
    EXPECT_NE(text.find("DateTimeFormat=\"mm/dd/yyyy hh:nn:ss\"\n"), std::string::npos) << text;
    // Four source columns become three: Time has no entry of its own, so Close moves from column 3
    // to Col2 and High from 4 to Col3.
    EXPECT_NE(text.find("Col1=\"Date\" datetime\nCol2=\"Close\" double\nCol3=\"High\" double\n"), std::string::npos)
        << text;
    EXPECT_EQ(setting("_TimeWidth"), "1");
}

TEST_F(SchemaSectionTest, NamesOfTickerDataNameAndUnnamedColumns)
{
    auto& v = analyse("Date,Open,Close\n01/02/2003,10.5,10.8\n01/03/2003,10.8,11.1\n01/06/2003,11.1,11.0\n");
    // Column 2 is written as "Data Name" because of its type, whatever name it was given. The
    // empty name of column 3 becomes Field3 without quotes, and the dot in Price.Open becomes a
    // tilde. Column 4 lies past the three analysed columns and is added by the call.
    v.ApplySchemaColumn(2, "Security", "Data Name", 0);
    v.ApplySchemaColumn(3, "", "Numeric", 0);
    v.ApplySchemaColumn(4, "Price.Open", "Numeric", 0);
    const std::string text = v.BuildSchemaSection();
    EXPECT_NE(text.find("Col2=\"Data Name\" text\nCol3=Field3 double\nCol4=\"Price~Open\" double\n"), std::string::npos)
        << text;
}

TEST_F(SchemaSectionTest, SectionIsReadBackOnlyWhenChangedByTheUser)
{
    auto& v = analyse("Date;Open;Close\n01/02/2003;10.5;10.8\n01/03/2003;10.8;11.1\n01/06/2003;11.1;11.0\n");
    ASSERT_EQ(v.GetFieldDelimiter(), ";");
    ASSERT_TRUE(v.WriteSchemaSection(false));
    EXPECT_NE(testsupport::ReadAll(m_dir / "schema.ini").find("Format=Delimited(;)\n"), std::string::npos);

    // Moves the setting in memory away from the file, so the delimiter tells what the read did: a
    // comma means the section was found but not applied, a semicolon that it was applied.
    v.SetFieldDelimiter(",");
    EXPECT_TRUE(v.ReadSchemaSection(false));
    EXPECT_TRUE(v.GetSectionFound());
    EXPECT_EQ(v.GetFieldDelimiter(), ",") << "an empty _UseSchema applies nothing";

    m_settings.SetSetting(v.GetSectionName() + "_UseSchema", "True");
    EXPECT_TRUE(v.ReadSchemaSection(false));
    EXPECT_EQ(v.GetFieldDelimiter(), ";");
    EXPECT_EQ(v.GetStatus(), CTextFileValidator::kSettingsReloaded);
    EXPECT_EQ(v.GetDateFormat().m_order, "MDY");
    EXPECT_EQ(v.GetDateFormat().m_dateSeparator, '/');
    EXPECT_TRUE(v.GetDateFormat().m_fourDigitYear);
}

// A fixed-length width that no field can have (a hand-edited section) used to place the fields
// outside the line; the column is measured from the sample instead and the user is told.
TEST_F(SchemaSectionTest, WidthsNoFieldCanHaveAreNotUsed)
{
    for (const char* width : {"-8", "40000"}) {
        SCOPED_TRACE(width);
        std::ofstream(m_dir / "source.txt", std::ios::binary | std::ios::trunc)
            << "10.5    20030102\n10.6    20030103\n";
        // A new validator for each width keeps the first width's columns out of the second round.
        // The store is shared, as both rounds use the same section name.
        CTextFileValidator v;
        v.SetSchemaFolder(m_dir.string());
        v.SetSettingsStore(&m_settings);
        ASSERT_TRUE(v.OpenSourceFile((m_dir / "source.txt").string()));
        v.AssignDefaultSettings();
        ASSERT_TRUE(v.SetWorkingCopyPath((m_dir / "IMP0001.TXT").string()));
        // Written only after SetWorkingCopyPath(), since the header line comes from
        // GetSectionName().
        std::ofstream(m_dir / "schema.ini", std::ios::binary | std::ios::trunc)
            << v.GetSectionName() << "\nColNameHeader=False\nFormat=FixedLength\nDateTimeFormat=yyyymmdd\n"
            << "Col1=Close Double Width " << width << "\nCol2=Date DateTime Width 8\n";
        m_settings.SetSetting(v.GetSectionName() + "_UseSchema", "True");
        foundation::App().ClearMessages();
        ASSERT_TRUE(v.ReadSchemaSection(false));
        ASSERT_EQ(v.GetFieldDelimiter(), "");
        // Refusing the width of column 1 leaves the good width of column 2 in force.
        EXPECT_EQ(v.GetColumnWidth(2), 8);
        v.ReadSampleLines(true);
        EXPECT_GT(v.GetColumnWidth(1), 0);
        // The sample lines are 16 characters long, 4 for the price, 4 blanks and 8 for the date,
        // so a measured width cannot be more than that.
        EXPECT_LE(v.GetColumnWidth(1), 16);
        const auto messages = foundation::App().Messages();
        // The refused width is reported once, although the sample is read after the section.
        // ASSERT stops here because messages[0] is used next.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find(std::string("the width ") + width), std::string::npos) << messages[0].text;
    }
}

TEST_F(SchemaSectionTest, TimeFormatAndTimeColumnComeBackFromTheSection)
{
    auto& v = analyse("Date,Time,Close\n01/02/2003,09:30:00,10.5\n01/02/2003,09:35:00,10.6\n"
                      "01/02/2003,09:40:00,10.7\n");
    ASSERT_EQ(v.GetColumnType(2), "Time");
    // Marks the settings as changed by the user before the write. The read below then applies the
    // section without the test setting _UseSchema itself.
    v.SetSettingsChanged(true);
    ASSERT_TRUE(v.WriteSchemaSection(false));
    // Spoils the type in memory, so "Time" can only return through the read. The section has
    // merged the time into the date, and the read has to split them again: the date format ends up
    // without a time and the time format with its colon and two seconds digits.
    v.SetColumnType(2, "Ignored");
    ASSERT_TRUE(v.ReadSchemaSection(false));
    EXPECT_EQ(v.GetColumnType(1), "Date");
    EXPECT_EQ(v.GetColumnType(2), "Time");
    EXPECT_EQ(v.GetColumnType(3), "Numeric");
    EXPECT_FALSE(v.GetDateFormat().m_timePresent);
    EXPECT_EQ(v.GetTimeFormat().m_timeSeparator, ':');
    EXPECT_EQ(v.GetTimeFormat().m_secondsDigits, 2);
    EXPECT_TRUE(v.IsIntraday());
}

TEST_F(SchemaSectionTest, RemovingTheMiddleSectionKeepsItsNeighbours)
{
    std::ofstream(m_dir / "schema.ini", std::ios::binary)
        << "[A.TXT]\nColNameHeader=True\n\n[IMP0001.TXT]\nColNameHeader=False\nFormat=CSVDelimited\n\n"
           "[C.TXT]\nColNameHeader=True\n";
    auto& v = analyse("Date,Close\n01/02/2003,1.5\n01/03/2003,1.6\n");
    m_settings.SetSetting(v.GetSectionName() + "_SkipLines", "2");
    m_settings.SetSetting(v.GetSectionName() + "_UseSchema", "True");
    ASSERT_TRUE(v.RemoveSchemaSection(false));
    // The section goes from its header to its last key line. The blank lines before and after it
    // both stay, which leaves two in a row between the neighbours.
    EXPECT_EQ(testsupport::ReadAll(m_dir / "schema.ini"),
              "[A.TXT]\nColNameHeader=True\n\n\n[C.TXT]\nColNameHeader=True\n");
    // Removal clears the skipped lines kept for the section but leaves the user's _UseSchema
    // choice.
    EXPECT_EQ(setting("_SkipLines"), "");
    EXPECT_EQ(setting("_UseSchema"), "True");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "schema.rmv"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "schema.tmp"));
}

TEST_F(SchemaSectionTest, FileNamesThatWouldBreakTheSectionAreRefused)
{
    CTextFileValidator v;
    // Brackets, an equals sign or a line break would be read as part of the ini syntax. The empty
    // entry makes a path that ends in a separator and so has no file name.
    for (const char* name : {"a]b.txt", "x[y.txt", "line\nbreak.txt", "k=v.txt", ""})
        EXPECT_FALSE(v.SetWorkingCopyPath((m_dir / name).string())) << name;
    EXPECT_TRUE(v.SetWorkingCopyPath((m_dir / "imp 7.txt").string()));
    EXPECT_EQ(v.GetSectionName(), "[IMP 7.TXT]");
}

TEST_F(SchemaSectionTest, HeldSchemaIsRetriedWithOneMessage)
{
    auto& v = analyse("Date,Close\n01/02/2003,1.5\n01/03/2003,1.6\n");
    ASSERT_TRUE(v.WriteSchemaSection(false));
    // Two pipes keep the processes in step: through the first the child reports that it has the
    // lock, through the second the parent tells it to end.
    int locked[2];
    int release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::error_code error;
        auto lock =
            platform::FileLock::Acquire((m_dir / "schema.lock").string(), platform::FileLock::Mode::Exclusive, error);
        // A failed lock is reported as 0, so the parent's check fails instead of the test running
        // on without a held lock. The child leaves through _exit, which skips the fixture's
        // TearDown and its removal of the shared folder; the lock goes with the process.
        char byte = lock ? 1 : 0;
        (void)!::write(locked[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    // Blocks until the child has answered, so the first read attempt surely meets a held lock.
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);

    // A main window that is shown, so that the retry policy talks to the user.
    testsupport::FakeServices services;
    services.interfaceReady = true;
    foundation::AppServices* previous = foundation::InstallAppServices(&services);
    int sleeps = 0;
    // Stands in for the real wait. The first attempt fails and sleep 1 follows; the second fails
    // and sleep 2 lets the child go; the third succeeds, which gives two retries. waitpid() makes
    // sure the lock is gone before the next attempt starts.
    v.SetRetrySleeper([&](int milliseconds) {
        EXPECT_EQ(milliseconds, 2000);
        if (++sleeps == 2) {
            (void)!::write(release[1], &byte, 1);
            ::waitpid(child, nullptr, 0);
        }
    });
    const bool ok = v.ReadSchemaSectionWithRetries();
    // Put back right after the call, because services is a local and must not stay installed past
    // this test.
    foundation::InstallAppServices(previous);
    EXPECT_TRUE(ok);
    EXPECT_EQ(sleeps, 2);
    std::vector<std::string> texts;
    for (const auto& m : services.Messages()) {
        texts.push_back(m.text);
        EXPECT_EQ(m.source, -5);
        EXPECT_EQ(m.type, foundation::kMessageInfo);
    }
    // Two failed attempts give one "retrying" message, and the success message carries the count.
    EXPECT_EQ(texts, (std::vector<std::string>{"Schema file not accessible, retrying...",
                                               "Schema file read succeeded after 2 retries."}));
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        ::close(fd);
}

} // namespace
