#include "feeds/prophet/ProphetSource.h"

#include "feeds/prophet/ProphetAuthClient.h"
#include "feeds/prophet/ProphetDataClient.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <vector>

using foundation::DateTime;
using namespace feeds;

namespace {

constexpr auto kWakeWait = std::chrono::milliseconds(3000);
const char* const kUnknownDataIdText = "Streaming data was received for an unknown dataID.";
const char* const kStreamingFailedText = "An error occurred while streaming Prophet data.";
const char* const kNotConfiguredText =
    "The Prophet data source is not set up: its server addresses or its access token are missing.";

std::string upperTrimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    std::string out = text.substr(first, last - first + 1);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

CProphetSource::CProphetSource(ProphetSettings settings) : m_settings(std::move(settings)) {}

CProphetSource::~CProphetSource()
{
    if (IsInitialised())
        Disconnect();
    // Nothing may call into this source once its parts go: the timers, the workers.
    StopTimer(Timer::Bar);
    StopTimer(Timer::GapFill);
    StopHistoryWorker();
    m_streamingThread.reset();
}

bool CProphetSource::IsInstalled()
{
    using platform::HttpClient;
    return HttpClient::IsAllowedUrl(m_settings.loginUrl) && HttpClient::IsAllowedUrl(m_settings.dataUrl) &&
           HttpClient::IsAllowedUrl(m_settings.streamingUrl);
}

short CProphetSource::Initialise(const std::string& user, const std::string& password, int version, int month, int day,
                                 int year, const CDataSourceCallbacks& callbacks)
{
    if (IsInitialised())
        return kOk;
    const short code = CDataSourceBase::Initialise(user, password, version, month, day, year, callbacks);
    if (code != kOk)
        return code;
    m_callbacks = callbacks;
    // No built-in token: without one (or without servers) the source is not initialised.
    const std::string token = m_settings.accessToken ? m_settings.accessToken() : std::string();
    if (token.empty() || !IsInstalled()) {
        Message(kErrLoginFailed, -1, "", kNotConfiguredText);
        CDataSourceBase::Disconnect();
        return kErrNotInitialised;
    }
    if (!m_auth)
        m_auth = std::make_unique<CProphetAuthClient>(token, kProphetPartnerId, m_settings.loginUrl, m_settings.limits);
    if (m_auth->Login(User(), Password(), kProphetApplicationId) != CProphetAuthClient::kStatusOk) {
        if (!m_auth->Message().empty())
            Message(kErrLoginFailed, -1, "", m_auth->Message());
        CDataSourceBase::Disconnect();
        return kErrNotInitialised;
    }
    if (!m_historyClient)
        m_historyClient =
            std::make_unique<CProphetDataClient>(m_settings.dataUrl, token, m_settings.streamingUrl, m_settings.limits);
    if (!m_streamingClient)
        m_streamingClient =
            std::make_unique<CProphetDataClient>(m_settings.dataUrl, token, m_settings.streamingUrl, m_settings.limits);
    m_historyClient->SetKeepGoing([this] { return m_historyRunning.load(); });
    m_historyClient->SetAuthKey(m_auth->AuthKey());
    m_streamingClient->SetAuthKey(m_auth->AuthKey());
    return kOk;
}

short CProphetSource::Disconnect()
{
    if (!IsInitialised())
        return kErrNotInitialised;
    CDataSourceBase::Disconnect();
    if (m_auth)
        m_auth->Logout();
    if (m_historyClient)
        m_historyClient->SetAuthKey({});
    if (m_streamingClient)
        m_streamingClient->SetAuthKey({});
    return kOk;
}

short CProphetSource::ClearAllRequests()
{
    if (!IsInitialised())
        return kErrNotInitialised;
    StopHistoryWorker();
    {
        std::lock_guard lock(m_pendingLock);
        m_pending.clear();
    }
    return CDataSourceBase::ClearAllRequests();
}

short CProphetSource::StopStreaming()
{
    if (!IsInitialised())
        return kErrNotInitialised;
    StopAllStreams();
    return kOk;
}

// ---------------------------------------------------------------- history

bool CProphetSource::StartHistoryWorker()
{
    std::lock_guard lock(m_workerLock);
    if (m_historyRunning.load())
        return true;
    if (m_historyThread.joinable() && m_historyThread.get_id() != std::this_thread::get_id())
        m_historyThread.join();
    if (m_historyThread.joinable())
        return false;
    m_historyRunning = true;
    try {
        m_historyThread = std::thread([this] { HistoryWorker(); });
    } catch (const std::system_error&) {
        m_historyRunning = false;
        return false;
    }
    return true;
}

void CProphetSource::StopHistoryWorker()
{
    std::lock_guard lock(m_workerLock);
    m_historyRunning = false;
    {
        std::lock_guard wake(m_wakeLock);
        m_woken = true;
    }
    m_wake.notify_all();
    // Joined before anything it uses is freed; a download stops within about a second.
    if (m_historyThread.joinable() && m_historyThread.get_id() != std::this_thread::get_id())
        m_historyThread.join();
}

void CProphetSource::HistoryWorker()
{
    while (m_historyRunning.load()) {
        {
            std::unique_lock wake(m_wakeLock);
            m_wake.wait_for(wake, kWakeWait, [this] { return m_woken; });
            m_woken = false;
        }
        while (m_historyRunning.load()) {
            PendingDownload download;
            {
                std::lock_guard lock(m_pendingLock);
                if (m_pending.empty())
                    break;
                download = std::move(m_pending.front());
                m_pending.pop_front();
            }
            RunDownload(download);
        }
    }
}

DateTime CProphetSource::UtcToExchangeTime(std::int32_t seconds, const foundation::TimeZoneInformation& zone) const
{
    const DateTime utc = UnixSecondsToDate(seconds);
    DateTime exchange = utc;
    if (!UtcToZoneTime(utc, zone, exchange))
        return utc;
    return exchange;
}

void CProphetSource::RunDownload(const PendingDownload& download)
{
    HistoryRecord* record = nullptr;
    bool downloaded = false;
    std::string failure;
    {
        std::lock_guard lock(m_threadLock);
        record = FindRequest(download.dataId);
        if (!record)
            return;
        const bool streamed = record->kind == kGapFillRequest || record->kind == kBarRefreshRequest;
        if (streamed && !IsStreamed(download.dataId))
            return;
        record->inProgress = true;
        CProphetDataClient& client = *m_historyClient;
        downloaded = download.intraday
                         ? client.RequestBars(download.symbol, download.start, download.end, download.minutes,
                                              kProphetBarFlags, kProphetApplicationId, {})
                         : client.RequestBarsByPeriod(download.symbol, download.start, download.end, download.period,
                                                      kProphetBarFlags, kProphetApplicationId, {});
        CSecurity* security = downloaded ? client.SelectSecurity(0) : nullptr;
        if (!downloaded)
            failure = client.ErrorText();
        else if (!security || !security->IsOk())
            failure = "The service refused the request (status " +
                      std::to_string(security ? security->Status() : kReplyMalformed) + ").";
        if (security && security->IsOk() && m_historyRunning.load()) {
            for (CMarketItem* item = client.CurrentItem(); item;
                 item = client.NextItem() ? client.CurrentItem() : nullptr) {
                DateTime date;
                if (download.intraday) {
                    date = UtcToExchangeTime(item->Time(), record->zone);
                } else {
                    const std::time_t t = item->Time();
                    std::tm local{};
                    localtime_r(&t, &local);
                    date = DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                    local.tm_sec);
                }
                AddHistoricalBar(*record, date, item->Open(), item->High(), item->Low(), item->Last(), item->Volume(),
                                 item->OpenInterest());
                if (download.expected > 0) {
                    const float percent =
                        static_cast<float>(record->bars.received) / static_cast<float>(download.expected) * 100.0f;
                    if (percent > record->lastProgress + 1.0f) {
                        record->lastProgress = percent;
                        if (m_callbacks.requestProgress)
                            m_callbacks.requestProgress(download.dataId, percent);
                    }
                }
            }
        }
    }
    if (!m_historyRunning.load()) {
        record->inProgress = false;
        return;
    }
    // An answer with an error still finishes the request, with the bars received.
    if (!failure.empty())
        Message(kProphetHistoryFailed, download.dataId, download.symbol,
                "The Prophet history download of " + download.symbol + " failed: " + failure);
    auto& bars = record->bars.bars;
    const auto received = std::min<std::size_t>(static_cast<std::size_t>(record->bars.received), bars.size());
    std::stable_sort(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(received),
                     [](const CStreamBar& a, const CStreamBar& b) { return a.date.Value() < b.date.Value(); });
    record->inProgress = false;
    if (download.intraday)
        FinishRequest(*record);
    else
        CompleteRequest(*record);
}

