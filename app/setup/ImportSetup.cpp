#include "app/setup/ImportSetup.h"

#include "app/AppSettings.h"
#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"
#include "app/platform/Profile.h"
#include "app/platform/QtMainThreadDispatcher.h"
#include "app/services/AppDataSources.h"
#include "app/services/AppGroupChooser.h"
#include "app/services/ProgramDataDialogs.h"
#include "app/services/ProgramSettings.h"
#include "app/services/ShellServices.h"
#include "database/common/ChangeFlags.h"
#include "database/common/DataSourceTypes.h"
#include "database/common/UserSettingKeys.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/symboldb/TDBDatabase.h"
#include "database/symboldb/TDBForexSet.h"
#include "database/symboldb/TDBFuturesSet.h"
#include "database/symboldb/TDBSymbolSourceGroupDefinitionsSet.h"
#include "database/symboldb/TDBSymbolSourcesSet.h"
#include "database/symboldb/TDBSymbolsSet.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/data/exchanges/SourceSelectionDialog.h"
#include "dialogs/import/ImportSheet.h"
#include "feeds/esignal/ESignalSource.h"
#include "feeds/ib/InteractiveBrokersSource.h"
#include "feeds/iqfeed/IQFeedSource.h"
#include "feeds/prophet/ProphetSource.h"
#include "feeds/quotesplus/QuotesPlusSource.h"
#include "feeds/yahoo/YahooSource.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"
#include "import/ImportServices.h"
#include "import/manager/ImportManager.h"
#include "import/request/ImportRequest.h"
#include "processing/MainThreadDispatcher.h"
#include "processing/messages/MessageManager.h"
#include "processing/services/NotificationCenter.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <mutex>

namespace app {

namespace {

constexpr std::int32_t kSourceStreams = 0x800;

// The symbol database's names and trading settings, acquired for each look-up (the import asks
// from its worker as well as from the wizard).
class ProgramSymbolLookup : public import::SymbolLookup {
public:
    explicit ProgramSymbolLookup(CDatabaseManager& pool) : m_pool(pool) {}

    std::string LookupSymbol(const std::string& ticker, short& marketType, long exchangeId, long dataSourceId) override
    {
        long symbolSourceGroup = 0;
        if (exchangeId > 0) {
            if (CUDBDatabase* portfolio = m_pool.AcquirePortfolioDatabase("IS:LS", kAcquireCloseOnRelease)) {
                CExchangeInfo exchange;
                if (portfolio->GetExchange(exchangeId, exchange))
                    symbolSourceGroup = exchange.m_symbolSourceGroupId;
                m_pool.ReleaseDatabase("IS:LS", portfolio);
            }
        }
        CTDBDatabase* symbols = m_pool.AcquireSymbolDatabase("IS:LS", kAcquireCloseOnRelease);
        if (!symbols)
            return {};
        std::string name = symbols->LookupSymbolName(ticker, marketType, symbolSourceGroup, dataSourceId);
        m_pool.ReleaseDatabase("IS:LS", symbols);
        return name;
    }
    bool LookupTradingSettings(short marketType, const std::string& ticker, long dataSourceId,
                               CUDBDataTradingData& settings) override
    {
        CTDBDatabase* symbols = m_pool.AcquireSymbolDatabase("IS:LTS", kAcquireCloseOnRelease);
        if (!symbols)
            return false;
        const bool found = symbols->LookupTradingSettings(marketType, ticker, dataSourceId, settings);
        m_pool.ReleaseDatabase("IS:LTS", symbols);
        return found;
    }

private:
    CDatabaseManager& m_pool;
};

// The import's automation events, handed to whoever listens.
class ProgramImportEvents : public import::ImportEventSink {
public:
    void FireImportEvent(int code, long dataId, double date) override
    {
        ImportSetup::EventForwarder forwarder;
        {
            std::lock_guard lock(m_lock);
            forwarder = m_forwarder;
        }
        if (forwarder)
            forwarder(code, dataId, date);
    }
    void SetForwarder(ImportSetup::EventForwarder forwarder)
    {
        std::lock_guard lock(m_lock);
        m_forwarder = std::move(forwarder);
    }

private:
    std::mutex m_lock;
    ImportSetup::EventForwarder m_forwarder;
};

// Every row of a symbol-database set, each made into what the wizard lists; a failing read is
// reported and keeps the rows read before it.
template <typename Set, typename Make> auto ReadAll(Set& set, Make make)
{
    std::vector<decltype(make(set))> rows;
    foundation::Guarded([&] {
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            rows.push_back(make(set));
    });
    return rows;
}

// The symbol database as the wizard's symbol page browses it, held for as long as the page lives.
// A failing read is reported and keeps the rows read before it.
class ProgramSymbolCatalog : public dialogs::ImportSymbolCatalog {
public:
    ProgramSymbolCatalog(CDatabaseManager& pool, CTDBDatabase* symbols) : m_pool(pool), m_symbols(symbols) {}
    ~ProgramSymbolCatalog() override { m_pool.ReleaseDatabase(kOwnerTag, m_symbols); }
    ProgramSymbolCatalog(const ProgramSymbolCatalog&) = delete;
    ProgramSymbolCatalog& operator=(const ProgramSymbolCatalog&) = delete;

