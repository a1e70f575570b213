// The portfolio's own settings: refused on a file that did not open, empty keys never written,
// and the catalogue's keys with a suffix.

#include "database/portfolio/UDBDatabase.h"
#include "database/common/UDBSettingsKeys.h"
#include "database/portfolio/tables/UDBSettingsTable.h"
#include "foundation/AppServices.h"

#include "SchemaDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test a portfolio file in a temporary directory of its own and checks what the
// settings calls leave in it. MakeFile writes the starting rows, the test opens the file and reads
// or changes settings, and Rows opens it afresh to show what was really stored. The work directory
// and messages belong to the shared application object, so set-up and tear-down have to put them
// in order around each test.
class PortfolioSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // Two random numbers in the name keep test runs going on at the same time out of each
        // other's files.
        m_dir = fs::temp_directory_path() / ("orvanta-udbset-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_dir);
        // CUDBDatabase::Open takes flags and no path; it finds the file through this directory, so
        // it must be set before a test opens one.
        foundation::App().SetWorkDirectory(m_dir.string() + "/");
        foundation::App().ClearMessages();
    }
    void TearDown() override
    {
        // Reset first, so the application does not keep pointing at a directory that is gone.
        foundation::App().SetWorkDirectory({});
        fs::remove_all(m_dir);
    }

    std::string Path() const { return (m_dir / "BWVQPort.mdb").string(); }

    // A file holding only its settings table with the given rows.
    void MakeFile(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        CUDBDatabase db;
        db.Create(Path());
        CUDBSettingsTable settings(&db);
        // The settings table must exist before SetSetting can store the rows below.
        ASSERT_TRUE(settings.OpenOrCreate(true, 0));
        settings.Close();
        for (const auto& [key, value] : rows)
            db.SetSetting(key, value);
        db.Close();
    }

    // Lists the stored rows as "key=value;" in key order, so one string comparison shows missing,
    // extra and changed rows alike.
    std::string Rows()
    {
        CUDBDatabase db;
        // Opened without the schema check, so it can also read the files whose version the tests
        // expect to be refused.
        db.Open(0);
        std::string text;
        for (const auto& row :
             schemadump::detail::Query(db, "SELECT [Key], [Value] FROM [UDB Settings] ORDER BY [Key]"))
            text += row[0] + "=" + row[1] + ";";
        db.Close();
        return text;
    }

    fs::path m_dir;
};

TEST_F(PortfolioSettings, FileThatFailedToOpenIsNeitherReadNorWritten)
{
    // A file from a newer program and one the caller did not allow to be converted.
    struct Case {
        const char* version;
        int flags;
        int status;
    };
    for (const auto& c :
         std::vector<Case>{{"84", CUDBDatabase::kOpenCheckSchema | CUDBDatabase::kOpenAllowUpgrade, kKDBFailed},
                           {"60", CUDBDatabase::kOpenCheckSchema, kKDBNeedsConversion}}) {
        SCOPED_TRACE(c.version);
        // The cases share one path; without this the second would start from the first one's file.
        fs::remove(Path());
        MakeFile({{"UDB Version", c.version}, {"Last Style Market Type", "4"}});
        CUDBDatabase db;
        db.Open(c.flags);
        ASSERT_EQ(db.GetStatus(), c.status);
        // The file holds "4", yet the caller's default "1" comes back: after a failed open the
        // stored value is not looked at.
        EXPECT_EQ(db.GetSetting("Last Style Market Type", "1"), "1");
        db.SetSetting("Last Style Market Type", "5");
        // Were this written, the file would claim another version and might pass the next check.
        db.SetSetting("UDB Version", "83");
        db.Close();
        // Read back after closing, so a write held until Close would show up as well. Both
        // original rows must be unchanged.
        EXPECT_EQ(Rows(), std::string("Last Style Market Type=4;UDB Version=") + c.version + ";");
    }
}

TEST_F(PortfolioSettings, EmptyKeyIsNeverWrittenAndEmptyValueRemovesTheRow)
{
    MakeFile({{"", "x"}, {"Messages Last Checked", "3"}, {"Messages Last Unchecked", "2"}});
    // Three rows were handed in and two are stored; the one with the empty key was dropped.
    EXPECT_EQ(Rows(), "Messages Last Checked=3;Messages Last Unchecked=2;");
    {
        CUDBDatabase db;
        db.Open(0);
        db.SetSetting("Messages Last Checked", "");
        // The row is gone, not kept with an empty value, so the default is returned at once, even
        // before closing.
        EXPECT_EQ(db.GetSetting("Messages Last Checked", "none"), "none");
        db.Close();
    }
    EXPECT_EQ(Rows(), "Messages Last Unchecked=2;");
    // Dropping an empty key and removing a row are both silent.
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(PortfolioSettings, KeysWithASuffixAndTheirDefaults)
{
    using K = UDBSettingsKeys;
    // The number is appended in decimal: 0x20001 is 2 * 65536 + 1 = 131073. Files store the key in
    // this form, so writing it in hex would lose the settings already kept.
    EXPECT_EQ(K::LastImportSizeKey(0x20001), "Last Import Size For 131073");
    EXPECT_EQ(K::LastImportUnitKey(0x10005), "Last Import Unit For 65541");
    struct Case {
        int mode;
        std::string passes, passesDefault, epochs, epochsDefault, improvement;
    };
    // Modes 0 and 2 share the defaults 5 and 500, while mode 1 has 1 and 100; the mode's number
    // ends the key in all three.
    for (const auto& c : std::vector<Case>{{0, "Default Training Passes #0", "5", "Default Training Epochs #0", "500",
                                            "Default Training ImpEpochs #0"},
                                           {1, "Default Training Passes #1", "1", "Default Training Epochs #1", "100",
                                            "Default Training ImpEpochs #1"},
                                           {2, "Default Training Passes #2", "5", "Default Training Epochs #2", "500",
                                            "Default Training ImpEpochs #2"}}) {
        EXPECT_EQ(K::TrainingPassesKey(c.mode), c.passes);
        EXPECT_EQ(K::TrainingPassesDefault(c.mode), c.passesDefault);
        EXPECT_EQ(K::TrainingEpochsKey(c.mode), c.epochs);
        EXPECT_EQ(K::TrainingEpochsDefault(c.mode), c.epochsDefault);
        EXPECT_EQ(K::TrainingImprovementEpochsKey(c.mode), c.improvement);
        // This default does not depend on the mode.
        EXPECT_STREQ(K::TrainingImprovementEpochsDefault(c.mode), "50");
    }
}

} // namespace
