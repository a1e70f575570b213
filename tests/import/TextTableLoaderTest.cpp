/*
 * Loads text files into tables of a fresh SQLite portfolio and reads them back with SQL. Two tests
 * go through importFile, where the validator prepares a working copy and its attacher calls
 * LoadTextTable on it. The others write schema.ini and the data file by hand and call the loader
 * directly, which lets them use formats, names and widths of their own choosing. The schema
 * section has to carry the data file's name, since that is how the two are matched. Failed loads
 * are checked for the table they must not leave behind.
 */
#include "import/text/TextTableLoader.h"

#include "foundation/dao/DaoDatabase.h"
#include "import/text/TextFileValidator.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "platform/WriteGate.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

class TextTableLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir =
            std::filesystem::temp_directory_path() / ("orvanta_texttable_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        m_db.Create((m_dir / "portfolio.db").string());
    }
    // The database is closed first, so that its file is no longer open when the folder is deleted.
    void TearDown() override
    {
        m_db.Close();
        std::filesystem::remove_all(m_dir);
    }

    // Analyses, validates and (as the test attach) loads the file into the table "Import".
    bool importFile(const std::string& text, TextTableResult& result, std::string& error)
    {
        const auto path = m_dir / "user file.csv";
        std::ofstream(path, std::ios::binary) << text;
        m_validator.SetSchemaFolder(m_dir.string());
        m_validator.SetSettingsStore(&m_settings);
        EXPECT_TRUE(m_validator.OpenSourceFile(path.string()));
        m_validator.AssignDefaultSettings();
        EXPECT_TRUE(m_validator.SetWorkingCopyPath((m_dir / "IMP0001.TXT").string()));
        // The lambda refers to this call's result, so it is good only for the validation below;
        // each importFile call installs a new one.
        m_validator.SetTestAttacher([&](bool, std::string& why) {
            // A load that throws becomes a failed attach with its reason in why, so the exception
            // does not pass through the validator.
            try {
                result = LoadTextTable(m_db, "Import", m_dir.string(), (m_dir / "IMP0001.TXT").string());
                return true;
            } catch (const std::exception& e) {
                why = e.what();
                return false;
            }
        });
        const bool ok = m_validator.ValidateAndPrepareFile(false);
        error = m_validator.GetLastError();
        return ok;
    }

    // Gives a query's result as one string, cells parted by "|" and each row ended by a line feed.
    // An empty (NULL) cell shows as nothing, so a row of 37624 and NULL reads "37624.0|".
    std::string rows(const std::string& sql)
    {
        auto statement = m_db.Connection()->Prepare(sql);
        std::string out;
        while (statement->Step()) {
            for (int c = 0; c < statement->ColumnCount(); ++c)
                out += (c ? "|" : "") + std::string(statement->ColumnText(c));
            out += "\n";
        }
        return out;
    }

    std::filesystem::path m_dir;
    CDaoDatabase m_db;
    MemorySchemaSettings m_settings;
    CTextFileValidator m_validator;
};

TEST_F(TextTableLoaderTest, DailyRowsArriveWithDatesAndNumbers)
{
    TextTableResult result;
    std::string error;
    ASSERT_TRUE(importFile("Ticker,Date,Close,Volume\nMSFT,01/02/2003,10.5,1200\nMSFT,01/03/2003,10.75,1500\n"
                           "MSFT,01/06/2003,11.125,900\n",
                           result, error))
        << error;
    EXPECT_EQ(result.rows, 3);
    // The names come from the header line and keep its order.
    EXPECT_EQ(result.columns, (std::vector<std::string>{"Ticker", "Date", "Close", "Volume"}));
    // 37623 is 2 January 2003.
    EXPECT_EQ(rows("SELECT Ticker, Date, Close, Volume FROM Import ORDER BY rowid"),
              "MSFT|37623.0|10.5|1200.0\nMSFT|37624.0|10.75|1500.0\nMSFT|37627.0|11.125|900.0\n");
    EXPECT_EQ(result.rejectedCells, 0);
}

TEST_F(TextTableLoaderTest, IntradayRowsKeepTheirTimeOfDay)
{
    TextTableResult result;
    std::string error;
    ASSERT_TRUE(importFile("Date,Time,Close\n01/02/2003,0930,10.5\n01/02/2003,0935,10.6\n01/02/2003,0940,10.7\n",
                           result, error))
        << error;
    // 09:30 is 570 minutes after midnight, stored as 570/1440 of a day. That fraction has no exact
    // binary form, hence the rounding before the comparison.
    EXPECT_EQ(rows("SELECT round((Date - 37623) * 1440), Close FROM Import ORDER BY rowid"),
              "570.0|10.5\n575.0|10.6\n580.0|10.7\n");
}

