#include "feeds/yahoo/YahooSource.h"
#include "FakePeer.h"
#include "FeedTestSource.h"

#include "foundation/AppServices.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>

using foundation::DateTime;
using namespace feeds;

namespace {

const char* const kCsv = "Date,Open,High,Low,Close,Volume,Adj Close\n"
                         "2026-02-04,20,22,19,21,1000,21\n"
                         "03-Feb-26,20,21,19,20,900,20\n"
                         "2/2/2026,19,20,18,19,800,19\n";

std::string HttpReply(int status, const std::string& body)
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

struct Recorder {
    std::vector<std::pair<short, std::string>> notes;
    CDataSourceCallbacks Callbacks()
    {
        CDataSourceCallbacks c;
        c.streamUpdate = c.streamingBarDataReady = c.historicalBarDataReady = [](CDataSource*, long) {};
        c.requestProgress = [](long, float) {};
        c.message = [this](short code, long, const std::string&, const std::string& text) {
            notes.emplace_back(code, text);
        };
        return c;
    }
};

// Serves the given replies in turn, one per connection, and records the request lines.
struct HistoryServer {
    explicit HistoryServer(std::vector<std::string> replies)
        : peer(
              [this, replies](asio::ip::tcp::socket& s, int i) {
                  std::string body;
                  const std::string head = FakePeer::ReadRequest(s, 0, body);
                  paths.push_back(head.substr(0, head.find("\r\n")));
                  FakePeer::Write(s, replies[static_cast<size_t>(i)]);
              },
              static_cast<int>(replies.size()))
    {
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(peer.Port()) + "/"; }
    std::vector<std::string> paths;
    FakePeer peer;
};

CHistoryRequestArgs Daily(const std::string& ticker)
{
    CHistoryRequestArgs r = DailyRequest(11, DateTime(2026, 2, 2), DateTime(2026, 2, 6));
    r.ticker = ticker;
    r.exchange.zoneName = "Eastern Standard Time";
    return r;
}

} // namespace

TEST(YahooSource, HistoryUrlsCoverWholeWeeksAndMonths)
{
    CYahooSource source("https://history.example/");
    EXPECT_EQ(source.BuildHistoryUrl("ACME", kWeekly, DateTime(2008, 3, 5), DateTime(2008, 3, 12)),
              "https://history.example/table.csv?s=ACME&a=2&b=3&c=2008&d=2&e=16&f=2008&g=w&ignore=.csv");
    EXPECT_NE(source.BuildHistoryUrl("ACME", kWeekly, DateTime(2008, 3, 9), DateTime(2008, 3, 9)).find("&a=2&b=3&"),
              std::string::npos);
    EXPECT_EQ(source.BuildHistoryUrl("A&B=C", kMonthly, DateTime(2008, 2, 15), DateTime(2008, 4, 10)),
              "https://history.example/table.csv?s=A%26B%3DC&a=1&b=1&c=2008&d=3&e=30&f=2008&g=m&ignore=.csv");
}