short CProphetSource::RequestHistory(const CHistoryRequestArgs& request)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    if (!StartHistoryWorker())
        return kErrThread;
    const short code = CDataSourceBase::RequestHistory(request);
    if (code != kOk)
        return code;
    HistoryRecord* record = FindRequest(request.dataId);
    if (!record)
        return kErrUnknownDataId;
    PendingDownload download;
    download.expected = EstimateBarCount(record->periodicity, record->intervalSeconds, record->start, record->end,
                                         record->openSeconds, record->closeSeconds, record->mask);
    download.dataId = record->dataId;
    download.symbol = record->symbol;
    DateTime start = record->start;
    if (record->periodicity == kWeekly) {
        download.period = 1;
    } else if (record->periodicity == kMonthly) {
        download.period = 2;
        start = DateTime(start.GetYear(), start.GetMonth(), 1);
    } else if (record->periodicity == kIntraday) {
        download.intraday = true;
        download.minutes = std::max(1, record->intervalSeconds / 60);
    }
    ExchangeTimeToUnixSeconds(start, record->zone, download.start);
    ExchangeTimeToUnixSeconds(record->end, record->zone, download.end);
    {
        std::lock_guard lock(m_pendingLock);
        m_pending.push_back(std::move(download));
    }
    {
        std::lock_guard wake(m_wakeLock);
        m_woken = true;
    }
    m_wake.notify_all();
    return kOk;
}

