// The import manager queues file imports and runs them on its worker thread.

#include "FakeDataSource.h"
#include "ImportFixture.h"

#include "database/common/DataSourceTypes.h"

#include "import/ImportServices.h"
#include "import/manager/ImportManager.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>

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

// The queue runs empty while its last import is still ending (the event that says so is part of
// its end): the import counts as not ended until then, and not after.
TEST_F(ImportManagerTest, AnImportOutOfTheQueueCountsAsNotEndedUntilItsEndHasRun)
{
    CImportManager manager(nullptr, &m_db);
    struct AtTheQueuesEnd : import::ImportEventSink {
        CImportManager* manager = nullptr;
        std::vector<std::pair<size_t, size_t>> seen; // queue length, imports not ended
        void FireImportEvent(int code, long, double) override
        {
            if (code == import::kEventImportOver)
                seen.emplace_back(manager->QueueLength(), manager->UnendedImportCount());
        }
    } sink;
    sink.manager = &manager;
    import::InstallImportEventSink(&sink);
    ASSERT_TRUE(manager.ImportDataFromFile(0, {writeFile("aaa.txt", "Date,Close\n01/02/2003,1\n")}, false, 0));
    manager.WaitForWorker();
    import::InstallImportEventSink(&m_events);
    EXPECT_EQ(sink.seen, (std::vector<std::pair<size_t, size_t>>{{0, 1}}));
    EXPECT_EQ(manager.UnendedImportCount(), 0u);
    EXPECT_EQ(closes("AAA"), "1.0\n");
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

// Every queued import of a text file answers its caller once it has taken the file as it is: a
// client's file into its group, a series' own file again (the call names the series) and a group's
// update from its series' last files. Whatever the client does to the file after the answer
// (appends to it, removes it, rewrites or truncates it), what is imported is the file at the call:
// its 600 bars, and no error.
TEST_F(ImportManagerTest, AQueuedImportIsTheFileAsItWasAtTheCall)
{
    constexpr int kBarsAtCall = 600;
    const std::string atCall = "36892.3958|36893.541";
    enum class Caller { FileIntoGroup, FileIntoItsSeries, GroupUpdate };
    enum class After { Appended, Removed, Rewritten, Truncated };
    int row = 0;
    for (const Caller caller : {Caller::FileIntoGroup, Caller::FileIntoItsSeries, Caller::GroupUpdate})
        for (const After after : {After::Appended, After::Removed, After::Rewritten, After::Truncated}) {
            const std::string ticker = "T" + std::to_string(row++);
            SCOPED_TRACE(ticker +
                         (caller == Caller::FileIntoGroup       ? " into its group"
                          : caller == Caller::FileIntoItsSeries ? " into its series"
                                                                : " group update") +
                         (after == After::Appended    ? ", appended"
                          : after == After::Removed   ? ", removed"
                          : after == After::Rewritten ? ", rewritten"
                                                      : ", truncated"));
            const std::string path = writeFile(ticker + ".csv", "Date,Time,Close\n" + minuteBars(0, kBarsAtCall));
            long seriesId = 0;
            if (caller != Caller::FileIntoGroup) {
                // The series with an older version of the file, its last file recorded.
                writeFile(ticker + ".csv", "Date,Time,Close\n" + minuteBars(0, 10));
                CImportManager first(nullptr, &m_db);
                ASSERT_TRUE(first.ImportDataFromFile(0, {path}, false, 0));
                first.WaitForWorker();
                ASSERT_EQ(m_db.FindSeriesIdsByTicker(ticker).size(), 1u) << ::testing::PrintToString(messages());
                seriesId = m_db.FindSeriesIdsByTicker(ticker)[0];
                writeFile(ticker + ".csv", "Date,Time,Close\n" + minuteBars(0, kBarsAtCall));
            }
            m_services.ClearMessages();
            m_events.m_codes.clear();
            WorkerGate gate(m_services);
            CImportManager manager(nullptr, &m_db);
            const bool queued = caller == Caller::GroupUpdate ? manager.UpdateGroupData(1, true, 1)
                                                              : manager.ImportDataFromFile(0, {path}, true, seriesId);
            ASSERT_TRUE(queued) << ::testing::PrintToString(messages());
            switch (after) {
            case After::Appended:
                appendTo(path, minuteBars(kBarsAtCall, 5000));
                break;
            case After::Removed:
                std::filesystem::remove(path);
                break;
            case After::Rewritten:
                writeFile(ticker + ".csv", "Date,Time,Close\n" + minuteBars(20000, 50));
                break;
            case After::Truncated:
                std::filesystem::resize_file(path, 40);
                break;
            }
            gate.Open();
            manager.WaitForWorker();
            EXPECT_EQ(seriesBars(ticker), std::to_string(kBarsAtCall) + "|" + atCall + "\n")
                << ::testing::PrintToString(messages());
            EXPECT_TRUE(messages(foundation::kMessageError).empty()) << ::testing::PrintToString(messages());
            ASSERT_FALSE(m_events.m_codes.empty());
            EXPECT_EQ(m_events.m_codes.back(), 0);
            EXPECT_EQ(manager.QueueLength(), 0u);
        }
}

// The series records its file as the call took it: a file rewritten after the answer is new to the
// next group update, which brings in what the rewrite added.
TEST_F(ImportManagerTest, AFileRewrittenAfterTheCallIsNewToTheNextUpdate)
{
    const std::string path = writeFile("LATER.csv", "Date,Close\n01/02/2003,1\n01/03/2003,2\n");
    {
        WorkerGate gate(m_services);
        CImportManager manager(nullptr, &m_db);
        ASSERT_TRUE(manager.ImportDataFromFile(0, {path}, false, 0));
        writeFile("LATER.csv", "Date,Close\n01/02/2003,1\n01/03/2003,2\n01/06/2003,3\n");
        // Later than the file at the call, however coarse the file system's clock.
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(10));
        gate.Open();
        manager.WaitForWorker();
    }
    ASSERT_EQ(closes("LATER"), "1.0\n2.0\n") << ::testing::PrintToString(messages());
    CImportManager manager(nullptr, &m_db);
    ASSERT_TRUE(manager.UpdateGroupData(1, true, 0)) << ::testing::PrintToString(messages());
    manager.WaitForWorker();
    EXPECT_EQ(closes("LATER"), "1.0\n2.0\n3.0\n") << ::testing::PrintToString(messages());
}

