/*
 * Turns feed lines into trades, quotes and history bars over two sockets, with one worker thread
 * for each. AddStream records a symbol under its data id and sends a watch; the level-1 reader
 * cuts the bytes into lines, matches the symbol and applies the trade or quote to the stream.
 * RequestHistory queues a command line; the history thread sends one at a time, reads the reply
 * into the request's bars, sorts them and completes the request. Streams and requests are refused
 * until the source is initialised. Code that needs both the symbol lock and the queue lock takes
 * the symbol lock first.
 */
#include "feeds/iqfeed/IQFeedSource.h"

#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

using foundation::DateTime;
using namespace feeds;

namespace {

constexpr int kLevel1Block = 1023;
constexpr int kHistoryBlock = 4095;
// 200 steps of 100 ms: Connect waits about 20 seconds at most for the client's status report.
constexpr int kConnectWaitSteps = 200;
constexpr auto kConnectWaitStep = std::chrono::milliseconds(100);
// Without a signal the history thread still wakes after 3 seconds and looks at its run flag and
// the queue again.
constexpr auto kQueueWait = std::chrono::milliseconds(3000);
constexpr int kHistoryIdleLimit = 30; // silent receive waits before a transfer is given up
// Shorter lines are ignored, so the fixed field positions read later, up to 30, need no bounds
// check of their own.
constexpr std::size_t kLevel1Fields = 49;
constexpr const char* kProduct = "ORVANTA";
constexpr const char* kProductVersion = "2.1";

const char* const kLostText = "The connection to IQFeed was lost.";
const char* const kEmptyHistoryText = "Empty history buffer received. Probable connection timeout.";
const char* const kEmptyStreamText = "Empty streaming buffer received. Probable connection timeout.";
const char* const kUnknownIdText = "Streaming data was received for an unknown dataID.";
const char* const kNoHistoryConnectionText = "The history connection to IQFeed could not be made.";
const char* const kHistorySocketErrorFormat =
    "Socket error %d during history request. See the help topic on IQFeed for more info.";

std::string trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Empty fields are kept so that positions stay fixed: "Q,,5" gives "Q", "" and "5", and an empty
// line gives one empty field. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const auto comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

// The whole field must be one finite number: " 12.5 " and "+3" pass, while "12x", "inf" and an
// empty field fail. The value may have been written even when the answer is false, as "12x" stores
// 12, so callers must look at the answer first.
bool parseNumber(std::string_view text, double& value)
{
    const std::string cleaned = trim(text);
    if (cleaned.empty())
        return false;
    const char* begin = cleaned.data();
    // from_chars does not accept a leading plus sign.
    if (*begin == '+')
        ++begin;
    const auto [end, error] = std::from_chars(begin, cleaned.data() + cleaned.size(), value);
    return error == std::errc() && end == cleaned.data() + cleaned.size() && std::isfinite(value);
}

// A quote size that fits the stream's record.
bool isQuoteSize(double size)
{
    return size >= 0 && size <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

// Takes plain digits only: "09" gives 9, while "-5", " 5" and a number too large for an int fail.
bool parseDigits(std::string_view text, int& value)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

// Symbols travel inside the vendor's command lines: a line end, comma or semicolon would end the
// command early and start another.
bool isSafeSymbol(const std::string& symbol)
{
    return std::none_of(symbol.begin(), symbol.end(), [](char c) {
        // Where char is signed, a byte of 0x80 or above would be negative and so count as a
        // control character without this cast.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || c == ',' || c == ';';
    });
}

// Goes through UTC because the two zones may change to daylight time on different dates. If either
// step fails the result is an invalid time, which callers must test for.
DateTime fromFeedZone(const DateTime& feedTime, const foundation::TimeZoneInformation& zone)
{
    DateTime utc;
    DateTime local;
    if (!ZoneTimeToUtc(feedTime, CIQFeedSource::FeedZone(), utc) || !UtcToZoneTime(utc, zone, local))
        return DateTime::Invalid();
    return local;
}

DateTime utcNow()
{
    using namespace std::chrono;
    // Milliseconds since the Unix epoch become a fraction of days on top of that epoch's day
    // number: 43,200,000 ms is half a day and adds 0.5.
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return DateTime(foundation::kUnixEpochDays +
                    static_cast<double>(ms) / foundation::kMillisecondsPerSecond / foundation::kSecondsPerDay);
}

// The format must hold exactly one %d; a text beyond 159 characters is cut.
std::string socketErrorText(const char* format, int error)
{
    char text[160];
    std::snprintf(text, sizeof text, format, error);
    return text;
}

} // namespace

CIQFeedSource::CIQFeedSource(IQFeedSettings settings, std::unique_ptr<IQFeedClient> client)
    : m_settings(std::move(settings)), m_client(std::move(client)), m_clock(utcNow)
{
}

CIQFeedSource::~CIQFeedSource()
{
    // The workers use this object's sockets and members, so they are stopped before anything else.
    // The client's callback captures this and is replaced by an empty one before the object goes.
    Disconnect();
    if (m_client) {
        if (m_registered)
            m_client->RemoveClientApp();
        m_client->SetCallbackFunction({});
    }
}

foundation::TimeZoneInformation CIQFeedSource::FeedZone()
{
    foundation::TimeZoneInformation zone;
    // Biases are minutes to add to local time to reach UTC: 300 puts standard time 5 hours behind,
    // and 300 - 60 = 240 puts daylight time 4 hours behind.
    zone.bias = 300;
    zone.standardBias = 0;
    zone.daylightBias = -60;
    zone.daylightDate.month = 3; // the second Sunday of March, 02:00
    zone.daylightDate.dayOfWeek = 0;
    zone.daylightDate.day = 2;
    zone.daylightDate.hour = 2;
    zone.standardDate.month = 11; // the first Sunday of November, 02:00
    zone.standardDate.dayOfWeek = 0;
    zone.standardDate.day = 1;
    zone.standardDate.hour = 2;
    return zone;
}

DateTime CIQFeedSource::LocalNow()
{
    return m_clock();
}

// The clock gives UTC: the exchange's time follows from its zone alone.
bool CIQFeedSource::LocalToExchangeTime(const DateTime& local, const foundation::TimeZoneInformation& zone,
                                        DateTime& exchange)
{
    return UtcToZoneTime(local, zone, exchange);
}

int CIQFeedSource::GetMaxHistoryDays(int periodicity) const
{
    switch (periodicity) {
    case kWeekly:
        return 520;
    case kMonthly:
        return 120;
    case kIntraday:
        // MakeHistoryCommand caps the days of an intraday request at this number.
        return 200;
    default:
        return 3650;
    }
}

// ---------------------------------------------------------------- connection

short CIQFeedSource::Initialise(const std::string& user, const std::string& password, int version, int month, int day,
                                int year, const CDataSourceCallbacks& callbacks)
{
    // A repeated call answers success and leaves the callbacks and connections as they are.
    if (IsInitialised())
        return kOk;
    short code = CDataSourceBase::Initialise(user, password, version, month, day, year, callbacks);
    if (code != kOk)
        return code;
    // Kept here, before the sockets are connected, because the workers call these two directly.
    m_streamUpdate = callbacks.streamUpdate;
    m_requestProgress = callbacks.requestProgress;
    code = Connect(user, password);
    if (code != kOk)
        Disconnect(); // a later attempt connects again
    return code;
}

// Tries the level-1 port first, as if the client were already running. If that fails, the program
// registers with the client library unless it has done so, waits for the status report and tries
// the port once more. The history socket comes last. A registration that fails hands the library's
// own nonzero code to the caller.
short CIQFeedSource::Connect(const std::string& user, const std::string& password)
{
    if (!ConnectLevel1()) {
        // The client program is not running: only its library can start it.
        if (!m_client)
            return kErrConnect;
        if (!m_registered) {
            if (m_settings.registrationKey.empty())
                return kErrNotInitialised;
            m_client->SetAutoLogin(user, password);
            // Set before registering, so that a status report made during the registration is not
            // missed.
            m_client->SetCallbackFunction([this](int first, int second) { OnClientStatus(first, second); });
            const int result = m_client->RegisterClientApp(kProduct, m_settings.registrationKey, kProductVersion);
            if (result != 0)
                return static_cast<short>(result);
            // A later Connect goes straight to the wait; OnClientStatus lowers this when the
            // client is lost, so that the next attempt registers again.
            m_registered = true;
        }
        for (int i = 0; i < kConnectWaitSteps && !m_connected; ++i)
            std::this_thread::sleep_for(kConnectWaitStep);
        // The status report alone is not enough: the level-1 socket must accept the connection
        // too.
        if (!m_connected || !ConnectLevel1())
            return kErrConnect;
    }
    return ConnectHistory() ? kOk : kErrConnect;
}

// Two zeros mean connected, and any other pair lowers the flag Connect waits for. Only when both
// numbers are nonzero is the client treated as lost, reported and unregistered: (0, 1) just clears
// m_connected.
void CIQFeedSource::OnClientStatus(int first, int second)
{
    if (first == 0 && second == 0) {
        m_connected = true;
        return;
    }
    m_connected = false;
    if (first != 0 && second != 0) {
        Message(kErrIQFeedLost, -1, std::string(), kLostText);
        m_registered = false;
        if (m_client)
            m_client->RemoveClientApp();
    }
}

bool CIQFeedSource::ConnectLevel1()
{
    m_level1Lost = false;
    if (!m_level1.Connect(m_settings.level1Host, m_settings.level1Port))
        return false;
    // The client may ask for its key back before it serves the socket.
    char block[kLevel1Block + 1];
    const TimedSocket::Result first = m_level1.Receive(block, kLevel1Block);
    // Silence or an error at this point does not fail the connection; only data that holds "KEY"
    // is answered.
    if (first.status == TimedSocket::Status::Data) {
        const std::string_view text(block, static_cast<std::size_t>(first.count));
        if (text.find("KEY") != std::string_view::npos) {
            const auto end = text.find('\n');
            // The block goes back up to and including its first line feed, or whole when it has
            // none: "KEY,12\nrest" is answered with "KEY,12\n".
            m_level1.Send(std::string(text.substr(0, end == std::string_view::npos ? text.size() : end + 1)));
            // What comes next is read and dropped, so the reader thread sees neither this block
            // nor the first one.
            m_level1.Receive(block, kLevel1Block);
        }
    }
    return true;
}

bool CIQFeedSource::ConnectHistory()
{
    m_historyLost = false;
    return m_history.Connect(m_settings.historyHost, m_settings.historyPort);
}

short CIQFeedSource::Disconnect()
{
    // Ticks of the reader and rounds of the gap-fill timer may ask for history while the source
    // closes: no worker starts again once the stop has begun, and the reader stops first.
    m_closing = true;
    StopWorker(m_level1Reader, m_level1);
    const short code = CDataSourceBase::Disconnect();
    StopWorker(m_historyThread, m_history);
    {
        // The workers have been told to stop by now, so the watches and queued commands can go; a
        // later connection begins with neither.
        std::lock_guard lock(m_symbolLock);
        m_symbols.clear();
    }
    {
        std::lock_guard lock(m_queueLock);
        m_queue.clear();
    }
    m_level1.Close();
    m_history.Close();
    // Lowered last, so that workers can start again after a later Initialise.
    m_closing = false;
    return code;
}

// ---------------------------------------------------------------- workers

short CIQFeedSource::StartWorker(Worker& worker, void (CIQFeedSource::*proc)())
{
    // A look without the lock lets the usual call, with the worker already up, return at once.
    if (worker.running)
        return kOk;
    std::lock_guard lock(m_workerLock);
    if (m_closing)
        return kErrThread;
    // Asked again under the lock, since another caller may have started the worker after the first
    // look.
    if (worker.running)
        return kOk;
    if (worker.thread.joinable())
        worker.thread.join(); // it has ended: its running flag is down
    // Both flags go up before the thread exists: its loop tests run at once, and a second start
    // must already see running.
    worker.run = true;
    worker.running = true;
    try {
        worker.thread = std::thread([this, &worker, proc] {
            (this->*proc)();
            worker.running = false;
        });
    } catch (const std::system_error&) {
        // The system may refuse a new thread; with the flags lowered, the next call can try again.
        worker.run = false;
        worker.running = false;
        return kErrThread;
    }
    return kOk;
}

// Lowers the run flag and moves the thread object out under the lock, wakes the worker and then
// joins it. A worker that was never started, or was already joined, needs nothing more.
void CIQFeedSource::StopWorker(Worker& worker, TimedSocket& socket)
{
    std::thread stopping;
    {
        std::lock_guard lock(m_workerLock);
        worker.run = false;
        if (!worker.thread.joinable())
            return;
        // A worker that stops itself (from a callback) only clears its flag.
        if (worker.thread.get_id() == std::this_thread::get_id())
            return;
        stopping = std::move(worker.thread);
    }
    // The worker may be waiting on its socket or, in the history thread's case, on the queue
    // event. Both are woken, whichever worker is stopping.
    socket.Interrupt();
    {
        // Set under the lock, so the signal cannot fall between the history thread's test of the
        // flag and its wait, which would leave it asleep for up to 3 seconds.
        std::lock_guard lock(m_queueLock);
        m_queueSignalled = true;
    }
    m_queueEvent.notify_all();
    // Joined outside the lock: the worker may ask for a start (and find its own flag) meanwhile.
    stopping.join();
}

void CIQFeedSource::Level1ReaderProc()
{
    IQFeedLineReader lines(m_overlongLines);
    char block[kLevel1Block];
    while (m_level1Reader.run) {
        const TimedSocket::Result r = m_level1.Receive(block, kLevel1Block);
        // A stop may be what ended the wait, so nothing is reported for a socket that was
        // interrupted on purpose.
        if (!m_level1Reader.run)
            break;
        if (r.status == TimedSocket::Status::Data) {
            lines.Take(std::string_view(block, static_cast<std::size_t>(r.count)), [this](const std::string& line) {
                if (!line.empty())
                    ProcessLevel1Line(line);
            });
        } else if (r.status == TimedSocket::Status::Closed) {
            // Raised before the thread ends: AddStream finds the reader down with this mark set
            // and makes a new connection.
            m_level1Lost = true;
            Message(kErrEmptyRead, -1, std::string(), kEmptyStreamText);
            break;
        } else if (r.status == TimedSocket::Status::Error && r.error != ETIMEDOUT && r.error != ECONNRESET) {
            m_level1Lost = true;
            Message(kErrSocket, -1, std::string(), socketErrorText("Socket error %d during streaming.", r.error));
            break;
        }
    }
}

// The kind stays None until every number the line needs has been read. Callers must look at it
// before the other fields, which may be partly filled when a line is refused.
IQFeedLevel1 CIQFeedSource::ParseLevel1Update(const std::string& line, const foundation::TimeZoneInformation& zone)
{
    IQFeedLevel1 update;
    const std::vector<std::string_view> f = splitFields(line);
    if (f.size() < kLevel1Fields || f[0] != "Q")
        return update;
    // Upper case lets a small "t" mark a trade as well.
    const std::string time = foundation::Upper(std::string(f[17]));
    update.when = ParseLevel1Timestamp(std::string(f[30]), time, zone);
    // The field must be "HH:MM" and one letter, six characters in all; this also makes the look at
    // index 5 valid.
    if (time.size() != 6 || !update.when.IsValid())
        return update;
    update.symbol = std::string(f[1]);
    // The sixth character decides: "14:05T" is a trade, with its price in field 3 and its size in
    // field 7, and "14:05A" is read as a quote.
    if (time[5] == 'T') {
        if (parseNumber(f[3], update.price) && parseNumber(f[7], update.size))
            update.kind = IQFeedLevel1::Kind::Trade;
        return update;
    }
    // A quote no market can have leaves the last quote standing.
    if (parseNumber(f[10], update.bid) && parseNumber(f[11], update.ask) && parseNumber(f[12], update.bidSize) &&
        parseNumber(f[13], update.askSize) && IsMarketPrice(update.bid) && IsMarketPrice(update.ask) &&
        isQuoteSize(update.bidSize) && isQuoteSize(update.askSize))
        update.kind = IQFeedLevel1::Kind::Quote;
    return update;
}

bool CIQFeedSource::ApplyLevel1Update(StreamRecord& stream, const IQFeedLevel1& update)
{
    if (update.kind == IQFeedLevel1::Kind::Trade) {
        {
            // The guard covers only the storing of the trade and is released before OnTick, which
            // finds the fields already set.
            std::lock_guard guard(stream.guard);
            stream.tickTime = update.when;
            stream.tickPrice = update.price;
            stream.tickVolume = update.size;
            stream.trade = true;
        }
        return OnTick(stream, false);
    }
    if (update.kind != IQFeedLevel1::Kind::Quote)
        return false;
    std::lock_guard guard(stream.guard);
    stream.bidAskTime = update.when;
    stream.bid = update.bid;
    stream.ask = update.ask;
    // ParseLevel1Update has kept the sizes between 0 and 2147483647, so the casts cannot overflow
    // even where long has 32 bits. A fraction is cut off.
    stream.bidSize = static_cast<long>(update.bidSize);
    stream.askSize = static_cast<long>(update.askSize);
    stream.quoteUpdated = true;
    return true;
}

void CIQFeedSource::ProcessLevel1Line(const std::string& line)
{
    const std::vector<std::string_view> f = splitFields(line);
    if (f.size() < kLevel1Fields || f[0] != "Q")
        return;
    // Held over the whole loop, callbacks included, so the map cannot be changed by another thread
    // while it is walked.
    std::lock_guard lock(m_symbolLock);
    // The map is keyed by data id, and several ids may watch one symbol, so the search does not
    // stop at the first match. The line is parsed anew for each, because its time depends on the
    // stream's zone.
    for (const auto& [dataId, symbol] : m_symbols) {
        if (symbol != f[1])
            continue;
        const HeldStream stream = HoldFeedStream(dataId);
        if (!stream) {
            Message(kErrUnknownStream, dataId, std::string(), kUnknownIdText);
            continue;
        }
        // Only what reached the stream is reported as an update.
        if (ApplyLevel1Update(*stream, ParseLevel1Update(line, stream->zone)) && m_streamUpdate)
            m_streamUpdate(this, dataId);
    }
}

DateTime CIQFeedSource::ParseLevel1Timestamp(const std::string& date, const std::string& time,
                                             const foundation::TimeZoneInformation& zone)
{
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    // Fields are read by position and the separators are not checked. A time of "09:30T" gives
    // hour 9 and minute 30; the letter is ignored and the seconds are set to 0.
    if (date.size() < 10 || time.size() < 5 || !parseDigits(std::string_view(date).substr(0, 2), month) ||
        !parseDigits(std::string_view(date).substr(3, 2), day) ||
        !parseDigits(std::string_view(date).substr(6, 4), year) ||
        !parseDigits(std::string_view(time).substr(0, 2), hour) ||
        !parseDigits(std::string_view(time).substr(3, 2), minute))
        return DateTime::Invalid();
    const DateTime feedTime(year, month, day, hour, minute, 0);
    if (!feedTime.IsValid())
        return feedTime;
    return fromFeedZone(feedTime, zone);
}

DateTime CIQFeedSource::ParseHistoryTimestamp(const std::string& text, int interval,
                                              const foundation::TimeZoneInformation& zone)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const std::string_view t(text);
    if (t.size() < 19 || !parseDigits(t.substr(0, 4), year) || !parseDigits(t.substr(5, 2), month) ||
        !parseDigits(t.substr(8, 2), day) || !parseDigits(t.substr(11, 2), hour) ||
        !parseDigits(t.substr(14, 2), minute) || !parseDigits(t.substr(17, 2), second))
        return DateTime::Invalid();
    const DateTime stamp(year, month, day, hour, minute, second);
    // Interval 0 stands for daily, weekly and monthly bars. Their date is kept as it is, since a
    // change of zone could push midnight onto the neighbouring day.
    if (!stamp.IsValid() || interval <= 0)
        return stamp;
    const DateTime local = fromFeedZone(stamp, zone);
    if (!local.IsValid())
        return local;
    // The interval in seconds becomes a fraction of a day: a 60-second bar stamped 09:31:00 in the
    // target zone comes out as 09:30:00.
    return DateTime(local.Value() - interval / foundation::kSecondsPerDay);
}