TEST_F(TextTableLoaderTest, SemicolonsDecimalCommaAndUnreadableCells)
{
    std::ofstream(m_dir / "schema.ini") << "[SE.TXT]\nColNameHeader=False\nFormat=Delimited(;)\n"
                                           "DateTimeFormat=yyyy-mm-dd\nDecimalSymbol=,\n"
                                           "Col1=\"Date\" datetime\nCol2=\"Close\" double\n";
    // The blank line makes no row. "n/a" and "not a date" each leave their own cell empty while
    // the rest of the row is kept, which gives 3 rows and 2 rejected cells.
    std::ofstream(m_dir / "SE.TXT") << "2003-01-02;10,5\n\n2003-01-03;n/a\nnot a date;11\n";
    const TextTableResult result = LoadTextTable(m_db, "Import", m_dir.string(), (m_dir / "SE.TXT").string());
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(result.rejectedCells, 2);
    EXPECT_EQ(rows("SELECT Date, Close FROM Import ORDER BY rowid"), "37623.0|10.5\n37624.0|\n|11.0\n");
}

TEST_F(TextTableLoaderTest, DateDigestAnswersWhatTheLoadedTableWould)
{
    std::ofstream(m_dir / "schema.ini") << "[DG.TXT]\nColNameHeader=True\nFormat=CSVDelimited\n"
                                           "DateTimeFormat=yyyy-mm-dd\nCol1=\"Close\" double\nCol2=\"Date\" datetime\n";
    // Dates out of order, one repeated, one unreadable, CR LF lines and no line feed at the end.
    std::ofstream(m_dir / "DG.TXT", std::ios::binary)
        << "Close,Date\r\n1,2003-01-09\r\n2,2003-01-03\r\n3,bad\r\n4,2003-01-07\r\n5,2003-01-03\r\n"
           "6,2003-01-02\r\n7,2003-01-08";
    // The digest is given only the folder and the file, no database, so its answers can be held
    // against a table loaded separately from the same file.
    const TextDateDigest digest = DigestTextDates(m_dir.string(), (m_dir / "DG.TXT").string(), 1);
    const TextTableResult loaded = LoadTextTable(m_db, "Import", m_dir.string(), (m_dir / "DG.TXT").string());
    EXPECT_EQ(digest.dateColumn, "Date");
    EXPECT_EQ(digest.rows, loaded.rows);
    // The row with the unreadable date counts as a row too, and appears once more in nullDates.
    EXPECT_EQ(digest.rows, 7);
    EXPECT_EQ(digest.nullDates, 1);
    // 2 and 9 January 2003.
    EXPECT_EQ(rows("SELECT min(Date), max(Date) FROM Import"), "37623.0|37630.0\n");
    EXPECT_EQ(digest.firstDate, 37623.0);
    EXPECT_EQ(digest.lastDate, 37630.0);
    EXPECT_EQ(digest.distinctDates, 2);
    // The repeated date is kept and the unreadable one left out: 37623, 37624, 37624, 37628,
    // 37629. The query below has to give the same five in the same order.
    std::string smallest;
    for (const double date : digest.smallestDates)
        smallest += std::to_string(static_cast<long>(date)) + "\n";
    EXPECT_EQ(rows("SELECT CAST(Date AS INTEGER) FROM Import WHERE Date IS NOT NULL ORDER BY Date LIMIT 5"), smallest);
    EXPECT_EQ(rows("SELECT Close FROM Import ORDER BY rowid DESC LIMIT 1"), "7.0\n") << "the last line counts";
}

TEST_F(TextTableLoaderTest, FailedLoadLeavesNoTableAndRefusesBadNames)
{
    // The "]" would end a bracketed SQL name early and turn the rest into a statement of its own,
    // so the name has to be refused before any table is made.
    std::ofstream(m_dir / "schema.ini") << "[BAD.TXT]\nColNameHeader=False\nFormat=CSVDelimited\n"
                                           "Col1=\"Close]; DROP TABLE x\" double\n";
    // The value itself is a readable number, which leaves the column name as the only reason to
    // refuse.
    std::ofstream(m_dir / "BAD.TXT") << "1.5\n";
    // A reason the import shows, not an exception it cannot catch.
    EXPECT_THROW(LoadTextTable(m_db, "Import", m_dir.string(), (m_dir / "BAD.TXT").string()), std::runtime_error);
    // This file neither exists nor has a section in schema.ini.
    EXPECT_THROW(LoadTextTable(m_db, "Import", m_dir.string(), (m_dir / "NONE.TXT").string()), std::runtime_error);
    EXPECT_FALSE(m_db.TableExists("Import"));
}