// A client's file that is gone before the call is refused by the call, named as the client named it.
TEST_F(ImportManagerTest, AFileGoneBeforeTheCallIsRefusedByName)
{
    CImportManager manager(nullptr, &m_db);
    std::string refusal;
    EXPECT_FALSE(manager.ImportDataFromFile(0, {(m_dir / "source" / "GONE.csv").string()}, false, 0, &refusal));
    EXPECT_EQ(refusal, "GONE.csv - The file could not be opened.");
    EXPECT_EQ(manager.QueueLength(), 0u);
}

// A file whose fault only the whole pass finds (a line far below the first lines the call reads)
// was accepted by the call; its import then fails as an import fails, never as a success: the
// file's error in the messages, naming the file, the failed-file event before the end of
// importing, no bars. The same line written after the call is no part of what was taken: the file
// as it was is imported.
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
        if (writtenAfterTheCall) {
            EXPECT_TRUE(messages(foundation::kMessageError).empty()) << ::testing::PrintToString(messages());
            EXPECT_EQ(messages(foundation::kMessageInfo), std::vector<std::string>{name + " - Import successful."});
            EXPECT_EQ(seriesBars("LATE"), std::to_string(kGoodBars) + "|36892.3958|36902.4646\n");
        } else {
            EXPECT_EQ(messages(foundation::kMessageError),
                      std::vector<std::string>{name + " - An error occurred processing \"" + name +
                                               "\".\n\nA working copy of the file could not be created."});
            EXPECT_TRUE(messages(foundation::kMessageInfo).empty()) << ::testing::PrintToString(messages());
            EXPECT_EQ(m_events.m_codes, (std::vector<int>{1, 0})) << "the file failed, then importing is over";
            EXPECT_EQ(seriesBars("EARLY"), "<no series>");
        }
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

