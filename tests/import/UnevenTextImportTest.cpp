// Text files as they come from brokers and terminals: a date column under another heading, a
// byte-order mark, a stray note among the rows, a total line at the end, unreadable values past the
// analysed lines, a line of fewer fields than the header, headers that cannot name a column, a date
// and time without separators, and prices written with a currency sign. Each is imported end to end into a new series
// and into an existing one, straight from the file and through the import table: the series holds exactly the file's
// readable rows, and whatever was left out is named in a warning.

#include "ImportFixture.h"

#include "import/request/ImportRequest.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using importtest::PortfolioFixture;

struct UnevenFile {
    const char* label;
    const char* fileName;
    std::string text;
    const char* ticker;
    // The series' columns compared after the date, and the rows expected in them ("NULL" empty).
    const char* columns;
    std::string bars;
    // Part of a warning that says what was left out; empty: nothing was.
    const char* warning;
    bool newSeries = true;
    bool existingSeries = true;
    // The file that makes the existing series, and the last date of its bars.
    const char* seed = "Date,Open,High,Low,Close,Volume\n12/31/2002,1,2,0.5,1.5,100\n";
    double seedLast = 37621;
};

void PrintTo(const UnevenFile& file, std::ostream* out)
{
    *out << file.label;
}

// The daily rows used by most cases, under a header whose first cell is given.
std::string daily(const std::string& dateHeader)
{
    return dateHeader + ",Open,High,Low,Close,Volume\n01/02/2003,10,11,9,10.5,1200\n01/03/2003,10.5,11,10,10.75,1500\n"
                        "01/06/2003,10.75,12,10.5,11.125,900\n";
}
const char* const kDailyBars = "37623.00000|10.0|11.0|9.0|10.5|1200.0\n37624.00000|10.5|11.0|10.0|10.75|1500.0\n"
                               "37627.00000|10.75|12.0|10.5|11.125|900.0\n";
const char* const kDailyColumns = "Open,High,Low,Close,Volume";

// More rows than the analysis reads, then what the caller appends; open and close count from 1,
// and from row `badFrom` on `badCount` closes read `badText`.
UnevenFile longFile(const char* label, const std::string& tail, const char* warning, int badFrom, int badCount = 2,
                    const char* badText = "n/a", int rows = 520)
{
    const int kRows = rows;
    constexpr int kFirstDay = 37623;
    UnevenFile file{label, "long.csv", "Date,Open,Close\n", "LONG", "Open,Close", "", warning};
    for (int row = 1; row <= kRows; ++row) {
        const foundation::DateTime day(kFirstDay + row);
        const bool bad = badFrom != 0 && row >= badFrom && row < badFrom + badCount;
        const std::string value = std::to_string(row);
        file.text += day.Format("%m/%d/%Y") + "," + value + "," + (bad ? std::string(badText) : value) + "\n";
        file.bars += std::to_string(kFirstDay + row) + ".00000|" + value + ".0|" + (bad ? "NULL" : value + ".0") + "\n";
    }
    file.text += tail;
    return file;
}

// The long file with its rows 100 and 520 cut short of their close.
UnevenFile shortLines()
{
    UnevenFile file = longFile("ShortLines", "",
                               "2 lines with fewer fields than the header were imported with their missing values "
                               "left empty (lines 101, 521).",
                               0);
    for (const int row : {100, 520}) {
        const std::string value = std::to_string(row);
        const std::string bar = std::to_string(37623 + row) + ".00000|" + value + ".0|" + value + ".0\n";
        file.bars.replace(file.bars.find(bar), bar.size(),
                          std::to_string(37623 + row) + ".00000|" + value + ".0|NULL\n");
        const std::string line = "," + value + "," + value + "\n";
        const size_t at = file.text.find(line);
        file.text.replace(at, line.size(), "," + value + "\n");
    }
    return file;
}

// A little past the seed's last bar, below the file's first.
constexpr double kAfterSeed = 0.001;