TEST(YahooSource, CsvDatesHeadersAndTruncation)
{
    CYahooSource source("https://history.example/");
    Recorder recorder;
    ASSERT_EQ(source.Initialise("", "", 1, 1, 1, 2026, recorder.Callbacks()), kOk);
    struct Case {
        const char* field;
        int year;
    };
    for (const Case& c : {Case{"05-Mar-08", 2008}, Case{"2008-03-05", 2008}, Case{"3/5/2008", 2008},
                          Case{"05-Mar-39", 2039}, Case{"05-Mar-40", 1940}}) {
        std::vector<YahooEntry> entries;
        const std::string csv = std::string("DATE,OPEN,HIGH,LOW,CLOSE,VOLUME,ADJ CLOSE\n") + c.field + ",1,1,1,1,1,1\n";
        ASSERT_EQ(source.ReadHistoryCsv(csv, 1, "X", entries), kOk) << c.field;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].bar.date == DateTime(c.year, 3, 5)) << c.field;
    }
    std::vector<YahooEntry> entries;
    EXPECT_EQ(source.ReadHistoryCsv("Date,Open\n", 1, "X", entries), kYahooBadReply);
    EXPECT_EQ(
        source.ReadHistoryCsv("Date,Open,High,Low,Close,Volume,Adj Close\n2008-03-05,1,1,1,1,1,1", 1, "X", entries),
        kYahooBadReply); // the last line lacks its line break
    EXPECT_EQ(
        source.ReadHistoryCsv("Date,Open,High,Low,Close,Volume,Adj Close\n2008-03-05,1,-1,1,1,1,1\n", 1, "X", entries),
        kYahooBadReply);

    // The message names the date as the user writes dates (here day first).
    testsupport::FakeServices dayFirst;
    dayFirst.dateFormat = "%d/%m/%Y";
    dayFirst.timeFormat.clear();
    struct Installed {
        foundation::AppServices* previous;
        ~Installed() { foundation::InstallAppServices(previous); }
    } installed{foundation::InstallAppServices(&dayFirst)};
    entries.clear();
    ASSERT_EQ(source.ReadHistoryCsv("Date,Open,High,Low,Close,Volume,Adj Close\n"
                                    "2008-03-06,1,1,1,1,1,1\n2008-03-05,1,1,1,1,1,0.09\n2008-03-04,1,1,1,1,1,1\n",
                                    1, "X", entries),
              kOk);
    EXPECT_EQ(entries.size(), 1u);
    ASSERT_EQ(recorder.notes.size(), 1u);
    EXPECT_EQ(recorder.notes[0].first, kYahooTruncated);
    EXPECT_EQ(recorder.notes[0].second,
              "Data for 05/03/2008 and past is trucated due lack of precision while adjusting for splits.");
}

TEST(YahooSource, PricesAreAdjustedAtSplits)
{
    std::vector<YahooEntry> entries(4);
    const double closes[] = {10, 10, 40, 40}; // newest first
    const double adjusted[] = {10, 10, 20, 20};
    for (size_t i = 0; i < 4; ++i) {
        entries[i].bar.open = entries[i].bar.close = closes[i];
        entries[i].adjustedClose = adjusted[i];
    }
    CYahooSource::AdjustPrices(entries);
    EXPECT_DOUBLE_EQ(entries[0].bar.close, 20);
    EXPECT_DOUBLE_EQ(entries[1].bar.open, 20);
    EXPECT_DOUBLE_EQ(entries[2].bar.close, 40);
    EXPECT_DOUBLE_EQ(CYahooSource::SnapRatio(2.04), 2.033);
    EXPECT_DOUBLE_EQ(CYahooSource::SnapRatio(2.045), 2.05);
    EXPECT_DOUBLE_EQ(CYahooSource::SnapRatio(-0.49), -0.5);
    EXPECT_DOUBLE_EQ(CYahooSource::SnapRatio(0.01), 0.01); // snaps to 0: kept
}

TEST(YahooSource, DownloadsHistoryFromTheServer)
{
    HistoryServer server({HttpReply(200, kCsv)});
    CYahooSource source(server.Url());
    Recorder recorder;
    long ready = 0;
    CDataSourceCallbacks callbacks = recorder.Callbacks();
    callbacks.historicalBarDataReady = [&ready](CDataSource*, long id) { ready = id; };
    ASSERT_EQ(source.Initialise("", "", 1, 1, 1, 2026, callbacks), kOk);
    ASSERT_EQ(source.RequestHistory(Daily("ACME")), kOk);
    EXPECT_EQ(ready, 11);
    const CHistoryRequest* history = source.FindHistory(11);
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->received, 3);
    EXPECT_TRUE(history->bars[0].date == DateTime(2026, 2, 4));
    EXPECT_DOUBLE_EQ(history->bars[2].close, 19);
    ASSERT_EQ(server.paths.size(), 1u);
    EXPECT_EQ(server.paths[0], "GET /table.csv?s=ACME&a=1&b=2&c=2026&d=1&e=6&f=2026&g=d&ignore=.csv HTTP/1.1");
    EXPECT_EQ(source.AddStream(CStreamRequestArgs{}), kYahooNotSupported);
}