    static std::unique_ptr<dialogs::ImportSymbolCatalog> Open(CDatabaseManager& pool)
    {
        CTDBDatabase* symbols = pool.AcquireSymbolDatabase(kOwnerTag);
        if (symbols && !symbols->IsOpen()) {
            pool.ReleaseDatabase(kOwnerTag, symbols);
            symbols = nullptr;
        }
        return symbols ? std::make_unique<ProgramSymbolCatalog>(pool, symbols) : nullptr;
    }

    std::vector<std::string> ForexCurrencies() override
    {
        CTDBForexSet set(m_symbols);
        set.SetSortOrder(CTDBForexSet::kSymbol);
        return ReadAll(set, [](const CTDBForexSet& row) { return row.m_symbol; });
    }
    std::vector<Entry> ForexPairs() override
    {
        CTDBForexSet set(m_symbols);
        set.SetSortOrder(CTDBForexSet::kName);
        return ReadAll(set, [](const CTDBForexSet& row) { return Entry{row.m_name, row.m_symbol, row.m_asUsd != 0}; });
    }
    std::vector<Entry> Futures() override
    {
        CTDBFuturesSet set(m_symbols);
        set.SetSortOrder(CTDBFuturesSet::kSymbol);
        return ReadAll(set, [](const CTDBFuturesSet& row) { return Entry{row.m_name, row.m_symbol, false}; });
    }
    std::vector<Entry> Securities(short type, char letter, const std::vector<long>& sourceIds) override
    {
        CTDBSymbolsSet set(m_symbols);
        set.SetBrowseFilter(type, letter, sourceIds);
        set.SetSortOrder(CTDBSymbolsSet::kName);
        return ReadAll(set, [](const CTDBSymbolsSet& row) { return Entry{row.m_name, row.m_symbol, false}; });
    }
    std::vector<long> SymbolSources(long symbolSourceGroupId, long dataSourceType) override
    {
        std::vector<long> ids;
        foundation::Guarded([&] {
            CTDBSymbolSourceGroupDefinitionsSet members(m_symbols);
            members.SetFilterEquals(CTDBSymbolSourceGroupDefinitionsSet::kSymbolSourceGroupId,
                                    foundation::DbValue(symbolSourceGroupId));
            members.Open(kScan);
            for (; !members.IsEOF(); members.MoveNext()) {
                const long id = members.m_symbolSourceId;
                if (dataSourceType == 0) {
                    ids.push_back(id);
                    continue;
                }
                CTDBSymbolSourcesSet source(m_symbols);
                source.SetFilterEquals(CTDBSymbolSourcesSet::kSymbolSourceId, foundation::DbValue(id));
                source.Open(kFirstRowReadOnly);
                if (!source.IsEOF() && (source.m_dataSource == 0 || source.m_dataSource == dataSourceType))
                    ids.push_back(id);
            }
        });
        return ids;
    }

private:
    static constexpr const char* kOwnerTag = "IS:SC";
    CDatabaseManager& m_pool;
    CTDBDatabase* m_symbols;
};

// A port of the profile: 1 to 65535; false for anything else.
bool ReadPort(const Profile& profile, const char* name, std::uint16_t& port)
{
    const std::string text = profile.GetString(kIQFeedSection, name, std::to_string(port));
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// The source objects of the vendors the program downloads from: the history server (type 7), at
// the address of its setting, the IQFeed client (type 4) at the sockets of its profile section,
// Quotes Plus (type 5) and eSignal (type 3), never installed here (their vendor libraries exist
// only for Windows), Prophet (type 2), at the server addresses of its profile section with the
// access token of the keyring, and Trader Workstation (type 9) where its settings say.
class ProgramDataSources : public DataSourceFactory {
public:
    ProgramDataSources(COrvantaApp& app, CDatabaseManager& pool) : m_app(app), m_pool(pool) {}

    std::unique_ptr<CDataSource> Create(long type) override
    {
        if (type == kSourceHistoryServer)
            return std::make_unique<CYahooSource>(UserSettingKeys::Get(m_pool, UserSettingKeys::kHistoryServer));
        if (type == kSourceIQFeed) {
            feeds::IQFeedSettings settings;
            settings.level1Host = m_app.GetProfile().GetString(kIQFeedSection, kIQFeedLevel1Host, settings.level1Host);
            settings.historyHost =
                m_app.GetProfile().GetString(kIQFeedSection, kIQFeedHistoryHost, settings.historyHost);
            settings.registrationKey = m_app.GetProfile().GetString(kIQFeedSection, kIQFeedRegistrationKey);
            if (!ReadPort(m_app.GetProfile(), kIQFeedLevel1Port, settings.level1Port) ||
                !ReadPort(m_app.GetProfile(), kIQFeedHistoryPort, settings.historyPort)) {
                foundation::App().AddMessage(foundation::kSourceImport,
                                             "The IQFeed port settings are not numbers from 1 to 65535.",
                                             foundation::kMessageError);
                return nullptr;
            }
            return std::make_unique<CIQFeedSource>(std::move(settings));
        }
        // Its vendor's reading library exists only for Windows: the source says it is not installed.
        if (type == kSourceQuotesPlus)
            return std::make_unique<CQuotesPlusSource>();
        if (type == kSourceProphet) {
            const Profile& profile = m_app.GetProfile();
            feeds::ProphetSettings settings;
            settings.loginUrl = profile.GetString(kProphetSection, kProphetLoginServer);
            settings.dataUrl = profile.GetString(kProphetSection, kProphetDataServer);
            settings.streamingUrl = profile.GetString(kProphetSection, kProphetStreamingServer);
            // Read when the source signs in, not whenever the program asks whether it is installed.
            settings.accessToken = [&app = m_app] { return app.Settings().GetVendorToken(kProphetTokenName); };
            settings.streaming.logPath = m_app.GetWorkDirectory() + "prophet.log";
            return std::make_unique<CProphetSource>(std::move(settings));
        }
        if (type == kSourceInteractiveBrokers)
            return std::make_unique<CInteractiveBrokersSource>(TwsSettings());
        if (type == kSourceESignal) // its vendor library exists only for Windows: not installed
            return std::make_unique<CESignalSource>(nullptr, nullptr);
        return nullptr;
    }

private:
    feeds::IbSettings TwsSettings() const
    {
        feeds::IbSettings settings;
        settings.host = UserSettingKeys::Get(m_pool, UserSettingKeys::kTwsHost);
        const int port = UserSettingKeys::GetInt(m_pool, UserSettingKeys::kTwsPort);
        if (port > 0 && port <= 65535)
            settings.port = static_cast<unsigned short>(port);
        settings.clientId = std::max(0, UserSettingKeys::GetInt(m_pool, UserSettingKeys::kTwsClientId));
        settings.jtsPath = UserSettingKeys::Get(m_pool, UserSettingKeys::kTwsFolder);
        if (settings.jtsPath.empty())
            if (const char* home = std::getenv("HOME"))
                settings.jtsPath = std::string(home) + "/Jts";
        return settings;
    }

    COrvantaApp& m_app;
    CDatabaseManager& m_pool;
};

// The wizard's settings are the program-wide user settings of the function database, its data
// sources the import manager's, its group chooser the program's.
class ProgramWizardServices : public dialogs::ImportWizardServices,
                              public ProgramSettings,
                              public AppDataSources,
                              public AppGroupChooser {
public:
    ProgramWizardServices(COrvantaApp& app, CDatabaseManager& pool)
        : ProgramSettings(app), AppDataSources(app), AppGroupChooser(app), m_pool(pool)
    {
    }

    std::unique_ptr<dialogs::ImportSymbolCatalog> OpenSymbolCatalog() override
    {
        return ProgramSymbolCatalog::Open(m_pool);
    }
    dialogs::DataDialogHost* DataDialogs() override { return m_dataDialogs; }
    void SetDataDialogs(dialogs::DataDialogHost* host) { m_dataDialogs = host; }

private:
    CDatabaseManager& m_pool;
    dialogs::DataDialogHost* m_dataDialogs = nullptr;
};

// The program as the import manager's host: the frame's timer and the boxes of the main thread.
class ProgramImportHost : public ImportManagerHost {
public:
    ProgramImportHost(COrvantaApp& app, ProgramWizardServices& wizard) : m_app(app), m_wizard(wizard) {}

    // The group selected in the portfolio pane (0 when there is none: the first group).
    long GetSelectedGroup() override
    {
        CMainFrame* frame = frameOnMainThread();
        return frame ? frame->GetCurrentSelection(true).groupId : 0;
    }

    void StartImportTimer() override
    {
        if (CMainFrame* frame = frameOnMainThread()) {
            frame->StartImportTimer();
            return;
        }
        // From a worker: the frame starts it on the main thread.
        postToMainThread([](COrvantaApp& app) {
            if (CMainFrame* frame = app.Frame())
                frame->StartImportTimer();
        });
    }
    void StopImportTimer() override
    {
        if (CMainFrame* frame = frameOnMainThread()) {
            frame->KillImportTimer();
            return;
        }
        // From a worker (a request ended there): the frame stops it on the main thread, unless
        // the manager has wanted it again meanwhile.
        postToMainThread([](COrvantaApp& app) {
            CMainFrame* frame = app.Frame();
            ImportSetup* import = app.Import();
            if (frame && !(import && import->Existing() && import->Existing()->IsImportTimerWanted()))
                frame->KillImportTimer();
        });
    }
    int RunImportWizard(CImportRequest& request) override
    {
        CMainFrame* frame = frameOnMainThread();
        if (!frame)
            return -1;
        dialogs::CImportSheet sheet(frame, &request, m_app.Dialogs(), &m_wizard);
        return sheet.exec() == QDialog::Accepted ? 1 : 2;
    }
    TickerQuestion GetTickerQuestion() override
    {
        return [this](const std::string& fileName) {
            // Off the main thread there is no window to ask in: matching series only.
            CMainFrame* frame = frameOnMainThread();
            if (!frame)
                return true;
            return m_app.Dialogs().AskYesNo(frame, "Multiple Tickers In File",
                                            "\"" + fileName +
                                                "\" contains multiple ticker symbols.\n\n"
                                                "Would you like to use this file to update only\n"
                                                "the matching ticker symbols in the target group?");
        };
    }

    void OnStreamingClusterBegins(std::int32_t periodFlags, long sourceType) override
    {
        m_app.Processing().BeginStreamingCluster(periodFlags, static_cast<int>(sourceType));
    }
    void OnStreamingClusterUpdated(std::int32_t periodFlags, long sourceType, long dataId, int stage,
                                   bool notCurrent) override
    {
        m_app.Processing().EndStreamingClusterSeries(periodFlags, static_cast<int>(sourceType), dataId, stage,
                                                     notCurrent);
    }

    // On the main thread, after the manager took a stream's update: the panes' tick display and
    // the open charts.
    void OnStreamUpdate(long dataId, int bits) override
    {
        if (CMainFrame* frame = frameOnMainThread())
            frame->OnFrameMessage(kFrameStreamUpdate, dataId, bits);
    }
    // Streamed bars were written (on a source's thread): the chart windows hear of it on the main
    // thread, where their list is kept, and reload what changed.
    void OnStreamedBars(long dataId, foundation::DateTime first, foundation::DateTime last) override
    {
        (void)first, (void)last;
        postToMainThread([dataId](COrvantaApp& app) {
            if (CMainFrame* frame = app.Frame()) {
                frame->NotifySeriesChanged({.dataId = dataId, .flags = kChangeValues});
                frame->PostFrameMessage(kFrameApplyPendingUpdates, 0, 0);
            }
        });
    }

private:
    CMainFrame* frameOnMainThread() { return QtMainThreadDispatcher::IsMainThread() ? m_app.Frame() : nullptr; }
    // Work for the main thread, dropped when this host (and with it the program) has gone by the
    // time the main thread gets to it.
    void postToMainThread(std::function<void(COrvantaApp&)> work)
    {
        COrvantaApp::PostToMainThread([&app = m_app, alive = std::weak_ptr<int>(m_alive), work = std::move(work)] {
            if (alive.lock())
                work(app);
        });
    }

    COrvantaApp& m_app;
    ProgramWizardServices& m_wizard;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace

struct ImportSetup::Parts {
    Parts(COrvantaApp& app, CDatabaseManager& pool)
        : lookup(pool), sources(app, pool), wizard(app, pool), host(app, wizard)
    {
        wizard.SetDataDialogs(&app.DataDialogs());
    }

    ProgramSymbolLookup lookup;
    ProgramDataSources sources;
    ProgramImportEvents events;
    ProgramWizardServices wizard;
    ProgramImportHost host;
    import::SymbolLookup* previousLookup = nullptr;
    import::ImportEventSink* previousEvents = nullptr;
};

// The import manager's place among the program's change listeners: a streamed series that is
// unmarked, deleted or given another source stops or restarts its stream. Notices come on any
// thread; the manager's streams are started and stopped on the main thread.
class ImportSetup::SeriesListener : public processing::ChangeListener {
public:
    explicit SeriesListener(ImportSetup& setup) : m_setup(setup) {}

    void OnSeriesChanged(const foundation::SeriesNotice& notice) override
    {
        if (notice.dataId <= 0)
            return;
        m_setup.m_dispatcher.Post([this, alive = std::weak_ptr<int>(m_alive), notice] {
            if (alive.expired())
                return;
            if (CImportManager* manager = m_setup.Existing())
                manager->OnSeriesChanged(notice);
        });
    }

private:
    ImportSetup& m_setup;
    // Posted calls that arrive after the listener went find it expired.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

ImportSetup::ImportSetup(COrvantaApp& app, CDatabaseManager& pool, processing::MainThreadDispatcher& dispatcher)
    : m_app(app), m_pool(pool), m_dispatcher(dispatcher), m_parts(std::make_unique<Parts>(app, pool))
{
    m_parts->previousLookup = import::InstallSymbolLookup(&m_parts->lookup);
    m_parts->previousEvents = import::InstallImportEventSink(&m_parts->events);
    m_seriesListener = std::make_unique<SeriesListener>(*this);
    m_app.Services().Notifications().AddListener(m_seriesListener.get(),
                                                 processing::NotificationCenter::kOrderImportManager);
}

ImportSetup::~ImportSetup()
{
    m_app.Services().Notifications().RemoveListener(m_seriesListener.get());
    m_seriesListener.reset();
    if (m_manager) {
        m_manager->Shutdown(0, false);
        m_manager.reset();
    }
    // Put back only when no one installed their own meanwhile.
    if (import::GetSymbolLookup() == &m_parts->lookup)
        import::InstallSymbolLookup(m_parts->previousLookup);
    if (import::GetImportEventSink() == &m_parts->events)
        import::InstallImportEventSink(m_parts->previousEvents);
}

ImportManagerHost& ImportSetup::Host()
{
    return m_parts->host;
}

CImportManager* ImportSetup::Manager()
{
    if (!m_manager) {
        m_manager = std::make_unique<CImportManager>(&m_pool, nullptr, &m_parts->host);
        m_manager->SetMainThreadDispatcher(&m_dispatcher);
        m_manager->SetDataSourceFactory(&m_parts->sources);
    }
    return m_manager.get();
}

bool ImportSetup::RunImportWizard(long groupId)
{
    CImportManager* manager = Manager();
    return manager && manager->RunImportWizard(groupId);
}

bool ImportSetup::IsStreaming() const
{
    return m_manager && m_manager->IsStreaming();
}

bool ImportSetup::StartStreaming(bool quiet)
{
    CImportManager* manager = Manager();
    if (!manager)
        return false;
    // What the portfolio offers: a configured streaming source, intraday series, marked ones.
    bool source = true, intraday = true, marked = true;
    if (CUDBDatabase* portfolio = m_pool.AcquirePortfolioDatabase("App:OBSD", kAcquireCloseOnRelease)) {
        source = intraday = marked = false;
        foundation::Guarded([&] {
            for (const database::DataSourceRow& row : portfolio->ReadDataSourceRows())
                if ((row.flags & kSourceStreams) != 0 && database::IsConfigured(row)) {
                    source = true;
                    break;
                }
        });
        foundation::Guarded([&] {
            const database::IntradaySeriesPresence series = portfolio->ReadIntradaySeriesPresence();
            intraday = series.intraday;
            marked = series.streaming;
        });
        m_pool.ReleaseDatabase("App:OBSD", portfolio);
    }
    if (manager->IsStreaming())
        return true;
    CMainFrame* frame = quiet ? nullptr : m_app.Frame();
    auto& boxes = m_app.Dialogs();
    if (!source) {
        if (frame &&
            boxes.AskYesNo(frame, "Configure Data Sources?",
                           "Streaming could not be started.\n\nThere are currently no streaming data sources "
                           "configured.\n\nBefore streaming data into Orvanta, you need to\nsign up for a data "
                           "service that provides streaming data\nand enter your account information into "
                           "Orvanta.\n\nWould you like to configure data sources at this time?")) {
            dialogs::CSourceSelectionDialog dialog(m_app.DataDialogs(), frame);
            dialog.exec();
        }
        return false;
    }
    if (!intraday) {
        if (frame &&
            boxes.AskYesNo(frame, "Import Historical Data?",
                           "Streaming could not be started.\n\nThere are currently no intraday data series in "
                           "your portfolio.\n\nBefore streaming data into Orvanta, you should typically\nimport "
                           "historical data for the stocks or data you are interested in.\n\nWould you like to "
                           "import intraday data at this time?"))
            RunImportWizard(0);
        return false;
    }
    if (!marked) {
        if (frame)
            boxes.Tell(frame, "Streaming Could Not Be Started",
                       "Streaming could not be started.\n\nAll of the intraday data series in this portfolio have had "
                       "the\noption \"Include in intraday streaming updates\" turned off.\n\nYou can update this "
                       "setting by selecting \"Data Properties...\"\nfor the data or \"Group Properties...\" for an "
                       "entire group.");
        return false;
    }
    if (!quiet)
        foundation::App().AddMessage(foundation::kSourceImport, "Processing request to start streaming.",
                                     foundation::kMessageInfo);
    if (manager->StartStreaming(false))
        return true;
    if (frame && frame->isVisible())
        boxes.Warn(
            frame, "Streaming Could Not Be Started",
            "Streaming could not be started.\n\nSee the Messages and Alerts Window for more information.\n\nFor "
            "general help with setting up and using streaming data,\nsee \"Streaming Intraday Data\" in the help "
            "chapter called\n\"Importing Data into Orvanta\".");
    return false;
}

bool ImportSetup::StopStreaming(bool quiet)
{
    if (!m_manager)
        return false;
    if (!quiet)
        foundation::App().AddMessage(foundation::kSourceImport, "Processing request to stop streaming.",
                                     foundation::kMessageInfo);
    return m_manager->StopStreaming(false, false);
}

void ImportSetup::OnImportTimer()
{
    if (m_manager)
        m_manager->OnImportTimer();
}

bool ImportSetup::Shutdown(bool temporary)
{
    if (!m_manager)
        return true;
    return m_manager->Shutdown(0, !temporary);
}

void ImportSetup::ClearShutdown()
{
    if (m_manager)
        m_manager->ClearShutdown();
}

void ImportSetup::SetEventForwarder(EventForwarder forwarder)
{
    m_parts->events.SetForwarder(std::move(forwarder));
}

} // namespace app
