// The import table: field analysis of a text file, counts and periodicity, the ticker scan, and
// requested bars in the internal form with their date checks and warnings.

#include "ImportFixture.h"

#include "import/source/HistoryBars.h"
#include "import/table/UDBImportDataTable.h"
#include "import/tree/ImportDataTreeNode.h"

#include <sqlite3.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using foundation::DateTime;
using importtest::PortfolioFixture;

// Tests here reach the table only through attach(), so each one states its columns and rows in
// full.
class ImportTableTest : public PortfolioFixture {
protected:
    // A working copy with its schema.ini section, attached as "Import Data:T".
    CUDBImportDataTable& attach(const std::string& columns, const std::string& lines, bool deferRows = false)
    {
        // Both streams are temporaries, so each file is closed and flushed at the end of its
        // statement, before AttachTextFile reads it. ColNameHeader=False makes the first line of
        // T.TXT a row of data; the names come from the Col lines alone.
        std::ofstream(m_dir / "schema.ini") << "[T.TXT]\nColNameHeader=False\nFormat=CSVDelimited\n"
                                               "DateTimeFormat=mm/dd/yyyy\n"
                                            << columns;
        std::ofstream(m_dir / "T.TXT") << lines;
        m_table = std::make_unique<CUDBImportDataTable>(&m_db, "Import Data:T");
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. A failed
        // attach is reported and the test runs on with the same table.
        EXPECT_TRUE(m_table->AttachTextFile(m_dir.string(), "T.TXT", deferRows)) << m_table->GetErrorText();
        return *m_table;
    }
    // Owns what attach() returns by reference: a second attach() in one test would leave the
    // earlier reference dangling. As a member of the derived class it is destroyed before the
    // fixture's m_db, to which it was given a pointer.
    std::unique_ptr<CUDBImportDataTable> m_table;
};

TEST_F(ImportTableTest, FieldAnalysisNamesAndKindsTheColumns)
{
    // Two date headings and two ticker headings compete here. The first of each takes the role and
    // the later one is not imported: column 4 is renamed Date2, while column 5 keeps the name
    // Ticker. Angle brackets and letter case do not matter to the match, and the source names stay
    // as written.
    CUDBImportDataTable& table =
        attach("Col1=\"<DATE>\" DateTime\nCol2=\"ticker\" Text\nCol3=\"OPEN INTEREST\" Double\n"
               "Col4=\"TIME\" Double\nCol5=\"Date\" DateTime\nCol6=\"<Ticker>\" Text\nCol7=\"data name\" Text\n",
               "01/02/2003,A,1,930,01/02/2003,B,Alpha\n");
    const struct {
        int column;
        const char* name;
        const char* source;
        int kind;
        short type;
    } expected[] = {
        {0, "Date", "<DATE>", kImportColumnDate, kSourceTypeDate},
        {1, "Ticker", "ticker", kImportColumnTicker, kSourceTypeText},
        {2, "Open Interest", "OPEN INTEREST", kImportColumnNumeric, kSourceTypeNumber},
        {3, "Time", "TIME", kImportColumnTime, kSourceTypeNumber},
        {4, "Date2", "Date", kImportColumnNotImported, kSourceTypeDate},
        {5, "Ticker", "<Ticker>", kImportColumnNotImported, kSourceTypeText},
        {6, "Data Name", "data name", kImportColumnDataName, kSourceTypeText},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(table.GetColumnName(e.column), e.name) << e.column;
        EXPECT_EQ(table.GetSourceColumnName(e.column), e.source) << e.column;
        EXPECT_EQ(table.GetColumnKind(e.column), e.kind) << e.column;
        EXPECT_EQ(table.GetSourceType(e.column), e.type) << e.column;
    }
    EXPECT_EQ(table.GetDateColumn(), 0);
    EXPECT_EQ(table.GetTickerColumn(), 1);
    EXPECT_EQ(table.GetDataNameColumn(), 6);
    // An empty ticker gives no statement at all, rather than one that looks for a blank.
    EXPECT_EQ(table.BuildLookupSql(1, 2, ""), "");
    // The SQL uses the source headings, not the tidied names, and doubles a quote inside the
    // ticker: A"B becomes "A""B".
    EXPECT_EQ(table.BuildLookupSql(1, 2, "A\"B"),
              "SELECT [ticker], [OPEN INTEREST] FROM [Import Data:T] WHERE [ticker] = \"A\"\"B\"");
}

