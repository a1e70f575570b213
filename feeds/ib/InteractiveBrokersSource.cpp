/*
 * Keeps one worker thread that owns a Trader Workstation client and carries historical bar
 * requests and live streams over its connection. Public operations check and register work through
 * the base class, then append commands to a queue; the worker alternates between handling incoming
 * messages and sending at most one command per pass. Answers arrive as handler calls that find the
 * request or stream by id and pass bars, quotes and ticks on to the base class. Long histories are
 * fetched backwards in chunks, a finished chunk queueing the next. m_historyLock guards requests,
 * m_queueLock the queue, and m_workerLock and m_stopLock the worker's start and end.
 */
#include "feeds/ib/InteractiveBrokersSource.h"
#include "feeds/ib/TwsSocketClient.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>

using foundation::DateTime;
using namespace feeds;

namespace {

// Pause between worker passes. As a pass sends at most one command, this also caps sending at
// about 20 commands a second.
constexpr auto kWorkerStep = std::chrono::milliseconds(50);
constexpr auto kStopWait = std::chrono::milliseconds(8000);
// Passed with history requests to ask for dates as Unix seconds. Daily bars may still come as
// eight digits, so OnHistoricalData accepts both forms.
constexpr int kDateFormatUnixSeconds = 2;

const char* const kConnectFailedText =
    "Connection failed.  Make sure Interactive Brokers Trader Workstation is open and enabled for API.";
const char* const kLostText = "Connection to Trader Workstation is lost.";
const char* const kClosedText = "Socket connection with Trader Workstation is closed.";
const char* const kHistoryFailedText = "Historical Market Data Service query message:HMDS connection attempts failed. "
                                       "Try re-issuing outstanding data requests.";
// OnError searches for this and the next two texts inside answers with code 162, because that one
// code covers several conditions. The wording decides the path, so it must match the server's
// exactly.
const char* const kCancelledText = "Historical Market Data Service error message:API historical data query cancelled";
const char* const kNoDataText = "Historical Market Data Service error message:HMDS query returned no data";
const char* const kPacingText = "Historical Market Data Service error message:Historical data request pacing violation";
// This text and kAttemptFailedText are compared whole, double spaces included, not searched for as
// a part.
const char* const kDisconnectText =
    "Historical Market Data Service query message:HMDS server disconnect occurred.  Attempting reconnection...";
const char* const kAttemptFailedText = "Historical Market Data Service query message:HMDS connection attempt failed.  "
                                       "Connection will be re-attempted...";
const char* const kNoDataRangeText = "Date range ends before the first date allowed by the data server.";

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::string formatUtc(const DateTime& utc)
{
    // The usual result, such as "20240305 14:30:00 UTC", has 21 characters; snprintf cuts anything
    // longer than the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d %02d:%02d:%02d UTC", utc.GetYear(), utc.GetMonth(), utc.GetDay(),
                  utc.GetHour(), utc.GetMinute(), utc.GetSecond());
    return text;
}

bool parseInteger(const std::string& text, long long& value)
{
    // strtoll would accept an empty text as 0 with nothing left over, so it is refused first.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be consumed: "20240305" passes, "20240305 x" does not.
    return end != nullptr && *end == '\0';
}

// Bar size code and largest chunk (seconds for codes 1 to 5, days above) of a request.
bool chunkOf(const HistoryRecord& request, int& code, long& largest)
{
    // Anything but intraday uses daily bars, five days per chunk, and intervalSeconds is not
    // looked at.
    if (request.periodicity != kIntraday) {
        code = 11;
        largest = 5;
        return true;
    }
    struct Size {
        int seconds, code;
        long largest;
    };
    // For example, 60-second bars give code 5 and chunks of 86400 seconds, while 120-second bars
    // give code 6 and chunks of 5 days. QueueHistoryChunk takes the unit from the code, so rows
    // measured in seconds must keep codes up to 5.
    static constexpr Size kSizes[] = {{1, 1, 2000}, {5, 2, 10000}, {15, 3, 30000}, {30, 4, 60000}, {60, 5, 86400},
                                      {120, 6, 5},  {300, 7, 5},   {900, 8, 5},    {1800, 9, 5},   {3600, 10, 5}};
    for (const Size& size : kSizes)
        if (size.seconds == request.intervalSeconds) {
            code = size.code;
            largest = size.largest;
            return true;
        }
    // An interval outside the table, such as 600 seconds, is refused; QueueHistoryChunk turns that
    // into kIbInterval.
    return false;
}

} // namespace

// Nothing connects here; the worker starts with Initialise, RequestHistory or AddStream. The
// pacing clock is a steady one, so changes to the system time do not disturb the spacing of
// history requests.
CInteractiveBrokersSource::CInteractiveBrokersSource(IbSettings settings)
    : m_settings(std::move(settings)), m_clock([] { return std::chrono::steady_clock::now(); }),
      m_makeClient([](TwsHandler& handler) { return std::make_unique<TwsSocketClient>(handler); })
{
}

