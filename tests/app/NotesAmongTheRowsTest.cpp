// Text files as users have them, brought in through the frame's Import Data wizard: note lines
// among the rows (one, two or three in a row, right below the header, in the middle, at the end)
// and a cell that holds no number. The series holds every row of the file in the file's own
// columns, and the messages say what was stored and what was left out; an import that left
// something out never says only that it was successful.

#include "userpath/UserPath.h"

#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kFirstDay = 37623; // 01/02/2003
const char* const kHeader = "Date,Open,High,Low,Close,Volume";

// The file's data row of the day (counted from 0), and the row the series should hold for it.
std::string FileRow(int day, const char* close = nullptr)
{
    const int open = 10 + day;
    return foundation::DateTime(kFirstDay + day).Format("%m/%d/%Y") + "," + std::to_string(open) + "," +
           std::to_string(open + 1) + "," + std::to_string(open - 1) + "," +
           (close ? std::string(close) : std::to_string(open) + ".5") + "," + std::to_string(1000 + day);
}
std::string StoredRow(int day, bool closeStored = true)
{
    const int open = 10 + day;
    return std::to_string(kFirstDay + day) + "|" + std::to_string(open) + ".0|" + std::to_string(open + 1) + ".0|" +
           std::to_string(open - 1) + ".0|" + (closeStored ? std::to_string(open) + ".5" : std::string("NULL")) + "|" +
           std::to_string(1000 + day) + ".0";
}

struct NoteCase {
    std::string label;
    int rows;                       // data rows of the file
    int after;                      // rows above the notes; -1: after the last row
    std::vector<std::string> notes; // the note lines, one after another
};

void PrintTo(const NoteCase& c, std::ostream* out)
{
    *out << c.label;
}

const std::vector<std::string> kHalts = {"Halted at 10:30, resumed 11:00", "Halted at 14:10, resumed 14:40",
                                         "Halted at 15:05, resumed 15:20"};
const std::vector<std::string> kEmptyFieldNotes = {"Note,,,,,", "Note two,,,,,", "Note three,,,,,"};
const std::vector<std::string> kTwoCommaNotes = {"Halted at 10:30, resumed 11:00, see notice",
                                                 "Halted at 14:10, resumed 14:40, see notice",
                                                 "Halted at 15:05, resumed 15:20, see notice"};
const std::vector<std::string> kWords = {"Trading halted", "Trading resumed", "Prices are unadjusted"};

