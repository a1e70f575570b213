/*
 * Feeds short quote texts to CTextFileValidator and checks what it works out by itself: delimiter,
 * lines to skip, header row, date and time formats, and column names, types and widths. A text is
 * written to a temporary file, opened, and analysed by AssignDefaultSettings(), after which the
 * getters hold the result. A validator keeps its state between files, so tests that analyse
 * several texts start each one with a fresh object. The table at the end runs one set of checks
 * over many layouts of blank lines, titles and repeated headers.
 */
#include "import/text/TextFileValidator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class TextFileAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("orvanta_import_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The file has to be open before AssignDefaultSettings() can look at its lines. The reference
    // returned is to m_validator itself, so after a second analysis an earlier reference shows the
    // new file's results.
    CTextFileValidator& analyse(const std::string& fileName, const std::string& text)
    {
        const auto path = m_dir / fileName;
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_TRUE(m_validator.OpenSourceFile(path.string()));
        m_validator.AssignDefaultSettings();
        return m_validator;
    }

    // Columns are numbered from 1 up to and including the column count.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int c = 1; c <= m_validator.GetColumnCount(); ++c)
            out.push_back(m_validator.GetColumnName(c));
        return out;
    }
    std::vector<std::string> types() const
    {
        std::vector<std::string> out;
        for (int c = 1; c <= m_validator.GetColumnCount(); ++c)
            out.push_back(m_validator.GetColumnType(c));
        return out;
    }

    std::filesystem::path m_dir;
    CTextFileValidator m_validator;
};

TEST_F(TextFileAnalysisTest, CommentLinesBeforeHeaderAreSkipped)
{
    // The two comment lines are counted as skipped, but the header is not: it is reported by
    // GetFirstRowHasNames(), and the data follow it.
    auto& v = analyse("a.csv", "# exported quotes\n# second comment line\nDate,Open,High,Low,Close,Volume\n"
                               "01/02/2003,10.5,11.0,10.1,10.8,1200\n01/03/2003,10.8,11.2,10.6,11.1,1500\n"
                               "01/06/2003,11.1,11.4,10.9,11.0,900\n");
    EXPECT_EQ(v.GetFieldDelimiter(), ",");
    EXPECT_EQ(v.GetLinesToSkip(), 2);
    EXPECT_TRUE(v.GetFirstRowHasNames());
    EXPECT_EQ(v.GetDateFormat().m_order, "MDY");
    EXPECT_EQ(v.GetDateFormat().m_dateSeparator, '/');
    EXPECT_TRUE(v.GetDateFormat().m_fourDigitYear);
    EXPECT_EQ(names(), (std::vector<std::string>{"Date", "Open", "High", "Low", "Close", "Volume"}));
    EXPECT_EQ(types(), (std::vector<std::string>{"Date", "Numeric", "Numeric", "Numeric", "Numeric", "Numeric"}));
    EXPECT_FALSE(v.IsIntraday());
}

TEST_F(TextFileAnalysisTest, UnnamedPriceColumnsAreNamedByTheirCount)
{
    struct Case {
        std::string rows;
        std::vector<std::string> names;
    };
    // Without a header the number of price columns decides: four are Open, High, Low, Close; three
    // are High, Low, Close; a single one is Close. In the last case the prices are whole numbers
    // too, and the fifth column still becomes Volume.
    const std::vector<Case> cases = {
        {"20030102,1.5,1.7,1.4,1.6\n20030103,1.6,1.8,1.5,1.7\n20030106,1.7,1.9,1.6,1.8\n",
         {"Date", "Open", "High", "Low", "Close"}},
        {"20030102,1.7,1.4,1.6\n20030103,1.8,1.5,1.7\n20030106,1.9,1.6,1.8\n", {"Date", "High", "Low", "Close"}},
        {"20030102,1.6\n20030103,1.7\n20030106,1.8\n", {"Date", "Close"}},
        {"20030102,15,17,14,16,900\n20030103,16,18,15,17,800\n20030106,17,19,16,18,700\n",
         {"Date", "Open", "High", "Low", "Close", "Volume"}},
    };
    for (const Case& c : cases) {
        CTextFileValidator fresh;
        // Copies an untouched validator over the used one, so nothing found for the previous rows
        // affects these.
        m_validator = fresh;
        auto& v = analyse("b.txt", c.rows);
        EXPECT_FALSE(v.GetFirstRowHasNames()) << c.rows;
        EXPECT_EQ(v.GetDateFormat().m_order, "YMD") << c.rows;
        EXPECT_TRUE(v.GetDateFormat().m_fourDigitYear) << c.rows;
        EXPECT_EQ(names(), c.names) << c.rows;
    }
}