// A fixed-length width that no field can have is refused with the column it belongs to.
TEST_F(TextTableLoaderTest, FixedWidthsNoFieldCanHaveAreRefused)
{
    for (const char* width : {"-8", "40000"}) {
        // Written anew for each width, so the second pass does not see the first one's schema.
        std::ofstream(m_dir / "schema.ini", std::ios::trunc)
            << "[FIX.TXT]\nColNameHeader=False\nFormat=FixedLength\nCol1=Close Double Width " << width
            << "\nCol2=Date DateTime Width 8\n";
        // The line would fit a first width of 8: "10.5" with four blanks, then the date.
        std::ofstream(m_dir / "FIX.TXT") << "10.5    20030102\n";
        try {
            LoadTextTable(m_db, "Import", m_dir.string(), (m_dir / "FIX.TXT").string());
            // Reached only when the load did not throw. An exception of another type passes the
            // catch below and fails the test as well.
            ADD_FAILURE() << width << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("column 1 of FIX.TXT has the width ") + width),
                      std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(m_db.TableExists("Import"));
    }
}

// While another program holds the portfolio's write lock, a file is still read into a temporary
// table, whole or in its two halves: that work takes no lock of the portfolio. A table of the
// portfolio file itself is refused, and none is left.
TEST_F(TextTableLoaderTest, ATemporaryTableIsLoadedWhileAnotherProgramHoldsThePortfolio)
{
    // A named object, so that it lasts to the end of the test; an unnamed one would be gone after
    // this line.
    const platform::ScopedWritePatience patience(std::chrono::milliseconds(200));
    std::ofstream(m_dir / "schema.ini") << "[HOLD.TXT]\nColNameHeader=False\nFormat=CSVDelimited\n"
                                           "DateTimeFormat=yyyy-mm-dd\nCol1=\"Date\" datetime\nCol2=\"Close\" double\n";
    std::ofstream(m_dir / "HOLD.TXT") << "2003-01-02,10\n2003-01-03,11\n";
    const std::string file = (m_dir / "HOLD.TXT").string();
    sqlite3* other = nullptr;
    // A plain SQLite connection of its own plays the other program, so its lock is separate from
    // those of m_db.
    ASSERT_EQ(sqlite3_open_v2((m_dir / "portfolio.db").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without a change having to be written first.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    struct Load {
        const char* how;
        std::function<long()> load;
        bool temporary;
    };
    const Load loads[] = {
        {"whole", [&] { return LoadTextTable(m_db, "Import", m_dir.string(), file, true).rows; }, true},
        {"in two halves",
         [&] {
             // The temporary flag is given only here. FillTextTable gets just the table's name and
             // has to find the temporary table by it.
             CreateTextTable(m_db, "Import", m_dir.string(), file, true);
             return FillTextTable(m_db, "Import", m_dir.string(), file).rows;
         },
         true},
        {"into the portfolio file", [&] { return LoadTextTable(m_db, "Import", m_dir.string(), file, false).rows; },
         false},
    };
    for (const Load& load : loads) {
        SCOPED_TRACE(load.how);
        // No load returns -1, so a load that threw cannot be mistaken for one that read no rows.
        long loaded = -1;
        std::string refused;
        try {
            loaded = load.load();
        } catch (const std::exception& e) {
            refused = e.what();
        }
        // Holds after a refusal as well as after a success: a transaction left open would carry
        // over into the next case.
        EXPECT_FALSE(m_db.Connection()->InTransaction());
        if (!load.temporary) {
            EXPECT_NE(refused.find("locked"), std::string::npos) << refused;
            EXPECT_FALSE(m_db.TableExists("Import"));
            continue;
        }
        EXPECT_EQ(refused, "");
        EXPECT_EQ(loaded, 2);
        // The temp prefix makes sure the rows are read from the temporary table and not from one
        // in the portfolio file.
        EXPECT_EQ(rows("SELECT Close FROM temp.Import ORDER BY rowid"), "10.0\n11.0\n");
        // The next case makes a table of the same name, so this one has to go first.
        m_db.Connection()->ExecInTemporarySchema("DROP TABLE temp.Import");
    }
    // Gives up the lock and closes the second connection before TearDown deletes the database
    // file.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
}

} // namespace