CInteractiveBrokersSource::~CInteractiveBrokersSource()
{
    // Disconnect returns at once if another call is already under way, hence the separate
    // StopWorker: destroying a thread object that is still joinable ends the process.
    Disconnect();
    StopWorker();
}

bool CInteractiveBrokersSource::IsInstalled()
{
    // With an error code the check reports a missing or unreadable path as false instead of
    // throwing.
    std::error_code error;
    return !m_settings.jtsPath.empty() && std::filesystem::is_directory(m_settings.jtsPath, error);
}

short CInteractiveBrokersSource::Initialise(const std::string& user, const std::string& password, int version,
                                            int month, int day, int year, const CDataSourceCallbacks& callbacks)
{
    const short code = CDataSourceBase::Initialise(user, password, version, month, day, year, callbacks);
    if (code != kOk)
        return code;
    // Lets a new session report a failed connection once. Workers restarted later by a request or
    // a stream do not clear the flag, so they do not repeat the message.
    m_failureReported = false;
    return StartWorker();
}

short CInteractiveBrokersSource::Disconnect()
{
    // A nested or concurrent call returns kOk immediately, without waiting for the first one to
    // finish.
    if (m_disconnecting.exchange(true))
        return kOk;
    CDataSourceBase::Disconnect();
    StopWorker();
    m_disconnecting = false;
    return kOk;
}

// ---------------------------------------------------------------- worker

short CInteractiveBrokersSource::StartWorker()
{
    // Held over the test and the creation, so two callers cannot both start a thread.
    std::lock_guard<std::mutex> lock(m_workerLock);
    if (m_workerRunning)
        return kOk;
    // A worker that ended by itself leaves a joinable thread object, and assigning a new thread
    // over it would end the process. It has to be joined first.
    if (m_worker.joinable()) {
        if (OnWorker())
            return kErrThread; // a failing worker cannot restart itself
        m_worker.join();
    }
    // Both flags are set before the thread exists: a stale stop would end the new worker at once,
    // and a late running flag could overwrite the one it clears on exit.
    m_stop = false;
    m_workerRunning = true;
    try {
        m_worker = std::thread([this] { WorkerProc(); });
    } catch (const std::system_error&) {
        // Taken back so that the next call tries again instead of believing a worker is running.
        m_workerRunning = false;
        return kErrThread;
    }
    return kOk;
}

void CInteractiveBrokersSource::StopWorker()
{
    {
        // Changing the flag under the lock keeps the worker from missing the wake-up between
        // testing m_stop and going to sleep.
        std::lock_guard<std::mutex> stopLock(m_stopLock);
        m_stop = true;
    }
    m_stopped.notify_all();
    // A handler on the worker asks it to end; the worker cannot wait for itself.
    if (OnWorker())
        return;
    std::lock_guard<std::mutex> lock(m_workerLock);
    if (!m_worker.joinable())
        return;
    {
        // WorkerProc clears m_workerRunning under this same lock and then notifies, which ends the
        // wait early.
        std::unique_lock<std::mutex> stopLock(m_stopLock);
        m_stopped.wait_for(stopLock, kStopWait, [this] { return !m_workerRunning; });
    }
    // Every call of the worker is bounded, so the join ends even after the wait gave up.
    m_worker.join();
}