// Every reason a queued request is split, for a client's files and for a group's update from its
// series' last files, with one series and with more than one request takes: a file's whole pass
// goes with its node into whichever part imports it. Each row checks the bars of every series
// against its file, that each file is named in one message only (a file whose series were divided
// among parts too) and that no part ran without its file's pass ("Internal table not set.").
enum class SplitCall { ImportFiles, UpdateData };
enum class SplitFiles { OneOfManyTickers, OneForEachSeries };
struct SplitRow {
    SplitCall call;
    SplitFiles files;
    int series;            // 1, or more than one request takes
    bool withSourceSeries; // a series of the group updated from a data source: mixed sources
};

std::string PrintSplitRow(const ::testing::TestParamInfo<SplitRow>& info)
{
    const SplitRow& row = info.param;
    return std::string(row.call == SplitCall::ImportFiles ? "ImportFiles" : "UpdateData") +
           (row.files == SplitFiles::OneOfManyTickers ? "OneFileOfTickers" : "FileForEachSeries") +
           std::to_string(row.series) + (row.withSourceSeries ? "AndASourceSeries" : "");
}

class SplitRequestTest : public ImportManagerTest, public ::testing::WithParamInterface<SplitRow> {
protected:
    static std::string ticker(int i)
    {
        char text[8];
        std::snprintf(text, sizeof text, "S%03d", i);
        return text;
    }
    static int close(int i, int day) { return i * 10 + day; }
    static std::string date(int day) { return "01/0" + std::to_string(day + 2) + "/2003"; }
    // The files of the row with the bars of `days` days.
    std::vector<std::string> writeFiles(const SplitRow& row, int days)
    {
        std::vector<std::string> paths;
        if (row.files == SplitFiles::OneOfManyTickers) {
            std::string text = "Ticker,Date,Close\n";
            for (int day = 0; day < days; ++day)
                for (int i = 1; i <= row.series; ++i)
                    text += ticker(i) + "," + date(day) + "," + std::to_string(close(i, day)) + "\n";
            paths.push_back(writeFile("shared.csv", text));
        } else {
            for (int i = 1; i <= row.series; ++i) {
                std::string text = "Date,Close\n";
                for (int day = 0; day < days; ++day)
                    text += date(day) + "," + std::to_string(close(i, day)) + "\n";
                paths.push_back(writeFile(ticker(i) + ".csv", text));
            }
        }
        return paths;
    }
    std::string expectedCloses(int i, int days)
    {
        std::string text;
        for (int day = 0; day < days; ++day)
            text += std::to_string(close(i, day)) + ".0\n";
        return text;
    }
};

