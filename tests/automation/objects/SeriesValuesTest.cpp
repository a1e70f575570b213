/*
 * Tests reading, writing, exporting and importing the bar values of a series or group. The fixture
 * supplies one series with three daily bars, five raw fields and the computed field Avg.5; tests
 * reach it through Series() and look at stored cells directly with Cell(). Field names are
 * resolved through the Fields table before a column is touched, and a missing value is DBL_MIN for
 * the client but null in the table. Imports are only queued: the test host records each request as
 * text, which is compared here.
 */
#include "SeriesValuesFixture.h"

#include "automation/objects/portfolio/AutoVQGroup.h"

#include <cfloat>
#include <fstream>

namespace automationtest {
namespace {

using namespace automation;

// Values come back as one flat list, row after row, so the cell of a row and column lies at row *
// columns + column. With three columns, the empty volume of the second bar is at 1 * 3 + 2 = 5. A
// date of 0.0 leaves that end of the range open.
TEST_F(SeriesValuesTest, GetDataReadsTheNamedFieldsRowByRowWithMissingCellsAndUnknownNames)
{
    SeriesValues values;
    // Any case; a computed field by its name with its dot.
    ASSERT_EQ(Series().GetData({"close", "Avg.5", "Volume"}, 0.0, 0.0, values), S_OK);
    ASSERT_EQ(values.dates, (std::vector<double>{kDay1, kDay2, kDay3}));
    ASSERT_EQ(values.columns, 3U);
    const std::vector<double> expected = {10.5, 1.5, 1000,    //
                                          11.5, 2.5, DBL_MIN, // empty volume
                                          12.5, 3.5, 3000};
    EXPECT_EQ(values.values, expected);
    // A name that is no field (the empty one too) is refused as such, with the first bar read as
    // the error says, also where the range holds no bar.
    EXPECT_EQ(Series().GetData({"close", ""}, 0.0, 0.0, values), E_SUBSCRIPT_OUT_OF_RANGE);
    ASSERT_EQ(Series().GetData({"close", "Nothing"}, 0.0, 0.0, values), E_SUBSCRIPT_OUT_OF_RANGE);
    // The lists are already sized for all three bars when the call fails, but only the first row
    // is filled: close has its value and the unknown name reads as missing.
    ASSERT_EQ(values.dates.size(), 3U);
    EXPECT_EQ(values.dates[0], kDay1);
    EXPECT_EQ(values.values[0], 10.5);
    EXPECT_EQ(values.values[1], DBL_MIN);
    // The range starts after the last bar, so no row would be read; the unknown name must still be
    // reported and not hidden behind an empty success.
    EXPECT_EQ(Series().GetData({"Nothing"}, kDay3 + 1, 0.0, values), E_SUBSCRIPT_OUT_OF_RANGE);

    ASSERT_EQ(Series().GetData({"High"}, kDay2, kDay3, values), S_OK) << "both bounds inclusive";
    EXPECT_EQ(values.dates, (std::vector<double>{kDay2, kDay3}));
    EXPECT_EQ(values.values, (std::vector<double>{12, 13}));
    // The same values object is reused, so this also shows that an empty range clears what the
    // previous call left in it.
    ASSERT_EQ(Series().GetData({"High"}, kDay3 + 1, 0.0, values), S_OK);
    EXPECT_TRUE(values.dates.empty());
    EXPECT_TRUE(values.values.empty());

    EXPECT_EQ(Series(0).GetData({"High"}, 0, 0, values), E_NOTIMPL);
    const long bare = AddSeries("BARE");
    EXPECT_EQ(Series(bare).GetData({"High"}, 0, 0, values), S_OK) << "a series without value table has no bars";
    EXPECT_TRUE(values.dates.empty());
}

TEST_F(SeriesValuesTest, AClientsNameReachesTheQueryOnlyAsAColumnTheTableHas)
{
    // A field whose name is a piece of SQL, and whose column the table does not have.
    const long hostile = AddField("Close] FROM [Fields]; --", kOriginRawData, m_id);
    SeriesValues values;
    // The Fields table does have this name, so the lookup succeeds; the refusal has to come from
    // the value table having no such column. The name must never be pasted into the query text.
    EXPECT_EQ(Series().GetData({"Close] FROM [Fields]; --"}, 0, 0, values), E_SUBSCRIPT_OUT_OF_RANGE);
    ASSERT_EQ(values.dates.size(), 3U) << "the first bar is read, as the error says";
    EXPECT_EQ(values.dates[0], kDay1);
    // Later rows stay at zero, since reading stops after the first bar.
    EXPECT_EQ(values.dates[1], 0.0);
    (void)hostile;

    // A name that no field has is never tried as a column, even when the table has it.
    m_db.Execute("ALTER TABLE [" + m_table + "] ADD COLUMN [Secret] REAL");
    // The value 42 makes a leak visible: if the column were read by its bare name, the cell
    // checked below would hold 42 and not DBL_MIN.
    m_db.Execute("UPDATE [" + m_table + "] SET [Secret] = 42");
    ASSERT_EQ(Series().GetData({"Secret"}, 0, 0, values), E_SUBSCRIPT_OUT_OF_RANGE);
    ASSERT_FALSE(values.values.empty());
    EXPECT_EQ(values.values[0], DBL_MIN);

    // A pending rename: the field has its new name, the column still the old one.
    m_db.Execute("UPDATE [Fields] SET [Name] = 'Mean', [Pending Update Type] = 2, [Pending Update Name] = 'Avg.5' "
                 "WHERE [Field ID] = ?",
                 std::vector<foundation::DbValue>{m_avg});
    // The client asks for the new name, and the value 1.5 can only come from the column still kept
    // under the old name. Looking for a column called Mean would fail until the rename has been
    // carried out.
    ASSERT_EQ(Series().GetData({"Mean"}, kDay1, kDay1, values), S_OK);
    EXPECT_EQ(values.values, (std::vector<double>{1.5}));
}

TEST_F(SeriesValuesTest, GetAllAndRawDataNameTheirColumns)
{
    SeriesValues values;
    std::vector<std::string> names;
    ASSERT_EQ(Series().GetRawData(kDay1, kDay1, values, names), S_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"Open", "High", "Low", "Close", "Volume"}));
    EXPECT_EQ(values.values, (std::vector<double>{10, 11, 9, 10.5, 1000}));
    ASSERT_EQ(Series().GetAllData(kDay3, kDay3, values, names), S_OK);
    // Computed fields follow the raw ones, so the last name and the last value belong together.
    EXPECT_EQ(names.back(), "Avg.5");
    EXPECT_EQ(values.values.back(), 3.5);
    // Fixed fields, fields without column and fields queued for dropping are not listed.
    AddField("Inner", kOriginFunction | kOriginFixed, m_id);
    AddField("Label", kOriginFunction, m_id, 0, 10);
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?",
                 std::vector<foundation::DbValue>{m_avg});
    // Three fields drop out for three different reasons: Inner is fixed, Label has no column and
    // Avg.5 is queued for dropping. That leaves the five raw fields.
    ASSERT_EQ(Series().GetAllData(0, 0, values, names), S_OK);
    EXPECT_EQ(names.size(), 5U);
}