bool CInteractiveBrokersSource::ConnectToTws(TwsApiCalls& client)
{
    int clientId = m_settings.clientId;
    // A configured id of 0 means a random one. The remainder lies between 0 and 2147483646, so
    // adding 1 gives a positive id that still fits an int. Workstation refuses a second client
    // with an id already in use.
    if (clientId == 0) {
        std::mt19937 generator(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
        clientId = static_cast<int>(generator() % 0x7FFFFFFF) + 1;
    }
    // An exception leaving the thread function would end the process, so it becomes an ordinary
    // connection failure.
    try {
        return client.Connect(m_settings.host, m_settings.port, clientId);
    } catch (const std::exception&) {
        return false;
    }
}

void CInteractiveBrokersSource::WorkerProc()
{
    // Stored before the client exists, and so before a handler can run and ask OnWorker which
    // thread it is on.
    m_workerId = std::this_thread::get_id();
    std::unique_ptr<TwsApiCalls> client = m_makeClient(*this);
    if (ConnectToTws(*client)) {
        m_connected = true;
    } else {
        // Skips the loop below, so a failed connection still passes through the common cleanup at
        // the end.
        m_stop = true;
        const std::string why = client->ConnectFailure();
        // The exchange lets one caller through until Initialise resets the flag; ConnectionFailure
        // shares it, so the same failure is not told twice.
        if (!m_failureReported.exchange(true))
            Message(kIbConnectFailed, 0, std::string(),
                    why.empty() ? kConnectFailedText : "Connection failed.  " + why);
        // m_connected is false here, so requests and streams are dropped without queueing cancels
        // for a connection that was not made.
        ClearAllRequests();
        StopStreaming();
    }
    // Pacing state belongs to one worker: the first history chunk on a new connection goes out
    // without delay, and lastHistory does not matter until then.
    bool firstHistory = true;
    std::chrono::steady_clock::time_point lastHistory{};
    while (!m_stop) {
        if (client->IsConnected()) {
            client->ProcessMessages();
            CIbCommand command;
            // Tested again because a handler run by ProcessMessages may have asked for a stop or
            // lost the connection.
            if (!m_stop && client->IsConnected() && TakeCommand(command, firstHistory, lastHistory))
                Send(*client, command);
        }
        // Reached when the connection drops without a stop request. Handlers that report a loss
        // themselves set m_stop through StopWorker, which keeps this message from following
        // theirs.
        if (!m_stop && !client->IsConnected()) {
            m_stop = true;
            // Cleared before the requests and streams are, otherwise they would queue cancels for
            // a dead connection.
            m_connected = false;
            Message(kIbConnectionLost, 0, std::string(), kLostText);
            ClearAllRequests();
            StopStreaming();
            break;
        }
        std::unique_lock<std::mutex> stopLock(m_stopLock);
        // Sleeps for one step, or until StopWorker sets m_stop and notifies.
        m_stopped.wait_for(stopLock, kWorkerStep, [this] { return m_stop.load(); });
    }
    if (client->IsConnected())
        client->Disconnect();
    m_connected = false;
    // The client is destroyed on the thread that used it and before m_workerRunning turns false,
    // so its connection is gone by the time a waiting StopWorker wakes.
    client.reset();
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Unsent commands belong to this connection and are not carried over to the next worker.
        m_queue.clear();
    }
    {
        // Comes last, because StopWorker and StartWorker take a false flag to mean that the
        // worker's cleanup is done.
        std::lock_guard<std::mutex> stopLock(m_stopLock);
        m_workerRunning = false;
    }
    m_stopped.notify_all();
}

// Takes the first command that may be sent now. A history chunk still held back by pacing is
// stepped over, so cancels and market data behind it are not delayed, while chunks keep their
// order among themselves.
bool CInteractiveBrokersSource::TakeCommand(CIbCommand& command, bool& firstHistory,
                                            std::chrono::steady_clock::time_point& last)
{
    const auto now = m_clock();
    std::lock_guard<std::mutex> lock(m_queueLock);
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->kind == IbCommandKind::HistoryChunk) {
            const double elapsed = std::chrono::duration<double>(now - last).count();
            // elapsed is in seconds; kHalfSecond is added before the fraction is cut off, and the
            // chunk stays queued while the result is below kHistoryPacingSeconds.
            if (!firstHistory && static_cast<long long>(elapsed + foundation::kHalfSecond) < kHistoryPacingSeconds)
                continue;
            // The pacing state moves only when a chunk is really taken, not when one is passed
            // over.
            firstHistory = false;
            last = now;
        }
        command = std::move(*it);
        // Erasing invalidates the iterator, so the loop must not continue after it.
        m_queue.erase(it);
        return true;
    }
    return false;
}

void CInteractiveBrokersSource::Send(TwsApiCalls& client, const CIbCommand& command)
{
    switch (command.kind) {
    case IbCommandKind::HistoryChunk:
        // The 0 or 1 is the API's regular-trading-hours flag: GLOBEX contracts also get bars from
        // outside regular hours, other exchanges do not.
        client.RequestHistoricalData(command.dataId, command.contract, formatUtc(command.end), command.duration,
                                     command.barSize, command.whatToShow,
                                     foundation::EqualsIgnoringCase(command.contract.exchange, "GLOBEX") ? 0 : 1, kDateFormatUnixSeconds);
        break;
    case IbCommandKind::StartMarketData:
        // Market data ids are shifted by a fixed offset, so a history request and a stream may
        // share one dataId. The tick handlers and OnError undo the same shift, and the cancel
        // below must use it too.
        client.RequestMarketData(command.dataId + kMarketDataIdOffset, command.contract);
        break;
    case IbCommandKind::CancelHistory:
        client.CancelHistoricalData(command.dataId);
        break;
    case IbCommandKind::CancelMarketData:
        client.CancelMarketData(command.dataId + kMarketDataIdOffset);
        break;
    }
}

void CInteractiveBrokersSource::Queue(CIbCommand command)
{
    // Taken by operations on caller threads and by handlers on the worker; the command itself goes
    // out in a later pass of WorkerProc.
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.push_back(std::move(command));
}

// ---------------------------------------------------------------- operations

