/*
 * Connects the program's data source interface to the eSignal library over four channels:
 * streaming, daily history and two tick servers. Each channel is opened on first use and has a
 * worker thread that waits for the library's data event, drains the waiting messages and passes
 * them to Dispatch, which updates streams, adds bars or reports errors. Requests are registered
 * with the base class before the library is asked, and replies find them again by data ID. The
 * history lock guards the request records, the stream list lock guards the pairs of symbol and ID,
 * and atomics and events tie a caller to the worker. A source must be initialised before any
 * channel is opened, and Disconnect returns every channel to its unopened state.
 */
#include "feeds/esignal/ESignalSource.h"

#include "foundation/time/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using foundation::DateTime;
using namespace feeds;

namespace {

// Used when a tick server does not tell how many days it keeps, and also as the lower bound for
// the number it does tell.
constexpr int kDefaultDayCount = 60;
const char* const kUnknownStreamText = "Streaming data was received for an unknown dataID.";

// The codes and texts of one channel.
struct ChannelTexts {
    // The kind is what the library expects when the channel is opened. The buffer size is a
    // starting size, as RunChannel enlarges the buffer for a longer message. Dispatch chooses
    // between the first and second error code by the connection error it received.
    int libraryKind;
    std::size_t bufferSize;
    short firstError, secondError, unhandled, lost, outOfMemory, fetchError;
    const char* unhandledText;
    const char* lostText;
    const char* memoryText;
    const char* eventText;
    const char* fetchText;
};

// The order must match the values of ESignalChannelKind, because Channel::Texts indexes this table
// with the kind. DailyMessage also takes entry 1 directly.
const ChannelTexts kChannels[4] = {
    {1, 5000, -11007, -11008, -11003, -11004, -11005, -11006,
     "An unhandled message was received while streaming. Error Code: %d",
     "The connection to the eSignal Data Manager was lost. Make sure the Data Manager is open and connected to the "
     "Internet (green) then try to start streaming again.",
     "Not enough memory could be allocated to hold the requested streaming data.",
     "An invalid message ready event was received while processing streaming data.",
     "Call to retrieve Data Manager message returned error code: "},
    {4, 200000, -11109, -11110, -11103, -11105, -11107, -11108,
     "An unhandled message was sent while requesting historical data. Error Code: %d",
     "The connection to the eSignal History Server was lost. Check your Internet connection then try re-issuing "
     "outstanding daily, weekly, and monthly historical data requests.",
     "Not enough memory could be allocated to hold the requested historical data.",
     "An invalid message ready event was received while processing historical data request.",
     "Call to retrieve History Server message returned error code: "},
    {2, 500000, -11207, -11208, -11203, -11204, -11205, -11206,
     "An unhandled message was sent while requesting domestic historical intraday data. Error Code: %d",
     "The connection to the eSignal Tick Server was lost. Check your Internet connection then try re-issuing "
     "outstanding domestic historical intraday data requests.",
     "Not enough memory could be allocated to hold the requested domestic historical intraday data.",
     "An invalid message ready event was received while processing domestic historical intraday data request.",
     "Call to retrieve Tick Server message returned error code: "},
    {32, 500000, -11307, -11308, -11303, -11304, -11305, -11306,
     "An unhandled message was sent while requesting historical intraday data. Error Code: %d",
     "The connection to the eSignal International Tick Server was lost. Check your Internet connection then try "
     "re-issuing outstanding international historical intraday data requests.",
     "Not enough memory could be allocated to hold the requested historical intraday data.",
     "An invalid message ready event was received while processing historical intraday data request.",
     "Call to retrieve International Tick Server message returned error code: "},
};

// Puts the number together from little-endian bytes, so neither alignment nor the machine's byte
// order matters. Each byte is widened before its shift; otherwise the top byte would be shifted
// into the sign of an int.
std::uint32_t u32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t i32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(u32(p));
}
// Copied rather than read through a cast pointer, since a field inside a message need not be
// aligned for a double.
double f64(const std::uint8_t* p)
{
    double value = 0;
    std::memcpy(&value, p, sizeof value); // the library's doubles are little-endian like this machine's
    return value;
}
// A NUL-terminated text of at most `capacity` bytes.
std::string text(const std::uint8_t* p, std::size_t capacity)
{
    const auto* c = reinterpret_cast<const char*>(p);
    return std::string(c, strnlen(c, capacity));
}
// The shift binds tighter than the mask, so this tests bit n counted from 0. With 32-bit flags n
// must lie between 0 and 31.
bool bit(std::uint32_t flags, int n)
{
    return (flags >> n & 1u) != 0;
}
// Replaces the first %d by hand, so no printf call has to trust the text's format. A text without
// the mark is returned unchanged.
std::string formatCode(const char* format, int code)
{
    std::string s(format);
    const std::size_t at = s.find("%d");
    return at == std::string::npos ? s : s.replace(at, 2, std::to_string(code));
}

} // namespace

// The state that callers share with one channel's worker. Callers open and close, while the worker
// fetches messages and reports back through the atomics and events. A handle of 0 means that the
// library has no open channel here.
struct CESignalSource::Channel {
    ESignalChannelKind kind = ESignalChannelKind::Streaming;
    std::mutex openLock;
    std::atomic<std::int32_t> handle{0};
    ManualEvent dataEvent;
    // Set by the worker once the library has answered a connection attempt, whether accepted or
    // refused. The open flag and connectError are written before it, so a caller that wakes reads
    // the result that belongs to its wait.
    ManualEvent connectedEvent;
    ManualEvent exitEvent;
    ManualEvent dayCountEvent;
    std::thread worker;
    std::atomic<bool> open{false};
    std::atomic<bool> stop{false};
    // Set when no connection result arrived in time. While it is set the library is not asked to
    // close this channel, and Disconnect leaves out the library's own disconnect.
    std::atomic<bool> lost{false};
    // A thread that has ended is still joinable, so joinable alone cannot tell a live worker from
    // a finished one. OpenChannel uses this flag to decide whether to join and start anew.
    std::atomic<bool> running{false}; // the worker has not ended
    std::atomic<short> connectError{0};
    std::atomic<int> dayCount{kDefaultDayCount};
    const ChannelTexts& Texts() const { return kChannels[static_cast<int>(kind)]; }
};

