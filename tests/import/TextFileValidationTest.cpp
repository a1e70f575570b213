/*
 * Runs a CTextFileValidator over small text files and compares what it reports and writes with
 * fixed expectations. Each test hands its text to load, which saves it in the test's own folder
 * and readies the validator, then calls ValidateAndPrepareFile or a column method directly. A
 * validation that passes leaves its results in the working copy IMP0001.TXT, in schema.ini and in
 * the node result. The attacher that load installs records the flag it was called with in
 * m_matchingOnly.
 */
#include "import/text/TextFileValidator.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class TextFileValidationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs side by side out of each other's
        // IMP0001.TXT and schema.ini.
        m_dir =
            std::filesystem::temp_directory_path() / ("orvanta_validate_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    CTextFileValidator& load(const std::string& fileName, const std::string& text)
    {
        const auto path = m_dir / fileName;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // OpenSourceFile reads it.
        std::ofstream(path, std::ios::binary) << text;
        m_validator.SetSchemaFolder(m_dir.string());
        m_validator.SetSettingsStore(&m_settings);
        // EXPECT and not ASSERT: the fatal form returns void, which a function returning a
        // reference cannot do.
        EXPECT_TRUE(m_validator.OpenSourceFile(path.string()));
        m_validator.AssignDefaultSettings();
        EXPECT_TRUE(m_validator.SetWorkingCopyPath((m_dir / "IMP0001.TXT").string()));
        // Stands in for the real attach: it accepts the prepared file and keeps the flag for the
        // test to look at.
        m_validator.SetTestAttacher([this](bool matchingOnly, std::string&) {
            m_matchingOnly = matchingOnly;
            return true;
        });
        return m_validator;
    }

    std::filesystem::path m_dir;
    // Declared before the validator and so destroyed after it, which keeps the pointer passed in
    // load good for the validator's whole life.
    MemorySchemaSettings m_settings;
    CTextFileValidator m_validator;
    bool m_matchingOnly = false;
};

TEST_F(TextFileValidationTest, SeparateTimeColumnIsJoinedToTheDateInTheWorkingCopy)
{
    auto& v = load("q.csv", "Date,Time,Close\n01/02/2003,0930,10.5\n01/02/2003,0935,10.6\n01/02/2003,0940,10.7\n");
    ASSERT_EQ(v.GetColumnType(2), "Time");
    ASSERT_TRUE(v.ValidateAndPrepareFile(false)) << v.GetLastError();
    EXPECT_EQ(testsupport::ReadAll(m_dir / "IMP0001.TXT"),
              "Date,Close\n01/02/2003 09:30,10.5\n01/02/2003 09:35,10.6\n01/02/2003 09:40,10.7\n");
    EXPECT_EQ(v.GetNodeResult().periodicity, 0x10001);
    EXPECT_FALSE(m_matchingOnly);
    EXPECT_NE(testsupport::ReadAll(m_dir / "schema.ini").find("DateTimeFormat=\"mm/dd/yyyy hh:nn\"\n"),
              std::string::npos);
}

TEST_F(TextFileValidationTest, BlankLinesInsideTheDataAreLeftOutNotTheEndOfTheCopy)
{
    auto& v = load("d.csv", "Date,Close\n\n01/02/2003,10.5\n01/03/2003,10.6\n01/06/2003,10.7\n\n01/07/2003,10.8\n");
    ASSERT_TRUE(v.ValidateAndPrepareFile(false)) << v.GetLastError();
    EXPECT_EQ(testsupport::ReadAll(m_dir / "IMP0001.TXT"),
              "Date,Close\n01/02/2003,10.5\n01/03/2003,10.6\n01/06/2003,10.7\n01/07/2003,10.8\n");
    EXPECT_EQ(v.GetDroppedBlankLines(), 1);
    EXPECT_EQ(v.GetNodeResult().periodicity, 0x20001);
}