// ---------------------------------------------------------------- streams

std::string CProphetSource::JoinedSymbols() const
{
    std::lock_guard lock(m_streamsLock);
    std::string list;
    for (const auto& [id, symbol] : m_streamSymbols)
        list += (list.empty() ? "" : ",") + symbol;
    return list;
}

std::string CProphetSource::StreamSymbols() const
{
    return JoinedSymbols();
}

int CProphetSource::StreamingWorkerState() const
{
    std::lock_guard lock(m_threadLock);
    return m_streamingThread ? m_streamingThread->State() : kWorkerStopped;
}

short CProphetSource::AddStream(const CStreamRequestArgs& request)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    CStreamRequestArgs args = request;
    args.symbol = upperTrimmed(request.symbol);
    const short code = CDataSourceBase::AddStream(args);
    if (code != kOk)
        return code;
    {
        std::lock_guard lock(m_streamsLock);
        m_streamSymbols[args.dataId] = args.symbol;
    }
    const std::string list = JoinedSymbols();
    bool started = false;
    {
        std::lock_guard lock(m_threadLock);
        if (!m_streamingThread)
            m_streamingThread = std::make_unique<CStreamingThread>(
                *m_streamingClient, static_cast<CStreamingEventSink&>(*this), list, m_settings.streaming);
        if (m_streaming.load()) {
            m_streamingThread->Restart(list, true, false);
            return StartGapFillTimer();
        }
        started = m_streamingThread->Restart(list, true, true);
    }
    if (!started) {
        StopAllStreams();
        return kProphetStreamingNotStarted;
    }
    m_streaming = true;
    return StartGapFillTimer();
}