CESignalSource::CESignalSource(std::shared_ptr<ESignalLibrary> library, std::shared_ptr<ESignalDataManager> manager,
                               ESignalSettings settings)
    : m_library(std::move(library)), m_manager(std::move(manager)), m_settings(std::move(settings))
{
    // The loop index becomes the channel's kind, so m_channels, kChannels and the enum share one
    // order. All four exist from here on, which lets ChannelOf dereference without a test.
    for (int i = 0; i < 4; ++i) {
        m_channels[i] = std::make_unique<Channel>();
        m_channels[i]->kind = static_cast<ESignalChannelKind>(i);
    }
}

// Disconnecting here, while this class is still whole, lets virtual calls reach its overrides;
// from the base destructor they no longer would. A worker thread still joinable when its
// std::thread is destroyed would end the program.
CESignalSource::~CESignalSource()
{
    Disconnect();
}

CESignalSource::Channel& CESignalSource::ChannelOf(ESignalChannelKind kind) const
{
    return *m_channels[static_cast<int>(kind)];
}

bool CESignalSource::IsChannelOpen(ESignalChannelKind kind) const
{
    return ChannelOf(kind).open;
}

int CESignalSource::DayCount(ESignalChannelKind kind) const
{
    return ChannelOf(kind).dayCount;
}

int CESignalSource::GetMaxHistoryDays(int periodicity) const
{
    switch (periodicity) {
    case kDaily:
        return 10950;
    case kWeekly:
        return 1560;
    case kMonthly:
        return 360;
    default:
        return 365;
    }
}

// Class 1 needs at least three characters after the first dash: ABC-DEF has three and is 1, while
// ABC-D has one and is 0. RequestHistory sends class 1 to the international tick server and the
// rest to the domestic one.
int CESignalSource::GetSymbolClass(const std::string& symbol) const
{
    const std::size_t dash = symbol.find('-');
    return dash != std::string::npos && symbol.size() - dash - 1 >= 3 ? 1 : 0;
}

// Fills the fixed block that introduces the program to the library. The name must stay within the
// first 14 bytes, because the version follows at byte 14. Two-byte numbers are stored low byte
// first, so version 513 becomes 1 and 2; bytes that are not written stay 0.
ESignalLibrary::AppBlock CESignalSource::ApplicationBlock(int version, int month, int day, int year)
{
    ESignalLibrary::AppBlock block{};
    const char* name = "Orvantique";
    std::memcpy(block.data(), name, std::strlen(name));
    block[14] = static_cast<std::uint8_t>(version & 0xFF);
    block[15] = static_cast<std::uint8_t>(version >> 8 & 0xFF);
    block[16] = static_cast<std::uint8_t>(month);
    block[17] = static_cast<std::uint8_t>(day);
    block[18] = static_cast<std::uint8_t>(year & 0xFF);
    block[19] = static_cast<std::uint8_t>(year >> 8 & 0xFF);
    return block;
}

// Turns the library's connection codes into texts. An unknown code gives an empty text, so a code
// added to the connection cases of Dispatch needs an entry here as well.
std::string CESignalSource::ErrorText(int code)
{
    switch (code) {
    case -999:
        return "An unknown error was returned from eSignal.";
    case -114:
        return "The connection was refused because of a proxy server error. Please attempt to reconnect.";
    case -113:
        return "The connection to the server was refused because the server is busy. Please attempt to reconnect.";
    case -112:
        return "Could not establish a connection because the connection request was to an invalid host name or IP "
               "address. Attempt to reconnect with a valid host name or IP address.";
    case -13:
        return "The connection was refused because the user is entitled for end of day service connections only and "
               "it is not the end of the day.";
    case -12:
        return "The connection was closed because the user connected from another terminal.";
    case -11:
        return "The user is not entitled for this server or service.";
    case -10:
        return "The connection to the server failed or was dropped. The service/service is not responding. Please "
               "attempt to reconnect.";
    case -9:
        return "The eSignal server is not available.";
    case -8:
        return "The connection to the server was closed by an eSignal server administrator. Please try connecting "
               "again.";
    case -7:
        return "The connection to the server was refused. The user name or password was invalid.";
    case -6:
        return "The user is already connected to the server.";
    case -5:
        return "The connection to the server was refused because the API is not current enough. Must upgrade the "
               "client-side API. Please contact Brelwikc if you receive this error.";
    case -4:
        return "There was a wrong size error while attempting to complete the connection. Connection not completed. "
               "Please try connecting again.";
    case -3:
        return "There was a header error while attempting to complete the connection. Connection not completed. "
               "Please try connecting again.";
    case -2:
        return "The connection to the eSignal server was refused. The server has reached its user limit. Please try "
               "connecting again.";
    case -1:
        return "The connection to the eSignal server was refused. The server is too busy. Please try connecting "
               "again.";
    default:
        return std::string();
    }
}

// ---------------------------------------------------------------- life

short CESignalSource::Initialise(const std::string& user, const std::string& password, int version, int month, int day,
                                 int year, const CDataSourceCallbacks& callbacks)
{
    // The base is initialised first, and each failure after it undoes what has succeeded so far:
    // the base alone when the library is absent or refuses, both when the library connected but is
    // too old.
    short code = CDataSourceBase::Initialise(user, password, version, month, day, year, callbacks);
    if (code != kOk)
        return code;
    if (!m_library) {
        CDataSourceBase::Disconnect();
        return kErrConnect;
    }
    ESignalLibrary::ReplyBlock reply{};
    code = m_library->Connect(ESignalLibrary::kInterfaceLevel, ApplicationBlock(version, month, day, year), reply);
    if (code != kOk) {
        CDataSourceBase::Disconnect();
        return code;
    }
    // The reply holds the interface level as two bytes, low byte first. A library below the level
    // this code was written for is disconnected again, while an equal or higher one is accepted.
    const int level = reply[128] | reply[129] << 8;
    if (level < ESignalLibrary::kInterfaceLevel) {
        CDataSourceBase::Disconnect();
        m_library->Disconnect();
        return -10007;
    }
    return kOk;
}