// ---------------------------------------------------------------- streams

short CIQFeedSource::AddStream(const CStreamRequestArgs& request)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    CStreamRequestArgs args = request;
    // ProcessLevel1Line compares symbols exactly, so the text is trimmed and put in upper case
    // once, before it is stored and sent.
    args.symbol = foundation::Upper(trim(request.symbol));
    if (!isSafeSymbol(args.symbol))
        return kErrEmptySymbol;
    if (!m_level1Reader.running && m_level1Lost) {
        // Streaming starts again after the connection failed: a new connection.
        StopWorker(m_level1Reader, m_level1);
        if (!ConnectLevel1())
            return kErrConnect;
    }
    // The reader runs before the watch is sent, so the first lines find a reader, and a failed
    // start leaves no stream recorded.
    if (StartWorker(m_level1Reader, &CIQFeedSource::Level1ReaderProc) != kOk)
        return kErrThread;
    const short code = CDataSourceBase::AddStream(args);
    if (code != kOk)
        return code;
    {
        // The entry is made before the send and under the same lock. The reader takes this lock
        // for each update line, so it cannot look for the symbol before the map holds it.
        std::lock_guard lock(m_symbolLock);
        m_symbols[args.dataId] = args.symbol;
        // For ABC this sends "wABC" and a line feed; RemoveStreamLocked ends the watch with
        // "rABC".
        m_level1.Send("w" + args.symbol + "\n");
    }
    return StartGapFillTimer();
}

