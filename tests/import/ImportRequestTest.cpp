// A text file imported through an import request into a fresh portfolio, and the merge's table
// of outcomes when a second file overlaps the first.

#include "ImportFixture.h"

#include "import/ImportServices.h"
#include "import/request/ImportRequest.h"
#include "import/table/UDBImportDataTable.h"
#include "import/tree/ImportDataTreeNode.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using importtest::PortfolioFixture;

// Shared steps for the tests below: write a text file, run a request on it, then read the stored
// bars back through SQL. Expected values are compared as whole strings, so an extra, missing or
// reordered row fails the test as much as a wrong value does.
class ImportRequestTest : public PortfolioFixture {
protected:
    // Imports the files into group 1 and runs the request as the manager's worker does.
    std::unique_ptr<CImportRequest> importFiles(const std::vector<std::string>& files, bool overwrite)
    {
        // The request is returned rather than destroyed here because it owns the node tree, and
        // some tests read node states and notes after the run. Callers that ignore the result
        // destroy the request before their next import starts.
        auto request = std::make_unique<CImportRequest>(1, &m_db);
        EXPECT_TRUE(request->CreateForFiles(files, overwrite, 0));
        // The state is set to ready after the files are added and before Run, the order every test
        // here that runs a request follows.
        request->SetState(kRequestReady);
        request->Run(0);
        return request;
    }
    // A result below 1 means that no such series was found, so tests assert that the id is above 0
    // before building a table name from it.
    long seriesId(const std::string& ticker) { return m_db.FindOrAddSeries(ticker, 0x20001, false); }
    std::string bars(long id)
    {
        // SQLite's round gives a real number, which is why dates read back as "37623.0". Each row
        // becomes one line with its columns parted by a bar, and the ORDER BY makes the text
        // independent of storage order.
        return rows("SELECT round([Date]), [Close], [Volume] FROM [Data Series:" + std::to_string(id) +
                    "] ORDER BY [Date]");
    }
};

// Each close differs from the others and from those in the second file, so a bar's close alone
// tells which file it came from.
constexpr const char* kFirstFile = "Date,Open,High,Low,Close,Volume\n"
                                   "01/02/2003,10,11,9,10.5,1200\n"
                                   "01/03/2003,10.5,11,10,10.75,1500\n"
                                   "01/06/2003,10.75,12,10.5,11.125,900\n";
// Overlaps the first file on 6 January and adds 7 and 8 January.
constexpr const char* kSecondFile = "Date,Open,High,Low,Close,Volume\n"
                                    "01/06/2003,1,1,1,99,1\n"
                                    "01/07/2003,11,12,10,11.5,700\n"
                                    "01/08/2003,11.5,12,11,11.75,800\n";

TEST_F(ImportRequestTest, TextFileCreatesTheSeriesWithTheFileRows)
{
    // The file has no ticker column, so the series is found under the file's name: msft.txt gives
    // MSFT.
    const auto request = importFiles({writeFile("msft.txt", kFirstFile)}, false);
    EXPECT_EQ(request->GetState(), kRequestFinished);
    const long id = seriesId("MSFT");
    ASSERT_GT(id, 0) << ::testing::PrintToString(messages());
    // 37623 is 2 January 2003.
    EXPECT_EQ(bars(id), "37623.0|10.5|1200.0\n37624.0|10.75|1500.0\n37627.0|11.125|900.0\n");
    // The names come back in alphabetical order because of the ORDER BY, not in the order of the
    // file's columns.
    EXPECT_EQ(rows("SELECT [Name] FROM [Fields] WHERE [Data ID] = " + std::to_string(id) + " ORDER BY [Name]"),
              "Close\nDate\nHigh\nLow\nOpen\nVolume\n");
    EXPECT_EQ(
        rows("SELECT count(*) FROM [Data Groups] WHERE [Data ID] = " + std::to_string(id) + " AND [Group ID] = 1"),
        "1\n");
    // The stored range must match the first and last bars, 37623 and 37627. Later imports without
    // overwrite depend on that range to decide which dates are new.
    EXPECT_EQ(rows("SELECT round([Start Date]), round([End Date]), [Last File Type] FROM [Data] WHERE [Data ID] = " +
                   std::to_string(id)),
              "37623.0|37627.0|3\n");
    EXPECT_EQ(messages(foundation::kMessageInfo), std::vector<std::string>{"msft.txt - Import successful."});
    EXPECT_EQ(m_services.writers[id], 0) << "the write lock is given back";
    EXPECT_EQ(m_services.seriesChanges[id], 0) << "the series change is ended";
    // This assertion stops the test when there are no notices, since front() on an empty container
    // is undefined.
    ASSERT_FALSE(m_services.seriesNotices.empty());
    EXPECT_EQ(m_services.seriesNotices.front().dataId, id);
    EXPECT_EQ(m_services.seriesNotices.front().flags, 0x10001u);
}