// The order matters: whether the source was initialised is read before the base disconnects, and
// the lost flags are read after the channels have closed but before the loop below clears them.
// The library is disconnected after its channels. On a source that was not initialised only the
// local state is reset.
short CESignalSource::Disconnect()
{
    const bool wasInitialised = IsInitialised();
    CDataSourceBase::Disconnect(); // closes every channel through the clears and StopStreaming
    bool anyLost = false;
    for (const auto& channel : m_channels)
        anyLost = anyLost || channel->lost;
    if (wasInitialised && m_library && !anyLost)
        m_library->Disconnect();
    for (const auto& channel : m_channels) {
        channel->lost = false;
        channel->open = false;
        channel->handle = 0;
    }
    return kOk;
}

// ---------------------------------------------------------------- channels

short CESignalSource::StartDataManager()
{
    // Without a manager object, or without a start folder, there is nothing that could be started,
    // and both give the same code. A manager that already runs needs no path at all.
    if (!m_manager)
        return -10032;
    if (m_manager->IsRunning())
        return kOk;
    std::string path = m_manager->ReadStartPath();
    if (path.empty())
        return -10032;
    // The start path is delivered with at most 300 characters, so one this long may have been cut
    // off and is refused rather than used to start a program.
    if (path.size() >= 299)
        return -10031;
    if (path.back() != '/' && path.back() != '\\')
        path += '/';
    if (!m_manager->Start(path + "winros.exe"))
        return -10033;
    // The program gets a fixed time to come up, and the caller is blocked for that long. Whether
    // it is ready shows in the connection attempt that follows.
    std::this_thread::sleep_for(m_settings.managerStartWait);
    return kOk;
}

// Returns once the channel is usable or has failed, so it can block for the manager start, the
// connection and the day count. The open lock makes a second caller for the same channel wait and
// then find it open. Callers must not hold the history lock, since the worker that delivers the
// answer may need it.
short CESignalSource::OpenChannel(ESignalChannelKind kind)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    Channel& channel = ChannelOf(kind);
    std::lock_guard<std::mutex> lock(channel.openLock);
    if (channel.open)
        return kOk;
    if (channel.worker.joinable() && !channel.running) {
        // The ended thread has to be joined before a new one is assigned, because assigning to a
        // joinable std::thread ends the program. The join is short, as the worker clears running
        // as its last step.
        channel.worker.join(); // a worker that stopped itself
    }
    if (!channel.worker.joinable()) {
        // Set before the thread exists, so that the new worker cannot see a stop or an event left
        // over from the previous one.
        channel.stop = false;
        channel.running = true;
        channel.dataEvent.Reset();
        channel.exitEvent.Reset();
        try {
            channel.worker = std::thread([this, &channel] { ChannelWorker(channel); });
        } catch (const std::system_error&) {
            channel.running = false;
            return kErrThread;
        }
    }
    const bool streaming = kind == ESignalChannelKind::Streaming;
    if (streaming) {
        // When this fails the worker stays alive and idle, and the next attempt uses it again
        // instead of starting another.
        const short code = StartDataManager();
        if (code != kOk)
            return code;
    }
    std::int32_t handle = 0;
    const short code = m_library->OpenChannel(streaming ? "localhost" : m_settings.historyServer, User(), Password(),
                                              channel.Texts().libraryKind, handle, channel.dataEvent);
    if (code != kOk) {
        channel.handle = 0;
        return code;
    }
    channel.handle = handle;
    // The library may signal its first message before the handle is known here; the worker then
    // fetched with no handle and found nothing, so it looks again now.
    channel.dataEvent.Set();
    // The library has only started the attempt. The result comes as a message of type 0, which the
    // worker turns into the open flag and this event. The event is reset at once so that the next
    // attempt waits for its own answer.
    const bool answered = channel.connectedEvent.Wait(m_settings.connectWait);
    channel.connectedEvent.Reset();
    if (!answered) {
        channel.lost = true;
        if (streaming)
            CDataSourceBase::StopStreaming();
        return kErrEmptyRead; // no connection result in time
    }
    // Any answer, even a refusal, shows that the library still responds. A refused channel is not
    // open, and the reason the worker stored is returned.
    channel.lost = false;
    if (!channel.open)
        return channel.connectError;
    if (kind == ESignalChannelKind::DomesticTick || kind == ESignalChannelKind::InternationalTick) {
        // Reset before the request, or a quick reply could be wiped out and the wait would run to
        // its end. The reply comes through Dispatch as a message for the same symbol. A refused
        // request or no reply in time leaves the default of 60 days.
        channel.dayCountEvent.Reset();
        const long long now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        if (m_library->RequestTickData(channel.handle, "$TSDAYS", now, now, "SEGMENT=T", 0) != kOk ||
            !channel.dayCountEvent.Wait(m_settings.dayCountWait))
            channel.dayCount = kDefaultDayCount;
    }
    return kOk;
}

