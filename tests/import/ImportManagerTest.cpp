// The import manager queues file imports and runs them on its worker thread.

#include "ImportFixture.h"

#include "import/ImportServices.h"
#include "import/manager/ImportManager.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using importtest::PortfolioFixture;

class RecordingEventCodes : public import::ImportEventSink {
public:
    void FireImportEvent(int code, long, double) override { m_codes.push_back(code); }
    std::vector<int> m_codes;
};

// Holds the import worker where a queued file request's run begins (its task is added), before
// it has read anything of the file beyond what the call read, until the test opens it.
class WorkerGate {
public:
    explicit WorkerGate(importtest::GrantingServices& services) : m_services(services)
    {
        m_services.onAddTask = [this](const std::string& name) {
            if (name != "From Selected Files")
                return;
            std::unique_lock lock(m_mutex);
            m_opened.wait(lock, [this] { return m_open; });
        };
    }
    ~WorkerGate()
    {
        Open();
        m_services.onAddTask = nullptr;
    }
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }

private:
    importtest::GrantingServices& m_services;
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// One-minute bars in the form "MM/DD/YYYY,HHMM,close", 390 a day from 09:30, bar `first` onwards.
std::string minuteBars(int first, int count)
{
    using namespace std::chrono;
    constexpr int kBarsPerDay = 390;
    constexpr int kOpeningMinute = 9 * 60 + 30;
    std::string text;
    char line[48];
    for (int i = first; i < first + count; ++i) {
        const year_month_day date{sys_days{year{2001} / January / 1} + days{i / kBarsPerDay}};
        const int minute = kOpeningMinute + i % kBarsPerDay;
        std::snprintf(line, sizeof line, "%02u/%02u/%04d,%02d%02d,%d.%02d\n", static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<int>(date.year()), minute / 60, minute % 60,
                      10 + i % 7, i % 100);
        text += line;
    }
    return text;
}

class ImportManagerTest : public PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_previousSink = import::InstallImportEventSink(&m_events);
    }
    void TearDown() override
    {
        import::InstallImportEventSink(m_previousSink);
        PortfolioFixture::TearDown();
    }
    std::string closes(const std::string& ticker)
    {
        const long id = m_db.FindOrAddSeries(ticker, 0x20001, false);
        return id < 1 ? "<no series>"
                      : rows("SELECT [Close] FROM [Data Series:" + std::to_string(id) + "] ORDER BY [Date]");
    }

    // "bars|first date|last date" of the one series of the ticker; "<no series>" without one.
    std::string seriesBars(const std::string& ticker)
    {
        const std::vector<long> ids = m_db.FindSeriesIdsByTicker(ticker);
        if (ids.size() != 1)
            return "<no series>";
        return rows("SELECT count(*), round(min([Date]), 4), round(max([Date]), 4) FROM [Data Series:" +
                    std::to_string(ids[0]) + "]");
    }
    void appendTo(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary | std::ios::app) << text;
    }

    RecordingEventCodes m_events;
    import::ImportEventSink* m_previousSink = nullptr;
};

TEST_F(ImportManagerTest, QueuedFilesRunOnTheWorkerAndFinish)
{
    CImportManager manager(nullptr, &m_db);
    ASSERT_TRUE(
        manager.ImportDataFromFile(0, {writeFile("aaa.txt", "Date,Close\n01/02/2003,1\n01/03/2003,2\n")}, false, 0));
    // One lent connection serves both threads here (the program gives each thread its own).
    manager.WaitForWorker();
    ASSERT_TRUE(manager.ImportDataFromFile(0, {writeFile("bbb.txt", "Date,Close\n01/02/2003,3\n")}, false, 0))
        << ::testing::PrintToString(messages());
    manager.WaitForWorker();
    EXPECT_EQ(manager.QueueLength(), 0u);
    EXPECT_EQ(closes("AAA"), "1.0\n2.0\n") << ::testing::PrintToString(messages());
    EXPECT_EQ(closes("BBB"), "3.0\n");
    EXPECT_EQ(messages(foundation::kMessageInfo),
              (std::vector<std::string>{"aaa.txt - Import successful.", "bbb.txt - Import successful."}));
    ASSERT_FALSE(m_events.m_codes.empty());
    EXPECT_EQ(m_events.m_codes.back(), 0) << "clients learn that importing is over";
    EXPECT_TRUE(manager.Shutdown(0, false));
}