short CInteractiveBrokersSource::RequestHistory(const CHistoryRequestArgs& request)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    if (request.periodicityKind != kDaily && request.periodicityKind != kIntraday)
        return kErrPeriodicity;
    if (request.marketType == 0)
        return kErrMissingMarketType;
    // Must come before m_historyLock is taken. StopWorker holds m_workerLock while it joins, and
    // the worker being joined may need m_historyLock, so the opposite order could block all three
    // threads.
    short code = StartWorker();
    if (code != kOk)
        return code;
    // Held over registration and queueing, so no handler sees the request before its first chunk
    // is planned.
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    code = CDataSourceBase::RequestHistory(request);
    if (code != kOk)
        return code;
    code = QueueHistoryChunk(request.dataId);
    // Undoes the registration. QueueHistoryChunk stores its copy in m_lastChunks only when it
    // succeeds, so there is none to erase here.
    if (code != kOk)
        CDataSourceBase::ReleaseRequest(request.dataId);
    return code;
}

short CInteractiveBrokersSource::ParseIbSymbol(const std::string& text, int marketType, TwsContract& contract)
{
    // Security types accepted as an explicit third part of a symbol; the comparison is
    // case-sensitive.
    static const char* const kTypes[] = {"STK", "IND", "CASH", "FUT", "OPT", "FOP"};
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at dashes into symbol, exchange and type. "ES-GLOBEX-FUT" names all three;
    // "EUR--CASH" leaves the exchange empty, so it becomes IDEALPRO below. At least one part
    // always results, even from an empty text, which makes parts[0] valid.
    for (;;) {
        const std::size_t dash = text.find('-', start);
        parts.push_back(text.substr(start, dash - start));
        if (dash == std::string::npos)
            break;
        start = dash + 1;
    }
    contract = {};
    contract.symbol = parts[0];
    if (parts.size() > 1)
        contract.exchange = parts[1];
    // A type written in the symbol wins over marketType, which is consulted only when there is no
    // third part.
    if (parts.size() > 2) {
        contract.securityType = parts[2];
        if (std::find_if(std::begin(kTypes), std::end(kTypes),
                         [&](const char* t) { return contract.securityType == t; }) == std::end(kTypes))
            return kIbSecurityType;
    } else {
        switch (marketType) {
        case 1:
            contract.securityType = "STK";
            break;
        case 3:
            contract.securityType = "IND";
            break;
        case 4:
            contract.securityType = "CASH";
            break;
        case 5:
            contract.securityType = "FUT";
            break;
        case 6:
            contract.securityType = "OPT";
            break;
        case 7:
            contract.securityType = "FOP";
            break;
        default:
            return kIbSecurityType;
        }
    }
    // Fills in a default by security type; an exchange given in the symbol is kept.
    if (contract.exchange.empty()) {
        if (contract.securityType == "FUT")
            contract.exchange = "GLOBEX";
        else if (contract.securityType == "CASH")
            contract.exchange = "IDEALPRO";
        else if (contract.securityType == "IND")
            contract.exchange = "AMEX";
        else
            contract.exchange = "SMART";
    }
    return kOk;
}

short CInteractiveBrokersSource::QueueHistoryChunk(long dataId)
{
    // Recursive, because RequestHistory and the handlers call this while already holding the lock.
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    HistoryRecord* request = FindRequest(dataId);
    if (request == nullptr)
        return kErrUnknownDataId;
    int code = 0;
    long largest = 0;
    if (!chunkOf(*request, code, largest))
        return kIbInterval;
    const bool inSeconds = code <= 5;
    // Date values count days, so a chunk measured in seconds is converted: 86400 seconds make 1
    // day.
    const double largestDays = inSeconds ? largest / foundation::kSecondsPerDay : static_cast<double>(largest);

    // The chunk ends at the oldest bar received or at the planned end, whichever is earlier. Since
    // the planned end moves back with every queued chunk, the walk advances even when a chunk
    // brought no bars.
    DateTime chunkEnd = request->earliest;
    if (request->nextChunkEnd.Value() < chunkEnd.Value())
        chunkEnd = request->nextChunkEnd;
    const DateTime nextChunkEnd(chunkEnd.Value() - largestDays);

    std::string duration = std::to_string(largest) + (inSeconds ? " S" : " D");
    // The last chunk is shortened to what is left. With five-minute bars and a range of 12 days,
    // the durations are "5 D", "5 D" and then "2 D", if the bars received reach no further back
    // than planned.
    if (nextChunkEnd.Value() < request->start.Value()) {
        const double rest = chunkEnd.Value() - request->start.Value();
        const long long restSeconds = std::llround(rest * foundation::kSecondsPerDay);
        if (inSeconds) {
            duration = std::to_string(std::min<long long>(restSeconds, largest)) + " S";
        } else {
            // A remainder that rounds to no whole day is asked for in seconds: 0.4 days becomes
            // "34560 S".
            const long long days = std::llround(rest);
            if (days > largest)
                duration = std::to_string(largest) + " D";
            else if (days != 0)
                duration = std::to_string(days) + " D";
            else
                duration = std::to_string(restSeconds) + " S";
        }
    }

    CIbCommand command;
    const short parsed = ParseIbSymbol(request->symbol, request->marketType, command.contract);
    if (parsed != kOk)
        return parsed;
    DateTime utc;
    // chunkEnd is in the request's own zone, while the command carries its end in UTC.
    if (!ZoneTimeToUtc(chunkEnd, request->zone, utc))
        return kErrInvalidDate;
    // Moved only after the symbol and the date were accepted, so a failed call leaves the
    // request's position unchanged.
    request->nextChunkEnd = nextChunkEnd;
    command.dataId = dataId;
    command.kind = IbCommandKind::HistoryChunk;
    command.end = utc;
    command.duration = duration;
    command.barSize = code;
    // Currencies have no trade prices to ask for, so their bars are built from midpoints.
    command.whatToShow = command.contract.securityType == "CASH" ? "MIDPOINT" : "TRADES";
    // A copy kept for OnError, which sends the same chunk again after a server disconnect. It must
    // be made before the command is moved into the queue.
    m_lastChunks[dataId] = command;
    Queue(std::move(command));
    return kOk;
}