// Ends the worker first, then drops the channel's streams or requests, and closes the library's
// handle last. By then no worker can fetch with a closed handle or write into a request being
// released.
short CESignalSource::CloseChannel(ESignalChannelKind kind)
{
    Channel& channel = ChannelOf(kind);
    // The worker may reach this itself, and a thread cannot join itself, so it goes on to the
    // clearing without a join.
    if (channel.worker.joinable() && channel.worker.get_id() != std::this_thread::get_id()) {
        // The flag is set before the event, because the worker looks at it after waking. The join
        // comes before the history lock is taken: the worker takes that lock while it handles
        // history messages, so joining under it could block both threads for good.
        channel.stop = true;
        channel.dataEvent.Set();
        channel.exitEvent.Wait(m_settings.stopWait);
        channel.exitEvent.Reset();
        // The worker's waits end with the stop; joining frees nothing it still uses.
        channel.worker.join();
    }
    short code = kOk;
    if (kind == ESignalChannelKind::Streaming) {
        // Not under the history lock: a streaming worker holds the stream list while its tick
        // asks for a gap fill (the history lock), and the stop takes the stream list.
        CDataSourceBase::StopStreaming();
    } else {
        std::lock_guard<std::recursive_mutex> lock(m_historyLock);
        switch (kind) {
        case ESignalChannelKind::Daily:
            // The base version is named explicitly here. This class's own ClearDailyRequests calls
            // CloseChannel, so an unqualified call would come straight back to this method.
            code = CDataSourceBase::ClearDailyRequests();
            break;
        case ESignalChannelKind::DomesticTick:
            code = CDataSourceBase::ClearIntradayRequests();
            break;
        case ESignalChannelKind::InternationalTick:
            code = CDataSourceBase::ClearSecondaryIntradayRequests();
            break;
        case ESignalChannelKind::Streaming:
            break;
        }
    }
    if (channel.handle != 0 && !channel.lost && m_library)
        m_library->CloseChannel(channel.handle);
    channel.handle = 0;
    channel.open = false;
    channel.dataEvent.Reset();
    channel.connectedEvent.Reset();
    return code;
}

// Used when the message buffer cannot be allocated or a fetch fails. Setting the exit event frees
// a CloseChannel that is already waiting for this worker, and RunChannel must return right after
// the call.
void CESignalSource::StopChannelFromWorker(Channel& channel)
{
    // The worker ends after this; the thread is joined by the next close or open.
    channel.stop = true;
    if (channel.handle != 0 && m_library)
        m_library->CloseChannel(channel.handle);
    channel.handle = 0;
    channel.open = false;
    channel.exitEvent.Set();
}

// Wraps the loop so that running is cleared on each of its returns, after the loop has finished
// with the channel.
void CESignalSource::ChannelWorker(Channel& channel)
{
    RunChannel(channel);
    channel.running = false;
}

// One round waits for the data event and then fetches until the library has no more messages,
// since a single event may stand for several. The loop ends on a stop, a failed allocation or a
// fetch error, and continues after a lost connection, so the same worker serves the next open.
void CESignalSource::RunChannel(Channel& channel)
{
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(channel.Texts().bufferSize);
    } catch (const std::bad_alloc&) {
        StopChannelFromWorker(channel);
        Message(channel.Texts().outOfMemory, -1, std::string(), channel.Texts().memoryText);
        return;
    }
    // The largest message this source accepts: a reply that asks for more is an error.
    constexpr std::size_t kMaxMessage = 16u << 20;
    for (;;) {
        // The timeout only makes the wait start again; nothing is done when a second passes
        // without data.
        while (!channel.dataEvent.Wait(std::chrono::milliseconds(1000))) {
        }
        // Reset before the fetching starts. A message that arrives during the draining sets the
        // event again and causes another round, while a reset afterwards could erase that signal
        // and leave the message waiting.
        channel.dataEvent.Reset();
        if (channel.stop) {
            channel.stop = false;
            channel.exitEvent.Set();
            return;
        }
        for (;;) {
            int type = 0;
            int value = 0;
            std::string symbol;
            std::size_t size = buffer.size();
            const short code = m_library->FetchMessage(channel.handle, type, value, symbol, buffer, size);
            if (code == ESignalLibrary::kNoMessage)
                break;
            // Grows the buffer to the size the library asks for and fetches again. Asking for no
            // more than the buffer already has would repeat without end, and more than 16 MiB is
            // not accepted; both go on to the error below.
            if (code == ESignalLibrary::kBufferTooSmall && size > buffer.size() && size <= kMaxMessage) {
                buffer.resize(size);
                continue;
            }
            if (code != kOk) {
                StopChannelFromWorker(channel);
                Message(channel.Texts().fetchError, -1, std::string(),
                        channel.Texts().fetchText + std::to_string(code) + ".");
                return;
            }
            // The size handed on is limited to the buffer, so the parsers' length checks rest on
            // bytes that really exist, whatever size the library reports.
            Dispatch(channel, type, value, symbol, buffer.data(), std::min(size, buffer.size()));
            // Tested after every message, so closing a channel with a long queue waits for one
            // message and not for the whole queue.
            if (channel.stop) {
                channel.stop = false;
                channel.exitEvent.Set();
                return;
            }
        }
    }
}

// Drops what depended on the connection and leaves the channel ready for a new open; the worker
// itself goes on. It runs on the worker thread, so it calls the base clears directly and not the
// overrides that close a channel.
void CESignalSource::LostHandling(Channel& channel, short code, const std::string& message)
{
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    bool had = false;
    switch (channel.kind) {
    case ESignalChannelKind::Streaming:
        // Asked before the clearing, which empties the lists. The user is told about the loss only
        // if streams or requests were affected, so an idle channel drops silently.
        had = HasStreams();
        StopAllStreams();
        break;
    case ESignalChannelKind::Daily:
        had = HasDailyRequests();
        CDataSourceBase::ClearDailyRequests();
        break;
    case ESignalChannelKind::DomesticTick:
        had = HasIntradayRequests();
        CDataSourceBase::ClearIntradayRequests();
        break;
    case ESignalChannelKind::InternationalTick:
        had = HasSecondaryIntradayRequests();
        CDataSourceBase::ClearSecondaryIntradayRequests();
        break;
    }
    if (channel.handle != 0)
        m_library->CloseChannel(channel.handle);
    channel.handle = 0;
    channel.open = false;
    if (had)
        Message(code, -1, std::string(), message);
    channel.dataEvent.Reset();
}

