// The delimiter of a text file is found from its first lines. A few of them cut short (a value
// missing at the end of the line) or blank must not make it miss the delimiter the other lines
// agree on; a file whose fields cannot be told apart at all is refused with that reason in words.
// Each file is imported the way the program imports it and the stored bars are read back.

#include "ImportFixture.h"

#include "import/request/ImportRequest.h"

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using importtest::PortfolioFixture;

constexpr int kRows = 25;
constexpr int kFirstDay = 37622; // 01/01/2003 is day 37622; row r is dated day 37622 + r

struct DetectionFile {
    std::string label;
    char separator;        // the file's delimiter; ';' files write decimal commas
    std::set<int> shortAt; // lines (from 1, the header is line 1) written with Date, Open, High only
    int blankAt = 0;       // a blank line before this line; 0: none
    // What the import says after the file's name: the short lines' warning, or its success.
    std::string message;
};

void PrintTo(const DetectionFile& file, std::ostream* out)
{
    *out << file.label;
}

// Row r's prices are r, r + 0.5, r + 0.25 and r (the semicolon file writes decimal commas), its
// volume r * 100.
std::string fileText(const DetectionFile& file)
{
    const char s = file.separator;
    std::string text = std::string("Date") + s + "Open" + s + "High" + s + "Low" + s + "Close" + s + "Volume\n";
    int line = 2;
    for (int row = 1; row <= kRows; ++row, ++line) {
        if (line == file.blankAt) {
            text += "\n";
            ++line;
        }
        const std::string v = std::to_string(row);
        const std::string point = s == ';' ? "," : ".";
        text += foundation::DateTime(kFirstDay + row).Format("%m/%d/%Y") + s + v + s + v + point + "5";
        if (!file.shortAt.count(line))
            text += std::string(1, s) + v + point + "25" + s + v + s + v + "00";
        text += "\n";
    }
    return text;
}

std::string expectedBars(const DetectionFile& file)
{
    std::string bars;
    int line = 2;
    for (int row = 1; row <= kRows; ++row, ++line) {
        if (line == file.blankAt)
            ++line;
        const std::string v = std::to_string(row) + ".0";
        bars += std::to_string(kFirstDay + row) + ".00000|" + v + "|" + std::to_string(row) + ".5|" +
                (file.shortAt.count(line) ? "NULL|NULL|NULL"
                                          : std::to_string(row) + ".25|" + v + "|" + std::to_string(row * 100) + ".0") +
                "\n";
    }
    return bars;
}

class DelimiterDetectionImport : public PortfolioFixture, public ::testing::WithParamInterface<DetectionFile> {};

TEST_P(DelimiterDetectionImport, TheLinesThatAgreeDecideAndAFailureSaysWhy)
{
    const DetectionFile& file = GetParam();
    CImportRequest request(1, &m_db);
    ASSERT_TRUE(request.CreateForFiles({writeFile("ACME.csv", fileText(file))}, false, 0)) << request.GetRefusalText();
    request.SetState(kRequestReady);
    request.Run(0);

    const auto ids = query("SELECT [Data ID] FROM [Data] WHERE [Ticker] = 'ACME'");
    ASSERT_EQ(ids.size(), 1u) << ::testing::PrintToString(messages());
    EXPECT_EQ(rows("SELECT printf('%.5f', [Date]), quote([Open]), quote([High]), quote([Low]), quote([Close]), "
                   "quote([Volume]) FROM [Data Series:" +
                   ids[0][0] + "] ORDER BY [Date]"),
              expectedBars(file));
    EXPECT_EQ(messages(foundation::kMessageError), std::vector<std::string>{});
    const std::vector<std::string> all = messages();
    EXPECT_NE(std::find(all.begin(), all.end(), "ACME.csv - " + file.message), all.end())
        << ::testing::PrintToString(all);
}