TEST_F(ImportRequestTest, OverlappingFileKeepsOneBarPerDateWithOrWithoutOverwrite)
{
    importFiles({writeFile("msft.txt", kFirstFile)}, false);
    const long id = seriesId("MSFT");
    ASSERT_GT(id, 0);

    // The name differs from the first file in case and extension, yet its rows must go to the same
    // MSFT series.
    importFiles({writeFile("MSFT.csv", kSecondFile)}, false);
    EXPECT_EQ(bars(id), "37623.0|10.5|1200.0\n37624.0|10.75|1500.0\n37627.0|11.125|900.0\n"
                        "37628.0|11.5|700.0\n37629.0|11.75|800.0\n")
        << "without overwrite the old bar of 6 January stays";

    // The file spans 6 to 8 January, so the bars of 2 and 3 January lie outside the replaced range
    // and must stay. On 6 January the close changes from 11.125 to 99 and the volume from 900 to
    // 1.
    importFiles({writeFile("MSFT.csv", kSecondFile)}, true);
    EXPECT_EQ(bars(id), "37623.0|10.5|1200.0\n37624.0|10.75|1500.0\n37627.0|99.0|1.0\n"
                        "37628.0|11.5|700.0\n37629.0|11.75|800.0\n")
        << "with overwrite the imported range replaces the old bars";
}

// An existing series takes a file's rows straight from the working copy: by the names of its
// fields whatever the file's column order, the date wherever it stands, only the dates outside
// the series' range without overwrite, and the fields the file lacks left empty.
TEST_F(ImportRequestTest, FileInAnotherColumnOrderFillsTheSeriesFieldsByName)
{
    importFiles({writeFile("msft.txt", kFirstFile)}, false);
    const long id = seriesId("MSFT");
    ASSERT_GT(id, 0);

    // Copying by position would put volumes where dates belong. The 6 January row, with close 99,
    // falls on the end of the existing range (37627) and is left out, while 37628 and 37629 are
    // added.
    importFiles({writeFile("MSFT.csv", "Volume,Close,Date\n1,99,01/06/2003\n700,11.5,01/07/2003\n"
                                       "800,11.75,01/08/2003\n")},
                false);
    EXPECT_EQ(bars(id), "37623.0|10.5|1200.0\n37624.0|10.75|1500.0\n37627.0|11.125|900.0\n"
                        "37628.0|11.5|700.0\n37629.0|11.75|800.0\n");
    // The old bar of 6 January must not be in this list: its open of 10.75 shows that the row was
    // left alone rather than rewritten from a file without an Open column.
    EXPECT_EQ(rows("SELECT round([Date]) FROM [Data Series:" + std::to_string(id) +
                   "] WHERE [Open] IS NULL ORDER BY "
                   "[Date]"),
              "37628.0\n37629.0\n");
}

TEST_F(ImportRequestTest, FileInsideTheExistingRangeHasNoNewData)
{
    importFiles({writeFile("msft.txt", kFirstFile)}, false);
    m_services.ClearMessages();
    const auto request = importFiles({writeFile("msft.txt", kFirstFile)}, false);
    // The tree has the file as its first level and the series below it, so two steps down reach
    // the node holding the outcome of the merge. A file with nothing new ends in its own state,
    // apart from success and failure.
    EXPECT_EQ(request->GetTree()->GetFirstChild()->GetFirstChild()->GetState(), kStateNoNewData);
    EXPECT_EQ(request->GetTree()->GetFirstChild()->GetFirstChild()->GetNote(), "No new data was imported.");
    EXPECT_EQ(bars(seriesId("MSFT")), "37623.0|10.5|1200.0\n37624.0|10.75|1500.0\n37627.0|11.125|900.0\n");
}