short CInteractiveBrokersSource::QueueMarketDataRequest(long dataId)
{
    // The handle is tested first, since the stream may have been removed since the caller looked.
    const HeldStream stream = HoldFeedStream(dataId);
    if (!stream)
        return kErrUnknownDataId;
    CIbCommand command;
    const short code = ParseIbSymbol(stream->symbol, stream->marketType, command.contract);
    if (code != kOk)
        return code;
    command.dataId = dataId;
    command.kind = IbCommandKind::StartMarketData;
    Queue(std::move(command));
    return kOk;
}

short CInteractiveBrokersSource::AddStream(const CStreamRequestArgs& request)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    if (request.marketType == 0)
        return kErrMissingMarketType;
    short code = CDataSourceBase::AddStream(request);
    if (code != kOk)
        return code;
    code = StartWorker();
    if (code != kOk)
        return code;
    code = StartGapFillTimer();
    if (code != kOk)
        return code;
    // A stream accepted by the base class but not counted as streamed is no error; it just gets no
    // subscription here.
    return IsStreamed(request.dataId) ? QueueMarketDataRequest(request.dataId) : kOk;
}

short CInteractiveBrokersSource::RemoveStream(long dataId)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    if (!IsStreamed(dataId))
        return kErrUnknownDataId;
    // The cancel carries nothing but the id, so it can still be sent after the stream itself has
    // been removed.
    CIbCommand cancel;
    cancel.dataId = dataId;
    cancel.kind = IbCommandKind::CancelMarketData;
    Queue(std::move(cancel));
    {
        std::lock_guard<std::recursive_mutex> lock(m_historyLock);
        const HistoryRecord* fill = FindRequest(dataId);
        // A request under the stream's own id that is not an ordinary one goes with the stream,
        // unless it is already in progress. An ordinary history request with the same id is left
        // alone.
        if (fill != nullptr && fill->kind != kOrdinaryRequest && !fill->inProgress)
            CDataSourceBase::ReleaseRequest(dataId);
    }
    return CDataSourceBase::RemoveStream(dataId);
}

void CInteractiveBrokersSource::StopAllStreams()
{
    // Cancels are queued only for a live connection, and before the base class drops the streams,
    // as the ids are read from them.
    if (IsInitialised() && m_connected)
        for (long id : StreamIds()) {
            CIbCommand cancel;
            cancel.dataId = id;
            cancel.kind = IbCommandKind::CancelMarketData;
            Queue(std::move(cancel));
        }
    CDataSourceBase::StopAllStreams();
}

short CInteractiveBrokersSource::ClearAllRequests()
{
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    // Same order as for streams: ids are collected for the cancels while the requests still exist.
    if (m_connected)
        for (long id : RequestIds()) {
            CIbCommand cancel;
            cancel.dataId = id;
            cancel.kind = IbCommandKind::CancelHistory;
            Queue(std::move(cancel));
        }
    return CDataSourceBase::ClearAllRequests();
}

short CInteractiveBrokersSource::StopStreaming()
{
    if (!IsInitialised())
        return kErrNotInitialised;
    StopAllStreams();
    return kOk;
}

short CInteractiveBrokersSource::ReleaseRequest(long dataId)
{
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    // Forgets the remembered chunk, so a late cancel answer cannot send it again for a released
    // request.
    m_lastChunks.erase(dataId);
    return CDataSourceBase::ReleaseRequest(dataId);
}

void CInteractiveBrokersSource::ProcessGapFill(long dataId)
{
    // Handlers on the worker change the same request records, so the base class work runs under
    // the lock they use.
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    CDataSourceBase::ProcessGapFill(dataId);
}

// ---------------------------------------------------------------- handler side

DateTime CInteractiveBrokersSource::ExchangeTimeNow(const foundation::TimeZoneInformation& zone)
{
    const DateTime local = LocalNow();
    DateTime exchange = local;
    // If the conversion fails, local time is used, so the caller always gets a time.
    return LocalToExchangeTime(local, zone, exchange) ? exchange : local;
}

