#include "feeds/prophet/StreamingThread.h"

#include "feeds/prophet/ProphetDataClient.h"
#include "feeds/prophet/Security.h"
#include "feeds/prophet/StringTokenizer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>

using namespace feeds;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kApplicationId = "19";
// A streamed line longer than this is not a record; it is dropped up to its end.
constexpr std::size_t kMaxLineLength = 8191;

const char* const kSendFailed = "SendRequest failed";
const char* const kNoHeader = "Could not read header.";
const char* const kClosed = "Server closed socket";
const char* const kIdle = "Timeout reading from server. Closing connection.";

// The host part of an address, for the log (never a query, never an account).
std::string hostOf(const std::string& url)
{
    std::string rest = url;
    const auto scheme = rest.find("://");
    if (scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const auto at = rest.rfind('@');
    return at == std::string::npos ? rest : rest.substr(at + 1);
}

int refusalStatus(const std::string& text)
{
    if (text == "NotEntitled")
        return kStreamNotEntitled;
    if (text == "Unsupported")
        return kStreamUnsupported;
    if (text == "ExpiredKey")
        return kStreamExpiredKey;
    if (text.find("Key") != std::string::npos)
        return kStreamKeyProblem;
    return kStreamServerFailure;
}

} // namespace

struct CStreamingThread::Context {
    Context(CProphetDataClient& c, CStreamingEventSink& s, std::string list, StreamingOptions o, bool logging)
        : client(c), sink(s), symbols(std::move(list)), options(std::move(o)), log(logging)
    {
    }

    CProphetDataClient& client;
    CStreamingEventSink& sink;
    std::string symbols;
    StreamingOptions options;
    std::atomic<bool> running{true};
    std::mutex mutex; // taken around every change of running and every processed line
    bool log;
    std::atomic<int> state{kWorkerStarting};
};

namespace {

// One connection's worth of work on the worker thread.
class StreamingWorker {
public:
    explicit StreamingWorker(CStreamingThread::Context& context) : m_c(context) {}
    ~StreamingWorker()
    {
        if (m_log)
            std::fclose(m_log);
    }
    StreamingWorker(const StreamingWorker&) = delete;
    StreamingWorker& operator=(const StreamingWorker&) = delete;

    void Run();

private:
    void Log(const std::string& text);
    void Fail(const std::string& text, int status);
    // False when the transfer should end.
    bool OnBody(const char* data, std::size_t size);
    bool OnLine(const std::string& line);
    void OnRecord(const std::string& line);
    bool KeepGoing();

    CStreamingThread::Context& m_c;
    std::FILE* m_log = nullptr;
    std::string m_tail;        // the start of a line whose end has not arrived
    bool m_skipping = false;   // inside an overlong line
    bool m_opened = false;     // the server's first line arrived
    bool m_firstRecord = true; // no quote event since the connection opened
    bool m_failed = false;
    std::string m_failure;
    int m_failureStatus = kStreamServerFailure;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_lastRecord = Clock::now();
};

void StreamingWorker::Log(const std::string& text)
{
    if (!m_log)
        return;
    const std::time_t now = std::time(nullptr);
    char when[32] = "\n";
    ctime_r(&now, when);
    std::fprintf(m_log, "%s %s", text.c_str(), when);
    std::fflush(m_log);
}

void StreamingWorker::Fail(const std::string& text, int status)
{
    if (m_failed)
        return;
    m_failed = true;
    m_failure = text;
    m_failureStatus = status;
}

bool StreamingWorker::KeepGoing()
{
    if (!m_c.running.load() || m_failed)
        return false;
    const auto now = Clock::now();
    if (!m_opened && now - m_started >= std::chrono::seconds(m_c.options.openingLineSeconds)) {
        Fail(kNoHeader, kStreamServerFailure);
        return false;
    }
    if (m_opened && now - m_lastRecord >= std::chrono::seconds(m_c.options.idleSeconds)) {
        Fail(kIdle, kStreamServerFailure);
        return false;
    }
    return true;
}

bool StreamingWorker::OnBody(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            const std::string line = std::move(m_tail);
            m_tail.clear();
            if (m_skipping) {
                m_skipping = false;
                continue;
            }
            if (!OnLine(line))
                return false;
        } else if (c != '\r' && !m_skipping) {
            m_tail.push_back(c);
            if (m_tail.size() > kMaxLineLength) {
                m_tail.clear();
                m_skipping = true;
                Log("Invalid CStreamingSecurity created.");
                m_c.client.SetErrorText("Invalid CStreamingSecurity created.");
            }
        }
    }
    return KeepGoing();
}

bool StreamingWorker::OnLine(const std::string& line)
{
    if (!m_opened) {
        m_opened = true;
        m_lastRecord = Clock::now();
        Log(line);
        if (line.rfind("ERROR:", 0) == 0) {
            const std::string text = line.substr(6);
            Fail(text, refusalStatus(text));
            return false;
        }
        return true;
    }
    m_c.state = kWorkerLineReceived;
    Log(line);
    std::lock_guard lock(m_c.mutex);
    if (!m_c.running.load())
        return false;
    if (!line.empty()) {
        m_lastRecord = Clock::now();
        OnRecord(line);
    }
    m_c.state = kWorkerWaiting;
    return true;
}