std::vector<std::string> First(const std::vector<std::string>& notes, size_t count)
{
    return {notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<NoteCase> Cases()
{
    struct Kind {
        const char* name;
        const std::vector<std::string>* notes;
    };
    const Kind kinds[] = {
        {"Halts", &kHalts}, {"EmptyFields", &kEmptyFieldNotes}, {"TwoCommas", &kTwoCommaNotes}, {"Words", &kWords}};
    struct Place {
        const char* name;
        int after;
    };
    const Place places[] = {{"Top", 0}, {"Middle", 2}, {"End", -1}};
    std::vector<NoteCase> cases;
    for (const Kind& kind : kinds)
        for (const Place& place : places)
            for (size_t count = 1; count <= 3; ++count)
                cases.push_back({std::string(kind.name) + place.name + std::to_string(count), 5, place.after,
                                 First(*kind.notes, count)});
    // More rows than the analysis reads, the notes after the tenth (the ten above them were lost).
    cases.push_back({"ManyRowsTwoHalts", 300, 10, First(kHalts, 2)});
    cases.push_back({"ManyRowsThreeEmptyFieldNotes", 300, 10, First(kEmptyFieldNotes, 3)});
    // Notes apart from one another (a second one three rows further down).
    cases.push_back({"ApartFromEachOther", 8, 1, {kHalts[0]}});
    return cases;
}

struct NoteFile {
    std::string text;
    std::vector<int> noteLines; // line numbers of the notes in the file (the header is line 1)
    std::string stored;         // the rows the series should hold, ";" between them
};

NoteFile MakeFile(const NoteCase& c)
{
    NoteFile file;
    file.text = std::string(kHeader) + "\n";
    int line = 1;
    auto notes = [&] {
        for (const std::string& note : c.notes) {
            file.text += note + "\n";
            file.noteLines.push_back(++line);
        }
    };
    for (int day = 0; day < c.rows; ++day) {
        if (day == c.after)
            notes();
        // Notes apart: the second one three rows further down.
        if (c.label == "ApartFromEachOther" && day == c.after + 3) {
            file.text += kEmptyFieldNotes[0] + "\n";
            file.noteLines.push_back(++line);
        }
        file.text += FileRow(day) + "\n";
        ++line;
        file.stored += (day ? ";" : "") + StoredRow(day);
    }
    if (c.after < 0)
        notes();
    return file;
}

// What the wizard's import stored and said.
class NotesAmongTheRows : public userpath::UserPathTest, public ::testing::WithParamInterface<NoteCase> {
protected:
    // The series' rows from the first day of the file on, ";" between them.
    std::string StoredRows(long series)
    {
        return ReadRow(
            "SELECT group_concat(r, ';') FROM (SELECT printf('%d', [Date]) || '|' || quote([Open]) || '|' || "
            "quote([High]) || '|' || quote([Low]) || '|' || quote([Close]) || '|' || quote([Volume]) AS r "
            "FROM [Data Series:" +
                std::to_string(series) + "] WHERE [Date] >= ? + 0 ORDER BY [Date])",
            std::to_string(kFirstDay));
    }
    std::string Fields(long series)
    {
        return ReadRow("SELECT group_concat([Name], ',') FROM (SELECT [Name] FROM [Fields] WHERE [Data ID] = ? + 0 "
                       "ORDER BY [Field ID])",
                       std::to_string(series));
    }
    static std::vector<std::string> Texts(int type)
    {
        std::vector<std::string> texts;
        for (const foundation::RecordedMessage& m : foundation::App().Messages())
            if (m.type == type)
                texts.push_back(m.text);
        return texts;
    }
    static bool AnyHas(const std::vector<std::string>& texts, const std::string& part)
    {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    // The series of the ticker with two earlier bars, brought in through the wizard.
    long Existing(const std::string& ticker)
    {
        const long id = ImportTextSeries(ticker, std::string(kHeader) + "\n" + FileRow(-3) + "\n" + FileRow(-2) + "\n");
        foundation::App().ClearMessages();
        return id;
    }
};

std::string LinesText(const std::vector<int>& lines)
{
    std::string text = lines.size() == 1 ? "(line " : "(lines ";
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? ", " : "") + std::to_string(lines[i]);
    return text + ")";
}

TEST_P(NotesAmongTheRows, EveryRowIsStoredAndTheNotesAreNamed)
{
    const NoteCase& c = GetParam();
    const NoteFile file = MakeFile(c);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "into an existing series" : "into a new series");
        const std::string ticker = existing ? "OLD" : "NEW";
        const long before = existing ? Existing(ticker) : 0;
        std::string fieldsBefore = before ? Fields(before) : "";
        foundation::App().ClearMessages();
        const long series = ImportTextSeries(ticker, file.text);
        ASSERT_GT(series, 0);
        if (existing) {
            EXPECT_EQ(series, before) << "the rows went into the existing series";
        }
        EXPECT_EQ(StoredRows(series), file.stored);
        EXPECT_EQ(Fields(series), existing ? fieldsBefore : "Date,Open,High,Low,Close,Volume");
        const std::vector<std::string> warnings = Texts(foundation::kMessageWarning);
        EXPECT_TRUE(AnyHas(warnings, LinesText(file.noteLines) + "."))
            << LinesText(file.noteLines) << " not in " << ::testing::PrintToString(warnings);
        EXPECT_FALSE(AnyHas(Texts(foundation::kMessageInfo), "Import successful"))
            << ::testing::PrintToString(Texts(foundation::kMessageInfo));
        EXPECT_TRUE(Texts(foundation::kMessageError).empty())
            << ::testing::PrintToString(Texts(foundation::kMessageError));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, NotesAmongTheRows, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<NoteCase>& info) { return info.param.label; });

class CellsWithoutANumber : public NotesAmongTheRows {};

// A Close cell of "n/a": the column is stored with that cell empty, and the messages say so
// instead of naming the column as one that was not imported.
TEST_F(CellsWithoutANumber, TheColumnIsStoredAndTheMessagesSaySo)
{
    std::string text = std::string(kHeader) + "\n";
    std::string stored;
    for (int day = 0; day < 5; ++day) {
        text += FileRow(day, day == 2 ? "n/a" : nullptr) + "\n";
        stored += (day ? ";" : "") + StoredRow(day, day != 2);
    }
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "into an existing series" : "into a new series");
        const std::string ticker = existing ? "OLD" : "NEW";
        const long before = existing ? Existing(ticker) : 0;
        foundation::App().ClearMessages();
        const long series = ImportTextSeries(ticker, text);
        ASSERT_GT(series, 0);
        if (existing) {
            EXPECT_EQ(series, before);
        }
        EXPECT_EQ(StoredRows(series), stored);
        const std::vector<std::string> warnings = Texts(foundation::kMessageWarning);
        EXPECT_FALSE(AnyHas(warnings, "was not imported")) << ::testing::PrintToString(warnings);
        EXPECT_FALSE(AnyHas(warnings, "left blank")) << ::testing::PrintToString(warnings);
        EXPECT_TRUE(AnyHas(warnings, "1 value could not be read")) << ::testing::PrintToString(warnings);
        EXPECT_FALSE(AnyHas(Texts(foundation::kMessageInfo), "Import successful"));
    }
}

} // namespace