void CInteractiveBrokersSource::QuoteChanged(StreamRecord& stream)
{
    {
        std::lock_guard<std::mutex> lock(stream.guard);
        stream.bidAskTime = ExchangeTimeNow(stream.zone);
        stream.quoteUpdated = true;
    }
    // Called after the guard is released: it is not recursive, so a receiver that locks it to read
    // the quote on this thread would block.
    StreamUpdated(stream.dataId);
}

void CInteractiveBrokersSource::Tick(StreamRecord& stream, double price, double size)
{
    const DateTime now = ExchangeTimeNow(stream.zone);
    {
        // The import manager reads the last trade under the guard.
        std::lock_guard<std::mutex> lock(stream.guard);
        stream.tickVolume = size;
        stream.tickPrice = price;
        stream.tickTime = now;
        stream.trade = true;
    }
    // Listeners are told only when OnTick returns true.
    if (OnTick(stream, true))
        StreamUpdated(stream.dataId);
}

void CInteractiveBrokersSource::OnTickPrice(long id, int field, double price)
{
    // Ids up to the offset belong to history requests, not to streams.
    if (id <= kMarketDataIdOffset || field <= 0)
        return;
    const HeldStream stream = HoldFeedStream(id - kMarketDataIdOffset);
    if (!stream)
        return;
    // In the API's numbering 1 is the bid price, 2 the ask price and 4 the last trade price.
    if (field == 1 || field == 2) {
        if (!IsMarketPrice(price))
            return; // "no quote" (-1 or 0) or nothing a market quotes: the last quote stands
        {
            std::lock_guard<std::mutex> lock(stream->guard);
            (field == 1 ? stream->bid : stream->ask) = price;
        }
        QuoteChanged(*stream);
        // Currencies send no trades, so the midpoint stands in for one: bid 1.0850 and ask 1.0852
        // give a tick at 1.0851. Both sides must have arrived first.
        if (stream->marketType == 4 && stream->bid > 0 && stream->ask > 0)
            Tick(*stream, (stream->bid + stream->ask) / 2, 0);
    } else if (field == 4) {
        // Size 0, because volume is derived separately from the running total in OnTickSize.
        Tick(*stream, price, 0);
    }
}

void CInteractiveBrokersSource::OnTickSize(long id, int field, long long size)
{
    if (id <= kMarketDataIdOffset)
        return;
    const HeldStream stream = HoldFeedStream(id - kMarketDataIdOffset);
    if (!stream)
        return;
    // Field 0 is the bid size, 3 the ask size and 8 the day's running volume.
    if (field == 0 || field == 3) {
        // The upper limit also makes the cast below fit where long has 32 bits.
        if (size < 0 || size > std::numeric_limits<std::int32_t>::max())
            return; // a size no market quotes
        {
            std::lock_guard<std::mutex> lock(stream->guard);
            (field == 0 ? stream->bidSize : stream->askSize) = static_cast<long>(size);
        }
        QuoteChanged(*stream);
    } else if (field == 8) {
        // The total comes in hundreds. A first 5000 only sets the base of 500000; a following 5003
        // gives 500300 and so a tick of 300 at the last price. An equal or lower total changes
        // nothing.
        const double cumulative = static_cast<double>(size) * 100;
        if (stream->lastCumulativeVolume <= 0)
            stream->lastCumulativeVolume = cumulative;
        else if (cumulative > stream->lastCumulativeVolume) {
            const double traded = cumulative - stream->lastCumulativeVolume;
            stream->lastCumulativeVolume = cumulative;
            Tick(*stream, stream->tickPrice, traded);
        }
    }
}

