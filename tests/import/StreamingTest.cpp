// Streaming through a fake source: starting and stopping, finished bars written into the series
// (a busy series retried on the main thread), and the quote queries.

#include "ImportFixture.h"
#include "database/common/DataSourceTypes.h"

#include "foundation/numeric/MissingValue.h"
#include "import/manager/ImportManager.h"
#include "import/request/ImportRequest.h"
#include "import/source/DataSource.h"
#include "processing/MainThreadDispatcher.h"

#include <array>
#include <limits>
#include <map>

namespace {

using foundation::DateTime;
using importtest::PortfolioFixture;

// A source that fetches nothing: it records what the manager asks for and keeps the callbacks from
// Initialise(), through which a test reports bars at a moment of its choosing. The callbacks run
// on the test's own thread, so their effects can be checked as soon as the call returns.
class StreamingSource : public CDataSource {
public:
    bool IsInstalled() override { return true; }
    short Initialise(const std::string&, const std::string&, int, int, int, int,
                     const CDataSourceCallbacks& callbacks) override
    {
        m_callbacks = callbacks;
        return 0;
    }
    short Disconnect() override { return 0; }
    short RequestHistory(const CHistoryRequestArgs&) override { return 0; }
    // The pointer leads into m_histories and is valid until ProcessGapFill() erases the entry.
    // Null means there is no history for this series.
    const CHistoryRequest* FindHistory(long dataId) override
    {
        const auto it = m_histories.find(dataId);
        return it == m_histories.end() ? nullptr : &it->second;
    }
    void ProcessGapFill(long dataId) override
    {
        m_gapFills.push_back(dataId);
        m_histories.erase(dataId);
    }
    bool IsUpdateDue(const std::string&, const CExchangeWeek&, int) override { return false; }
    short RunDataUpdate() override { return 0; }
    // The record is made even when m_addCode reports a failure. It starts in state 2; a test that
    // needs a gap-fill stage sets another state afterwards. Adding the same series again replaces
    // its record and ends pointers from FindStream().
    short AddStream(const CStreamRequestArgs& request) override
    {
        m_added.push_back(request);
        m_streams[request.dataId] = std::make_unique<CStreamRecord>();
        m_streams[request.dataId]->state = 2;
        m_streams[request.dataId]->barSeconds = request.barSeconds;
        return m_addCode;
    }
    short RemoveStream(long dataId) override
    {
        m_streams.erase(dataId);
        return 0;
    }
    CStreamRecord* FindStream(long dataId) override
    {
        const auto it = m_streams.find(dataId);
        return it == m_streams.end() ? nullptr : it->second.get();
    }
    // Completes bars in the ring and reports them, as the bar timer does.
    void FinishBars(long dataId, const std::vector<CStreamBar>& bars)
    {
        // at() throws for a series without a stream, so streaming has to be started before bars
        // are finished.
        CStreamRecord& stream = *m_streams.at(dataId);
        {
            // The block ends before the callback on purpose: the callback empties the ring on this
            // same thread, and a std::mutex cannot be locked twice by one thread.
            std::lock_guard<std::mutex> lock(stream.guard);
            for (const CStreamBar& bar : bars) {
                // The first free slot lies count places after the oldest unread bar, wrapping at
                // the end. With readIndex at the last slot and one bar waiting, the next bar goes
                // to slot 0.
                stream.ring[static_cast<size_t>((stream.readIndex + stream.count) % CStreamRecord::kSlots)] = bar;
                ++stream.count;
            }
            stream.writeIndex = (stream.readIndex + stream.count) % CStreamRecord::kSlots;
        }
        m_callbacks.streamingBarDataReady(this, dataId);
    }