std::string shortLinesWarning(const std::set<int>& lines)
{
    if (lines.size() == 1)
        return "1 line with fewer fields than the header was imported with its missing values left empty (line " +
               std::to_string(*lines.begin()) + ").";
    std::string list;
    for (const int line : lines)
        list += (list.empty() ? "" : ", ") + std::to_string(line);
    return std::to_string(lines.size()) +
           " lines with fewer fields than the header were imported with their missing values left empty (lines " +
           list + ").";
}

// Every delimiter the program finds, each with a short line right below the header, among the
// rows and as the last of the first 20 lines (nothing after it within them shows the layout goes
// on); two short lines in a row, short lines at both ends, and a blank line. With semicolons the
// prices are written with decimal commas, whose count the short line changes too.
std::vector<DetectionFile> detectionFiles()
{
    const std::pair<char, const char*> delimiters[] = {
        {',', "Commas"}, {'\t', "Tabs"}, {';', "Semicolons"}, {' ', "Blanks"}, {'*', "Asterisks"}};
    std::vector<DetectionFile> files;
    for (const auto& [separator, name] : delimiters) {
        for (const int line : {2, 5, 20})
            files.push_back({std::string(name) + "ShortLineAtLine" + std::to_string(line),
                             separator,
                             {line},
                             0,
                             shortLinesWarning({line})});
        files.push_back({std::string(name) + "TwoShortLinesInARow", separator, {5, 6}, 0, shortLinesWarning({5, 6})});
        files.push_back(
            {std::string(name) + "ShortLinesAtLine2And20", separator, {2, 20}, 0, shortLinesWarning({2, 20})});
    }
    files.push_back({"CommasBlankLineAtLine3", ',', {}, 3, "Import successful."});
    files.push_back({"TabsBlankLineAtLine3", '\t', {}, 3, "Import successful."});
    return files;
}

INSTANTIATE_TEST_SUITE_P(Files, DelimiterDetectionImport, ::testing::ValuesIn(detectionFiles()),
                         [](const ::testing::TestParamInfo<DetectionFile>& info) { return info.param.label; });

// Lines separated by a character that is none of the delimiters the program looks for: the
// refusal names the delimiter, not a missing date field, and nothing is stored.
using AFileWhoseDelimiterCannotBeFound = PortfolioFixture;

TEST_F(AFileWhoseDelimiterCannotBeFound, IsRefusedForItInWordsAndNothingIsStored)
{
    const std::string text = "Date|Open|Close\n01/02/2003|10|10.5\n01/03/2003|11|11.5\n01/06/2003|12|12.5\n";
    CImportRequest request(1, &m_db);
    EXPECT_FALSE(request.CreateForFiles({writeFile("ACME.csv", text)}, false, 0));
    EXPECT_EQ(request.GetRefusalText(),
              "ACME.csv - The fields of \"ACME.csv\" could not be told apart.\n\nIts first 20 lines do not separate "
              "their fields the same way with a comma, a tab, a semicolon, an asterisk or a blank, nor in columns of "
              "fixed width.\nSave the file with one of these delimiters, or choose its delimiter in the import "
              "wizard.");
    EXPECT_EQ(query("SELECT 1 FROM [Data]").size(), 0u);
}

// A file of words holds no data whose fields could be told apart: it is refused for its missing
// date field, as before.
TEST_F(AFileWhoseDelimiterCannotBeFound, ExceptAFileOfWordsWhichIsRefusedForItsMissingDate)
{
    CImportRequest request(1, &m_db);
    EXPECT_FALSE(request.CreateForFiles({writeFile("notes.txt", "no dates here\njust words\n")}, false, 0));
    EXPECT_EQ(
        request.GetRefusalText(),
        "notes.txt - There are no fields currently selected as date fields\nin \"notes.txt\".\n\nThere must be at "
        "least one date field for the data to be imported\nor the file name needs to have valid date "
        "information.");
    EXPECT_EQ(query("SELECT 1 FROM [Data]").size(), 0u);
}

} // namespace