TEST_P(SplitRequestTest, EveryFileIsImportedFromItsPassAndToldOnce)
{
    const SplitRow row = GetParam();
    const bool update = row.call == SplitCall::UpdateData;
    std::vector<std::string> paths = writeFiles(row, 2);
    importtest::FakeFactory factory;
    if (update) {
        // The series as an earlier import made them, each with its last file recorded; the file
        // then gains a day.
        CImportManager first(nullptr, &m_db);
        ASSERT_TRUE(first.ImportDataFromFile(0, paths, false, 0)) << ::testing::PrintToString(messages());
        first.WaitForWorker();
        if (row.withSourceSeries) {
            CImportManager source(nullptr, &m_db);
            ASSERT_TRUE(source.ImportDataFromFile(0, {writeFile("SRC.csv", "Date,Close\n01/02/2003,1\n01/03/2003,2\n")},
                                                  false, 0));
            source.WaitForWorker();
            ASSERT_EQ(m_db.FindSeriesIdsByTicker("SRC").size(), 1u);
            m_db.Execute("UPDATE [Data] SET [Data Source ID] = ? WHERE [Data ID] = ?",
                         {foundation::DbValue(static_cast<long>(kSourceHistoryServer)),
                          foundation::DbValue(m_db.FindSeriesIdsByTicker("SRC")[0])});
        }
        ASSERT_TRUE(messages(foundation::kMessageError).empty()) << ::testing::PrintToString(messages());
        paths = writeFiles(row, 3);
        m_services.ClearMessages();
    }
    {
        CImportManager manager(nullptr, &m_db);
        manager.SetDataSourceFactory(&factory);
        ASSERT_TRUE(update ? manager.UpdateGroupData(1, true, 1) : manager.ImportDataFromFile(0, paths, false, 0))
            << ::testing::PrintToString(messages());
        manager.WaitForWorker();
        if (row.withSourceSeries) {
            importtest::FakeSource* source = factory.m_made[kSourceHistoryServer];
            ASSERT_NE(source, nullptr);
            ASSERT_EQ(source->m_requests.size(), 1u);
            source->Deliver(source->m_requests[0].dataId,
                            {{foundation::DateTime(2003, 1, 3), 77}, {foundation::DateTime(2003, 1, 6), 78}});
            manager.WaitForWorker();
            EXPECT_EQ(closes("SRC"), "1.0\n77.0\n78.0\n");
        }
        EXPECT_EQ(manager.QueueLength(), 0u);
    }
    const int days = update ? 3 : 2;
    for (int i = 1; i <= row.series; ++i)
        ASSERT_EQ(closes(ticker(i)), expectedCloses(i, days)) << ticker(i) << ::testing::PrintToString(messages());
    const std::vector<std::string> all = messages();
    EXPECT_TRUE(messages(foundation::kMessageError).empty()) << ::testing::PrintToString(all);
    for (const std::string& text : all)
        EXPECT_EQ(text.find("Internal table not set."), std::string::npos) << text;
    for (const std::string& path : paths) {
        const std::string name = std::filesystem::path(path).filename().string();
        int told = 0;
        for (const std::string& text : all)
            told += text.find(name) != std::string::npos ? 1 : 0;
        EXPECT_EQ(told, 1) << name << " " << ::testing::PrintToString(all);
    }
    if (row.withSourceSeries) {
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [](const std::string& text) { return text.rfind("Yahoo Finance - ", 0) == 0; }),
                  1)
            << ::testing::PrintToString(all);
    }
}

constexpr int kMoreThanARequestTakes = 150;

INSTANTIATE_TEST_SUITE_P(
    EveryReason, SplitRequestTest,
    ::testing::Values(SplitRow{SplitCall::ImportFiles, SplitFiles::OneOfManyTickers, 1, false},
                      SplitRow{SplitCall::ImportFiles, SplitFiles::OneOfManyTickers, kMoreThanARequestTakes, false},
                      SplitRow{SplitCall::ImportFiles, SplitFiles::OneForEachSeries, 1, false},
                      SplitRow{SplitCall::ImportFiles, SplitFiles::OneForEachSeries, kMoreThanARequestTakes, false},
                      SplitRow{SplitCall::UpdateData, SplitFiles::OneOfManyTickers, 1, false},
                      SplitRow{SplitCall::UpdateData, SplitFiles::OneOfManyTickers, kMoreThanARequestTakes, false},
                      SplitRow{SplitCall::UpdateData, SplitFiles::OneForEachSeries, 1, false},
                      SplitRow{SplitCall::UpdateData, SplitFiles::OneForEachSeries, kMoreThanARequestTakes, false},
                      SplitRow{SplitCall::UpdateData, SplitFiles::OneOfManyTickers, 1, true},
                      SplitRow{SplitCall::UpdateData, SplitFiles::OneOfManyTickers, kMoreThanARequestTakes, true},
                      SplitRow{SplitCall::UpdateData, SplitFiles::OneForEachSeries, 1, true},
                      SplitRow{SplitCall::UpdateData, SplitFiles::OneForEachSeries, kMoreThanARequestTakes, true}),
    PrintSplitRow);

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