TEST_F(ImportManagerTest, RefusesWorkAfterShutdownAndBadFiles)
{
    CImportManager manager(nullptr, &m_db);
    int slept = 0;
    manager.SetSleeper([&](int) { ++slept; });
    EXPECT_FALSE(manager.ImportDataFromFile(0, {}, false, 0));
    EXPECT_FALSE(manager.ImportDataFromFile(0, {writeFile("notes.txt", "no dates here\njust words\n")}, false, 0));
    EXPECT_EQ(manager.QueueLength(), 0u);
    EXPECT_TRUE(manager.Shutdown(0, false));
    EXPECT_EQ(slept, 0) << "nothing running: no waiting";
    EXPECT_FALSE(manager.ImportDataFromFile(0, {writeFile("aaa.txt", "Date,Close\n01/02/2003,1\n")}, false, 0));
    manager.ClearShutdown();
    EXPECT_TRUE(manager.ImportDataFromFile(0, {writeFile("aaa.txt", "Date,Close\n01/02/2003,1\n")}, false, 0));
    manager.WaitForWorker();
    EXPECT_EQ(closes("AAA"), "1.0\n");
}

// Every queued import of a text file answers its caller from the file's first lines and reads the
// whole file on the import worker: a client's file into its group, a series' own file again (the
// call names the series) and a group's update from its series' last files. The file is still being
// written when the call returns: what is imported is the file as the worker finds it, all 200,000
// bars, not the 600 the call saw.
TEST_F(ImportManagerTest, AQueuedImportReturnsBeforeItsFileIsRead)
{
    constexpr int kBarsAtCall = 600;
    constexpr int kBars = 200000;
    enum class Caller { FileIntoGroup, FileIntoItsSeries, GroupUpdate };
    for (const Caller caller : {Caller::FileIntoGroup, Caller::FileIntoItsSeries, Caller::GroupUpdate}) {
        const std::string ticker = caller == Caller::FileIntoGroup       ? "GROW"
                                   : caller == Caller::FileIntoItsSeries ? "AGAIN"
                                                                         : "UPDATED";
        SCOPED_TRACE(ticker);
        const std::string path = writeFile(ticker + ".csv", "Date,Time,Close\n" + minuteBars(0, kBarsAtCall));
        long seriesId = 0;
        if (caller != Caller::FileIntoGroup) {
            // The series with the file's first bars, its last file recorded.
            CImportManager first(nullptr, &m_db);
            ASSERT_TRUE(first.ImportDataFromFile(0, {path}, false, 0));
            first.WaitForWorker();
            ASSERT_EQ(m_db.FindSeriesIdsByTicker(ticker).size(), 1u) << ::testing::PrintToString(messages());
            seriesId = m_db.FindSeriesIdsByTicker(ticker)[0];
        }
        m_services.ClearMessages();
        m_events.m_codes.clear();
        WorkerGate gate(m_services);
        CImportManager manager(nullptr, &m_db);
        const bool queued = caller == Caller::GroupUpdate ? manager.UpdateGroupData(1, true, 1)
                                                          : manager.ImportDataFromFile(0, {path}, true, seriesId);
        ASSERT_TRUE(queued) << ::testing::PrintToString(messages());
        appendTo(path, minuteBars(kBarsAtCall, kBars - kBarsAtCall));
        gate.Open();
        manager.WaitForWorker();
        EXPECT_EQ(seriesBars(ticker), std::to_string(kBars) + "|36892.3958|37404.6174\n")
            << ::testing::PrintToString(messages());
        EXPECT_TRUE(messages(foundation::kMessageError).empty()) << ::testing::PrintToString(messages());
        ASSERT_FALSE(m_events.m_codes.empty());
        EXPECT_EQ(m_events.m_codes.back(), 0);
        EXPECT_EQ(manager.QueueLength(), 0u);
    }
}