// Type 0 is the result of a connection attempt, type 1 and the negative types are connection
// trouble, and the other types carry data whose meaning depends on the channel. A data type on the
// wrong channel, or one too short for its parser, ends in the unhandled message at the bottom.
void CESignalSource::Dispatch(Channel& channel, int type, int value, const std::string& symbol,
                              const std::uint8_t* data, std::size_t size)
{
    const ChannelTexts& t = channel.Texts();
    const bool streaming = channel.kind == ESignalChannelKind::Streaming;
    switch (type) {
    case 0:
        if (value == 0) {
            channel.open = true;
            channel.connectError = 0;
        } else {
            // The reason is stored before the event is set below, since OpenChannel returns it as
            // soon as it wakes.
            channel.connectError = static_cast<short>(value);
            if (channel.handle != 0)
                m_library->CloseChannel(channel.handle);
            channel.handle = 0;
            channel.open = false;
        }
        channel.connectedEvent.Set();
        return;
    case 1:
        LostHandling(channel, t.lost, t.lostText);
        return;
    case -114:
    case -113:
    case -10:
        LostHandling(channel, t.firstError, ErrorText(type));
        return;
    case -8:
    case -4:
    case -3:
    case -2:
    case -1:
    case -999:
    case -112:
    case -13:
    case -12:
    case -11:
    case -9:
    case -7:
    case -6:
    case -5: {
        // Chooses the error code: on the streaming channel -2 reports -11007 and -7 reports
        // -11008. These cases close the channel and report in every case, but unlike LostHandling
        // they leave streams and requests in place.
        const bool first = type == -8 || (type >= -4 && type <= -1);
        if (channel.handle != 0)
            m_library->CloseChannel(channel.handle);
        channel.handle = 0;
        channel.open = false;
        Message(first ? t.firstError : t.secondError, -1, std::string(), ErrorText(type));
        return;
    }
    default:
        break;
    }
    if (streaming && type == 19 && size >= 128) {
        // The short form has 128 bytes, but StreamingMessage also reads byte 136. Copying into a
        // zeroed block of the long form's size makes that condition byte 0, which matches no trade
        // condition, and keeps the read inside memory.
        std::uint8_t block[202] = {};
        std::memcpy(block, data, 128);
        StreamingMessage(block, symbol);
    } else if (streaming && type == 23 && size >= 202) {
        StreamingMessage(data, symbol);
    } else if (streaming && (type == 28 || type == 29) && size >= 316) {
        StatusMessage(data);
    } else if (channel.kind == ESignalChannelKind::Daily && type == 38) {
        DailyMessage(symbol, data, size);
    } else if (!streaming && channel.kind != ESignalChannelKind::Daily && type == 6 && symbol == "$TSDAYS" &&
               size >= 44) {
        // The reply text starts at byte 44 and need not end with a zero, so its length is bounded
        // by the message. TSDAYS=120 gives 120 days, while TSDAYS=20 is raised to 60.
        const std::string reply = text(data + 44, size - 44);
        const std::size_t at = reply.find("TSDAYS=");
        if (at != std::string::npos)
            channel.dayCount = std::max(kDefaultDayCount, std::atoi(reply.c_str() + at + 7));
        // Set even when the reply names no count, so that OpenChannel does not wait out its limit.
        // The earlier count then stays in force.
        channel.dayCountEvent.Set();
    } else if (!streaming && channel.kind != ESignalChannelKind::Daily && type == 7) {
        TickMessage(channel, symbol, data, size);
    } else {
        Message(t.unhandled, -1, std::string(), formatCode(t.unhandledText, type));
    }
}

// ---------------------------------------------------------------- streaming

void CESignalSource::ForEachStreamOf(const std::string& symbol, const std::function<void(StreamRecord&)>& action)
{
    // Held while the action runs, so a stream cannot be removed halfway through. The mutex is not
    // recursive: an action must not add or remove streams. Several data IDs may share one symbol,
    // and each gets the update; an ID without a stream is reported and the loop goes on.
    std::lock_guard<std::mutex> lock(m_streamListLock);
    for (const auto& [streamSymbol, dataId] : m_streamList) {
        if (streamSymbol != symbol)
            continue;
        const HeldStream stream = HoldFeedStream(dataId);
        if (!stream) {
            Message(kErrUnknownStream, dataId, std::string(), kUnknownStreamText);
            continue;
        }
        action(*stream);
    }
}