short CIQFeedSource::RemoveStream(long dataId)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    if (!IsStreamed(dataId))
        return kErrUnknownDataId;
    {
        std::lock_guard lock(m_symbolLock);
        const short code = RemoveStreamLocked(dataId);
        if (code != kOk)
            return code;
    }
    // The symbol lock has been released here, so the base class does its part without it.
    return CDataSourceBase::RemoveStream(dataId);
}

// Under the symbol lock: forgets the symbol, stops its watch and drops the stream's gap fill.
short CIQFeedSource::RemoveStreamLocked(long dataId)
{
    const auto found = m_symbols.find(dataId);
    if (found == m_symbols.end())
        return kErrUnknownDataId;
    m_level1.Send("r" + found->second + "\n");
    m_symbols.erase(found);
    std::lock_guard queueLock(m_queueLock);
    std::erase_if(m_queue, [dataId](const HistoryCommand& c) { return c.dataId == dataId; });
    // While m_fillingId names a request, the history thread works on a reference to it, so that
    // request must not be released here. HistoryThreadProc sets the id under this same queue lock.
    if (m_fillingId != dataId) {
        const HistoryRecord* request = FindRequest(dataId);
        if (request && (request->kind == kGapFillRequest || request->kind == kBarRefreshRequest))
            ReleaseRequest(dataId);
    }
    return kOk;
}