    short m_addCode = 0;
    std::map<long, CHistoryRequest> m_histories;
    std::vector<long> m_gapFills;
    std::vector<CStreamRequestArgs> m_added;
    std::map<long, std::unique_ptr<CStreamRecord>> m_streams;
    CDataSourceCallbacks m_callbacks;
};

class StreamingFactory : public DataSourceFactory {
public:
    std::unique_ptr<CDataSource> Create(long) override
    {
        auto source = std::make_unique<StreamingSource>();
        m_made = source.get();
        return source;
    }
    // Points to the source made last, which belongs to whoever called Create(). It is null until
    // the manager has asked for a source.
    StreamingSource* m_made = nullptr;
};

class StreamingTest : public PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_manager = std::make_unique<CImportManager>(nullptr, &m_db);
        m_manager->SetDataSourceFactory(&m_factory);
        m_manager->SetMainThreadDispatcher(&m_dispatcher);
        m_db.Execute("UPDATE [Data Sources] SET [Flags] = 2048 WHERE [Data Source ID] = 7");
    }
    void TearDown() override
    {
        // The manager was given the address of m_db, so it goes before the base fixture is taken
        // down.
        m_manager.reset();
        PortfolioFixture::TearDown();
    }
    // A manager that tells the given host what happens.
    void UseHost(ImportManagerHost& host)
    {
        // Takes the place of the manager from SetUp(), so the factory and the dispatcher have to
        // be given again. Call it before streaming is started, as the earlier manager is destroyed
        // here.
        m_manager = std::make_unique<CImportManager>(nullptr, &m_db, &host);
        m_manager->SetDataSourceFactory(&m_factory);
        m_manager->SetMainThreadDispatcher(&m_dispatcher);
    }
    // A 5-minute series of two bars, marked for streaming from the fake source.
    long markedSeries()
    {
        // The series comes from a real import: the file is written, a request is run directly
        // rather than through the manager's queue, and the stored series is then looked up by name
        // and periodicity. The update at the end ties it to source 7, whose flags SetUp() has set.
        CImportRequest request(1, &m_db);
        EXPECT_TRUE(request.CreateForFiles({writeFile("msft.txt", "Date,Time,Open,High,Low,Close,Volume\n"
                                                                  "01/02/2003,0930,10,11,9,10.5,100\n"
                                                                  "01/02/2003,0935,10.5,11,10,10.75,200\n")},
                                           false, 0));
        request.SetState(kRequestReady);
        request.Run(0);
        const long id = m_db.FindOrAddSeries("MSFT", 0x10005, false);
        EXPECT_GT(id, 0);
        m_db.Execute("UPDATE [Data] SET [Flags] = 1, [Data Source ID] = 7, [Exchange ID] = ? WHERE [Data ID] = ?",
                     {foundation::DbValue(m_db.GetDefaultExchangeId()), foundation::DbValue(id)});
        return id;
    }
    std::string bars(long id)
    {
        // Day 37623 is 2 January 2003, so each date is shown as minutes after that midnight: 09:30
        // is 9 * 60 + 30 = 570. Rounding takes out the small errors of dates kept as fractions of
        // a day.
        return rows("SELECT round(([Date] - 37623) * 1440), [Close], [Volume] FROM [Data Series:" + std::to_string(id) +
                    "] ORDER BY [Date]");
    }
    static CStreamBar bar(int minute, double close, double volume)
    {
        // The 17 seconds are there to show that stored keys fall on the whole minute. The minute
        // counts within the hour from 09:00.
        return {DateTime(2003, 1, 2, 9, minute, 17), close, close, close, close, volume, 0, true};
    }

    StreamingFactory m_factory;
    processing::QueuedMainThreadDispatcher m_dispatcher;
    std::unique_ptr<CImportManager> m_manager;
};

TEST_F(StreamingTest, NothingMarkedLeavesStreamingOff)
{
    EXPECT_FALSE(m_manager->StartStreaming(false));
    EXPECT_EQ(
        messages(foundation::kMessageWarning),
        std::vector<std::string>{"Streaming updates are not currently enabled for any data series in this portfolio."});
}