// Both ways of supplying rows to the merge must undo the deletion when the copy fails. The second
// pass relies on the first having left the series unchanged.
TEST_F(ImportRequestTest, FailedCopyKeepsTheOldBars)
{
    importFiles({writeFile("msft.txt", kFirstFile)}, false);
    const long id = seriesId("MSFT");
    // Two rows for 7 January: with overwrite the range is deleted first, then the copy fails on
    // the duplicate date; the deletion must not survive.
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "rows from the file" : "rows from the import table");
        CImportRequest request(1, &m_db);
        // The choice of row source is made before the files are added. With true the rows come
        // straight from the file, with false from the import table, and the statement quoted in
        // the note differs accordingly.
        request.SetDeferTextRows(direct);
        // The file spans 37624 to 37628, so overwriting first removes the old bars 37624 and
        // 37627. If that deletion survived the failure, only 37623 would be left.
        ASSERT_TRUE(request.CreateForFiles(
            {writeFile("msft.csv", "Date,Close\n01/03/2003,1\n01/07/2003,2\n01/07/2003,3\n")}, true, 0));
        request.SetState(kRequestReady);
        request.Run(0);
        // The node belongs to the request's tree, so the pointer is good only while the request
        // lives.
        const CImportDataTreeNode* node = request.GetTree()->GetFirstChild()->GetFirstChild();
        EXPECT_EQ(node->GetState(), kStateFailed);
        // The cause is named, and the statement the report shows is the one that ran.
        EXPECT_EQ(node->GetNote().rfind("Could not merge data. Verify formatting and verify dates appear only once in "
                                        "new data. The date " +
                                            import::NoticeDate(foundation::DateTime(2003, 1, 7)) +
                                            " appears more than once in the imported rows.",
                                        0),
                  0u)
            << node->GetNote();
        EXPECT_NE(node->GetNote().find(direct ? "VALUES (...) with the rows of the file" : "SELECT"), std::string::npos)
            << node->GetNote();
        EXPECT_EQ(bars(id), "37623.0|10.5|1200.0\n37624.0|10.75|1500.0\n37627.0|11.125|900.0\n");
    }
}

// Another program holds the portfolio's write lock through the whole merge: the merge's scope
// cannot open, so nothing is deleted or copied, and the series' note says why; a new series' scope
// likewise, so no series is made.
TEST_F(ImportRequestTest, AMergeWhoseScopeCannotOpenWritesNothingAndSaysWhy)
{
    importFiles({writeFile("msft.txt", kFirstFile)}, false);
    const long id = seriesId("MSFT");
    ASSERT_GT(id, 0);
    const std::string before = bars(id);
    struct Case {
        const char* file;
        const char* ticker;
    };
    // The first case merges into an existing series and the second would have to create one. Both
    // must fail with the same note.
    for (const Case c : {Case{"MSFT.csv", "MSFT"}, Case{"IBM.csv", "IBM"}}) {
        SCOPED_TRACE(c.ticker);
        const std::string path = writeFile(c.file, kSecondFile);
        CImportRequest request(1, &m_db);
        ASSERT_TRUE(request.CreateForFiles({path}, true, 0));
        // The file's own pass (its working copy and test attach) before the other program holds the lock.
        ASSERT_TRUE(request.PrepareTextFiles());
        request.SetState(kRequestReady);
        {
            // The inner block limits the hold to the run itself. It is released at the closing
            // brace, before the queries after the loop read the database.
            importtest::OutsideWriteHold hold(m_db.GetName());
            request.Run(0);
        }
        const CImportDataTreeNode* node = request.GetTree()->GetFirstChild()->GetFirstChild();
        const std::string note = node->GetNote();
        EXPECT_EQ(node->GetState(), kStateFailed);
        // Calling rfind with position 0 tests for a prefix: it gives 0 only when the note begins
        // with this text, and whatever follows is ignored.
        EXPECT_EQ(note.rfind("Could not merge data because the portfolio is in use by another program. No data was "
                             "changed.",
                             0),
                  0u)
            << note;
    }
    EXPECT_EQ(bars(id), before);
    // The count goes straight to the table by ticker, so a series record left without any bars
    // would also be noticed.
    EXPECT_EQ(rows("SELECT count(*) FROM [Data] WHERE [Ticker] = 'IBM'"), "0\n") << "no new series was made";
}