TEST_F(ImportTableTest, CountsTickersAndPeriodicity)
{
    // Five rows hold the dates 2, 9 and 16 January and the tickers A, B and A'Q, so both counts
    // are 3 although no two rows are alike.
    CUDBImportDataTable& table = attach("Col1=\"Ticker\" Text\nCol2=\"Date\" DateTime\nCol3=\"Close\" Double\n",
                                        "A,01/02/2003,1\nB,01/02/2003,2\nA'Q,01/09/2003,3\nA,01/09/2003,4\n"
                                        "A,01/16/2003,5\n");
    EXPECT_EQ(table.CountDistinctDates(), 3);
    EXPECT_EQ(table.CountDistinctTickers(), 3);
    // An apostrophe would end a single-quoted SQL literal early, so this ticker shows that the
    // lookup copes with one.
    EXPECT_TRUE(table.HasTicker("A'Q"));
    EXPECT_FALSE(table.HasTicker("C"));

    CImportDataTreeNode file(kNodeTop);
    file.SetText(m_dir.string() + "/t.txt");
    table.ScanTickers(&file);
    ASSERT_EQ(file.GetChildCount(), 3);
    EXPECT_EQ(file.GetChild(0)->GetText(), "A");
    EXPECT_EQ(file.GetChild(0)->GetChildCount(), 3) << "each ticker gets the table's columns";
    // A has bars on 2, 9 and 16 January, seven days apart, and 0x20007 carries that 7 in its low
    // digits. ScanTickers must run first, as it makes the ticker nodes under the file.
    EXPECT_EQ(table.DetectPeriodicity(&file), 0x20007) << "weekly dates of the first ticker";
}

TEST_F(ImportTableTest, DeferredRowsAreReadWhenAQuestionNeedsThem)
{
    // The dates are deliberately out of order (9, 2, 16 January): the weekly step must be found
    // without relying on the order of the lines.
    CUDBImportDataTable& table =
        attach("Col1=\"Date\" DateTime\nCol2=\"Close\" Double\n", "01/09/2003,1\n01/02/2003,2\n01/16/2003,3\n", true);
    // Counts the rows in the database directly, so that looking does not itself make the table
    // object read them.
    const std::string count = "SELECT count(*) FROM temp.[Import Data:T]";
    ASSERT_TRUE(table.AreRowsDeferred());
    CImportDataTreeNode file(kNodeTop);
    file.SetText(m_dir.string() + "/t.txt");
    table.ScanTickers(&file);
    EXPECT_EQ(table.DetectPeriodicity(&file), 0x20007) << "weekly, from the digest of the dates";
    // The argument caps the count: three dates exist, and the answer stops at 2. That much can be
    // told without loading rows, which the next check confirms.
    EXPECT_EQ(table.CountDistinctDates(2), 2);
    EXPECT_EQ(rows(count), "0\n") << "the digest answered";

    EXPECT_EQ(table.CountDistinctDates(), 3) << "a full count needs the rows";
    EXPECT_FALSE(table.AreRowsDeferred());
    EXPECT_EQ(rows(count), "3\n");
}

TEST_F(ImportTableTest, SubMinuteBarsAreRefusedNamingTheTicker)
{
    CUDBImportDataTable& table =
        attach("Col1=\"Ticker\" Text\nCol2=\"Date\" DateTime\nCol3=\"Close\" Double\n", "A,01/02/2003,1\n");
    // Dates one second apart, written straight into the table.
    m_db.Execute("UPDATE [Import Data:T] SET [Date] = ?", {foundation::DbValue(37623.5)});
    m_db.Execute("INSERT INTO [Import Data:T] ([Ticker], [Date], [Close]) VALUES (?, ?, 2)",
                 {foundation::DbValue("A"), foundation::DbValue(37623.5 + 1.0 / 86400)});
    CImportDataTreeNode file(kNodeTop);
    table.ScanTickers(&file);
    // The intraday form with no minutes in its low digits, where five-minute bars would give
    // 0x10005. The reason is left in the error text.
    EXPECT_EQ(table.DetectPeriodicity(&file), 0x10000);
    EXPECT_EQ(table.GetErrorText(),
              "The data for A appears to contains seconds information. Orvanta does not support tick or sub-minute "
              "data.");
}

