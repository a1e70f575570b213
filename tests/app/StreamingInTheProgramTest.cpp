// Streaming in the running program: the IQFeed source made from the profile's settings, against
// the client's fake sockets, fills a marked series; the task manager hears of the streamed bars
// and an open chart reloads them. Trader Workstation, at the address of the user settings, gets
// the market-data requests of the marked series and their cancels.

#include "AppTestFixture.h"
#include "app/AppSettings.h"
#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/services/ProgramDataDialogs.h"
#include "app/setup/ImportSetup.h"
#include "database/common/UserSettingKeys.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataNamePage.h"
#include "dialogs/data/series/DataSheet.h"
#include "feeds/IQFeedPeer.h"
#include "feeds/TwsPeer.h"
#include "feeds/ib/InteractiveBrokersSource.h"
#include "feeds/iqfeed/IQFeedSource.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"
#include "foundation/time/SystemTimeZones.h"
#include "import/manager/ImportManager.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace apptest {
namespace {

using foundation::DateTime;

constexpr long kIQFeed = 4;
constexpr long kTraderWorkstation = 9;
constexpr double kMinute = 60.0 / 86400.0;

// Runs the main thread's queue until the condition holds (other threads bring it about).
bool Eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

std::string Two(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

class StreamingInTheProgram : public StartedProgram {
protected:
    // A moment of the exchange's day as the source's clock gives it (UTC) and as the vendor
    // stamps it (the feed's zone).
    double Utc(const DateTime& exchange)
    {
        DateTime utc;
        ZoneTimeToUtc(exchange, m_zone, utc);
        return utc.Value();
    }
    DateTime Feed(const DateTime& exchange)
    {
        DateTime feed;
        UtcToZoneTime(DateTime(Utc(exchange)), CIQFeedSource::FeedZone(), feed);
        return feed;
    }
    std::string HistoryStamp(const DateTime& exchangeBarEnd)
    {
        const DateTime f = Feed(exchangeBarEnd);
        return std::to_string(f.GetYear()) + "-" + Two(f.GetMonth()) + "-" + Two(f.GetDay()) + " " + Two(f.GetHour()) +
               ":" + Two(f.GetMinute()) + ":00";
    }
    std::string Trade(const DateTime& exchange, const std::string& price, const std::string& size)
    {
        const DateTime f = Feed(exchange);
        std::vector<std::string> fields(49);
        fields[0] = "Q";
        fields[1] = "ACME";
        fields[3] = price;
        fields[7] = size;
        fields[17] = Two(f.GetHour()) + ":" + Two(f.GetMinute()) + "t";
        fields[30] = Two(f.GetMonth()) + "/" + Two(f.GetDay()) + "/" + std::to_string(f.GetYear());
        std::string line;
        for (size_t i = 0; i < fields.size(); ++i)
            line += (i ? "," : "") + fields[i];
        return line + "\n";
    }
    double Close(CUDBDatabase& db, const DateTime& key)
    {
        auto statement =
            db.Connection()->Prepare("SELECT \"Close\" FROM \"" + CUDBSeriesTable::TableNameFor(m_series, 0) +
                                     "\" WHERE abs(\"Date\" - ?) < 0.000001");
        statement->BindDouble(1, key.Value());
        return statement->Step() ? statement->ColumnDouble(0) : -1;
    }

    // A one-minute series "ACME" of the top group marked for streaming from the source.
    static long AddStreamingSeries(CUDBDatabase& db, long exchangeId, long sourceId, short marketType)
    {
        return testsupport::PortfolioBuilder(db).CreateSeries({.ticker = "ACME",
                                                               .periodFlags = foundation::kPeriodOneMinute,
                                                               .exchangeId = exchangeId,
                                                               .sourceId = sourceId,
                                                               .flags = database::SeriesRow::kFlagStreaming,
                                                               .marketType = marketType,
                                                               .groupId = database::GroupRow::kTopGroupId});
    }
    // The bars of m_series, with its first and last dates taken from them.
    void AddBars(CUDBDatabase& db, const std::vector<testsupport::PortfolioBuilder::Bar>& bars)
    {
        testsupport::PortfolioBuilder(db).AddBars(m_series, bars);
        db.UpdateSeriesDateRange(m_series, 0);
    }

    foundation::TimeZoneInformation m_zone;
    long m_series = 0;
};

TEST_F(StreamingInTheProgram, StreamedBarsReachTheSeriesTheTaskManagerAndAnOpenChart)
{
    app::COrvantaApp& app = m_program->App();
    CDatabaseManager& pool = *app.Pool();
    CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(db, nullptr);

    // The exchange's Wednesday session, in its own zone.
    const long exchangeId = db->GetDefaultExchangeId();
    CExchangeInfo exchange;
    ASSERT_TRUE(db->GetExchange(exchangeId, exchange));
    std::string display, standard;
    ASSERT_TRUE(foundation::MakeSystemTimeZoneCatalogue()->ReadEntry(exchange.m_zoneName, display, m_zone, standard));
    const DateTime wednesday(2026, 3, 4);
    const DateTime open(wednesday.Value() + exchange.m_openTimes[3].Value() -
                        std::floor(exchange.m_openTimes[3].Value()));
    const DateTime t0(open.Value() + 30 * kMinute); // half an hour into the session

    // A one-minute series with Tuesday's last bars, marked for streaming from IQFeed.
    m_series = AddStreamingSeries(*db, exchangeId, kIQFeed, 0);
    const DateTime tuesdayClose(wednesday.Value() - 1 + exchange.m_closeTimes[2].Value() -
                                std::floor(exchange.m_closeTimes[2].Value()));
    std::vector<testsupport::PortfolioBuilder::Bar> bars;
    for (int i = 3; i >= 1; --i)
        bars.push_back({.date = DateTime(tuesdayClose.Value() - i * kMinute), .close = 9.0 + i});
    AddBars(*db, bars);
    pool.ReleaseDatabase("TEST", db);
    Frame().OpenChartView(0, m_series, 0, viewmodel::kDefaultViewId);
    app::ChartWindow* chart = nullptr;
    for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
        if (auto* c = qobject_cast<app::ChartWindow*>(sub->widget()))
            chart = c;
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->View().GetDoc().GetBarCount(), 3);

    // The client's sockets: the first history command fills the gap since Tuesday, the second
    // the bar in progress when streaming began.
    std::atomic<int> replies{0};
    IQFeedPeer peer([&](const std::string&) -> std::vector<std::string> {
        const int n = replies++;
        if (n == 0)
            return {HistoryStamp(DateTime(open.Value() + kMinute)) + ",10.2,9.9,10,10.1,0,500\n" +
                        HistoryStamp(DateTime(open.Value() + 2 * kMinute)) + ",10.3,10,10.1,10.2,0,600\n",
                    "!ENDMSG!\n"};
        if (n == 1)
            return {HistoryStamp(DateTime(t0.Value() + kMinute)) + ",10.4,10.1,10.2,10.3,0,700\n!ENDMSG!\n"};
        return {"!ENDMSG!\n"};
    });
    app.GetProfile().SetString(app::kIQFeedSection, app::kIQFeedLevel1Port, std::to_string(peer.Level1Port()));
    app.GetProfile().SetString(app::kIQFeedSection, app::kIQFeedHistoryPort, std::to_string(peer.HistoryPort()));
    ASSERT_TRUE(app.Settings().SetDataSourceAccount(kIQFeed, "trader", "secret"));

    CImportManager* manager = app.Import()->Manager();
    ASSERT_NE(manager, nullptr);
    // The source lets go of the peer's sockets before the peer goes, also when a check fails.
    const std::unique_ptr<CImportManager, std::function<void(CImportManager*)>> release(manager, [](CImportManager* m) {
        m->StopStreaming(false, false);
        m->ReleaseDataSource(kIQFeed);
    });
    EXPECT_TRUE(manager->IsDataSourceInstalled(kIQFeed));
    bool failed = false;
    auto* source = dynamic_cast<CIQFeedSource*>(manager->GetDataSource(kIQFeed, true, &failed, false));
    ASSERT_NE(source, nullptr);
    std::atomic<double> now{Utc(DateTime(t0.Value() + 5.0 / 86400))};
    source->SetClock([&now] { return DateTime(now.load()); });

    Frame().UpdateCommandStates();
    ASSERT_TRUE(Frame().RunCommand(app::kCmdStreamIntradayData));
    ASSERT_TRUE(app.Import()->IsStreaming());
    ASSERT_TRUE(Eventually([&] { return peer.Level1Received() == "wACME\n"; })) << peer.Level1Received();
    feeds::StreamRecord& stream = *source->FindFeedStream(m_series);

    peer.SendLevel1(Trade(t0, "10.0", "100"));
    ASSERT_TRUE(Eventually([&] { return stream.state == feeds::kStreamSecondStage; }));
    now = Utc(DateTime(t0.Value() + kMinute + 5.0 / 86400));
    peer.SendLevel1(Trade(DateTime(t0.Value() + kMinute), "10.0", "100") +
                    Trade(DateTime(t0.Value() + kMinute), "10.5", "50"));
    peer.SendLevel1(Trade(DateTime(t0.Value() + kMinute), "9.8", "25"));
    ASSERT_TRUE(Eventually([&] { return stream.state == feeds::kStreamLive; }));
    now = Utc(DateTime(t0.Value() + 2 * kMinute + 5.0 / 86400));
    peer.SendLevel1(Trade(DateTime(t0.Value() + 2 * kMinute), "10.1", "10"));

    // The series holds the gap-fill bars and the streamed one; the task manager heard of the
    // streamed bar's cluster; the chart reloaded them.
    const auto streamedClose = [&] {
        CUDBDatabase* reader = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        const double close = reader ? Close(*reader, DateTime(t0.Value() + kMinute)) : -1;
        pool.ReleaseDatabase("TEST", reader);
        return close;
    };
    ASSERT_TRUE(Eventually([&] { return streamedClose() == 9.8; })) << streamedClose();
    ASSERT_FALSE(m_program->m_processing->Clusters().empty());
    EXPECT_EQ(m_program->m_processing->Clusters().front(), (std::array<int, 2>{foundation::kPeriodOneMinute, 4}));
    db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(db, nullptr);
    EXPECT_DOUBLE_EQ(Close(*db, DateTime(open.Value())), 10.1);
    EXPECT_DOUBLE_EQ(Close(*db, t0), 10.3);
    pool.ReleaseDatabase("TEST", db);
    EXPECT_TRUE(Eventually([&] { return chart->View().GetDoc().GetBarCount() == 7; }))
        << chart->View().GetDoc().GetBarCount();

    ASSERT_TRUE(Frame().RunCommand(app::kCmdStreamIntradayData));
    EXPECT_FALSE(app.Import()->IsStreaming());
    EXPECT_TRUE(Eventually([&] { return peer.Level1Received() == "wACME\nrACME\n"; })) << peer.Level1Received();
}

TEST_F(StreamingInTheProgram, TraderWorkstationGetsTheMarkedSeriesMarketDataAndItsCancel)
{
    app::COrvantaApp& app = m_program->App();
    CDatabaseManager& pool = *app.Pool();
    CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(db, nullptr);
    // A one-minute stock series marked for streaming from Trader Workstation, ending yesterday.
    m_series = AddStreamingSeries(*db, db->GetDefaultExchangeId(), kTraderWorkstation, 1);
    const DateTime yesterday(std::floor(DateTime::Now().Value()) - 1 + 0.5);
    AddBars(*db, {{.date = yesterday, .close = 10.0}});
    pool.ReleaseDatabase("TEST", db);

    // The workstation answers every history chunk of the gap fill with no bars and a market-data
    // request with a bid.
    TwsPeer peer([](const TwsFields& f, asio::ip::tcp::socket& s) {
        if (f.size() > 2 && f[0] == "20")
            TwsPeer::Send(s, {"17", f[1], "20260302", "20260304", "0"});
        if (f.size() > 2 && f[0] == "1")
            TwsPeer::Send(s, {"1", "6", f[2], "1", "10.5", "300", "0"});
    });
    UserSettingKeys::Set(pool, UserSettingKeys::kTwsHost, "127.0.0.1");
    UserSettingKeys::Set(pool, UserSettingKeys::kTwsPort, std::to_string(peer.Port()));
    UserSettingKeys::Set(pool, UserSettingKeys::kTwsFolder, m_work.string()); // installed: the folder exists

    CImportManager* manager = app.Import()->Manager();
    ASSERT_NE(manager, nullptr);
    const std::unique_ptr<CImportManager, std::function<void(CImportManager*)>> release(manager, [](CImportManager* m) {
        m->StopStreaming(false, false);
        m->ReleaseDataSource(kTraderWorkstation);
    });
    EXPECT_TRUE(manager->IsDataSourceInstalled(kTraderWorkstation));

    Frame().UpdateCommandStates();
    ASSERT_TRUE(Frame().RunCommand(app::kCmdStreamIntradayData));
    ASSERT_TRUE(app.Import()->IsStreaming());
    const std::string marketDataId = std::to_string(m_series + CInteractiveBrokersSource::kMarketDataIdOffset);
    ASSERT_TRUE(Eventually([&] { return !peer.Of(1).empty(); }));
    const TwsFields request = peer.Of(1).front();
    ASSERT_GE(request.size(), 10u);
    EXPECT_EQ(request[2], marketDataId);
    EXPECT_EQ(request[4], "ACME");
    EXPECT_EQ(request[5], "STK");

    // The workstation's bid reaches the series' stream.
    constexpr int kBidPrice = 18;
    EXPECT_TRUE(Eventually([&] { return manager->GetStreamingQuoteValue(m_series, kBidPrice) == 10.5; }));

    // Unmarking the series in Modify Data Series (Yes to save the pending change) stops its
    // stream: the workstation hears the cancel.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<dialogs::CDataDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto& sheet = dynamic_cast<dialogs::CDataSheet&>(dialog->GetSheet());
        QCheckBox* streaming = sheet.NamePage()->StreamingBox();
        ASSERT_TRUE(streaming->isChecked());
        streaming->click();
        dialog->OnOK();
    });
    m_program->m_dialogs->QueueAnswer(app::DialogServices::Answer::Yes);
    app.DataDialogs().RunSeriesDialog(&Frame(), m_series, 0, dialogs::CDataSheet::kPropertiesPage);
    ASSERT_TRUE(Eventually([&] { return !peer.Of(2).empty(); })) << "the unmarked series' market data is cancelled";
    EXPECT_EQ(peer.Of(2).front()[2], marketDataId);
    EXPECT_EQ(manager->GetStreamingSourceType(m_series), 0) << "the series streams no more";

    // The only streamed series gone, streaming may have ended with it; the command ends it else.
    if (app.Import()->IsStreaming()) {
        ASSERT_TRUE(Frame().RunCommand(app::kCmdStreamIntradayData));
    }
    EXPECT_FALSE(app.Import()->IsStreaming());
}

} // namespace
} // namespace apptest