void CInteractiveBrokersSource::OnHistoricalData(long id, const std::string& date, double open, double high, double low,
                                                 double close, long long volume)
{
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    HistoryRecord* request = FindRequest(id);
    // Bars that arrive after a request was finished or released are dropped.
    if (request == nullptr || request->complete)
        return;
    // rfind from position 0 is a prefix test. The end of a chunk is announced through this same
    // handler, with a text in place of a date.
    if (date.rfind("finished", 0) == 0) {
        // Another chunk is needed only while both the oldest bar and the next planned end lie
        // after the start. With a start on 1 March, an oldest bar of 6 March and a planned end of
        // 5 March, the walk goes on.
        if (request->earliest.Value() > request->start.Value() &&
            request->start.Value() < request->nextChunkEnd.Value()) {
            if (QueueHistoryChunk(id) != kOk)
                FinishIbRequest(*request);
        } else {
            FinishIbRequest(*request);
        }
        return;
    }
    long long number = 0;
    if (!parseInteger(date, number))
        return;
    DateTime when;
    if (request->periodicity == kIntraday) {
        if (!UtcToZoneTime(UnixSecondsToDate(number), request->zone, when))
            return;
    } else if (date.size() == 8) {
        // Takes the digits apart: 20240305 gives 2024, then 202403 % 100 = 3, then 5.
        when = DateTime(static_cast<int>(number / 10000), static_cast<int>(number / 100 % 100),
                        static_cast<int>(number % 100));
    } else {
        // A daily date of another length is read as Unix seconds, and floor removes the time of
        // day.
        when = DateTime(std::floor(UnixSecondsToDate(number).Value()));
    }
    if (!when.IsValid())
        return;
    // Updated before the bar is filtered below, because the next chunk's end depends on it even if
    // this bar is not stored.
    if (when.Value() < request->earliest.Value())
        request->earliest = when;
    // Volume comes in hundreds here too. Currency intraday bars get volume 0. A currency's daily
    // bar dated 5 March is accepted once exchange time is past 17:00 on 6 March, and is skipped
    // before that.
    if (request->marketType != 4) {
        AddHistoricalBar(*request, when, open, high, low, close, static_cast<double>(volume) * 100, 0);
    } else if (request->periodicity == kIntraday) {
        AddHistoricalBar(*request, when, open, high, low, close, 0, 0);
    } else if (ExchangeTimeNow(request->zone).Value() > when.Value() + 1.0 + 17.0 / 24) {
        // A currency's daily bar is whole only once its day has closed.
        AddHistoricalBar(*request, when, open, high, low, close, static_cast<double>(volume) * 100, 0);
    }
    const float progress =
        request->capacity > 0 ? static_cast<float>(request->bars.received) / request->capacity * 100.0f : 0.0f;
    // Reports only steps of at least one percent, so a request with room for 1000 bars reports
    // about every tenth bar. Exactly 100 is reported in any case.
    if (progress - request->lastProgress >= 1.0f || progress == 100.0f) {
        request->lastProgress = progress;
        ReportProgress(id, progress);
    }
}

void CInteractiveBrokersSource::FinishIbRequest(HistoryRecord& request)
{
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    // Several answers can try to end the same request; later attempts do nothing.
    if (request.complete)
        return;
    auto& bars = request.bars.bars;
    // Chunks arrive newest first, so the bars are out of date order until sorted here. Only the
    // first received entries hold bars, and bars with equal dates keep their order of arrival.
    std::stable_sort(bars.begin(), bars.begin() + request.bars.received,
                     [](const CStreamBar& a, const CStreamBar& b) { return a.date.Value() < b.date.Value(); });
    TwsContract contract;
    // Splits are adjusted for stocks alone, and after sorting, so AdjustSplits sees the bars in
    // date order.
    if (ParseIbSymbol(request.symbol, request.marketType, contract) == kOk && contract.securityType == "STK")
        AdjustSplits(request);
    if (request.periodicity == kIntraday)
        FinishRequest(request);
    else
        CompleteRequest(request);
}

void CInteractiveBrokersSource::ConnectionFailure(const std::string& text)
{
    // On the worker this only sets the stop flag and returns; on another thread it waits for the
    // worker to end.
    StopWorker();
    m_connected = false;
    // The open-work test comes first, so a failure while nothing is open does not use up the
    // single report.
    if ((HasRequests() || HasStreams()) && !m_failureReported.exchange(true))
        Message(kIbConnectFailed, 0, std::string(), "Connection failed.  " + text);
    ClearAllRequests();
    StopStreaming();
}