TEST(YahooSource, AnUnknownSymbolIsToldFromAServerFault)
{
    struct Case {
        std::vector<std::string> replies;
        short code;
    };
    const Case cases[] = {
        {{HttpReply(404, ""), HttpReply(200, kCsv)}, kYahooUnknownSymbol},
        {{HttpReply(404, ""), HttpReply(404, "")}, kYahooServerError},
        {{HttpReply(500, "")}, kYahooServerError},
        {{HttpReply(200, "<html>"), HttpReply(200, "<html>")}, kYahooBadReply}, // tried twice
    };
    for (const Case& c : cases) {
        HistoryServer server(c.replies);
        CYahooSource source(server.Url());
        Recorder recorder;
        ASSERT_EQ(source.Initialise("", "", 1, 1, 1, 2026, recorder.Callbacks()), kOk);
        EXPECT_EQ(source.RequestHistory(Daily("NOPE")), c.code);
        ASSERT_NE(source.FindHistory(11), nullptr); // completed all the same, without bars
        EXPECT_EQ(source.FindHistory(11)->received, 0);
    }
    CYahooSource offline("http://history.example/");
    Recorder recorder;
    EXPECT_EQ(offline.Initialise("", "", 1, 1, 1, 2026, recorder.Callbacks()), kYahooNoInternet);
}

// A bar whose close is 0, or whose price is beyond a double, says nothing about splits: the
// bars around it keep their prices, and a price no market can have never reaches the series.
TEST(YahooSource, ABarWithoutARatioLeavesTheOthersPricesAlone)
{
    std::vector<YahooEntry> entries(4);
    const double closes[] = {21, 0, 19, 18}; // newest first
    for (size_t i = 0; i < 4; ++i) {
        entries[i].bar.open = entries[i].bar.close = closes[i];
        entries[i].adjustedClose = closes[i] == 0 ? 20 : closes[i];
    }
    CYahooSource::AdjustPrices(entries);
    EXPECT_DOUBLE_EQ(entries[0].bar.close, 21);
    EXPECT_DOUBLE_EQ(entries[0].bar.open, 21);
    EXPECT_DOUBLE_EQ(entries[2].bar.close, 19);
    EXPECT_DOUBLE_EQ(entries[3].bar.close, 18);

    const std::string huge(400, '9');
    HistoryServer server({HttpReply(200, "Date,Open,High,Low,Close,Volume,Adj Close\n"
                                         "2026-02-05,20,22,19,21,1000,21\n"
                                         "2026-02-04,20," +
                                             huge + ",19,21,1000,21\n" + "2026-02-03,20,21,19,20,900,20\n")});
    CYahooSource source(server.Url());
    Recorder recorder;
    ASSERT_EQ(source.Initialise("", "", 1, 1, 1, 2026, recorder.Callbacks()), kOk);
    ASSERT_EQ(source.RequestHistory(Daily("ACME")), kOk);
    const CHistoryRequest* history = source.FindHistory(11);
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->received, 2);
    EXPECT_TRUE(history->bars[0].date == DateTime(2026, 2, 5));
    EXPECT_DOUBLE_EQ(history->bars[0].close, 21);
    EXPECT_DOUBLE_EQ(history->bars[1].close, 20);
    ASSERT_EQ(recorder.notes.size(), 1u);
    EXPECT_EQ(recorder.notes[0].first, kErrRefusedValue);
    EXPECT_EQ(recorder.notes[0].second.rfind("Yahoo sent a bar for ACME dated 02/04/2026", 0), 0u)
        << recorder.notes[0].second;
}