TEST_F(ImportRequestTest, ASeriesTheTargetGroupCannotTakeFailsWithItsBarsKept)
{
    importFiles({writeFile("msft.txt", kFirstFile)}, false);
    const long id = seriesId("MSFT");
    const long group = m_db.AddGroup("Software", 1);
    ASSERT_GT(group, 1);
    // The trigger makes every later insert into the membership table fail. It is created after the
    // first import, which has to record MSFT in group 1, so what it blocks is the step that adds
    // the series to the new group.
    m_db.Connection()->Exec("CREATE TRIGGER refuse_member BEFORE INSERT ON [Data Groups] BEGIN SELECT RAISE(ABORT, "
                            "'refused'); END");
    // The helper imports into group 1, so this request is built by hand to aim at the new group.
    CImportRequest request(group, &m_db);
    ASSERT_TRUE(request.CreateForFiles({writeFile("msft.csv", kSecondFile)}, false, 0));
    request.SetState(kRequestReady);
    request.Run(0);
    const CImportDataTreeNode* node = request.GetTree()->GetFirstChild()->GetFirstChild();
    EXPECT_EQ(node->GetState(), kStateFailed) << "no success while the series is not in the target group";
    EXPECT_EQ(node->GetNote(), "Data was imported, but the data series could not be copied to the target group.");
    EXPECT_EQ(rows("SELECT count(*) FROM [Data Groups] WHERE [Group ID] = " + std::to_string(group)), "0\n");
    // Joining the group fails after the merge is done, and the merge is not undone: 7 and 8
    // January are added, while 6 January keeps its close of 11.125 because overwrite is off.
    EXPECT_EQ(bars(id), "37623.0|10.5|1200.0\n37624.0|10.75|1500.0\n37627.0|11.125|900.0\n37628.0|11.5|700.0\n"
                        "37629.0|11.75|800.0\n")
        << "the imported bars stay";
}

TEST_F(ImportRequestTest, ARepeatedDateInANewSeriesFailsWithoutLeavingATable)
{
    const auto request =
        importFiles({writeFile("ibm.csv", "Date,Close\n01/03/2003,1\n01/07/2003,2\n01/07/2003,3\n")}, false);
    const CImportDataTreeNode* node = request->GetTree()->GetFirstChild()->GetFirstChild();
    EXPECT_EQ(node->GetState(), kStateFailed);
    EXPECT_NE(node->GetNote().find("Import failed. Verify that the dates in the date field appear only once for each "
                                   "data series in the file."),
              std::string::npos)
        << node->GetNote();
    // Two outcomes are accepted: no series record at all, or a record whose value table does not
    // exist. The test for an id below 1 comes first, so the table is looked up only for a real id.
    const long id = m_db.FindOrAddSeries("IBM", 0x20001, false);
    EXPECT_TRUE(id < 1 ||
                rows("SELECT name FROM sqlite_master WHERE name = 'Data Series:" + std::to_string(id) + "'").empty())
        << "the half-made value table is rolled back";
}

TEST_F(ImportRequestTest, FileWithTickersMakesOneSeriesPerTicker)
{
    // The tickers alternate from row to row, so rows must be sorted out by the Ticker column and
    // not by position. Each series should end up with its own two dates.
    importFiles({writeFile("quotes.csv", "Ticker,Date,Close\nAAA,01/02/2003,1\nBBB,01/02/2003,2\n"
                                         "AAA,01/03/2003,1.5\nBBB,01/03/2003,2.5\n")},
                false);
    EXPECT_EQ(
        rows("SELECT round([Date]), [Close] FROM [Data Series:" + std::to_string(seriesId("AAA")) + "] ORDER BY 1"),
        "37623.0|1.0\n37624.0|1.5\n");
    EXPECT_EQ(
        rows("SELECT round([Date]), [Close] FROM [Data Series:" + std::to_string(seriesId("BBB")) + "] ORDER BY 1"),
        "37623.0|2.0\n37624.0|2.5\n");
}

} // namespace