short CIQFeedSource::StopStreaming()
{
    if (!IsInitialised())
        return kErrNotInitialised;
    StopWorker(m_level1Reader, m_level1);
    StopAllStreams();
    return kOk;
}

void CIQFeedSource::StopAllStreams()
{
    if (!IsInitialised())
        return;
    // The reader must be joined before the symbol lock is taken: it takes that lock itself, and
    // joining it from under the lock could wait forever.
    StopWorker(m_level1Reader, m_level1);
    {
        // One lock order everywhere: the symbol lock, then the queue lock.
        std::lock_guard lock(m_symbolLock);
        // RemoveStreamLocked erases from the map, which would invalidate the iterator of a loop
        // over it, so the ids are copied first.
        std::vector<long> ids;
        for (const auto& entry : m_symbols)
            ids.push_back(entry.first);
        for (const long id : ids)
            RemoveStreamLocked(id);
        m_symbols.clear();
    }
    CDataSourceBase::StopAllStreams();
}

// ---------------------------------------------------------------- history

short CIQFeedSource::ClearAllRequests()
{
    if (!IsInitialised())
        return kErrNotInitialised;
    // The history thread fills a request through a reference, so it is stopped before the base
    // class clears the requests. The next RequestHistory starts it again.
    StopWorker(m_historyThread, m_history);
    {
        std::lock_guard lock(m_queueLock);
        m_queue.clear();
    }
    return CDataSourceBase::ClearAllRequests();
}