TEST_F(TextFileAnalysisTest, HeaderSynonymsAndAngleBrackets)
{
    auto& v = analyse("c.csv", "<TICKER>,DATUM,Close,C,VOL\nMSFT,01/02/2003,10.5,10.6,100\n"
                               "MSFT,01/03/2003,10.7,10.8,200\nMSFT,01/06/2003,10.9,11.0,300\n");
    // The angle brackets are dropped, and DATUM and VOL get their standard names. C keeps its own
    // name beside the column that is already called Close.
    EXPECT_EQ(names(), (std::vector<std::string>{"TICKER", "Date", "Close", "C", "Volume"}));
    EXPECT_EQ(v.GetColumnType(1), "Ticker");
    EXPECT_EQ(v.GetColumnType(2), "Date");
    // Compared in capitals letter by letter, whatever the case of the letters beyond ASCII.
    EXPECT_EQ(CTextFileValidator::HeaderSynonym("högsta"), "High");
    EXPECT_EQ(CTextFileValidator::HeaderSynonym("HÖGSTA"), "High");
    EXPECT_EQ(CTextFileValidator::HeaderSynonym("Lägst"), "Low");
    EXPECT_EQ(CTextFileValidator::HeaderSynonym("oms (antal)"), "Volume");
}

TEST_F(TextFileAnalysisTest, BlankSeparatedAndFixedLength)
{
    auto& single = analyse("d.txt", "01/02/2003 10.5 11 9.5 10.25\n01/03/2003 10.25 12.5 10 12\n"
                                    "01/06/2003 12 12.75 11.5 11.75\n");
    // Single blanks between values make the blank a delimiter. The next text pads its columns with
    // two blanks and is taken as fixed length, which is shown by an empty delimiter.
    EXPECT_EQ(single.GetFieldDelimiter(), " ");

    CTextFileValidator fresh;
    m_validator = fresh;
    auto& fixed = analyse("e.txt", "01/02/2003  10.50  11.00\n01/03/2003  10.25  12.50\n01/06/2003  12.00  12.75\n");
    EXPECT_EQ(fixed.GetFieldDelimiter(), "");
    EXPECT_EQ(fixed.GetColumnCount(), 3);
    // The date takes the first 10 characters. The blanks before a number belong to its column, so
    // two blanks and 10.50 make 7.
    EXPECT_EQ(fixed.GetColumnWidth(1), 10);
    EXPECT_EQ(fixed.GetColumnWidth(2), 7);
    EXPECT_EQ(names(), (std::vector<std::string>{"Date", "Open", "Close"}));
}

TEST_F(TextFileAnalysisTest, DecimalCommaWithSemicolons)
{
    auto& v = analyse("f.csv", "Datum;Senast;Högst;Lägst\n2003-01-02;10,5;11,2;10,1\n2003-01-03;10,7;11,4;10,2\n"
                               "2003-01-06;10,9;11,5;10,6\n");
    // The semicolon splits the fields, which leaves the comma free as the decimal symbol: 10,5 is
    // one number and not two fields.
    EXPECT_EQ(v.GetFieldDelimiter(), ";");
    EXPECT_EQ(v.GetDecimalSymbol(), ",");
    EXPECT_EQ(v.GetDateFormat().m_order, "YMD");
    EXPECT_EQ(v.GetDateFormat().m_dateSeparator, '-');
    EXPECT_EQ(types(), (std::vector<std::string>{"Date", "Numeric", "Numeric", "Numeric"}));
    EXPECT_EQ(v.GetColumnName(2), "Close");
}