namespace {

TEST_F(ImportRequestTest, JumpAtTheSeamGivesOneSplitNotice)
{
    importFiles({writeFile("ibm.txt", "Date,Open,Close,Volume\n01/02/2003,100,100,10\n01/03/2003,100,100,10\n")},
                false);
    // Clearing here leaves only the messages of the second import to be counted.
    m_services.ClearMessages();
    // The old series closes at 100 on 3 January and the new rows open at 50 on 6 January, a ratio
    // of 2, hence "2-for-1". The notice names the last old bar, and the small moves within the new
    // rows must not add a second one.
    importFiles({writeFile("ibm.txt", "Date,Open,Close,Volume\n01/06/2003,50,51,10\n01/07/2003,51,52,10\n")}, false);
    std::vector<std::string> splits;
    for (const auto& m : m_services.Messages())
        if (m.text.rfind("Split: ", 0) == 0) {
            splits.push_back(m.text);
            EXPECT_EQ(m.type, foundation::kMessageWarning);
            EXPECT_EQ(m.flags, 0x20000);
            EXPECT_EQ(m.dataId, seriesId("IBM"));
        }
    ASSERT_EQ(splits.size(), 1u) << ::testing::PrintToString(messages());
    EXPECT_EQ(splits[0], "Split: A 2-for-1 stock split may have occurred after 01/03/2003. Double-click on this "
                         "message for more information.");
}

} // namespace

namespace {

TEST_F(ImportRequestTest, GroupUpdateReadsAChangedFileAgain)
{
    const std::string path = writeFile("msft.txt", kFirstFile);
    importFiles({path}, false);
    const long id = seriesId("MSFT");
    // The temporary stream is closed at the end of this statement, so the added row is on disk
    // before the file's time is changed.
    std::ofstream(path, std::ios::app) << "01/07/2003,11,12,10,11.5,700\n";
    // Moving the time five seconds forward makes the change visible even if the append falls
    // within the file system's time resolution of the first write.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));

    CImportRequest request(1, &m_db);
    bool skipped = true, unchanged = true;
    // No file is named here: the update finds the path from what the earlier import stored for the
    // group's series.
    ASSERT_TRUE(request.CreateForGroupUpdate(true, 0));
    ASSERT_EQ(request.GetTree()->GetChildCount(), 1);
    EXPECT_EQ(request.GetTree()->GetFirstChild()->GetText(), path);
    request.SetState(kRequestReady);
    request.Run(0);
    EXPECT_EQ(bars(id), "37623.0|10.5|1200.0\n37624.0|10.75|1500.0\n37627.0|11.125|900.0\n37628.0|11.5|700.0\n");

    CImportRequest again(1, &m_db);
    // With nothing to do the call still succeeds. It reports this through the unchanged flag and
    // an empty tree.
    ASSERT_TRUE(again.CreateGroupUpdateNodes(true, 0, skipped, unchanged));
    EXPECT_TRUE(unchanged) << "the file has not changed since";
    EXPECT_EQ(again.GetTree()->GetChildCount(), 0);
    again.SetState(kRequestFinished);
}

TEST_F(ImportRequestTest, GroupUpdateStartsDownloadsBarsBack)
{
    importFiles({writeFile("msft.txt", kFirstFile)}, false);
    const long id = seriesId("MSFT");
    // Giving the series a data source makes the group update build a data source node for it
    // instead of reading its text file again.
    m_db.Execute("UPDATE [Data] SET [Data Source ID] = 2 WHERE [Data ID] = ?", {foundation::DbValue(id)});
    const struct {
        // The offset counts stored bars, not calendar days. With bars at 37623, 37624 and 37627, 0
        // starts the day after the last bar (37628), 1 starts on the last bar (37627) and 3 on the
        // third from the end (37623); -1 starts at the first bar.
        int barsBack;
        double start; // 6 January 2003 is the last bar
    } cases[] = {{0, 37628.0}, {1, 37627.0}, {3, 37623.0}, {-1, 37623.0}};
    for (const auto& c : cases) {
        CImportRequest request(1, &m_db);
        bool skipped = false, unchanged = false;
        // This builds the nodes without running the request, so the start date can be checked
        // without any download.
        ASSERT_TRUE(request.CreateGroupUpdateNodes(true, c.barsBack, skipped, unchanged));
        const CImportDataTreeNode* top = request.GetTree()->GetFirstChild();
        ASSERT_TRUE(top && top->GetFirstChild()) << c.barsBack;
        EXPECT_EQ(top->data().kind, kSourceKindDataSource);
        EXPECT_EQ(top->GetFirstChild()->data().targetId, id);
        EXPECT_DOUBLE_EQ(top->GetFirstChild()->data().requestStart.Value(), c.start) << c.barsBack;
        request.SetState(kRequestFinished);
    }
}

} // namespace