TEST_F(TextFileValidationTest, ChecksGiveTheirTextsAndTitles)
{
    auto& v = load("bad.csv", "Date,Open,Time,Close\n01/02/2003,1.5,09:30,10.5\n01/03/2003,1.6,09:35,10.6\n"
                              "01/06/2003,1.7,09:40,10.7\n");
    // Column numbers count from 1. Open lies between Date (1) and Time (3), so the time has no
    // date directly before it.
    v.SetColumnType(3, "Time");
    EXPECT_FALSE(v.ValidateAndPrepareFile(false));
    EXPECT_EQ(v.GetLastErrorTitle(), "Time Field Not Valid");
    EXPECT_EQ(v.GetLastError(), "The time field is not valid in \"bad.csv\".\n\nTime-only fields must immediately "
                                "follow a date field for the data to be imported.");

    v.SetColumnType(3, "Numeric");
    v.SetColumnType(1, "Numeric");
    EXPECT_FALSE(v.ValidateAndPrepareFile(false));
    EXPECT_EQ(v.GetLastErrorTitle(), "Date Field Missing");

    v.SetColumnType(1, "Date");
    EXPECT_FALSE(v.SetColumnName(2, "Open[1]"));
    // SetColumnName has just refused this name, so it is put in as a schema column, which leaves
    // the refusal to the validation.
    v.ApplySchemaColumn(2, "Open[1]", "Numeric", 0);
    EXPECT_FALSE(v.ValidateAndPrepareFile(false));
    EXPECT_EQ(v.GetLastErrorTitle(), "Invalid Field Name");
    EXPECT_EQ(v.GetLastError(), "\"bad.csv\" contains an invalid field name, \"Open[1]\".");
    // A name that the database refuses as a column name is refused the same way.
    EXPECT_FALSE(v.SetColumnName(2, "sqlite_open"));
    v.ApplySchemaColumn(2, "sqlite_open", "Numeric", 0);
    EXPECT_FALSE(v.ValidateAndPrepareFile(false));
    EXPECT_EQ(v.GetLastError(), "\"bad.csv\" contains an invalid field name, \"sqlite_open\".");
    // Covers every failed validation above: none of them may leave a working copy behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "IMP0001.TXT"));
}

TEST_F(TextFileValidationTest, FileNameDateStandsInForADateColumn)
{
    // The rows hold only a ticker and a price, so 2003-01-02 in the file's name is the one source
    // of a date.
    auto& v = load("MSFT_2003-01-02.txt", "MSFT,10.5\nIBM,80.25\nORCL,12.5\n");
    EXPECT_NE(v.GetStatusText().find("The filename contains valid date information."), std::string::npos);
    ASSERT_TRUE(v.ValidateAndPrepareFile(false)) << v.GetLastError();
    EXPECT_TRUE(m_matchingOnly);
    EXPECT_EQ(v.GetNodeResult().fileDate.GetYear(), 2003);
}

TEST_F(TextFileValidationTest, FixedLengthColumnBoundaries)
{
    auto& v = load("f.txt", "01/02/2003  10.50  11.00\n01/03/2003  10.25  12.50\n01/06/2003  12.00  12.75\n");
    ASSERT_EQ(v.GetColumnCount(), 3);
    // Each line is 10 + 7 + 7 characters: the two blanks before a price belong to its column, as
    // in "  10.50".
    ASSERT_EQ(v.GetColumnWidth(2), 7);
    EXPECT_FALSE(v.SetColumnBoundary(2, 0));
    // Splits the 7 characters of column 2 into 4 and 3, so the old column 3 becomes column 4.
    ASSERT_TRUE(v.SetColumnBoundary(2, 4));
    EXPECT_EQ(v.GetColumnCount(), 4);
    EXPECT_EQ(v.GetColumnWidth(3), 3);
    // Widening column 2 back to 7 takes in all 3 characters of its neighbour, which disappears.
    ASSERT_TRUE(v.SetColumnBoundary(2, 7));
    EXPECT_EQ(v.GetColumnCount(), 3);
    EXPECT_EQ(v.GetColumnWidth(2), 7);
}

TEST_F(TextFileValidationTest, FixedLengthTimeFieldNeedsALeadingBlank)
{
    auto& v = load("t.txt", "01/02/2003 0930  10.50\n01/02/2003 0935  10.60\n01/02/2003 0940  10.70\n");
    // A fixed-length date of 10 characters followed by a 5-character time field.
    std::string line = "01/02/2003 0930  10.50";
    // The 5 characters after the date are " 0930". The blank stays as the separator and the colon
    // makes the line one character longer.
    EXPECT_TRUE(v.ConvertDataLine(line, 1, 2, 10, 5, false)) << line;
    EXPECT_EQ(line, "01/02/2003 09:30  10.50");
    // With a date width of 9 the time field is "30930", which starts with a digit where the blank
    // has to be.
    std::string noBlank = "01/02/20030930   10.50";
    EXPECT_FALSE(v.ConvertDataLine(noBlank, 1, 2, 9, 5, false));
}

} // namespace