short CIQFeedSource::RequestHistory(const CHistoryRequestArgs& request)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    if (!isSafeSymbol(request.ticker))
        return kErrEmptySymbol;
    // Started first because it only waits while the queue is empty, and because a failed start
    // then leaves no request recorded.
    if (StartWorker(m_historyThread, &CIQFeedSource::HistoryThreadProc) != kOk)
        return kErrThread;
    const short code = CDataSourceBase::RequestHistory(request);
    if (code != kOk)
        return code;
    HistoryCommand command;
    command.dataId = request.dataId;
    // The command is built from the record the base class made, not from the caller's arguments.
    // Without a record the line stays empty.
    if (const HistoryRecord* record = FindRequest(request.dataId))
        command.line = MakeHistoryCommand(*record, command.expectedLines);
    {
        std::lock_guard lock(m_queueLock);
        m_queue.push_back(std::move(command));
        // The flag keeps the signal for a thread that is busy with another command and not yet
        // waiting.
        m_queueSignalled = true;
    }
    m_queueEvent.notify_all();
    return kOk;
}

std::string CIQFeedSource::MakeHistoryCommand(const HistoryRecord& request, long& expectedLines)
{
    std::string line;
    if (request.periodicity != kIntraday) {
        const long n = EstimateBarCountToNow(request.periodicity, request.intervalSeconds, request.start, request.zone);
        const char* kind = request.periodicity == kWeekly ? "HW" : request.periodicity == kMonthly ? "HN" : "HD";
        expectedLines = n;
        // These bars are asked for by count: 250 daily bars of ABC give "HD,ABC,250;".
        return std::string(kind) + "," + request.symbol + "," + std::to_string(n) + ";";
    }
    DateTime now = LocalNow();
    LocalToExchangeTime(now, request.zone, now);
    // Counts calendar days with both ends included: from day 100.4 to day 102.6 it is 102.6 - 100
    // = 2.6, cut to 2, plus 1, so 3 days.
    long days = static_cast<long>(now.Value() - std::floor(request.start.Value())) + 1;
    days = std::min<long>(days, GetMaxHistoryDays(kIntraday));
    // At least 1, so that the division below cannot be by zero.
    const int interval = std::max(request.intervalSeconds, 1);
    int longest = 0;
    // Bit i of the mask selects day i; the longest session among the selected days stands for all
    // of them in the estimate.
    for (int i = 0; i < 7; ++i)
        if ((request.mask & (1 << i)) != 0)
            longest = std::max(longest, request.closeSeconds[static_cast<size_t>(i)] -
                                            request.openSeconds[static_cast<size_t>(i)]);
    // A session of 23400 seconds at 60 seconds a bar gives 390 + 1 + 2 = 393 lines a day, so 3
    // days expect 1179. The number only serves the progress report and does not limit what is
    // read.
    expectedLines = days * (static_cast<long>(longest / static_cast<double>(interval) + 1) + 2);
    return "HM," + request.symbol + "," + std::to_string(days) + "," +
           std::to_string(interval / foundation::kSecondsPerMinute) + ";";
}