namespace {

TEST_F(ImportRequestTest, WeeklyImportReplacesTheLastIncompleteWeek)
{
    // Fridays 3, 10 and 17 January 2003.
    importFiles({writeFile("wk.txt", "Date,Close,Volume\n01/03/2003,1,1\n01/10/2003,2,1\n")}, false);
    // The helper's type value would look for a different kind of series, so the lookup is written
    // out here with the weekly one.
    const long id = m_db.FindOrAddSeries("WK", 0x20007, false);
    ASSERT_GT(id, 0) << "weekly dates make a weekly series";
    // Overwrite is off, yet 10 January (37631) takes the new close of 99 because it is the last
    // stored week and the file goes on to 17 January. In a daily series the old bar would stay.
    importFiles({writeFile("wk.txt", "Date,Close,Volume\n01/10/2003,99,1\n01/17/2003,3,1\n")}, false);
    EXPECT_EQ(bars(id), "37624.0|1.0|1.0\n37631.0|99.0|1.0\n37638.0|3.0|1.0\n")
        << "the import reaching past the last week replaces it without being asked to overwrite";
}

class ForexLookup : public import::SymbolLookup {
public:
    std::string LookupSymbol(const std::string& ticker, short& marketType, long, long) override
    {
        // An unknown ticker gives an empty name and leaves the caller's market type as it was.
        if (ticker != "EURUSD")
            return {};
        marketType = 4;
        return "Euro / US Dollar";
    }
    // Returning false without filling in the data means that the price step checked in the test
    // cannot have come from the lookup.
    bool LookupTradingSettings(short, const std::string&, long, CUDBDataTradingData&) override { return false; }
};

TEST_F(ImportRequestTest, NewForexSeriesGetsItsPriceStepAndSpreadNotice)
{
    // The lookup is a local object installed for the whole program, so the previous one is put
    // back right after the import, before this one goes out of scope and leaves a dangling
    // pointer.
    ForexLookup lookup;
    import::SymbolLookup* previous = import::InstallSymbolLookup(&lookup);
    importFiles({writeFile("eurusd.txt", "Date,Close\n01/02/2003,1.0412\n01/03/2003,1.0437\n01/06/2003,1.0501\n")},
                false);
    import::InstallSymbolLookup(previous);
    const long id = seriesId("EURUSD");
    ASSERT_GT(id, 0);
    EXPECT_EQ(rows("SELECT [Name] FROM [Data] WHERE [Data ID] = " + std::to_string(id)), "Euro / US Dollar\n");
    EXPECT_EQ(rows("SELECT [Min Price Movement] FROM [Data Trading] WHERE [Data ID] = " + std::to_string(id)),
              "0.0001\n");
    bool notice = false;
    // The notice must match in both text and flags, but it may stand anywhere among the messages.
    for (const auto& m : m_services.Messages())
        notice = notice || (m.text == "The bid/ask spread was set to a default of 5." && m.flags == 0x80000);
    EXPECT_TRUE(notice) << ::testing::PrintToString(messages());
}

} // namespace

namespace {

TEST_F(ImportRequestTest, AnotherConnectionReadsTheWorkingCopyAgain)
{
    CImportRequest request(1, &m_db);
    ASSERT_TRUE(request.CreateForFiles({writeFile("msft.txt", kFirstFile)}, false, 0));
    // Preparing the file makes its working copy and gives the node the table name used in the
    // query below, all without running the merge.
    ASSERT_TRUE(request.PrepareTextFiles());
    CImportDataTreeNode* file = request.GetTree()->GetFirstChild();
    ASSERT_FALSE(file->GetTargetName().empty());

    CUDBDatabase other;
    other.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
    // The working copy was attached to the first connection, and SQLite attachments belong to one
    // connection. The table must therefore be attached again before the other connection can query
    // it by name.
    ASSERT_TRUE(request.ReattachTable(&other, file)) << file->GetImportTable()->GetErrorText();
    auto count = other.Connection()->Prepare("SELECT count(*) FROM \"" + file->GetTargetName() + "\"");
    ASSERT_TRUE(count->Step());
    // The three data rows are counted, without the header line.
    EXPECT_EQ(count->ColumnDouble(0), 3.0);
    // The import table is closed while the connection it was attached to is still open.
    file->CloseImportTables(true);
    other.Close();
    request.SetState(kRequestFinished);
}

} // namespace