void CInteractiveBrokersSource::OnError(long id, int code, const std::string& text)
{
    // An id of -1 marks a message about the connection as a whole rather than one request.
    const bool hasId = id != -1;
    const std::string message = text + "(IB Code = " + std::to_string(code) + ")";
    std::unique_lock<std::recursive_mutex> lock(m_historyLock);
    // Ids up to the offset name a history request and higher ones a stream, so at most one of the
    // two is looked up.
    HistoryRecord* request = hasId && id <= kMarketDataIdOffset ? FindRequest(id) : nullptr;
    std::string symbol;
    if (hasId && id > kMarketDataIdOffset) {
        if (const HeldStream stream = HoldFeedStream(id - kMarketDataIdOffset))
            symbol = stream->symbol;
    } else if (request != nullptr) {
        symbol = request->symbol;
    }
    // An error answer ends a request with what it received; nothing may leave it waiting.
    const auto report = [&](short reported, const std::string& reportedText) {
        Message(reported, hasId ? id : 0, symbol, reportedText);
    };
    const auto defaultHandling = [&] {
        if (!hasId && ((code >= 1100 && code <= 1102) || code == 1300 || code == 2103 || code == 2105)) {
            // ConnectionFailure may join the worker, which could itself be waiting for
            // m_historyLock. request must not be used once the lock is released.
            lock.unlock();
            ConnectionFailure(message);
            return;
        }
        if (HasRequests() || HasStreams())
            report(kIbServerError, message);
        if (request != nullptr)
            FinishIbRequest(*request);
    };

    switch (code) {
    case 162:
        if (contains(text, kCancelledText)) {
            // This cancellation was asked for by the code 165 branch, so the chunk is queued
            // again, still subject to pacing. Without retryPending the cancel came from elsewhere
            // and ends the request.
            if (request != nullptr && request->retryCount <= 3 && request->retryPending) {
                request->retryPending = false;
                auto last = m_lastChunks.find(id);
                if (last != m_lastChunks.end())
                    Queue(last->second); // the same chunk again
                else
                    FinishIbRequest(*request);
            } else {
                report(kIbQueryCancelled, message);
                if (request != nullptr)
                    FinishIbRequest(*request);
            }
        } else if (contains(text, kNoDataText)) {
            if (request == nullptr) {
                report(kErrUnknownDataId, message);
                break;
            }
            // Looks one day further back than the oldest point reached. If that lies before the
            // start, the request ends, with an error only when no bar has arrived at all;
            // otherwise the next chunk is tried.
            const double t = std::min(request->earliest.Value(), request->nextChunkEnd.Value()) - 1.0;
            const bool nothingYet = request->earliest.Value() == request->end.Value();
            if (nothingYet && t < request->start.Value()) {
                report(-10039, kNoDataRangeText);
                FinishIbRequest(*request);
            } else if (t < request->start.Value()) {
                FinishIbRequest(*request);
            } else if (QueueHistoryChunk(id) != kOk) {
                // An empty chunk (a holiday) inside the range: the next one may hold bars.
                FinishIbRequest(*request);
            }
        } else if (contains(text, kPacingText)) {
            report(kIbServerError, message);
            if (request != nullptr)
                FinishIbRequest(*request);
        } else {
            defaultHandling();
        }
        break;
    case 165:
        if (text == kDisconnectText || text == kAttemptFailedText) {
            if (request == nullptr)
                break;
            // Counting from 0, three disconnects each start a retry and the fourth ends the
            // request.
            if (request->retryCount > 2) {
                report(kIbHistoryServerFailed, kHistoryFailedText);
                FinishIbRequest(*request);
            } else {
                // The chunk is not sent again here. A cancel goes out first, and its answer, code
                // 162 with the cancelled text, queues the chunk again.
                request->retryPending = true;
                ++request->retryCount;
                CIbCommand cancel;
                cancel.dataId = id;
                cancel.kind = IbCommandKind::CancelHistory;
                Queue(std::move(cancel));
            }
        } else {
            defaultHandling();
        }
        break;
    case 200:
        report(-10034, "The requested symbol is not valid.");
        if (request != nullptr)
            FinishIbRequest(*request);
        break;
    case 300:
        // Ends the request without a message, keeping the bars received.
        if (request != nullptr)
            FinishIbRequest(*request);
        break;
    case 321:
        // The range reaches back further than the server allows, which counts as the end of the
        // data and not as an error.
        if (contains(text, "Historical data queries") && contains(text, "requesting any data earlier than")) {
            if (request != nullptr)
                FinishIbRequest(*request);
        } else {
            defaultHandling();
        }
        break;
    case 326:
    case 501:
    case 502:
    case 506:
    case 1100:
    case 1101:
    case 1102:
    case 1300:
        // These codes concern the whole connection. The lock is released first for the same reason
        // as in defaultHandling.
        lock.unlock();
        ConnectionFailure(message);
        break;
    // Notices that need no action; 2104 and 2106, for instance, say that a data connection is
    // working.
    case 366:
    case 2104:
    case 2106:
    case 2107:
    case 2108:
        break;
    default:
        defaultHandling();
        break;
    }
}

void CInteractiveBrokersSource::OnWinError(const std::string& text, int code)
{
    const std::string message = text + "(Error Code = " + std::to_string(code) + ")";
    StopWorker();
    m_connected = false;
    // Stays silent when nothing is open. Unlike ConnectionFailure, it neither reads nor sets
    // m_failureReported.
    if (HasRequests() || HasStreams()) {
        Message(kIbSystemError, 0, std::string(), message);
        ClearAllRequests();
        StopStreaming();
    }
}

// A server that breaks the protocol is told to the user also while nothing is open: the
// connection it ended would otherwise be gone without a word.
void CInteractiveBrokersSource::OnRefusedMessage(const std::string& text, int code)
{
    const std::string message = text + "(Error Code = " + std::to_string(code) + ")";
    StopWorker();
    // Cleared before the cleanup below, which would otherwise queue cancels for the ended
    // connection.
    m_connected = false;
    Message(kIbSystemError, 0, std::string(), message);
    if (HasRequests() || HasStreams()) {
        ClearAllRequests();
        StopStreaming();
    }
}

void CInteractiveBrokersSource::OnConnectionClosed()
{
    // When called on the worker this sets m_stop, so WorkerProc leaves its loop without reporting
    // the same loss a second time.
    StopWorker();
    m_connected = false;
    if (HasRequests() || HasStreams()) {
        Message(kIbConnectionLost, 0, std::string(), kClosedText);
        ClearAllRequests();
        StopStreaming();
    }
}