TEST_F(StreamingTest, FinishedBarsAreWrittenOldestFirstAndTheMinuteKeyEdits)
{
    const long id = markedSeries();
    m_services.ClearMessages();
    ASSERT_TRUE(m_manager->StartStreaming(false));
    StreamingSource* source = m_factory.m_made;
    ASSERT_EQ(source->m_added.size(), 1u);
    EXPECT_EQ(source->m_added[0].symbol, "MSFT");
    EXPECT_EQ(source->m_added[0].barSeconds, 300);
    EXPECT_EQ(m_manager->GetStreamingSourceType(id), kSourceHistoryServer);

    // 09:35 exists already (its row is edited), 09:40 is new; seconds are dropped from the key.
    source->FinishBars(id, {bar(35, 11.0, 300), bar(40, 12.0, 400)});
    // The row at 575 held 10.75 and 200 from the import and now has the streamed values, while 580
    // is added after it.
    EXPECT_EQ(bars(id), "570.0|10.5|100.0\n575.0|11.0|300.0\n580.0|12.0|400.0\n");
    EXPECT_EQ(source->FindStream(id)->count, 0) << "both bars are taken out of the ring";
    EXPECT_EQ(rows("SELECT round(([End Date] - 37623) * 1440) FROM [Data] WHERE [Data ID] = " + std::to_string(id)),
              "580.0\n");

    // A busy series is deferred once and written when the main thread retries it.
    m_services.refuseWrite = true;
    source->FinishBars(id, {bar(45, 13.0, 500)});
    EXPECT_EQ(m_manager->GetDeferredSeries(), std::vector<long>{id});
    EXPECT_EQ(m_dispatcher.Pending(), 1u);
    // Lifted before the queue is drained, so the retry finds the series free. Draining plays the
    // part of the main thread.
    m_services.refuseWrite = false;
    m_dispatcher.DrainAll();
    EXPECT_EQ(bars(id), "570.0|10.5|100.0\n575.0|11.0|300.0\n580.0|12.0|400.0\n585.0|13.0|500.0\n");
    EXPECT_TRUE(m_manager->GetDeferredSeries().empty());

    // Nothing has set this value on the new stream record, so the query gives the missing value
    // rather than a zero that could pass for a price.
    EXPECT_EQ(m_manager->GetStreamingQuoteValue(id, 14), foundation::kMissingValue);
    source->FindStream(id)->bid = 10.25;
    EXPECT_EQ(m_manager->GetStreamingQuoteValue(id, 18), 10.25);

    // This is the one streaming series, so stopping it ends streaming as a whole.
    EXPECT_EQ(m_manager->StopStreamingSeries(id, false, true), 0);
    EXPECT_FALSE(m_manager->IsStreaming());
    const auto info = messages(foundation::kMessageInfo);
    EXPECT_EQ(info.back(), "No current data series are marked for streaming. Streaming has been stopped.");
}

// Whatever a source lets through, a streamed bar with a value no market sends is not stored.
TEST_F(StreamingTest, BarsWithValuesNoMarketSendsAreSkipped)
{
    const long id = markedSeries();
    ASSERT_TRUE(m_manager->StartStreaming(false));
    m_services.ClearMessages();
    StreamingSource* source = m_factory.m_made;
    // The first bar has an impossible price, the second an endless volume and the third a volume
    // of twice the limit. Each is skipped with its own message, and the good bar at 09:55, minute
    // 595, is still stored: a bad bar does not cost the ones behind it.
    source->FinishBars(id, {bar(40, 1e308, 100), bar(45, 12.0, std::numeric_limits<double>::infinity()),
                            bar(50, 12.0, 2 * import::kMaxMarketValue), bar(55, 12.5, 400)});
    EXPECT_EQ(bars(id), "570.0|10.5|100.0\n575.0|10.75|200.0\n595.0|12.5|400.0\n");
    EXPECT_EQ(messages(foundation::kMessageError),
              std::vector<std::string>(3, "Streaming data buffer had a price or volume no market can have. Record was "
                                          "skipped."));
}

TEST_F(StreamingTest, SymbolInUseIsReportedAboutTheSeries)
{
    const long id = markedSeries();
    m_services.ClearMessages();
    m_db.Execute("UPDATE [Data Sources] SET [Flags] = 2048 WHERE [Data Source ID] = 7");
    // Has the source made ahead of time. If StartStreaming() were the first to create it, the test
    // would have no chance to set the failure code before AddStream() is called.
    m_manager->GetDataSource(kSourceHistoryServer, true, nullptr, true);
    m_factory.m_made->m_addCode = -10010;
    EXPECT_FALSE(m_manager->StartStreaming(false));
    bool found = false;
    for (const auto& m : m_services.Messages())
        found = found || (m.dataId == id && m.text.rfind("Symbol is already in use. Streaming of a symbol", 0) == 0);
    EXPECT_TRUE(found) << ::testing::PrintToString(messages());
    EXPECT_EQ(messages(foundation::kMessageWarning).back(),
              "Streaming stopped due to no data series starting successfully.");
}

} // namespace