// The outer loop sleeps until it is signalled or the wait runs out; the inner loop then empties
// the queue one command at a time, so requests are answered in the order they were queued.
void CIQFeedSource::HistoryThreadProc()
{
    while (m_historyThread.run) {
        {
            std::unique_lock lock(m_queueLock);
            m_queueEvent.wait_for(lock, kQueueWait, [this] { return m_queueSignalled || !m_historyThread.run; });
            // Lowered before the queue is emptied: a command that arrives during the inner loop
            // raises it again, and the next wait returns at once.
            m_queueSignalled = false;
        }
        while (m_historyThread.run) {
            HistoryCommand command;
            HistoryRecord* request = nullptr;
            {
                std::lock_guard lock(m_queueLock);
                if (m_queue.empty())
                    break;
                command = std::move(m_queue.front());
                m_queue.pop_front();
                // Looked up by id only now, because the request may have been released while its
                // command was queued.
                request = FindRequest(command.dataId);
                if (!request)
                    continue;
                if (request->kind != kOrdinaryRequest && !IsStreamed(command.dataId)) {
                    ReleaseRequest(command.dataId); // the gap fill of a stream that has gone
                    continue;
                }
                // Set in the same locked section as the lookup. RemoveStreamLocked therefore
                // either releases the request before it is found here or sees that it is being
                // filled.
                m_fillingId = command.dataId;
                request->inProgress = true;
            }
            // Runs without the queue lock, so new commands can be queued while a reply is being
            // read.
            RunHistoryCommand(command, *request);
            std::lock_guard lock(m_queueLock);
            m_fillingId = 0;
        }
    }
}