void StreamingWorker::OnRecord(const std::string& line)
{
    CStreamingSecurity record(line);
    if (!record.IsOk()) {
        Log("Invalid CStreamingSecurity created.");
        m_c.client.SetErrorText("Invalid CStreamingSecurity created.");
        return;
    }
    int index = -1;
    CSecurity* listed = m_c.client.FindSecurity(record.Symbol(), index);
    if (!listed) {
        Log("findSecurity unable to locate symbol");
        m_c.client.SetErrorText("findSecurity unable to locate " + record.Symbol());
        return;
    }
    if (record.TickCount() > 0) {
        {
            std::lock_guard lock(listed->Lock());
            CTick tick;
            while (record.PopTick(tick))
                listed->PushTick(tick);
        }
        m_c.sink.OnStreamEvent(kStreamTicks, index);
        return;
    }
    bool changed = false;
    {
        std::lock_guard lock(listed->Lock());
        CQuoteItem* stored = listed->Quote();
        const CQuoteItem* incoming = record.Quote();
        if (stored && incoming)
            changed = CSecurity::MergeQuote(stored->Fields(), incoming->Fields());
    }
    if (changed || m_firstRecord) {
        m_firstRecord = false;
        m_c.sink.OnStreamEvent(kStreamQuoteChanged, index);
    }
}

void StreamingWorker::Run()
{
    m_c.state = kWorkerStarting;
    if (m_c.log && !m_c.options.logPath.empty())
        m_log = std::fopen(m_c.options.logPath.c_str(), "a+");
    Log("New streaming connection started");
    const std::string url = m_c.client.StreamingUrl();
    Log(hostOf(url));
    Log(m_c.symbols);
    // The session key goes in the body of an https request only, never into the log.
    std::string quote;
    CStringTokenizer tokens(m_c.symbols, ',');
    while (auto symbol = tokens.Next())
        quote += (quote.empty() ? "" : ",") + platform::HttpClient::EncodeQueryValue(*symbol);
    const std::string body =
        "authKey=" + platform::HttpClient::EncodeQueryValue(m_c.client.AuthKey()) + "&quote=" + quote + "&ticks=0";
    platform::HttpRequest request;
    request.headers = {"User-Agent: ProphetConnect/2.0", "Product-License:" + m_c.client.License(), "Pragma: no-cache",
                       "Cache-Control: no-cache", "Connection: close"};
    request.keepGoing = [this] { return KeepGoing(); };
    request.onBody = [this](const char* data, std::size_t size) { return OnBody(data, size); };
    m_c.state = kWorkerWaiting;
    m_started = Clock::now();
    platform::HttpResponse response;
    const bool transferred = platform::HttpClient(m_c.options.limits).Post(url, body, "text/plain", request, response);
    if (!m_failed && m_c.running.load()) {
        if (response.status >= 300)
            Fail("HTTP status: " + std::to_string(response.status), kStreamServerFailure);
        else if (!transferred && response.status == 0)
            Fail(kSendFailed, kStreamServerFailure);
        else
            Fail(m_opened ? kClosed : kNoHeader, kStreamServerFailure);
    }
    if (m_failed) {
        m_c.state = kWorkerFailed;
        Log(m_failure);
        m_c.client.SetErrorText(m_failure);
        m_c.sink.OnStreamEvent(kStreamStatus, m_failureStatus);
        return;
    }
    m_c.state = kWorkerStopped;
    m_c.sink.OnStreamEvent(kStreamStatus, kStreamStopped);
}

} // namespace

CStreamingThread::CStreamingThread(CProphetDataClient& client, CStreamingEventSink& sink, std::string symbols,
                                   StreamingOptions options)
    : m_client(client), m_sink(sink), m_symbols(std::move(symbols)), m_options(std::move(options))
{
}

CStreamingThread::~CStreamingThread()
{
    Stop(true);
}

bool CStreamingThread::Start(bool log)
{
    Stop(true);
    if (m_thread.joinable())
        return false; // asked from the worker itself
    if (m_symbols.empty() || !m_client.RequestQuotes(m_symbols, true, kApplicationId))
        return false;
    m_client.SetErrorText({});
    auto context = std::make_shared<Context>(m_client, m_sink, m_symbols, m_options, log);
    try {
        m_thread = std::thread([context] { StreamingWorker(*context).Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    m_context = std::move(context);
    return true;
}

void CStreamingThread::Stop(bool wait)
{
    if (m_context) {
        std::lock_guard lock(m_context->mutex);
        m_context->running = false;
    }
    if (wait)
        Join();
}

void CStreamingThread::Join()
{
    // The worker never waits for itself: a handler on its thread only asks it to end.
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    m_thread.join();
    m_context.reset();
}

bool CStreamingThread::Restart(const std::string& symbols, bool wait, bool log)
{
    m_symbols = symbols;
    Stop(wait);
    return Start(log);
}

int CStreamingThread::State() const
{
    return m_context ? m_context->state.load() : kWorkerStopped;
}

bool CStreamingThread::IsRunning() const
{
    return m_context && m_context->running.load() && m_context->state.load() != kWorkerFailed &&
           m_context->state.load() != kWorkerStopped;
}