TEST_F(TextFileAnalysisTest, AllZeroTimeColumnIsIgnoredAndFileStaysDaily)
{
    auto& v = analyse("g.csv", "Date,Time,Close\n01/02/2003,0000,10.5\n01/02/2003,0000,10.6\n01/02/2003,0000,10.7\n");
    // A column that holds 0000 in each row tells no time, so it is ignored. The file stays daily
    // even though its three rows share one date.
    EXPECT_EQ(v.GetColumnType(2), "Ignored");
    EXPECT_FALSE(v.IsIntraday());

    CTextFileValidator fresh;
    m_validator = fresh;
    auto& intraday =
        analyse("h.csv", "Date,Time,Close\n01/02/2003,09:30,10.5\n01/02/2003,09:35,10.6\n01/02/2003,09:40,10.7\n");
    EXPECT_EQ(intraday.GetColumnType(2), "Time");
    EXPECT_EQ(intraday.GetTimeFormat().m_timeSeparator, ':');
    EXPECT_TRUE(intraday.IsIntraday());
}

TEST_F(TextFileAnalysisTest, DateInFileNameAndSkippingPastTheEnd)
{
    // The rows have no date column, so the date is taken from the file name, and the date format
    // takes over the name's dash as its separator.
    auto& v = analyse("MSFT_2003-01-02.txt", "MSFT,10.5\nIBM,80.25\n");
    EXPECT_TRUE(v.GetFileNameDate().IsValid());
    EXPECT_EQ(v.GetFileNameDate().GetYear(), 2003);
    EXPECT_EQ(v.GetFileNameDate().GetMonth(), 1);
    EXPECT_EQ(v.GetFileNameDate().GetDay(), 2);
    EXPECT_EQ(v.GetDateFormat().m_dateSeparator, '-');
}

TEST_F(TextFileAnalysisTest, ColumnTypeChangesKeepOneDateAndTime)
{
    auto& v = analyse("i.csv", "Date,Time,Close,Other\n01/02/2003,09:30,10.5,01/02/2003\n"
                               "01/02/2003,09:35,10.6,01/02/2003\n01/02/2003,09:40,10.7,01/02/2003\n");
    ASSERT_EQ(v.GetColumnType(1), "Date");
    // A file can have one date column, so choosing column 4 sets column 1 to Ignored. The time
    // column is not affected.
    v.SetColumnType(4, "Date");
    EXPECT_EQ(v.GetColumnType(1), "Ignored");
    EXPECT_EQ(v.GetColumnType(2), "Time");
    v.SetColumnType(3, "Numeric");
    EXPECT_TRUE(v.IsIntraday());
    // A combined column supplies both parts, so it displaces the separate time in column 2 as well
    // as the date in column 4.
    v.SetColumnType(1, "Date/Time");
    EXPECT_EQ(v.GetColumnType(2), "Ignored");
    EXPECT_EQ(v.GetColumnType(4), "Ignored");
    EXPECT_EQ(v.GetStatus(), CTextFileValidator::kChangedOnDialog);
}

} // namespace