TEST_F(SeriesValuesTest, BarsAreAddedOnceWithTheValuesThatHaveARawField)
{
    auto series = Series();
    EXPECT_EQ(series.AddDate(0.0), E_INVALIDARG);
    // Adding a date twice must fail without touching the stored bar, which is why its close is
    // read again afterwards.
    EXPECT_EQ(series.AddDate(kDay2), E_FAIL) << "the bar exists";
    EXPECT_EQ(Cell("Close", kDay2), "11.5");
    EXPECT_EQ(series.AddDate(45010.0), S_OK);
    // AddDate makes the bar with empty cells; values have to be supplied separately.
    EXPECT_EQ(Cell("Close", 45010.0), "<null>");
    double last = 0.0;
    series.get_LastDate(last);
    EXPECT_EQ(last, 45010.0) << "the stored range follows";

    // DBL_MIN stands for a volume that is not known, so null is stored and not the tiny number
    // itself.
    EXPECT_EQ(series.AddDateWithStockData(45011.0, 1, 2, 0.5, 1.5, DBL_MIN), S_OK);
    EXPECT_EQ(Cell("Close", 45011.0), "1.5");
    EXPECT_EQ(Cell("Volume", 45011.0), "<null>");
    EXPECT_EQ(m_locks.m_notices, (std::vector<std::string>{std::to_string(m_id) + " 131072 45011.000000"}))
        << "only the bar with values announces it";
    EXPECT_EQ(series.AddDateWithStockData(45011.0, 9, 9, 9, 9, 9), E_FAIL);
    EXPECT_EQ(Cell("Close", 45011.0), "1.5") << "an existing bar is not changed";
    // No "Open Interest" field: the bar and its other values stay, the call fails.
    EXPECT_EQ(series.AddDateWithFuturesData(45012.0, 1, 2, 0.5, 1.75, 10, 5), E_FAIL);
    // The failed call is not undone: the close of 1.75 remains. A client that simply repeats the
    // call meets the existing bar and fails again, so it has to fill in values with
    // SetRawFieldValue.
    EXPECT_EQ(Cell("Close", 45012.0), "1.75");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Fields] WHERE [Name] = 'Open Interest'"), 0) << "no field is made";
}