class UnevenTextImportTest : public PortfolioFixture,
                             public ::testing::WithParamInterface<std::tuple<UnevenFile, bool, bool>> {
protected:
    // The series' rows after the seed's bars.
    std::string bars(const UnevenFile& file) { return seriesRows(file, file.columns, -1); }
    // The seed's rows: its dates, and its prices where it is the usual seed.
    std::string seedRows(const UnevenFile& file)
    {
        const bool usual = std::string(file.seed).rfind("Date,Open,High,Low,Close,Volume\n", 0) == 0;
        return seriesRows(file, usual ? "Open,High,Low,Close,Volume" : "", file.seedLast + kAfterSeed);
    }
    // The series' rows in the columns: after the seed's bars (until -1), or before `until`.
    std::string seriesRows(const UnevenFile& file, const std::string& columns, double until)
    {
        const auto ids = query("SELECT [Data ID] FROM [Data] WHERE [Ticker] = '" + std::string(file.ticker) + "'");
        if (ids.size() != 1)
            return "no series " + std::string(file.ticker) + "\n";
        std::string select = "SELECT printf('%.5f', [Date])";
        const std::string list = columns;
        for (size_t start = 0; !list.empty() && start <= list.size();) {
            const size_t comma = std::min(list.find(',', start), list.size());
            select += ", quote([" + list.substr(start, comma - start) + "])";
            start = comma + 1;
        }
        const std::string range =
            until < 0 ? "[Date] > " + std::to_string(file.seedLast + kAfterSeed) : "[Date] < " + std::to_string(until);
        return rows(select + " FROM [Data Series:" + ids[0][0] + "] WHERE " + range + " ORDER BY [Date]");
    }
};

TEST_P(UnevenTextImportTest, SeriesHoldsTheReadableRowsAndTheWarningSaysWhatWasLeftOut)
{
    const auto& [file, existing, deferRows] = GetParam();
    if (existing) {
        // A series of the same ticker and bar length with earlier bars.
        CImportRequest seed(1, &m_db);
        ASSERT_TRUE(seed.CreateForFiles({writeFile("seed/" + std::string(file.fileName), file.seed)}, false, 0))
            << seed.GetFirstError();
        seed.SetState(kRequestReady);
        seed.Run(0);
        ASSERT_EQ(query("SELECT 1 FROM [Data] WHERE [Ticker] = '" + std::string(file.ticker) + "'").size(), 1u)
            << ::testing::PrintToString(messages());
        m_services.ClearMessages();
    }
    // The existing series' own rows and fields, before the import.
    const std::string seriesFilter =
        "[Data ID] = (SELECT [Data ID] FROM [Data] WHERE [Ticker] = '" + std::string(file.ticker) + "')";
    const std::string seedBefore = existing ? seedRows(file) : "";
    const std::string fieldsBefore =
        rows("SELECT [Name], [Type] FROM [Fields] WHERE " + seriesFilter + " ORDER BY [Field ID]");
    CImportRequest request(1, &m_db);
    request.SetDeferTextRows(deferRows);
    ASSERT_TRUE(request.CreateForFiles({writeFile(file.fileName, file.text)}, false, 0)) << request.GetRefusalText();
    request.SetState(kRequestReady);
    request.Run(0);

    EXPECT_EQ(bars(file), file.bars) << ::testing::PrintToString(messages());
    // No column went into a field that the file does not name (Volume into a new "Open
    // Interest"), and the series has its date field.
    const auto fields = query("SELECT [Name] FROM [Fields] WHERE [Data ID] = (SELECT [Data ID] FROM [Data] WHERE "
                              "[Ticker] = '" +
                              std::string(file.ticker) + "')");
    EXPECT_NE(std::find(fields.begin(), fields.end(), std::vector<std::string>{"Date"}), fields.end());
    EXPECT_EQ(std::find(fields.begin(), fields.end(), std::vector<std::string>{"Open Interest"}), fields.end());
    if (existing) {
        // The rows the series had stay as they were; a file of the seed's columns adds no field.
        EXPECT_EQ(seedRows(file), seedBefore);
        const std::string seedHeader = "," + std::string(file.seed).substr(0, std::string(file.seed).find('\n')) + ",";
        bool seedColumns = true;
        const std::string list = file.columns;
        for (size_t start = 0; start <= list.size();) {
            const size_t comma = std::min(list.find(',', start), list.size());
            seedColumns =
                seedColumns && seedHeader.find("," + list.substr(start, comma - start) + ",") != std::string::npos;
            start = comma + 1;
        }
        if (seedColumns) {
            EXPECT_EQ(rows("SELECT [Name], [Type] FROM [Fields] WHERE " + seriesFilter + " ORDER BY [Field ID]"),
                      fieldsBefore);
        }
    }
    const std::vector<std::string> all = messages();
    for (const std::string& text : messages(foundation::kMessageError))
        ADD_FAILURE() << "error: " << text;
    if (*file.warning != '\0') {
        const std::vector<std::string> warnings = messages(foundation::kMessageWarning);
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                                [&](const std::string& text) { return text.find(file.warning) != std::string::npos; }))
            << "no warning with \"" << file.warning << "\" in " << ::testing::PrintToString(all);
        EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const std::string& text) {
            return text.ends_with("- Import successful.");
        })) << ::testing::PrintToString(all);
    }
}