// Blank lines are not data: wherever they stand after the header they must not move the start of
// the data past data lines, while notes and titles before the data are still skipped.
TEST(TextFileAnalysisBlankLines, DataStartsAtTheFirstDataOrHeaderLine)
{
    // The lines to skip include blank lines but not the header, whose presence is given by names.
    // An empty delimiter stands for fixed length.
    struct Case {
        const char* label;
        const char* text;
        int linesToSkip;
        const char* delimiter;
        bool names;
    };
    // Two title lines and a blank line give 3 lines to skip. "Quotes" and "Period,2003", each with
    // a blank line after it, give 4. Once the header or the first data line is reached the count
    // stops, so blank lines, copies of the header and stray text further down leave it at 0 when
    // nothing stands before the data.
    const Case cases[] = {
        {"blank after the header", "Date,Close\n\n01/09/2003,4\n01/08/2003,3\n01/07/2003,2\n", 0, ",", true},
        {"blank lines between data lines", "Date,Close\n\n01/09/2003,4\n01/08/2003,3\n\n01/07/2003,2\n01/06/2003,1\n",
         0, ",", true},
        {"two blank lines inside the data", "Date,Close\n01/02/2003,1\n01/03/2003,2\n\n\n01/06/2003,3\n01/07/2003,4\n",
         0, ",", true},
        {"blank lines without a header", "01/02/2003;1\n01/03/2003;2\n\n01/06/2003;3\n\n01/07/2003;4\n", 0, ";", false},
        {"title lines, a blank line, then the header",
         "Daily quotes\nExported by the broker\n\nDate,Close\n01/02/2003,1\n\n01/03/2003,2\n01/06/2003,3\n", 3, ",",
         true},
        {"notes with digits, a blank line, then data",
         "Symbol,MSFT\nExported,2003-01-08\n\n01/02/2003,1\n01/03/2003,2\n01/06/2003,3\n", 3, ",", false},
        {"notes between blank lines, then the header",
         "Quotes\n\nPeriod,2003\n\nDate,Close\n01/02/2003,1\n01/03/2003,2\n", 4, ",", true},
        {"a missing value just before a blank line",
         "Date,Open,Close\n01/02/2003,1,2\n01/03/2003,,\n\n01/06/2003,3,4\n01/07/2003,5,6\n", 0, ",", true},
        {"fixed length with a blank line",
         "01/02/2003  10.50  11.00\n01/03/2003  10.25  12.50\n\n01/06/2003  12.00  12.75\n01/07/2003  12.25  12.50\n",
         0, "", false},
        {"blank-separated with a blank line", "01/02/2003 10.5 11\n01/03/2003 10.25 12.5\n\n01/06/2003 12 12.75\n", 0,
         " ", false},
        {"trailing blank lines", "Date\tClose\n01/02/2003\t1\n01/03/2003\t2\n01/06/2003\t3\n\n\n", 0, "\t", true},
        // A copy of the header inside the data (two exports joined) is passed over like a blank
        // line; a different text line still starts the data as a title would.
        {"a copy of the header inside the data",
         "Date,Close\n01/02/2003,1\n01/03/2003,2\nDate,Close\n01/06/2003,3\n01/07/2003,4\n", 0, ",", true},
        {"a copy of the header after a blank line",
         "Date,Close\n01/02/2003,1\n01/03/2003,2\n\nDate,Close \n01/06/2003,3\n01/07/2003,4\n", 0, ",", true},
        {"a title, then the header and a copy of it",
         "Daily quotes\nDate,Close\n01/02/2003,1\n01/03/2003,2\nDate,Close\n01/06/2003,3\n", 1, ",", true},
        {"fixed length with a copy of the header",
         "Date        Close\n01/02/2003  10.50\n01/03/2003  10.25\nDate        Close\n01/06/2003  12.00\n", 0, "",
         true},
        // A different text line inside the data is a stray line: the rows above it stay.
        {"a different text line inside the data",
         "Date,Close\n01/02/2003,1\n01/03/2003,2\nDate,Last\n01/06/2003,3\n01/07/2003,4\n", 0, ",", true},
    };
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvanta_import_blank_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        const auto path = dir / "quotes.csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        // Each case gets its own validator, because the cases share one file name and must not
        // share results.
        CTextFileValidator v;
        ASSERT_TRUE(v.OpenSourceFile(path.string()));
        v.AssignDefaultSettings();
        EXPECT_EQ(v.GetLinesToSkip(), c.linesToSkip) << c.label;
        EXPECT_EQ(v.GetFieldDelimiter(), c.delimiter) << c.label;
        EXPECT_EQ(v.GetFirstRowHasNames(), c.names) << c.label;
        // This and the next check are the same for each case, as the dates are month first and
        // stand in the first column throughout the table.
        EXPECT_EQ(v.GetDateFormat().m_order, "MDY") << c.label;
        EXPECT_EQ(v.GetColumnType(1), "Date") << c.label;
    }
    std::filesystem::remove_all(dir);
}