// Splits one message into a trade, a quote or both and applies them to every stream of the symbol.
// The flags word tells which fields are filled, so a price or size is taken over only if its bit
// is set.
void CESignalSource::StreamingMessage(const std::uint8_t* b, const std::string& symbol)
{
    const std::uint32_t flags = u32(b);
    if (!bit(flags, 1))
        return;
    const std::uint8_t format = b[84];
    const double last = m_library->PriceToDecimal(i32(b + 8), format);
    const double bid = m_library->PriceToDecimal(i32(b + 12), format);
    const double ask = m_library->PriceToDecimal(i32(b + 16), format);
    const char market = static_cast<char>(b[86]);
    const char condition = static_cast<char>(b[136]);
    const bool quote = (b[100] & 1) != 0;
    // Marks a quote message that also reports a trade, recognised by its condition byte, in the
    // first case together with the market byte. Such a message passes through both branches below.
    const bool formTrade =
        (bit(flags, 10) && bit(flags, 16) && market == 'H' && condition == 'F') || (bit(flags, 16) && condition == 'G');
    DateTime utc;
    const bool timeValid = UtcFieldsToZoneTime(b[91], b[90], b[92] | b[93] << 8, b[89], b[88], b[87], {}, utc);
    const auto baseBits = [&](bool withTop) {
        for (int n : {4, 5, 6, 7, 8, 9, 12})
            if (!bit(flags, n))
                return false;
        return !withTop || bit(flags, 31);
    };
    // Without a readable time neither a trade nor a quote can be placed, so the whole message is
    // dropped.
    if (!timeValid)
        return;
    const bool trade = !quote || formTrade;
    if (trade && baseBits(true)) {
        ForEachStreamOf(symbol, [&](StreamRecord& stream) {
            DateTime exchange;
            // Streams of one symbol may have different time zones, so the time is converted for
            // each. A trade without a valid local time is skipped, whereas a quote below still
            // updates its prices and keeps the older time.
            if (!UtcToZoneTime(utc, stream.zone, exchange))
                return;
            {
                // An open chart reads the last trade under the guard.
                std::lock_guard<std::mutex> lock(stream.guard);
                stream.tickTime = exchange;
                stream.tickPrice = last;
                // The volume comes from the message if flagged. A trade inside a quote that
                // repeats the stream's bid and ask counts 0, and one that moved either counts 1.
                // This is why trades are handled before quotes: afterwards the stream would
                // already hold the message's own prices and the comparison would mean nothing.
                if (bit(flags, 21))
                    stream.tickVolume = u32(b + 48);
                else if (formTrade && bit(flags, 29) && bit(flags, 30))
                    stream.tickVolume = bid == stream.bid && ask == stream.ask ? 0 : 1;
                else
                    stream.tickVolume = 1;
                stream.trade = true;
            }
            // Called after the guard is released, so the work a tick sets off does not hold up
            // readers of the stream. Listeners hear of it only if OnTick accepts the tick.
            if (OnTick(stream, true))
                StreamUpdated(stream.dataId);
        });
    }
    if (quote && baseBits(false)) {
        ForEachStreamOf(symbol, [&](StreamRecord& stream) {
            {
                std::lock_guard<std::mutex> lock(stream.guard);
                DateTime exchange;
                if (UtcToZoneTime(utc, stream.zone, exchange))
                    stream.bidAskTime = exchange;
                // A price no market quotes leaves the last one standing.
                if (bit(flags, 30) && IsMarketPrice(bid))
                    stream.bid = bid;
                if (bit(flags, 18))
                    stream.bidSize = static_cast<long>(u32(b + 60));
                if (bit(flags, 29) && IsMarketPrice(ask))
                    stream.ask = ask;
                if (bit(flags, 17))
                    stream.askSize = static_cast<long>(u32(b + 64));
                stream.quoteUpdated = true;
            }
            StreamUpdated(stream.dataId);
        });
    }
}

// Reads two texts of 56 and 256 bytes and a kind at byte 312, which is why Dispatch asks for 316
// bytes. Kind 0 tells the state of the data, kind 1 that of the password.
void CESignalSource::StatusMessage(const std::uint8_t* data)
{
    const std::string first = text(data, 56);
    const std::string second = text(data + 56, 256);
    const int kind = i32(data + 312);
    Channel& streaming = ChannelOf(ESignalChannelKind::Streaming);
    const ChannelTexts& t = streaming.Texts();
    if (kind == 0) {
        if (first == "No Data" && second == "NO DATA") {
            m_noData = true;
            // No data alone is only remembered. Together with a missing password it means that the
            // feed will not deliver, and the streams are dropped as for a lost connection.
            if (m_noPassword)
                LostHandling(streaming, -11000, t.lostText);
        } else if (first == "Good" && second == "OK") {
            m_noData = false;
        } else {
            Message(-11003, -1, std::string(), first + " " + second);
            m_noData = false;
        }
    } else if (kind == 1) {
        if (first == "No Password" && second == "NO PSWD") {
            m_noPassword = true;
            LostHandling(streaming, -11000, t.lostText);
        } else {
            m_noPassword = false;
        }
    } else if (kind == 2 || kind == 3) {
        return;
    } else {
        // Kinds 6 and 8 share one code, kinds 7, 9 and 11 another, and every other kind falls to
        // the general -11003.
        const short code = kind == 6 || kind == 8 ? -11001 : kind == 7 || kind == 9 || kind == 11 ? -11002 : -11003;
        Message(code, -1, std::string(), first + " " + second);
    }
}

// The channel is opened first, then the stream is registered with the base and entered in the
// list, and the library is asked last. A first message that arrives at once therefore finds its
// stream.
short CESignalSource::AddStream(const CStreamRequestArgs& request)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    CStreamRequestArgs upper = request;
    // Messages are matched to the list by exact text, so the symbol is stored in upper case. The
    // character is passed as unsigned char because toupper is undefined for negative values.
    std::transform(upper.symbol.begin(), upper.symbol.end(), upper.symbol.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    short code = OpenChannel(ESignalChannelKind::Streaming);
    if (code != kOk)
        return code;
    code = CDataSourceBase::AddStream(upper);
    if (code != kOk)
        return code;
    {
        std::lock_guard<std::mutex> lock(m_streamListLock);
        m_streamList.emplace_back(upper.symbol, upper.dataId);
    }
    code = m_library->AddSymbol(ChannelOf(ESignalChannelKind::Streaming).handle, upper.symbol);
    if (code != kOk)
        return code;
    return StartGapFillTimer();
}

short CESignalSource::RemoveStream(long dataId)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    // Keeps the worker from walking the list while the entry is looked up and erased. The library
    // is told before the erase, as the symbol is read from the entry.
    std::lock_guard<std::mutex> lock(m_streamListLock);
    if (!IsStreamed(dataId))
        return kErrUnknownDataId;
    auto entry =
        std::find_if(m_streamList.begin(), m_streamList.end(), [dataId](const auto& e) { return e.second == dataId; });
    if (entry == m_streamList.end())
        return kErrUnknownDataId;
    Channel& streaming = ChannelOf(ESignalChannelKind::Streaming);
    if (streaming.open)
        m_library->RemoveSymbol(streaming.handle, entry->first);
    m_streamList.erase(entry);
    return CDataSourceBase::RemoveStream(dataId);
}

void CESignalSource::StopAllStreams()
{
    {
        // The inner block releases the list before the base stops its streams, so the base's work
        // does not run under the stream list lock.
        std::lock_guard<std::mutex> lock(m_streamListLock);
        m_streamList.clear();
    }
    CDataSourceBase::StopAllStreams();
}