// A file whose fault only the whole pass finds (a line far below the first lines the call reads)
// was accepted by the call; its import then fails as an import fails, never as a success: the
// file's error in the messages, the failed-file event before the end of importing, no bars. Present
// from the start, or written after the call returned.
TEST_F(ImportManagerTest, AFaultOnlyTheWholePassFindsFailsTheQueuedImport)
{
    constexpr int kGoodBars = 4000;
    // A time of one digit cannot be given its colon: the working copy cannot be made.
    const std::string badLine = "07/01/2003,9,10.5\n";
    for (const bool writtenAfterTheCall : {false, true}) {
        SCOPED_TRACE(writtenAfterTheCall ? "written after the call" : "there from the start");
        m_services.ClearMessages();
        m_events.m_codes.clear();
        const std::string name = writtenAfterTheCall ? "late.csv" : "early.csv";
        const std::string path =
            writeFile(name, "Date,Time,Close\n" + minuteBars(0, kGoodBars) + (writtenAfterTheCall ? "" : badLine));
        WorkerGate gate(m_services);
        CImportManager manager(nullptr, &m_db);
        ASSERT_TRUE(manager.ImportDataFromFile(0, {path}, false, 0)) << ::testing::PrintToString(messages());
        if (writtenAfterTheCall)
            appendTo(path, badLine + minuteBars(kGoodBars, 10));
        gate.Open();
        manager.WaitForWorker();
        EXPECT_EQ(messages(foundation::kMessageError),
                  std::vector<std::string>{name + " - An error occurred processing \"" + name +
                                           "\".\n\nA working copy of the file could not be created."});
        EXPECT_TRUE(messages(foundation::kMessageInfo).empty()) << ::testing::PrintToString(messages());
        EXPECT_EQ(m_events.m_codes, (std::vector<int>{1, 0})) << "the file failed, then importing is over";
        EXPECT_EQ(seriesBars(writtenAfterTheCall ? "LATE" : "EARLY"), "<no series>");
        EXPECT_EQ(manager.QueueLength(), 0u);
    }
}

// The series of a file are known only after its whole pass on the worker; more of them than one
// request takes go on as parts of their own behind it, and every series is imported.
TEST_F(ImportManagerTest, AFileOfMoreSeriesThanARequestTakesIsImportedInParts)
{
    constexpr int kTickers = 150;
    std::string text = "Ticker,Date,Close\n";
    for (int i = 0; i < kTickers; ++i)
        text += "T" + std::to_string(i) + ",01/02/2003," + std::to_string(i) + "\nT" + std::to_string(i) +
                ",01/03/2003," + std::to_string(i + 1) + "\n";
    CImportManager manager(nullptr, &m_db);
    ASSERT_TRUE(manager.ImportDataFromFile(0, {writeFile("many.csv", text)}, false, 0));
    manager.WaitForWorker();
    for (int i = 0; i < kTickers; ++i)
        ASSERT_EQ(closes("T" + std::to_string(i)), std::to_string(i) + ".0\n" + std::to_string(i + 1) + ".0\n")
            << i << ::testing::PrintToString(messages());
    EXPECT_TRUE(messages(foundation::kMessageError).empty()) << ::testing::PrintToString(messages());
    EXPECT_EQ(manager.QueueLength(), 0u);
}

TEST_F(ImportManagerTest, LargeFileRequestIsSplitIntoParts)
{
    CImportRequest request(1, &m_db);
    request.InitializeTree();
    CImportDataTreeNode* top = request.CreateFileNode("/tmp/big.txt");
    constexpr int kNodes = 150;
    for (int i = 0; i < kNodes; ++i)
        request.CreateRequestNode(top, "T" + std::to_string(i), "", 0, 0, 0x20001, foundation::DateTime(0.0),
                                  foundation::DateTime(0.0), 0);
    ASSERT_TRUE(request.NeedsSplit());
    const auto part = request.SplitOff();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetTree()->CountCheckedById(kNodeRequest), 100);
    EXPECT_EQ(request.GetTree()->CountCheckedById(kNodeRequest), 50);
    EXPECT_EQ(part->GetTree()->GetFirstChild()->GetText(), "/tmp/big.txt");
    EXPECT_FALSE(request.NeedsSplit());
    request.SetState(kRequestFinished);
    part->SetState(kRequestFinished);
}

TEST_F(ImportManagerTest, ListMessagesComeInChunksOfTen)
{
    CImportRequest request(1, &m_db);
    std::string names;
    for (int i = 1; i <= 12; ++i)
        names += (i > 1 ? "," : "") + std::string("N") + std::to_string(i);
    request.AddListMessages("x - Cancelled import for: ", names, 12);
    const auto recorded = m_services.Messages();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].text, "x - Cancelled import for: N1,N2,N3,N4,N5,N6,N7,N8,N9,N10");
    EXPECT_EQ(recorded[0].flags, 0);
    EXPECT_EQ(recorded[1].text, "x - Cancelled import for: N11,N12");
    EXPECT_EQ(recorded[1].flags, 0x100);
}

} // namespace
