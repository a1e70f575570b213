// Export of data series as comma-separated text, read back by a reader of its own.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "foundation/text/KStringPtrList.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using groupstest::DateTime;
using groupstest::DbValue;
using Rows = std::vector<std::vector<std::string>>;

// Comma-separated text as a spreadsheet reads it: fields in double quotes may hold commas and
// doubled quotes; every record ends with CR LF.
bool ReadCsv(const std::string& text, Rows& rows)
{
    rows.clear();
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote character, and the second
            // is skipped: "a""b" is read as a"b. This test must come before the one for a closing
            // quote.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                // The closing quote only leaves quoted mode. The field is stored when the next
                // comma or CR LF arrives.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r') {
            // A carriage return outside quotes is accepted only as the first half of CR LF. Inside
            // quotes both characters are plain data.
            if (i + 1 >= text.size() || text[i + 1] != '\n')
                return false;
            ++i;
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
        } else if (c == '\n') {
            return false; // a bare line feed
        } else {
            field += c;
        }
    }
    // Anything left over means an open quote or a last record without its CR LF. An empty text
    // passes and gives no rows.
    return !quoted && row.empty() && field.empty();
}

// Two nested groups hold one series each: AAA in "Metals" with an extra average column, BBB in its
// child "Precious" without it. The differing columns and dates let a group export show how it
// merges series.
class ExportTest : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_group = m_db.AddGroup("Metals", CUDBGroupsSet::kTopGroupId);
        m_child = m_db.AddGroup("Precious", m_group);
        // m_a must be set before the first call of Bar, which compares ids with it to choose the
        // columns to insert.
        m_a = Series("AAA", m_group, true);
        m_b = Series("BBB", m_child, false);
        Bar(m_a, m_day, 1.5, DbValue(2.25));
        // The empty DbValue leaves the average without a value on this day, which the export shows
        // as an empty field.
        Bar(m_a, m_day + 1, 2.0, DbValue());
        Bar(m_a, m_day + 2, 3.125, DbValue(4.0));
        Bar(m_b, m_day + 1, 7.0, DbValue());
    }
    // A series of the group with its "Date" field; the group's fields follow those of the series.
    long Series(const std::string& ticker, long group, bool withAverage)
    {
        const long id = AddSeries(ticker);
        AddField(id, 0, "Date", kOriginRawData);
        if (withAverage) {
            // A field whose name holds a dot is stored in a column with "~" in its place.
            AddField(id, 0, "Avg.5", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
            // The column has to exist before Bar inserts into it. The field row added above
            // describes the field but is a separate step.
            m_db.Execute("ALTER TABLE [Data Series:" + std::to_string(id) + "] ADD COLUMN [Avg~5] REAL");
        }
        EXPECT_TRUE(m_db.AddSeriesToGroup(id, group));
        return id;
    }
    void Bar(long dataId, double day, double close, const DbValue& average)
    {
        // Only the table of m_a was given the [Avg~5] column, so an insert naming it would fail
        // for the other series.
        if (dataId == m_a)
            m_db.Execute("INSERT INTO [Data Series:" + std::to_string(dataId) +
                             "] ([Date], [Close], [Avg~5]) VALUES (?, ?, ?)",
                         {DbValue(DateTime(day)), DbValue(close), average});
        else
            m_db.Execute("INSERT INTO [Data Series:" + std::to_string(dataId) + "] ([Date], [Close]) VALUES (?, ?)",
                         {DbValue(DateTime(day)), DbValue(close)});
        // The date range is updated after each inserted bar, so it covers the new row before an
        // export looks at the dates.
        m_db.UpdateSeriesDateRange(dataId, 0);
    }
    std::string Path() const { return (m_dir / "export.csv").string(); }
    // A start and end of 0 set no date limits, and an empty column list asks for all columns. The
    // file is read in binary mode so that its line ends reach ReadCsv unchanged.
    Rows Export(long dataId, long groupId, const CKStringPtrList& columns, double start = 0, double end = 0)
    {
        Rows rows;
        EXPECT_TRUE(m_db.ExportData(dataId, groupId, Path(), columns, DateTime(start), DateTime(end)));
        std::ifstream in(Path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(ReadCsv(text.str(), rows)) << "well-formed, CR LF lines";
        return rows;
    }

    long m_group = 0, m_child = 0, m_a = 0, m_b = 0;
    const double m_day = 40000.0; // 07/06/2009
};

TEST_F(ExportTest, AGroupExportsItsOwnSeriesThenThoseOfItsChildGroups)
{
    const Rows rows = Export(0, m_group, {});
    // The header joins the columns of both series, so BBB gets an empty "Avg.5" field. The name is
    // written with its dot although the column is called "Avg~5", and 2.0 appears as "2".
    EXPECT_EQ(rows, (Rows{{"Ticker", "Date", "Close", "Avg.5"},
                          {"AAA", "07/06/2009", "1.5", "2.25"},
                          {"AAA", "07/07/2009", "2", ""},
                          {"AAA", "07/08/2009", "3.125", "4"},
                          {"BBB", "07/07/2009", "7", ""}}));
}

TEST_F(ExportTest, NamedColumnsAndDatesNarrowTheExport)
{
    // Column names match without regard to case, and an unknown one is dropped without failing the
    // export. Both limits are inclusive: the same day as start and end yields that day's single
    // row.
    EXPECT_EQ(Export(m_a, 0, {"close", "Unknown"}, m_day + 1, m_day + 1),
              (Rows{{"Ticker", "Date", "Close"}, {"AAA", "07/07/2009", "2"}}));
    EXPECT_EQ(Export(m_a, 0, {"Unknown"}, m_day - 100, m_day + 100),
              (Rows{{"Ticker", "Date"}, {"AAA", "07/06/2009"}, {"AAA", "07/07/2009"}, {"AAA", "07/08/2009"}}))
        << "dates outside the data export all of it; the date column is always there";
}

TEST_F(ExportTest, NothingToExportLeavesNoFileAndABareNameGoesToTheWorkDirectory)
{
    const long empty = m_db.AddGroup("Empty", CUDBGroupsSet::kTopGroupId);
    // A group without series makes the export return false, and no file with only a header is left
    // behind.
    EXPECT_FALSE(m_db.ExportData(0, empty, Path(), {}, DateTime(0.0), DateTime(0.0)));
    EXPECT_FALSE(std::filesystem::exists(Path()));
    EXPECT_FALSE(m_db.ExportData(0, 0, Path(), {}, DateTime(0.0), DateTime(0.0))) << "neither a series nor a group";
    EXPECT_FALSE(std::filesystem::exists(Path()));
    EXPECT_FALSE(m_db.ExportData(m_a, 0, "", {}, DateTime(0.0), DateTime(0.0)));

    // A name without a directory ends up in the fixture's directory, not in the current one of the
    // process.
    EXPECT_TRUE(m_db.ExportData(m_b, 0, "bare.csv", {}, DateTime(0.0), DateTime(0.0)));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "bare.csv"));
}

TEST_F(ExportTest, AFailedExportKeepsTheFileThatWasThere)
{
    namespace fs = std::filesystem;
    // On Linux every write to /dev/full fails with "no space left on device", which gives a write
    // error without filling a disk.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no full device here";
    // The stream is a temporary, so it is closed and its text written by the end of this
    // statement.
    std::ofstream(Path(), std::ios::binary) << "earlier export";
    // The link stands where the export puts its temporary file, so opening succeeds and writing
    // the data fails.
    fs::create_symlink("/dev/full", Path() + ".tmp");
    EXPECT_FALSE(m_db.ExportData(m_a, 0, Path(), {}, DateTime(0.0), DateTime(0.0)));
    std::ifstream in(Path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier export");
    // symlink_status looks at the link itself. A plain exists would follow it to /dev/full and be
    // true for as long as the link is there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path() + ".tmp")));
    foundation::App().ClearMessages();
}

} // namespace