// Stopping the streams closes the whole channel, and the three clears below do the same for
// theirs. CloseChannel then calls the base version of each. The next request opens the channel
// again.
short CESignalSource::StopStreaming()
{
    if (!IsInitialised())
        return kErrNotInitialised;
    return CloseChannel(ESignalChannelKind::Streaming);
}

short CESignalSource::ClearDailyRequests()
{
    if (!IsInitialised())
        return kErrNotInitialised;
    return CloseChannel(ESignalChannelKind::Daily);
}

short CESignalSource::ClearIntradayRequests()
{
    if (!IsInitialised())
        return kErrNotInitialised;
    return CloseChannel(ESignalChannelKind::DomesticTick);
}

short CESignalSource::ClearSecondaryIntradayRequests()
{
    if (!IsInitialised())
        return kErrNotInitialised;
    return CloseChannel(ESignalChannelKind::InternationalTick);
}

short CESignalSource::ReleaseRequest(long dataId)
{
    // The worker fills these records under the same lock, so a request cannot disappear while a
    // message is being added to it.
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    return CDataSourceBase::ReleaseRequest(dataId);
}

void CESignalSource::ProcessGapFill(long dataId)
{
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    CDataSourceBase::ProcessGapFill(dataId);
}

// The status is the number of days the domestic tick server keeps. The call opens that channel if
// needed, so it can block, and it leaves status untouched when the opening fails.
short CESignalSource::GetConnectionStatus(int& status)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    const short code = OpenChannel(ESignalChannelKind::DomesticTick);
    if (code != kOk)
        return code;
    status = DayCount(ESignalChannelKind::DomesticTick);
    return kOk;
}

// ---------------------------------------------------------------- history

short CESignalSource::RequestHistory(const CHistoryRequestArgs& request)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    // Relies on the periodicities being numbered in a row from daily to intraday; a new one
    // outside that range would be refused here.
    if (request.periodicityKind < kDaily || request.periodicityKind > kIntraday)
        return kErrPeriodicity;
    if (request.periodicityKind != kIntraday) {
        if (CountDailyRequests() >= kMaxOpenRequests)
            return -10040;
        short code = OpenChannel(ESignalChannelKind::Daily);
        if (code != kOk)
            return code;
        // Taken after the channel is open, because opening waits for the worker, which may need
        // this lock. It is then held until the library has been asked, so a quick reply waits
        // until the record is complete.
        std::lock_guard<std::recursive_mutex> lock(m_historyLock);
        code = CDataSourceBase::RequestHistory(request);
        if (code != kOk)
            return code;
        // The dates are read back from the stored record and not from the caller's request, so the
        // library is asked for what the base registered.
        const HistoryRecord* record = FindRequest(request.dataId);
        code = m_library->RequestDailyBars(ChannelOf(ESignalChannelKind::Daily).handle, request.ticker,
                                           DateToYyyymmdd(record->start), DateToYyyymmdd(record->end),
                                           request.periodicityKind, static_cast<std::int32_t>(request.dataId));
        // A request the library refuses gets no reply that could end it, so its record is released
        // at once.
        if (code != kOk)
            CDataSourceBase::ReleaseRequest(request.dataId);
        return code;
    }
    // The limit applies to ordinary requests; those with other flags pass even when the list is
    // full.
    if (request.flags == kOrdinaryRequest && CountIntradayRequests() >= kMaxOpenRequests)
        return -10040;
    const ESignalChannelKind kind =
        GetSymbolClass(request.ticker) == 1 ? ESignalChannelKind::InternationalTick : ESignalChannelKind::DomesticTick;
    short code = OpenChannel(kind);
    if (code != kOk)
        return code;
    // The tick server keeps a number of weekdays: nothing earlier can be asked.
    const int dayCount = DayCount(kind);
    // Walks back from today until dayCount - 1 weekdays have passed, today being the first. With 3
    // days on a Monday it skips Sunday and Saturday, counts Friday and Thursday, and stops at
    // Thursday.
    DateTime oldest(std::floor(LocalNow().Value()));
    for (int passed = 0; passed < dayCount - 1;) {
        oldest = DateTime(oldest.Value() - 1.0);
        const int weekday = oldest.GetDayOfWeek();
        if (weekday != foundation::DayOfWeek::kSunday && weekday != foundation::DayOfWeek::kSaturday)
            ++passed;
    }
    CHistoryRequestArgs clamped = request;
    // A request that ends before the oldest day is refused. One that only starts too early is
    // moved to that day with its time of day kept: a start of 100.4 with an oldest day of 200
    // becomes 200.4.
    if (std::floor(request.end.Value()) < oldest.Value())
        return -10039;
    if (std::floor(request.start.Value()) < oldest.Value())
        clamped.start = DateTime(oldest.Value() + (request.start.Value() - std::floor(request.start.Value())));
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    code = CDataSourceBase::RequestHistory(clamped);
    if (code != kOk)
        return code;
    const HistoryRecord* record = FindRequest(request.dataId);
    // The library takes whole minutes: 300 seconds give 5, 90 seconds round to 2, and 10 seconds
    // would round to 0 and are raised to 1.
    const int minutes = std::max(
        1, static_cast<int>(std::lround(record->intervalSeconds / static_cast<double>(foundation::kSecondsPerMinute))));
    long long start = 0;
    long long end = 0;
    if (!ExchangeTimeToUnixSeconds(record->start, record->zone, start) ||
        !ExchangeTimeToUnixSeconds(record->end, record->zone, end)) {
        // The record has already been registered, so a time that cannot be converted must release
        // it before the error is returned.
        CDataSourceBase::ReleaseRequest(request.dataId);
        return -10018;
    }
    code = m_library->RequestIntradayBars(ChannelOf(kind).handle, request.ticker, start, end, minutes, "FORMT=T",
                                          static_cast<std::int32_t>(request.dataId));
    if (code != kOk)
        CDataSourceBase::ReleaseRequest(request.dataId);
    return code;
}