void CIQFeedSource::RunHistoryCommand(const HistoryCommand& command, HistoryRecord& request)
{
    // This gives no result: after a lost connection the request is still completed below, with the
    // bars that had arrived, possibly none.
    ReadHistoryReply(command, request);
    // A worker that was told to stop leaves the request uncompleted.
    if (!m_historyThread.run)
        return;
    auto& bars = request.bars.bars;
    // The count is kept within 0 and the size of the list, so the sort never runs past the end: 5
    // received with 3 in the list sorts 3.
    const auto received = static_cast<std::ptrdiff_t>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max<long>(request.bars.received, 0)), bars.size()));
    // The stable sort keeps bars of equal date in the order they had.
    std::stable_sort(bars.begin(), bars.begin() + received,
                     [](const CStreamBar& a, const CStreamBar& b) { return a.date.Value() < b.date.Value(); });
    if (request.periodicity == kIntraday)
        FinishRequest(request);
    else
        CompleteRequest(request);
}

void CIQFeedSource::ReadHistoryReply(const HistoryCommand& command, HistoryRecord& request)
{
    if (command.line.empty())
        return;
    // A connection that failed is made again for the next request, so that a reply that came
    // late is never read as the next request's.
    const auto lose = [this](short code, const std::string& text, long dataId) {
        m_historyLost = true;
        m_history.Close();
        Message(code, dataId, std::string(), text);
    };
    // Between requests nothing reads the socket: a client that dropped its connections meanwhile
    // (or sent bytes no request asked for) is only seen here, and the request goes out on a new
    // connection rather than being lost on the old one.
    if (m_history.IsOpen() && !m_history.IsQuiet())
        m_historyLost = true;
    if ((m_historyLost || !m_history.IsOpen()) && !ConnectHistory()) {
        lose(kErrConnect, kNoHistoryConnectionText, command.dataId);
        return;
    }
    if (!m_history.Send(command.line)) {
        lose(kErrSocket, socketErrorText(kHistorySocketErrorFormat, m_history.SendError()), command.dataId);
        return;
    }
    // Each reply gets a fresh reader, since the end mark and any half line belong to that reply
    // alone.
    IQFeedLineReader reader(m_overlongLines);
    long total = 0;
    float reported = 0;
    int idle = 0;
    char block[kHistoryBlock];
    bool ended = false;
    while (m_historyThread.run && !ended) {
        const TimedSocket::Result r = m_history.Receive(block, kHistoryBlock);
        if (r.status == TimedSocket::Status::Data) {
            // Only silent waits in a row count towards the limit; any data starts the count again.
            idle = 0;
            const std::string_view bytes(block, static_cast<std::size_t>(r.count));
            total += ParseHistoryLines(reader, bytes, request);
            // Asked after the whole block is taken, because the last bars and the end line may
            // arrive together.
            ended = reader.SawEnd();
            if (command.expectedLines > 0) {
                const float progress =
                    std::min(100.0f, static_cast<float>(total) / static_cast<float>(command.expectedLines) * 100.0f);
                // Reports come in steps of at least one percent: with 393 lines expected, 3 lines
                // are 0.76 and stay silent, 4 are 1.02 and are reported. The estimate may be too
                // low, so the value is capped, and each block after that reports 100 again.
                if (progress - reported >= 1.0f || progress == 100.0f) {
                    reported = progress;
                    Progress(command.dataId, progress);
                }
            }
        } else if (r.status == TimedSocket::Status::Closed) {
            lose(kErrEmptyRead, kEmptyHistoryText, command.dataId);
            return;
        } else if (r.status == TimedSocket::Status::TimedOut ||
                   (r.status == TimedSocket::Status::Error && r.error == ETIMEDOUT)) {
            if (++idle >= kHistoryIdleLimit) {
                lose(kErrEmptyRead, kEmptyHistoryText, command.dataId);
                return;
            }
        } else if (r.status == TimedSocket::Status::Error) {
            lose(kErrSocket, socketErrorText(kHistorySocketErrorFormat, r.error), command.dataId);
            return;
        }
    }
}