const UnevenFile kUnevenFiles[] = {
    // The date column is found by its cells, whatever its heading; a new series names it Date.
    {"TradeDate", "trade.csv", daily("Trade Date"), "TRADE", kDailyColumns, kDailyBars, ""},
    {"Timestamp", "stamp.csv", daily("Timestamp"), "STAMP", kDailyColumns, kDailyBars, ""},
    {"Day", "day.csv", daily("Day"), "DAY", kDailyColumns, kDailyBars, ""},
    {"ByteOrderMark", "bom.csv",
     daily("\xEF\xBB\xBF"
           "Date"),
     "BOM", kDailyColumns, kDailyBars, ""},
    {"TerminalHeaders", "term.txt",
     "<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n20030102,10,11,9,10.5,1200\n20030103,10.5,11,10,10.75,1500\n"
     "20030106,10.75,12,10.5,11.125,900\n",
     "TERM", kDailyColumns, kDailyBars, ""},
    // A note among the rows neither moves the start of the data nor the columns.
    {"StrayLine", "halt.csv",
     "Date,Open,High,Low,Close,Volume\n01/02/2003,10,11,9,10.5,1200\n01/03/2003,10.5,11,10,10.75,1500\n"
     "Trading halted\n01/06/2003,10.75,12,10.5,11.125,900\n",
     "HALT", kDailyColumns, kDailyBars, "(line 4)"},
    // Notes with the file's separators, among the first lines or right below the header: skipped
    // and named, the rows above them kept and no column moved.
    {"HaltNoteWithSeparators", "halt2.csv",
     "Date,Open,High,Low,Close,Volume\n01/02/2003,10,11,9,10.5,1200\nHalted at 10:30, resumed 11:00\n"
     "01/03/2003,10.5,11,10,10.75,1500\n01/06/2003,10.75,12,10.5,11.125,900\n",
     "HALT2", kDailyColumns, kDailyBars, "(line 3)"},
    {"NoteWithEmptyFields", "note.csv",
     "Date,Open,High,Low,Close,Volume\n01/02/2003,10,11,9,10.5,1200\n01/03/2003,10.5,11,10,10.75,1500\n"
     "Note,,,,,\n01/06/2003,10.75,12,10.5,11.125,900\n",
     "NOTE", kDailyColumns, kDailyBars, "(line 4)"},
    {"NoteRightBelowTheHeader", "below.csv",
     "Date,Open,High,Low,Close,Volume\nNote,,,,,\n01/02/2003,10,11,9,10.5,1200\n01/03/2003,10.5,11,10,10.75,1500\n"
     "01/06/2003,10.75,12,10.5,11.125,900\n",
     "BELOW", kDailyColumns, kDailyBars, "(line 2)"},
    {"HaltRightBelowTheHeader", "halt3.csv",
     "Date,Open,High,Low,Close,Volume\nHalted at 10:30, resumed 11:00\n01/02/2003,10,11,9,10.5,1200\n"
     "01/03/2003,10.5,11,10,10.75,1500\n01/06/2003,10.75,12,10.5,11.125,900\n",
     "HALT3", kDailyColumns, kDailyBars, "(line 2)"},
    // A different header inside the data (two exports joined): skipped, the rows above it kept.
    {"DifferentSecondHeader", "second.csv",
     "Date,Close\n01/02/2003,1\n01/03/2003,2\nDate,Last\n01/06/2003,3\n01/07/2003,4\n", "SECOND", "Close",
     "37623.00000|1.0\n37624.00000|2.0\n37627.00000|3.0\n37628.00000|4.0\n", "(line 4)"},
    // A line with a value written with a thousands separator has one field too many.
    {"ThousandsSeparator", "thou.csv",
     "Date,Open,Close\n01/02/2003,10,10.5\n01/03/2003,1,234.50,1,240.25\n01/06/2003,10.75,11.125\n"
     "01/07/2003,11,11.5\n",
     "THOU", "Open,Close", "37623.00000|10.0|10.5\n37627.00000|10.75|11.125\n37628.00000|11.0|11.5\n", "(line 3)"},
    // A total line at the end: the day-first dates stay day-first and the rows are imported.
    {"TotalLine", "total.csv",
     "Date;Open;Close\n20.01.2003;10,5;11,25\n21.01.2003;10,75;11,5\n22.01.2003;11,25;12,5\nTotal;;35,25\n", "TOTAL",
     "Open,Close", "37641.00000|10.5|11.25\n37642.00000|10.75|11.5\n37643.00000|11.25|12.5\n", "(line 5)"},
    longFile("TotalLineBeyondTheSample", "Total,,135460\n", "(line 522)", 0),
    // Lines of fewer fields than the header (2 of 3), among the analysed lines and beyond them:
    // their bars are stored with the missing values empty, and the lines are named.
    shortLines(),
    longFile("UnreadableValuesBeyondTheSample", "", "2 values could not be read", 505),
    // An unreadable value among the analysed lines leaves its cell empty, not its column out.
    longFile("UnreadableValueInTheSample", "", "1 value could not be read", 5, 1, "12.5x", 700),
    // Headers that the database cannot take as column names.
    {"ReservedHeader", "resv.csv",
     "Date,Open,High,Low,sqlite_close\n01/02/2003,10,11,9,10.5\n01/03/2003,10.5,11,10,10.75\n"
     "01/06/2003,10.75,12,10.5,11.125\n",
     "RESV", "Open,Field 5", "37623.00000|10.0|10.5\n37624.00000|10.5|10.75\n37627.00000|10.75|11.125\n",
     "sqlite_close"},
    {"BlankInsideAngleBrackets", "angle.csv",
     "<Date>,<Open>,< Close>\n01/02/2003,10,10.5\n01/03/2003,10.5,10.75\n01/06/2003,10.75,11.125\n", "ANGLE",
     "Open,Close", "37623.00000|10.0|10.5\n37624.00000|10.5|10.75\n37627.00000|10.75|11.125\n", ""},
    // Dates without separators followed by a time, in one field and in the terminals' two.
    {"DateAndTimeInOneField", "dt.csv",
     "Date,Open,Close\n20240103 09:05:00,1,2\n20240103 09:10:00,3,4\n20240103 09:15:00,5,6\n", "DT", "Open,Close",
     "45294.37847|1.0|2.0\n45294.38194|3.0|4.0\n45294.38542|5.0|6.0\n", "", true, true,
     "Date,Open,Close\n20240102 15:45:00,1,1\n20240102 15:50:00,1,1\n20240102 15:55:00,1,1\n20240102 16:00:00,1,1\n",
     45293.67},
    {"DateAndTimeColumns", "mt.txt",
     "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<CLOSE>\nMT,5,20240103,090500,1,2\nMT,5,20240103,091000,3,4\n"
     "MT,5,20240103,091500,5,6\n",
     "MT", "Open,Close", "45294.37847|1.0|2.0\n45294.38194|3.0|4.0\n45294.38542|5.0|6.0\n", "", true, true,
     "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<CLOSE>\nMT,5,20240102,154500,1,1\nMT,5,20240102,155000,1,1\n"
     "MT,5,20240102,155500,1,1\nMT,5,20240102,160000,1,1\n",
     45293.67},
    // Prices with a currency sign are text to the analysis; the series' price field takes the
    // numbers among them and leaves the rest empty.
    {"CurrencySigns", "usd.csv", "Date,Open,Close\n01/02/2003,10,$486.55\n01/03/2003,11,487.25\n01/06/2003,12,$488\n",
     "USD", "Open,Close", "37623.00000|10.0|NULL\n37624.00000|11.0|487.25\n37627.00000|12.0|NULL\n", "2 values", false,
     true},
};

// Each file into the kinds of series it is a case for, straight from the file and table first.
std::vector<std::tuple<UnevenFile, bool, bool>> imports()
{
    std::vector<std::tuple<UnevenFile, bool, bool>> out;
    for (const UnevenFile& file : kUnevenFiles)
        for (const bool existing : {false, true})
            if (existing ? file.existingSeries : file.newSeries)
                for (const bool deferRows : {false, true})
                    out.emplace_back(file, existing, deferRows);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Files, UnevenTextImportTest, ::testing::ValuesIn(imports()),
                         [](const ::testing::TestParamInfo<std::tuple<UnevenFile, bool, bool>>& info) {
                             return std::string(std::get<0>(info.param).label) +
                                    (std::get<1>(info.param) ? "IntoExisting" : "IntoNew") +
                                    (std::get<2>(info.param) ? "Direct" : "TableFirst");
                         });

} // namespace
