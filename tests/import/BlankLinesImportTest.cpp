// Blank lines in a text file are not data: wherever they stand (after the header, between data
// lines, after a title, at the end) the imported series holds exactly the file's data rows, on
// both import paths (straight into a new series, and through the import table first). Nor is a
// copy of the header line inside the data (two exports joined into one file).

#include "ImportFixture.h"

#include "foundation/time/DateTime.h"
#include "import/request/ImportRequest.h"

#include <ostream>
#include <string>
#include <tuple>

namespace {

using importtest::PortfolioFixture;

struct BlankLineFile {
    const char* label;
    std::string text;
    // Each data row of the file as "day number|close"; 37623 is 2 January 2003.
    std::string bars;
    // The import's warning about the file (a copy of the header it left out), if any.
    std::string warning = {};
};

// A header, `before` daily rows from 2 January 2003 on, the header again, then `after` more rows;
// the close is the row's number from 1.
BlankLineFile joinedExports(const char* label, int before, int after)
{
    constexpr int kFirstDay = 37623;
    BlankLineFile file{label, "Date,Close\n", "",
                       "A copy of the header line inside the data was left out (line " + std::to_string(before + 2) +
                           ")."};
    for (int row = 1; row <= before + after; ++row) {
        if (row == before + 1)
            file.text += "Date,Close\n";
        const foundation::DateTime day(kFirstDay + row - 1);
        file.text += day.Format("%m/%d/%Y") + "," + std::to_string(row) + "\n";
        file.bars += std::to_string(kFirstDay + row - 1) + ".0|" + std::to_string(row) + ".0\n";
    }
    return file;
}

void PrintTo(const BlankLineFile& file, std::ostream* out)
{
    *out << file.label;
}

class BlankLinesImportTest : public PortfolioFixture,
                             public ::testing::WithParamInterface<std::tuple<BlankLineFile, bool>> {};

TEST_P(BlankLinesImportTest, SeriesHoldsExactlyTheDataRows)
{
    const auto& [file, deferRows] = GetParam();
    CImportRequest request(1, &m_db);
    request.SetDeferTextRows(deferRows);
    ASSERT_TRUE(request.CreateForFiles({writeFile("quotes.csv", file.text)}, false, 0)) << request.GetFirstError();
    request.SetState(kRequestReady);
    request.Run(0);
    const auto series = query("SELECT [Data ID] FROM [Data]");
    ASSERT_EQ(series.size(), 1u) << ::testing::PrintToString(messages());
    EXPECT_EQ(rows("SELECT round([Date], 4), [Close] FROM [Data Series:" + series[0][0] + "] ORDER BY [Date]"),
              file.bars);
    if (file.warning.empty()) {
        EXPECT_EQ(messages(foundation::kMessageInfo), std::vector<std::string>{"quotes.csv - Import successful."});
        EXPECT_TRUE(messages(foundation::kMessageWarning).empty()) << ::testing::PrintToString(messages());
    } else {
        // The left-out line is named; the rows around it are imported.
        EXPECT_EQ(messages(foundation::kMessageWarning), std::vector<std::string>{"quotes.csv - " + file.warning});
        EXPECT_EQ(messages(foundation::kMessageInfo),
                  std::vector<std::string>{"quotes.csv - The remainder of the import was successful."});
    }
}

const BlankLineFile kBlankLineFiles[] = {
    {"BlankAfterHeaderAndBetweenRows", "Date,Close\n\n01/09/2003,4\n01/08/2003,3\n\n01/07/2003,2\n01/06/2003,1\n",
     "37627.0|1.0\n37628.0|2.0\n37629.0|3.0\n37630.0|4.0\n"},
    {"BlankLinesBetweenRows", "Date,Close\n01/02/2003,1\n01/03/2003,2\n\n\n01/06/2003,3\n\n01/07/2003,4\n",
     "37623.0|1.0\n37624.0|2.0\n37627.0|3.0\n37628.0|4.0\n"},
    {"TitleBlankThenHeader", "Daily quotes\nExported by the broker\n\nDate,Close\n01/02/2003,1\n\n01/03/2003,2\n",
     "37623.0|1.0\n37624.0|2.0\n"},
    {"NotesBlankThenRows", "Symbol,MSFT\nExported,2003-01-08\n\n01/02/2003,1\n01/03/2003,2\n\n01/06/2003,3\n",
     "37623.0|1.0\n37624.0|2.0\n37627.0|3.0\n"},
    {"TrailingBlankLines", "Date;Open;Close\n2003-01-02;1,25;1,5\n2003-01-03;2,25;2,5\n2003-01-06;3,25;3,5\n\n\n",
     "37623.0|1.5\n37624.0|2.5\n37627.0|3.5\n"},
    {"IntradayWithBlankLine", "Date,Time,Close\n01/02/2003,09:30,1\n\n01/02/2003,09:35,2\n01/02/2003,09:40,3\n",
     "37623.3958|1.0\n37623.3993|2.0\n37623.4028|3.0\n"},
    {"RepeatedHeader", "Date,Close\n01/02/2003,1\n01/03/2003,2\nDate,Close\n01/06/2003,3\n01/07/2003,4\n",
     "37623.0|1.0\n37624.0|2.0\n37627.0|3.0\n37628.0|4.0\n",
     "A copy of the header line inside the data was left out (line 4)."},
    {"RepeatedHeaderYearFirstDecimalComma",
     "Date;Open;Close\n2003-01-02;1,25;1,5\n2003-01-03;2,25;2,5\nDate;Open;Close\n2003-01-06;3,25;3,5\n",
     "37623.0|1.5\n37624.0|2.5\n37627.0|3.5\n", "A copy of the header line inside the data was left out (line 4)."},
    {"RepeatedHeaderWithTimeColumn",
     "Date,Time,Close\n01/02/2003,09:30,1\nDate,Time,Close\n01/02/2003,09:35,2\n01/02/2003,09:40,3\n",
     "37623.3958|1.0\n37623.3993|2.0\n37623.4028|3.0\n",
     "A copy of the header line inside the data was left out (line 3)."},
    joinedExports("RepeatedHeaderAfterTwentyLines", 24, 3),
};

INSTANTIATE_TEST_SUITE_P(Files, BlankLinesImportTest,
                         ::testing::Combine(::testing::ValuesIn(kBlankLineFiles), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<BlankLineFile, bool>>& info) {
                             return std::string(std::get<0>(info.param).label) +
                                    (std::get<1>(info.param) ? "Direct" : "TableFirst");
                         });

} // namespace
