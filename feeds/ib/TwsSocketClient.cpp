#include "feeds/ib/TwsSocketClient.h"

#include <asio.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <poll.h>

namespace feeds {

namespace {

std::string lengthPrefix(std::size_t length)
{
    std::string prefix(4, '\0');
    for (int i = 0; i < 4; ++i)
        prefix[static_cast<size_t>(i)] = static_cast<char>((length >> (8 * (3 - i))) & 0xFF);
    return prefix;
}

std::uint32_t readLength(const std::string& bytes, std::size_t at)
{
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i)
        length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
    return length;
}

// An integer field read whole at full width; nothing when the text is not all one number.
std::optional<long long> wholeInteger(const std::string& text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A decimal field read whole; the protocol's numbers use a decimal point whatever the machine's
// locale.
std::optional<double> wholeDecimal(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The fields of one frame's body.
std::vector<std::string> splitFields(const std::string& body)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t end = body.find('\0', start);
        if (end == std::string::npos) {
            fields.push_back(body.substr(start));
            break;
        }
        fields.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

const std::string& field(const std::vector<std::string>& fields, std::size_t index)
{
    static const std::string empty;
    return index < fields.size() ? fields[index] : empty;
}

// The numbers of one message, each read whole and at the width of what it is handed on as: the
// first field that is not such a number marks the message refused, and nothing of it is used.
class FieldReader {
public:
    explicit FieldReader(const std::vector<std::string>& fields) : m_fields(fields) {}
    bool Refused() const { return m_refused; }

    template <typename Integer> Integer Read(std::size_t index)
    {
        const std::optional<long long> value = wholeInteger(field(m_fields, index));
        if (!value || *value < std::numeric_limits<Integer>::min() || *value > std::numeric_limits<Integer>::max()) {
            m_refused = true;
            return 0;
        }
        return static_cast<Integer>(*value);
    }
    double Decimal(std::size_t index)
    {
        const std::optional<double> value = wholeDecimal(field(m_fields, index));
        m_refused = m_refused || !value;
        return value.value_or(0.0);
    }
    // A size or volume: the versions offered send them as decimals; the handler takes the whole
    // units of a number that fits them.
    long long Quantity(std::size_t index)
    {
        const std::string& text = field(m_fields, index);
        if (const std::optional<long long> whole = wholeInteger(text))
            return *whole;
        const std::optional<double> value = wholeDecimal(text);
        constexpr double kLimit = 9.2e18; // within long long
        if (!value || !std::isfinite(*value) || std::fabs(*value) >= kLimit) {
            m_refused = true;
            return 0;
        }
        return static_cast<long long>(std::trunc(*value));
    }

private:
    const std::vector<std::string>& m_fields;
    bool m_refused = false;
};

// The contract's fields: id, symbol, type, expiry, strike, right, multiplier, exchange, primary
// exchange, currency, local symbol, trading class (only symbol, type and exchange are filled).
void AppendContract(std::vector<std::string>& fields, const TwsContract& contract)
{
    fields.insert(fields.end(),
                  {"0", contract.symbol, contract.securityType, "", "0", "", "", contract.exchange, "", "", "", ""});
}

} // namespace

struct TwsSocketClient::Impl {
    asio::io_context io;
    asio::ip::tcp::socket socket{io};
    bool connected = false;

    // Waits until the socket can be read; false when the time ran out first.
    bool WaitReadable(std::chrono::steady_clock::time_point deadline)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd descriptor{socket.native_handle(), POLLIN, 0};
        return ::poll(&descriptor, 1, static_cast<int>(left.count())) > 0;
    }
};

TwsSocketClient::TwsSocketClient(TwsHandler& handler, std::chrono::milliseconds connectWait)
    : m_handler(handler), m_connectWait(connectWait), m_impl(std::make_unique<Impl>())
{
}

TwsSocketClient::~TwsSocketClient()
{
    Disconnect();
}

std::string TwsSocketClient::Frame(const std::vector<std::string>& fields)
{
    std::string body;
    for (const std::string& f : fields) {
        body += f;
        body += '\0';
    }
    return lengthPrefix(body.size()) + body;
}

std::string TwsSocketClient::BarSizeText(int code)
{
    static const std::array<const char*, 11> kTexts = {"1 secs", "5 secs",  "15 secs", "30 secs", "1 min", "2 mins",
                                                       "5 mins", "15 mins", "30 mins", "1 hour",  "1 day"};
    return code >= 1 && code <= 11 ? kTexts[static_cast<size_t>(code - 1)] : "";
}

bool TwsSocketClient::Connect(const std::string& host, unsigned short port, int clientId)
{
    Disconnect();
    m_failure.clear();
    asio::error_code error;
    const asio::ip::address address = asio::ip::make_address(host, error);
    asio::ip::tcp::endpoint endpoint;
    if (!error) {
        endpoint = asio::ip::tcp::endpoint(address, port);
    } else {
        asio::ip::tcp::resolver resolver(m_impl->io);
        const auto results = resolver.resolve(host, std::to_string(port), error);
        if (error || results.empty())
            return false;
        endpoint = *results.begin();
    }
    // A connect that the peer neither accepts nor refuses must not hold the worker for ever.
    bool done = false;
    m_impl->socket.async_connect(endpoint, [&](const asio::error_code& e) {
        error = e;
        done = true;
    });
    m_impl->io.restart();
    m_impl->io.run_for(m_connectWait);
    if (!done) {
        m_impl->socket.close(error);
        m_impl->io.run();
        return false;
    }
    if (error)
        return false;
    m_impl->socket.set_option(asio::ip::tcp::no_delay(true), error);

    const std::string versions = "v" + std::to_string(kMinServerVersion) + ".." + std::to_string(kMaxClientVersion);
    std::string hello("API\0", 4);
    hello += lengthPrefix(versions.size()) + versions;
    asio::write(m_impl->socket, asio::buffer(hello), error);
    if (error) {
        Disconnect();
        return false;
    }
    // The server answers its version and time as the first frame.
    const auto deadline = std::chrono::steady_clock::now() + m_connectWait;
    std::string received;
    std::array<char, 512> chunk{};
    while (received.size() < 4 || received.size() < 4 + static_cast<size_t>(readLength(received, 0))) {
        if (received.size() >= 4 && readLength(received, 0) > 4096) {
            Disconnect();
            return false;
        }
        if (!m_impl->WaitReadable(deadline)) {
            Disconnect();
            return false;
        }
        const std::size_t n = m_impl->socket.read_some(asio::buffer(chunk), error);
        if (error) {
            Disconnect();
            return false;
        }
        received.append(chunk.data(), n);
    }
    const std::uint32_t length = readLength(received, 0);
    const std::vector<std::string> answer = splitFields(received.substr(4, length));
    // Read whole and at its full width: a version beyond an int must not pass as the small one it
    // wraps to, nor "176abc" as 176.
    const std::string& versionText = field(answer, 0);
    const std::optional<long long> read = wholeInteger(versionText);
    const long long version = read.value_or(0);
    if (!read) {
        Disconnect();
        m_failure = "Trader Workstation answered API version " + versionText + ", outside the versions " +
                    std::to_string(kMinServerVersion) + " to " + std::to_string(kMaxClientVersion) + " offered.";
        return false;
    }
    if (version < kMinServerVersion) {
        Disconnect();
        m_failure = "Trader Workstation speaks API version " + std::to_string(version) + "; version " +
                    std::to_string(kMinServerVersion) + " or later is needed. Please update Trader Workstation.";
        return false;
    }
    // The server picks from the range offered: an answer beyond it is no version this client speaks.
    if (version > kMaxClientVersion) {
        Disconnect();
        m_failure = "Trader Workstation answered API version " + std::to_string(version) + ", outside the versions " +
                    std::to_string(kMinServerVersion) + " to " + std::to_string(kMaxClientVersion) + " offered.";
        return false;
    }
    m_serverVersion = static_cast<int>(version);
    m_pending = received.substr(4 + length);
    m_impl->socket.non_blocking(true, error);
    m_impl->connected = true;
    Send({std::to_string(kStartApi), "2", std::to_string(clientId), ""});
    return m_impl->connected;
}

bool TwsSocketClient::IsConnected() const
{
    return m_impl->connected;
}

void TwsSocketClient::Disconnect()
{
    asio::error_code ignored;
    if (m_impl->socket.is_open()) {
        m_impl->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        m_impl->socket.close(ignored);
    }
    m_impl->connected = false;
    m_pending.clear();
    ++m_closes;
}

void TwsSocketClient::Closed(const std::string& error, int code)
{
    Disconnect();
    if (error.empty())
        m_handler.OnConnectionClosed();
    else
        m_handler.OnWinError(error, code);
}

void TwsSocketClient::Send(const std::vector<std::string>& fields)
{
    if (!m_impl->connected)
        return;
    const std::string frame = Frame(fields);
    std::size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + m_connectWait;
    while (sent < frame.size()) {
        asio::error_code error;
        sent += m_impl->socket.write_some(asio::buffer(frame.data() + sent, frame.size() - sent), error);
        if (error == asio::error::would_block || error == asio::error::try_again) {
            pollfd descriptor{m_impl->socket.native_handle(), POLLOUT, 0};
            if (std::chrono::steady_clock::now() > deadline || ::poll(&descriptor, 1, 100) < 0) {
                Closed("The request could not be sent to Trader Workstation.", error.value());
                return;
            }
        } else if (error) {
            if (error == asio::error::broken_pipe || error == asio::error::connection_reset)
                Closed("", 0);
            else
                Closed(error.message(), error.value());
            return;
        }
    }
}

void TwsSocketClient::ProcessMessages()
{
    if (!m_impl->connected)
        return;
    std::array<char, 8192> chunk{};
    for (;;) {
        asio::error_code error;
        const std::size_t n = m_impl->socket.read_some(asio::buffer(chunk), error);
        if (error == asio::error::would_block || error == asio::error::try_again)
            break;
        if (error == asio::error::eof || error == asio::error::connection_reset) {
            // Deliver what arrived before the close first.
            break;
        }
        if (error) {
            Closed(error.message(), error.value());
            return;
        }
        m_pending.append(chunk.data(), n);
        if (n < chunk.size())
            break;
    }
    if (!DispatchPending())
        return;
    // A closed peer shows as a readable socket with nothing to read.
    asio::error_code error;
    char probe = 0;
    const std::size_t n = m_impl->socket.receive(asio::buffer(&probe, 1), asio::socket_base::message_peek, error);
    if ((!error && n == 0) || error == asio::error::eof || error == asio::error::connection_reset)
        Closed("", 0);
}

bool TwsSocketClient::TakeBytes(std::string_view bytes)
{
    m_pending.append(bytes);
    return DispatchPending();
}

bool TwsSocketClient::DispatchPending()
{
    const unsigned closes = m_closes;
    std::size_t at = 0;
    while (m_closes == closes && m_pending.size() - at >= 4) {
        const std::uint32_t length = readLength(m_pending, at);
        if (length > kMaxMessageLength) {
            m_pending.clear();
            Disconnect();
            m_handler.OnRefusedMessage("Trader Workstation sent a message longer than allowed.",
                                       static_cast<int>(length & 0x7FFFFFFF));
            return false;
        }
        if (m_pending.size() - at - 4 < length)
            break;
        const std::vector<std::string> fields = splitFields(m_pending.substr(at + 4, length));
        at += 4 + length;
        Dispatch(fields);
    }
    if (m_closes != closes)
        return false; // a handler closed the connection: what is left belongs to it no more
    m_pending.erase(0, at);
    return true;
}

void TwsSocketClient::Dispatch(const std::vector<std::string>& fields)
{
    const unsigned closes = m_closes;
    FieldReader read(fields);
    const int id = read.Read<int>(0);
    if (read.Refused())
        return Refuse(0);
    switch (id) {
    case kTickPrice: {
        // id, version, request id, field, price, size, attributes
        const long request = read.Read<long>(2);
        const int tick = read.Read<int>(3);
        const double price = read.Decimal(4);
        if (read.Refused())
            return Refuse(id);
        m_handler.OnTickPrice(request, tick, price);
        break;
    }
    case kTickSize: {
        const long request = read.Read<long>(2);
        const int tick = read.Read<int>(3);
        const long long size = read.Quantity(4);
        if (read.Refused())
            return Refuse(id);
        m_handler.OnTickSize(request, tick, size);
        break;
    }
    case kErrorMessage: {
        // id, version, request id, code, text
        const long request = read.Read<long>(2);
        const int code = read.Read<int>(3);
        if (read.Refused())
            return Refuse(id);
        m_handler.OnError(request, code, field(fields, 4));
        break;
    }
    case kHistoricalData: {
        // id, request id, start, end, count, then per bar: date, open, high, low, close, volume,
        // average price, trade count
        constexpr std::size_t kBarFields = 8;
        const long request = read.Read<long>(1);
        const long long count = read.Read<long long>(4);
        // The count must fit in what arrived: a larger one is not believed.
        const std::size_t available = fields.size() > 5 ? (fields.size() - 5) / kBarFields : 0;
        const std::size_t bars = count < 0 ? 0 : std::min(static_cast<std::size_t>(count), available);
        struct Bar {
            double open, high, low, close;
            long long volume;
        };
        // Every bar is read before the first is handed on: a refused reply hands on none.
        std::vector<Bar> readBars;
        readBars.reserve(bars);
        for (std::size_t i = 0; i < bars && !read.Refused(); ++i) {
            const std::size_t b = 5 + i * kBarFields;
            readBars.push_back({read.Decimal(b + 1), read.Decimal(b + 2), read.Decimal(b + 3), read.Decimal(b + 4),
                                read.Quantity(b + 5)});
        }
        if (read.Refused())
            return Refuse(id);
        for (std::size_t i = 0; i < readBars.size(); ++i) {
            const Bar& bar = readBars[i];
            m_handler.OnHistoricalData(request, fields[5 + i * kBarFields], bar.open, bar.high, bar.low, bar.close,
                                       bar.volume);
            if (m_closes != closes)
                return;
        }
        m_handler.OnHistoricalData(request, "finished-" + field(fields, 2) + "-" + field(fields, 3), -1, -1, -1, -1,
                                   -1);
        break;
    }
    default:
        break; // every other message has no handler
    }
}

void TwsSocketClient::Refuse(int messageId)
{
    m_pending.clear();
    Disconnect();
    m_handler.OnRefusedMessage("Trader Workstation sent a message with a number that cannot be read.", messageId);
}

void TwsSocketClient::RequestHistoricalData(long id, const TwsContract& contract, const std::string& end,
                                            const std::string& duration, int barSize, const std::string& whatToShow,
                                            int regularHoursOnly, int dateFormat)
{
    // request id, contract, expired, end, bar size, duration, regular hours, what to show, date
    // format, keep up to date, options
    std::vector<std::string> fields = {std::to_string(kReqHistoricalData), std::to_string(id)};
    AppendContract(fields, contract);
    fields.insert(fields.end(), {"0", end, BarSizeText(barSize), duration, std::to_string(regularHoursOnly), whatToShow,
                                 std::to_string(dateFormat), "0", ""});
    Send(fields);
}

void TwsSocketClient::CancelHistoricalData(long id)
{
    Send({std::to_string(kCancelHistoricalData), "1", std::to_string(id)});
}

void TwsSocketClient::RequestMarketData(long id, const TwsContract& contract)
{
    // version, request id, contract, delta-neutral flag, generic ticks, snapshot, regulatory
    // snapshot, options
    std::vector<std::string> fields = {std::to_string(kReqMarketData), "11", std::to_string(id)};
    AppendContract(fields, contract);
    fields.insert(fields.end(), {"0", "", "0", "0", ""});
    Send(fields);
}

void TwsSocketClient::CancelMarketData(long id)
{
    Send({std::to_string(kCancelMarketData), "2", std::to_string(id)});
}

} // namespace feeds