short CProphetSource::RemoveStream(long dataId)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    if (!FindFeedStream(dataId))
        return kErrUnknownDataId;
    {
        std::lock_guard lock(m_streamsLock);
        m_streamSymbols.erase(dataId);
    }
    if (!m_stoppingAll.load()) {
        const std::string list = JoinedSymbols();
        std::lock_guard lock(m_threadLock);
        if (m_streamingThread) {
            if (list.empty()) {
                // Nothing left to stream: the worker ends and stays down.
                m_streamingThread->Stop(true);
                m_streaming = false;
            } else {
                m_streamingThread->Restart(list, true, false);
            }
        }
    }
    const HistoryRecord* record = FindRequest(dataId);
    if (record && (record->kind == kGapFillRequest || record->kind == kBarRefreshRequest)) {
        {
            std::lock_guard lock(m_pendingLock);
            std::erase_if(m_pending, [dataId](const PendingDownload& d) { return d.dataId == dataId; });
        }
        if (!record->inProgress)
            ReleaseRequest(dataId);
    }
    return CDataSourceBase::RemoveStream(dataId);
}

void CProphetSource::StopAllStreams()
{
    m_stoppingAll = true;
    if (m_streaming.exchange(false)) {
        std::lock_guard lock(m_threadLock);
        if (m_streamingThread)
            m_streamingThread->Stop(true);
    }
    std::vector<long> ids;
    {
        std::lock_guard lock(m_streamsLock);
        for (const auto& [id, symbol] : m_streamSymbols)
            ids.push_back(id);
    }
    if (IsInitialised())
        for (long id : ids)
            RemoveStream(id);
    {
        std::lock_guard lock(m_streamsLock);
        m_streamSymbols.clear();
    }
    m_stoppingAll = false;
    CDataSourceBase::StopAllStreams();
}

// ---------------------------------------------------------------- streaming events

void CProphetSource::ForEachStreamOf(const std::string& symbol, const std::function<void(StreamRecord&)>& update)
{
    std::lock_guard lock(m_streamsLock);
    for (const auto& [id, streamSymbol] : m_streamSymbols) {
        if (streamSymbol != symbol)
            continue;
        const HeldStream stream = HoldFeedStream(id);
        if (!stream) {
            Message(kErrUnknownStream, id, streamSymbol, kUnknownDataIdText);
            continue;
        }
        update(*stream);
        if (m_callbacks.streamUpdate)
            m_callbacks.streamUpdate(this, id);
    }
}

void CProphetSource::OnStreamEvent(int code, int argument)
{
    if (code == kStreamQuoteChanged) {
        OnQuoteChanged(argument);
    } else if (code == kStreamTicks) {
        OnTicks(argument);
    } else if (code == kStreamStatus && argument > 0) {
        // On the worker's own thread: it is not waited for here.
        m_streaming = false;
        StopAllStreams();
        Message(kProphetStreamingFailed, -1, "", kStreamingFailedText);
    }
}

void CProphetSource::OnQuoteChanged(int index)
{
    CSecurity* security = m_streamingClient->SecurityAt(index);
    if (!security)
        return;
    std::string symbol;
    QuoteFields quote;
    {
        std::lock_guard lock(security->Lock());
        symbol = security->Symbol();
        if (const CQuoteItem* item = security->Quote())
            quote = item->Fields();
    }
    ForEachStreamOf(symbol, [&](StreamRecord& stream) {
        std::lock_guard guard(stream.guard);
        stream.bidAskTime = UtcToExchangeTime(quote.lastTradeTime, stream.zone);
        // A price no market quotes leaves the last one standing.
        if (IsMarketPrice(quote.bid))
            stream.bid = quote.bid;
        if (IsMarketPrice(quote.ask))
            stream.ask = quote.ask;
        stream.bidSize = quote.bidSize;
        stream.askSize = quote.askSize;
        stream.quoteUpdated = true;
    });
}

void CProphetSource::OnTicks(int index)
{
    CSecurity* security = m_streamingClient->SecurityAt(index);
    if (!security)
        return;
    std::string symbol;
    std::vector<CTick> ticks;
    {
        std::lock_guard lock(security->Lock());
        symbol = security->Symbol();
        CTick tick;
        while (security->PopTick(tick))
            ticks.push_back(tick);
    }
    for (const CTick& tick : ticks)
        ForEachStreamOf(symbol, [&](StreamRecord& stream) {
            {
                std::lock_guard guard(stream.guard);
                stream.tickTime = UtcToExchangeTime(tick.time, stream.zone);
                stream.tickPrice = tick.price;
                stream.tickVolume = tick.size;
                stream.trade = true;
            }
            OnTick(stream, true);
        });
}