// Another connection makes the ticker's series while an import is about to make it (another
// import, the user's New Series, another program): the import waits for the write lock, and looks the ticker
// up only once it holds it, so it takes that series instead of making a second one.
TEST_F(ImportTableTest, AnImportTakesTheSeriesAnotherConnectionMadeWhileItWaitedToWrite)
{
    CUDBImportDataTable table(&m_db, "Import Data:T");
    CImportDataTreeNode node(kNodeRequest);
    node.SetText("QQA");
    node.data().periodicity = foundation::kPeriodDaily;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_db.GetName().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the new row stays invisible to other
    // connections until COMMIT. A lookup made before waiting for the lock would therefore miss it
    // and lead to a second series.
    const std::string insert = "BEGIN IMMEDIATE; INSERT INTO [Data] ([Name], [Ticker], [Period Flags]) VALUES "
                               "('QQA', 'QQA', " +
                               std::to_string(foundation::kPeriodDaily) + ")";
    ASSERT_EQ(sqlite3_exec(other, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // The import's connection tells when it waits for the other's write lock.
    struct Waiting {
        std::mutex mutex;
        std::condition_variable changed;
        bool waiting = false;
        // Set when the import returns, so that the main thread wakes even if the import never had
        // to wait; without it the test could hang.
        bool ended = false;
        // SQLite calls this while the lock is held elsewhere, passing the number of earlier calls.
        // Returning 1 tries again and 0 gives up, so 60000 tries with a sleep of 1 ms bound the
        // wait to a minute or somewhat more.
        static int OnBusy(void* self, int attempts)
        {
            auto& w = *static_cast<Waiting*>(self);
            {
                std::lock_guard lock(w.mutex);
                w.waiting = true;
            }
            w.changed.notify_all();
            sqlite3_sleep(1);
            return attempts < 60000 ? 1 : 0;
        }
    } waiting;
    sqlite3_busy_handler(m_db.Connection()->Handle(), &Waiting::OnBusy, &waiting);
    long found = 0;
    bool existed = false;
    bool tradingDefaults = false;
    std::thread importer([&] {
        found = table.FindOrCreateSeries(&node, existed, tradingDefaults);
        std::lock_guard lock(waiting.mutex);
        waiting.ended = true;
        waiting.changed.notify_all();
    });
    {
        // The mutex must be free again before the join: OnBusy and the end of the import both lock
        // it, and holding it here would leave them blocked for good. The predicate also covers a
        // notification sent before this wait began.
        std::unique_lock lock(waiting.mutex);
        waiting.changed.wait(lock, [&] { return waiting.waiting || waiting.ended; });
    }
    // An ASSERT here would return with the thread still joinable, which ends the whole program.
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    importer.join();
    sqlite3_close_v2(other);
    // The query gives one line per row, so a second series for QQA would fail the comparison as
    // surely as a wrong id.
    EXPECT_EQ(rows("SELECT [Data ID] FROM [Data] WHERE [Ticker] = 'QQA'"), std::to_string(found) + "\n")
        << "one series";
    EXPECT_TRUE(existed);
}

class RequestedBarsTest : public PortfolioFixture {
protected:
    // Returns void because it uses ASSERT_TRUE, which on failure leaves only this function and not
    // the calling test. m_node is reused between calls, so warnings of an earlier fill stay on it
    // until removed.
    void fill(const std::vector<CStreamBar>& bars, std::int32_t periodicity = 0x20001, short marketType = 0)
    {
        m_node.data().periodicity = periodicity;
        m_node.data().marketType = marketType;
        m_node.SetText("MSFT");
        CHistoryRequest request{bars, static_cast<long>(bars.size())};
        m_table = std::make_unique<CUDBImportDataTable>(&m_db, "Import Data:R");
        ASSERT_TRUE(m_table->ImportRequestedBars(0, &m_node, request)) << m_table->GetErrorText();
    }
    std::vector<int> warningKinds() const
    {
        std::vector<int> kinds;
        for (const auto& w : m_node.GetWarnings())
            kinds.push_back(w.kind);
        return kinds;
    }
    // Open equals close and the range reaches 1 either side: a close of 10 gives open 10, high 11,
    // low 9. Such a bar never breaks its own range.
    static CStreamBar bar(DateTime date, double close, double volume = 100)
    {
        return {date, close, close + 1, close - 1, close, volume, 0, true};
    }

    CImportDataTreeNode m_node{kNodeRequest};
    std::unique_ptr<CUDBImportDataTable> m_table;
};

TEST_F(RequestedBarsTest, RepeatedDayWritesTheFirstBarAndWarns)
{
    // With daily bars the time is dropped, so 10:00 and 16:00 both fall on 37623. The close of 10
    // is kept, the 11 is not, and the warning carries the bare day.
    fill({bar(DateTime(2003, 1, 2, 10, 0, 0), 10), bar(DateTime(2003, 1, 2, 16, 0, 0), 11),
          bar(DateTime(2003, 1, 3), 12)});
    EXPECT_EQ(rows("SELECT [Date], [Ticker], [Close] FROM [Import Data:R] ORDER BY rowid"),
              "37623.0|MSFT|10.0\n37624.0|MSFT|12.0\n");
    ASSERT_EQ(warningKinds(), std::vector<int>{1});
    EXPECT_EQ(m_node.GetWarnings()[0].date, DateTime(2003, 1, 2));
}

TEST_F(RequestedBarsTest, IntradaySecondsAreDroppedAndOutliersFound)
{
    fill({bar(DateTime(2003, 1, 2, 9, 30, 45), 5.0), bar(DateTime(2003, 1, 2, 9, 31, 0), 10.0),
          bar(DateTime(2003, 1, 2, 9, 32, 0), 5.1)},
         0x10001);
    // 9:30 is minute 570. The rounding only absorbs floating-point error: 9:30:45 stored with its
    // seconds would be 570.75 and show as 571.
    EXPECT_EQ(rows("SELECT round(([Date] - 37623) * 1440) FROM [Import Data:R] ORDER BY rowid"),
              "570.0\n571.0\n572.0\n");
    ASSERT_EQ(warningKinds(), std::vector<int>{5});
    EXPECT_EQ(m_node.GetWarnings()[0].date, DateTime(2003, 1, 2, 9, 31, 0)) << "the spike is the middle bar";
}

TEST_F(RequestedBarsTest, FlatBarsGiveNoWarningsAndKeepTheFlatFlag)
{
    // Zero volumes and a bar of zero prices would each be suspect among ordinary bars; here every
    // bar is flat, so they are recorded as flags instead.
    fill({{DateTime(2003, 1, 2), 5, 5, 5, 5, 0, 0, true}, {DateTime(2003, 1, 3), 0, 0, 0, 0, 0, 0, true}});
    EXPECT_TRUE(m_node.GetWarnings().empty());
    EXPECT_EQ(m_node.data().dataFlags & (kDataAllBarsFlat | kDataAllVolumesZero),
              kDataAllBarsFlat | kDataAllVolumesZero);
}

TEST_F(RequestedBarsTest, IndexesGetNoZeroPriceOrVolumeWarnings)
{
    const std::vector<CStreamBar> bars = {bar(DateTime(2003, 1, 2), 10),
                                          bar(DateTime(2003, 1, 3), 11, 0),
                                          {DateTime(2003, 1, 6), 0, 12, 10, 11, 5, 0, true}};
    fill(bars, 0x20001, 3);
    EXPECT_EQ(warningKinds(), std::vector<int>{6}) << "an open outside the range is still reported";
    // The range starts after it ends, so no date lies inside it and every warning goes. The second
    // fill then starts from an empty list.
    m_node.RemoveWarningsOutsideRange(DateTime(1.0), DateTime(0.5));
    fill(bars, 0x20001, 0);
    // Zero volume on 3 January, zero price on 6 January (its range warning has the same date).
    EXPECT_EQ(warningKinds(), (std::vector<int>{3, 4}));
}

// The bars' scope cannot open while another program holds the portfolio's write lock: no bar is
// written without it, and the failure says why.
TEST_F(RequestedBarsTest, BarsWhoseScopeCannotOpenAreNotWrittenAndTheFailureSaysWhy)
{
    // Set up by hand because fill() asserts that the import succeeds.
    m_node.data().periodicity = 0x20001;
    m_node.SetText("MSFT");
    CHistoryRequest request{{bar(DateTime(2003, 1, 2), 10), bar(DateTime(2003, 1, 3), 11)}, 2};
    m_table = std::make_unique<CUDBImportDataTable>(&m_db, "Import Data:R");
    {
        // The hold lasts only for this block, so the lock is released before the rows are counted.
        importtest::OutsideWriteHold hold(m_db.GetName());
        EXPECT_FALSE(m_table->ImportRequestedBars(0, &m_node, request));
    }
    // rfind with position 0 matches only at the start, so the message may go on with further
    // detail.
    EXPECT_EQ(m_table->GetErrorText().rfind(
                  "The requested data could not be stored because the portfolio is in use by another program.", 0),
              0u)
        << m_table->GetErrorText();
    EXPECT_EQ(rows("SELECT count(*) FROM [Import Data:R]"), "0\n");
}

TEST_F(RequestedBarsTest, EmptyRequestNamesTheRequestedRange)
{
    // Set before fill(), which leaves these two fields alone; the note is built from them. An
    // empty request still counts as a successful import, as fill() asserts.
    m_node.data().requestStart = DateTime(2003, 3, 1);
    m_node.data().requestEnd = DateTime(2003, 3, 31);
    fill({});
    EXPECT_EQ(m_node.GetNote(), "No data was available for 03/01/2003 through 03/31/2003.");
    EXPECT_EQ(m_node.GetState(), kStateNoNewData);
}

} // namespace