long CIQFeedSource::ParseHistoryLines(IQFeedLineReader& reader, std::string_view bytes, HistoryRecord& request)
{
    long lines = 0;
    reader.Take(bytes, [&](const std::string& line) {
        if (line.empty())
            return;
        ParseHistoryLine(line, request);
        // Counts each line that is not empty, even one ParseHistoryLine refuses. The end line is
        // kept back by the reader and never counted.
        ++lines;
    });
    return lines;
}

void CIQFeedSource::ParseHistoryLine(const std::string& line, HistoryRecord& request)
{
    const bool intraday = request.periodicity == kIntraday;
    const std::vector<std::string_view> f = splitFields(line);
    // Intraday lines carry one field more than the others. A request that already holds
    // kMaxExpectedBars bars ignores further lines while the reply is read to its end.
    if (f.size() < (intraday ? 7u : 6u) || request.bars.received >= kMaxExpectedBars)
        return;
    const DateTime when =
        ParseHistoryTimestamp(std::string(f[0]), intraday ? request.intervalSeconds : 0, request.zone);
    double high = 0, low = 0, open = 0, close = 0, volume = 0;
    // Fields 1 to 4 are high, low, open and close, whereas AddHistoricalBar takes open first.
    // Volume is field 6 of an intraday line and field 5 otherwise. One unreadable field drops the
    // whole line.
    if (!when.IsValid() || !parseNumber(f[1], high) || !parseNumber(f[2], low) || !parseNumber(f[3], open) ||
        !parseNumber(f[4], close) || !parseNumber(f[intraday ? 6 : 5], volume))
        return;
    AddHistoricalBar(request, when, open, high, low, close, volume, 0);
}

void CIQFeedSource::Progress(long dataId, float percent)
{
    // Runs on the history thread with the queue lock released; the callback may be left unset.
    if (m_requestProgress)
        m_requestProgress(dataId, percent);
}