TEST_F(SeriesValuesTest, SetRawFieldValueWritesOnlyRawFieldsOfExistingBars)
{
    auto series = Series();
    EXPECT_EQ(series.SetRawFieldValue("close", kDay2, 99.0), S_OK);
    EXPECT_EQ(Cell("Close", kDay2), "99");
    // Writing DBL_MIN is the way to clear a cell; the 99 written before becomes null.
    EXPECT_EQ(series.SetRawFieldValue("Close", kDay2, DBL_MIN), S_OK);
    EXPECT_EQ(Cell("Close", kDay2), "<null>");
    // A bar that does not exist is not created, and it gives the same code as an unknown field
    // name, so the caller cannot tell the two apart from the result.
    EXPECT_EQ(series.SetRawFieldValue("Close", 45100.0, 1.0), E_SUBSCRIPT_OUT_OF_RANGE);
    EXPECT_EQ(series.SetRawFieldValue("Nothing", kDay1, 1.0), E_SUBSCRIPT_OUT_OF_RANGE);
    EXPECT_EQ(series.SetRawFieldValue("Avg.5", kDay1, 1.0), E_FAIL) << "a computed field";
    // The column of Avg.5 is named Avg~5 in the table, because the dot is replaced; code that goes
    // to the table directly has to use that form.
    EXPECT_EQ(Cell("Avg~5", kDay1), "1.5");
    EXPECT_EQ(series.SetRawFieldValue("", kDay1, 1.0), E_INVALIDARG);
    EXPECT_EQ(series.SetRawFieldValue("Close", 0.0, 1.0), E_INVALIDARG);
}

TEST_F(SeriesValuesTest, ExportsWriteTheNamedColumnsAndRefuseTheProgramsOwnFiles)
{
    auto series = Series();
    const fs::path out = m_dir / "out.csv";
    ASSERT_EQ(series.ExportData(out.string(), {"", "Close"}, 0, 0), S_OK);
    const std::string text = ReadFile(out);
    // Cutting at the line feed leaves the carriage return in the text, so this also fixes the line
    // ending as CR LF.
    EXPECT_EQ(text.substr(0, text.find('\n')), "\"Ticker\",\"Close\"\r") << text;
    EXPECT_NE(text.find("12.5"), std::string::npos);
    EXPECT_EQ(text.find("3000"), std::string::npos) << "only the named column";
    ASSERT_EQ(series.ExportRawData("raw.csv", 0, 0), S_OK) << "a bare name lies in the work directory";
    EXPECT_NE(ReadFile(m_dir / "raw.csv").find("3000"), std::string::npos);
    EXPECT_EQ(ReadFile(m_dir / "raw.csv").find("\"Avg.5\""), std::string::npos);

    const std::string portfolio = (m_dir / "BWVQPort.mdb").string();
    // Taken before the refused exports, so that the comparison after the loop shows whether one of
    // them wrote to the portfolio anyway.
    const auto size = fs::file_size(portfolio);
    fs::create_symlink(portfolio, m_dir / "innocent.csv");
    // A hard link has a path of its own that resolves to nothing else, so comparing paths cannot
    // recognise it; the files themselves have to be compared.
    fs::create_hard_link(portfolio, m_dir / "hard.csv");
    // Besides the database and its companion files, the list holds links to it, the same name in
    // other case behind a parent step, a relative path with a folder, an empty name and a folder
    // that does not exist.
    const std::string refused[] = {portfolio,
                                   portfolio + "-wal",
                                   (m_dir / "Orvanta.lock").string(),
                                   (m_dir / "BWVQWork.vqw").string(),
                                   "BWVQMain.mdb",
                                   (m_dir / "innocent.csv").string(),
                                   (m_dir / "hard.csv").string(),
                                   (m_dir / "sub" / ".." / "bwvqport.MDB").string(),
                                   "relative/out.csv",
                                   "",
                                   (m_dir / "nofolder" / "x.csv").string()};
    for (const std::string& target : refused)
        EXPECT_EQ(series.ExportAllData(target, 0, 0), E_INVALIDARG) << target;
    EXPECT_EQ(fs::file_size(portfolio), size);
    // The link must survive as a link: an export that replaced it with a new file would leave the
    // size check above satisfied.
    EXPECT_TRUE(fs::is_symlink(m_dir / "innocent.csv"));
    EXPECT_EQ(Series(0).ExportAllData(out.string(), 0, 0), E_NOTIMPL);
}