// Reports first and releases afterwards, since the message reads the ID and symbol from the
// record. Callers must not use the request after this call.
void CESignalSource::RequestFailed(HistoryRecord& request, short code, const char* message)
{
    Message(code, request.dataId, request.symbol, message);
    CDataSourceBase::ReleaseRequest(request.dataId);
}

// Adds one part of a daily, weekly or monthly reply to its request. A head of 172 bytes holds the
// status, the bar count, the last-part mark and the request's ID, followed by bars of 96 bytes
// each.
void CESignalSource::DailyMessage(const std::string& symbol, const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHead = 172;
    constexpr std::size_t kBar = 96;
    if (size < kHead) {
        Message(-11103, -1, symbol, formatCode(kChannels[1].unhandledText, 38));
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    HistoryRecord* request = FindRequest(i32(data + 168));
    // Data may still arrive for a request that was released or has finished. It is reported and
    // dropped, so no bars are added to a finished request.
    if (request == nullptr || request->complete) {
        Message(-10025, -1, text(data + 8, 32),
                "Historical data was unexpectedly received. The data received could not be properly matched to a "
                "known request.");
        return;
    }
    const int status = i32(data);
    if (status == 0) {
        // The count is believed only as far as the message holds bars.
        const std::size_t count = std::min<std::size_t>(u32(data + 4), (size - kHead) / kBar);
        // A message of 364 bytes has room for (364 - 172) / 96 = 2 bars, so 2 are read even if the
        // head claims 5. The division also leaves out a bar that is cut off at the end.
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* bar = data + kHead + i * kBar;
            const DateTime date = YyyymmddToDate(i32(bar));
            if (!date.IsValid())
                continue;
            const double openInterest = request->periodicity == kDaily ? f64(bar + 48) : 0;
            AddHistoricalBar(*request, date, f64(bar + 8), f64(bar + 16), f64(bar + 24), f64(bar + 32), f64(bar + 40),
                             openInterest);
        }
        // A mark at byte 164 other than 0 says that this was the last part. Otherwise progress is
        // reported: 50 of 200 expected bars give 25 percent. The capacity is tested first, because
        // it is the divisor.
        if (i32(data + 164) != 0)
            CompleteRequest(*request);
        else if (request->capacity > 0)
            ReportProgress(request->dataId, static_cast<float>(request->bars.received) / request->capacity * 100.0f);
    } else if (status == -11) {
        // This status ends the request normally with the bars received so far, while the ones
        // below report an error and release it.
        CompleteRequest(*request);
    } else if (status == -12) {
        RequestFailed(*request, -11101, "Request for historical data is already in progress.");
    } else if (status == -15) {
        RequestFailed(*request, -11102, "Not authorized to retrieve historical data.");
    } else if (status == -13) {
        RequestFailed(*request, -11103, "An unknown error occurred while requesting historical data.");
    } else if (status == -14) {
        RequestFailed(*request, -11104, "Invalid symbol.");
    } else {
        RequestFailed(*request, -11103, "An unhandled error occurred while requesting historical data.");
    }
}

// The intraday counterpart of DailyMessage for both tick channels, with a head of 328 bytes and
// bars of 56. Each bar's time is converted from UTC to the request's zone, and the bars are sorted
// once the last part is in.
void CESignalSource::TickMessage(Channel& channel, const std::string& symbol, const std::uint8_t* data,
                                 std::size_t size)
{
    constexpr std::size_t kHead = 328;
    constexpr std::size_t kBar = 56;
    if (size < kHead) {
        Message(channel.Texts().unhandled, -1, symbol, formatCode(channel.Texts().unhandledText, 7));
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_historyLock);
    HistoryRecord* request = FindRequest(i32(data + 304));
    if (request == nullptr || request->complete) {
        Message(-10025, -1, text(data + 4, 300),
                "Historical intraday data was unexpectedly received. The data received could not be properly matched "
                "to a known request.");
        return;
    }
    const auto finish = [&] {
        auto& bars = request->bars.bars;
        // Puts the bars in time order before the request is finished. The sort is stable, so bars
        // with equal times keep their order of arrival. It covers only the received part, since
        // the list can be longer than what has been filled.
        std::stable_sort(bars.begin(), bars.begin() + request->bars.received,
                         [](const CStreamBar& a, const CStreamBar& b) { return a.date.Value() < b.date.Value(); });
        // The request's user value is not carried by this import; splits are checked as for the
        // other intraday sources (none adjusts intraday history without it).
        FinishRequest(*request);
    };
    const int status = i32(data + 308);
    if (status == 0) {
        const std::size_t count = std::min<std::size_t>(u32(data + 316), (size - kHead) / kBar);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* bar = data + kHead + i * kBar;
            DateTime when;
            // A bar whose time cannot be expressed in the exchange's zone is left out, so fewer
            // bars may be kept than the message holds.
            if (!UtcToZoneTime(UnixSecondsToDate(u32(bar)), request->zone, when))
                continue;
            // Unlike in the daily message, the volume is a 32-bit whole number here and not a
            // double, and there is no open interest.
            AddHistoricalBar(*request, when, f64(bar + 16), f64(bar + 24), f64(bar + 32), f64(bar + 40), u32(bar + 48),
                             0);
        }
        if (i32(data + 312) != 0)
            finish();
        else if (request->capacity > 0)
            ReportProgress(request->dataId, static_cast<float>(request->bars.received) / request->capacity * 100.0f);
    } else if (status == -11) {
        finish();
    } else if (status == -12) {
        // The status numbers do not all mean the same as in DailyMessage: -14 is a missing
        // entitlement here and an invalid symbol there, so the two chains cannot be merged.
        RequestFailed(*request, -11301, "Request for historical intraday data is already in progress.");
    } else if (status == -14) {
        RequestFailed(*request, -11302, "Not entitled to retrieve historical intraday data for this symbol.");
    } else if (status == -13) {
        RequestFailed(*request, -11303, "An unknown error occurred while requesting historical intraday data.");
    } else {
        RequestFailed(*request, -11303, "An unhandled error occurred while requesting historical intraday data.");
    }
}