namespace {

// Keeps the begin and the update notices in separate lists, so a test can check that each begun
// cluster is also ended. The last flag of an update is not recorded.
class ClusterHost : public ImportManagerHost {
public:
    void OnStreamingClusterBegins(std::int32_t periodFlags, long sourceType) override
    {
        m_begins.push_back({periodFlags, sourceType});
    }
    std::vector<std::array<long, 2>> m_begins;
    void OnStreamingClusterUpdated(std::int32_t periodFlags, long sourceType, long dataId, int stage, bool) override
    {
        m_notices.push_back({periodFlags, sourceType, dataId, stage});
    }
    std::vector<std::array<long, 4>> m_notices;
};

TEST_F(StreamingTest, StreamedBarsTellTheTaskManagerOfTheirCluster)
{
    ClusterHost host;
    UseHost(host);
    const long id = markedSeries();
    ASSERT_TRUE(m_manager->StartStreaming(false));
    StreamingSource* source = m_factory.m_made;
    // Two bars in one report make one cluster: one begin and one update at stage 0, not one for
    // each bar.
    source->FinishBars(id, {bar(40, 12.0, 400), bar(45, 13.0, 500)});
    constexpr long kFiveMinuteBars = 0x10005;
    EXPECT_EQ(host.m_begins, (std::vector<std::array<long, 2>>{{kFiveMinuteBars, kSourceHistoryServer}}));
    EXPECT_EQ(host.m_notices, (std::vector<std::array<long, 4>>{{kFiveMinuteBars, kSourceHistoryServer, id, 0}}));

    // A busy series still ends its cluster notice; its bars come with the retry.
    m_services.refuseWrite = true;
    source->FinishBars(id, {bar(50, 14.0, 600)});
    m_services.refuseWrite = false;
    m_dispatcher.DrainAll();
    // Compares the lists with each other rather than with a fixed number, so the refused write and
    // its retry may tell of their clusters in any number of pairs.
    EXPECT_EQ(host.m_begins.size(), host.m_notices.size());
    EXPECT_EQ(host.m_notices.back(), (std::array<long, 4>{kFiveMinuteBars, kSourceHistoryServer, id, 0}));
}

TEST_F(StreamingTest, GapFillBarsThatNoRequestAskedForAreImportedIntoTheStreamingSeries)
{
    ClusterHost host;
    UseHost(host);
    const long id = markedSeries();
    ASSERT_TRUE(m_manager->StartStreaming(false));
    StreamingSource* source = m_factory.m_made;
    source->FindStream(id)->state = 0; // the first gap-fill stage

    CHistoryRequest& history = source->m_histories[id];
    history.bars = {bar(40, 12.0, 400), bar(45, 13.0, 500)};
    for (CStreamBar& b : history.bars)
        b.date = DateTime(b.date.Value() - 17.0 / 86400.0); // history bars start on the minute
    // Matches the number of bars placed in the history above.
    history.received = 2;
    source->m_callbacks.historicalBarDataReady(source, id);
    EXPECT_EQ(bars(id), "570.0|10.5|100.0\n575.0|10.75|200.0\n580.0|12.0|400.0\n585.0|13.0|500.0\n")
        << ::testing::PrintToString(messages());
    EXPECT_EQ(source->m_gapFills, std::vector<long>{id}) << "the source finishes the gap fill";
    EXPECT_EQ(m_manager->QueueLength(), 0u) << "the gap fill's own request is gone";
    // These bars went in through an import request and not through the ring, so the host hears of
    // no streaming cluster.
    EXPECT_TRUE(host.m_notices.empty());

    // A gap fill that found nothing to fetch: the streaming cluster hears of the stage.
    source->m_callbacks.historicalBarDataReady(source, id);
    // ProcessGapFill() erased the history during the first report, so FindHistory() now gives
    // null. That leads to a notice at stage 1, the gap-fill stage, instead of the 0 that streamed
    // bars give.
    ASSERT_EQ(host.m_notices.size(), 1u);
    EXPECT_EQ(host.m_notices[0], (std::array<long, 4>{0x10005, kSourceHistoryServer, id, 1}));
    EXPECT_EQ(m_manager->StopStreamingSeries(id, false, true), 0);
}

} // namespace