TEST_F(SeriesValuesTest, RawExportWaitsForColumnUpdatesAndNeedsARawField)
{
    // A queued column change means that table and field list may disagree, so the export must
    // answer E_PENDING before it creates a file.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 1 WHERE [Name] = 'Close'");
    EXPECT_EQ(Series().ExportRawData("raw.csv", 0, 0), E_PENDING);
    EXPECT_FALSE(fs::exists(m_dir / "raw.csv"));
    const long bare = AddSeries("BARE");
    EXPECT_EQ(Series(bare).ExportRawData("raw.csv", 0, 0), E_OBJECT_REQUIRED);
}

TEST_F(SeriesValuesTest, GroupExportsAndQueuedImports)
{
    const long group = AddGroup("Stocks");
    AddMember(m_id, group); // with the group's view of its series' fields
    m_db.UpdateSeriesDateRange(m_id, 0);
    // The group export below relies on the group having its own field entries, so their absence
    // stops the test here.
    ASSERT_NE(m_db.FindGroupFieldId(group, "Close"), 0);
    CAutoVQGroup object(m_host);
    object.SetID(group);
    // A list of empty names alone selects nothing and is refused, while the series export above
    // accepts one beside a real name.
    EXPECT_EQ(object.ExportData("g.csv", {"", ""}, 0, 0), E_INVALIDARG);
    ASSERT_EQ(object.ExportAllData("g.csv", 0, 0), S_OK);
    EXPECT_NE(ReadFile(m_dir / "g.csv").find("ACME"), std::string::npos);
    EXPECT_EQ(object.ExportAllData((m_dir / "BWVQPort.mdb-shm").string(), 0, 0), E_INVALIDARG);

    EXPECT_EQ(object.ImportFromDataSource(3, {"IBM"}, 0, 0, 0, 0), E_INVALIDARG) << "no periodicity";
    EXPECT_EQ(object.ImportFromDataSource(1, {"IBM"}, 1, 0, 0, 0), E_INVALIDARG) << "files are not downloaded";
    EXPECT_EQ(object.ImportFromDataSource(3, {""}, 1, 0, 0, 0), E_INVALIDARG);
    EXPECT_EQ(object.ImportFromDataSource(3, {"IBM"}, 0, 5, 0, 0), S_OK);
    // The queued period packs type and width into one number: 65541 is 65536 + 5, so type 1 in the
    // high word and width 5 in the low word.
    EXPECT_EQ(m_host.m_imports.back(), "source " + std::to_string(group) + " 3 IBM 65541");

    const fs::path file = m_dir / "bars.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is imported.
    std::ofstream(file) << "Date,Close\n";
    // Exports accept a bare name, but imports need a full path, even though a file of this name
    // exists in the work directory.
    EXPECT_EQ(object.ImportDataFromFile("bars.txt", true), E_INVALIDARG) << "a path of the server's folder";
    EXPECT_EQ(object.ImportDataFromFile((m_dir / "missing.txt").string(), true), E_INVALIDARG);
    EXPECT_EQ(object.ImportDataFromFiles({file.string(), ""}, false), S_OK);
    // The empty entry has been dropped from the request, and the closing 0 is the false that was
    // passed.
    EXPECT_EQ(m_host.m_imports.back(), "files " + std::to_string(group) + " " + file.string() + " 0");
    EXPECT_EQ(object.UpdateData(true, 5), S_OK);
    EXPECT_EQ(m_host.m_imports.back(), "update " + std::to_string(group) + " 1 5");
    CAutoVQGroup unbound(m_host);
    EXPECT_EQ(unbound.UpdateData(true, 5), E_NOTIMPL);
}

} // namespace
} // namespace automationtest
