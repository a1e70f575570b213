#include "feeds/prophet/Security.h"

#include "feeds/prophet/StringTokenizer.h"

#include <charconv>
#include <cmath>
#include <limits>

using namespace feeds;

namespace {

std::vector<std::string> split(const std::string& text, char delimiter)
{
    std::vector<std::string> fields;
    CStringTokenizer tokens(text, delimiter);
    while (auto token = tokens.Next())
        fields.push_back(*token);
    return fields;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Whole-text numbers (blanks around them allowed); false for anything else.
bool readDouble(const std::string& text, double& value)
{
    const std::string t = trimmed(text);
    const char* begin = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() && !t.empty();
}

bool readInt(const std::string& text, std::int32_t& value)
{
    const std::string t = trimmed(text);
    const char* begin = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() && !t.empty();
}

// The leading number of a field, 0 when it does not start with one (the quote servlet's reading).
double leadingDouble(const std::string& text)
{
    const std::string t = trimmed(text);
    double value = 0;
    const char* begin = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
    return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

std::int32_t leadingInt(const std::string& text)
{
    const std::string t = trimmed(text);
    std::int32_t value = 0;
    const char* begin = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
    return ec == std::errc() ? value : 0;
}

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::int64_t bigEndian64(const unsigned char* p)
{
    const auto high = static_cast<std::int32_t>(bigEndian32(p));
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(high)) << 32 |
                                     bigEndian32(p + 4));
}

double bigEndianFloat(const unsigned char* p)
{
    const std::uint32_t bits = bigEndian32(p);
    float value = 0;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Prices keep five decimals (half away from zero).
double fiveDecimals(double value)
{
    return std::round(value * 100000.0) * 0.00001;
}

double nonNegativePrice(double value)
{
    return value == -1 ? 0.0 : value;
}

} // namespace

// ---------------------------------------------------------------- CSecurity

CMarketItem* CSecurity::GetItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

void CSecurity::AddItem(std::unique_ptr<CMarketItem> item)
{
    if (static_cast<int>(m_items.size()) >= m_capacity)
        return;
    m_items.push_back(std::move(item));
}

int CSecurity::ParseSecurityType(const std::string& text) const
{
    std::int32_t code = 0;
    if (!readInt(text, code))
        return kTypeUnknown;
    switch (code) {
    case 1:
        return kTypeStock;
    case 2:
        return kTypeIndex;
    case 3:
        return kTypeFuture;
    case 4:
        return kTypeMutualFund;
    case 5:
        return kTypeMoneyMarket;
    case 6:
        return 6;
    case 7:
        return 7;
    case 8:
        return kTypeForex;
    case 13:
    case 15:
        return kTypeOption;
    case 14:
        return kTypeFutureOption;
    default:
        return kTypeUnknown;
    }
}

int CSecurity::ItemCount() const
{
    return static_cast<int>(m_items.size());
}

CQuoteItem* CSecurity::Quote() const
{
    return m_items.empty() ? nullptr : dynamic_cast<CQuoteItem*>(m_items.front().get());
}

void CSecurity::PushTick(const CTick& tick)
{
    if (m_ticks.size() >= kMaxQueuedTicks)
        m_ticks.pop_front();
    m_ticks.push_back(tick);
}

bool CSecurity::PopTick(CTick& tick)
{
    if (m_ticks.empty())
        return false;
    tick = m_ticks.front();
    m_ticks.pop_front();
    return true;
}

bool CSecurity::MergeQuote(QuoteFields& stored, const QuoteFields& incoming)
{
    bool changed = false;
    QuoteFields in = incoming;
    if (in.last != 0 && in.last != stored.last) {
        const double d = in.last - stored.last;
        stored.tickDirection = d > 0 ? 'U' : 'D';
        stored.change += d;
        stored.last = in.last;
        changed = true;
    }
    for (auto [from, to] : {std::pair{in.open, &stored.open}, {in.high, &stored.high}, {in.low, &stored.low}})
        if (from != 0 && from != *to) {
            *to = from;
            changed = true;
        }
    // A volume no market can have (not a number, infinite, below 0) is no volume.
    if (in.volume != -1.0 && std::isfinite(in.volume) && in.volume >= 0) {
        const double difference = in.volume - stored.volume;
        if (difference > 0 && stored.volume != -1.0 && in.tradeSize == -1)
            in.tradeSize =
                difference >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(difference);
        stored.volume = in.volume;
        changed = true;
    }
    for (auto [from, to] : {std::pair{in.tradeSize, &stored.tradeSize},
                            {in.trades, &stored.trades},
                            {in.askSize, &stored.askSize},
                            {in.bidSize, &stored.bidSize}})
        if (from != -1 && from != *to) {
            *to = from;
            changed = true;
        }
    for (auto [from, to] : {std::pair{in.ask, &stored.ask}, {in.bid, &stored.bid}})
        if (from != 0 && from != *to) {
            *to = from;
            changed = true;
        }
    if (in.lastTradeTime != -1) {
        stored.lastTradeTime = in.lastTradeTime;
        changed = true;
    }
    if (in.quoteTime != -1) {
        stored.quoteTime = in.quoteTime;
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------- quote servlet

CQuoteSecurity::CQuoteSecurity(const std::string& line)
{
    std::string text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    const std::vector<std::string> fields = split(text, '|');
    if (fields.empty()) {
        Fail(kReplyMalformed);
        return;
    }
    const std::string& first = fields[0];
    if (first.find("FAILED") != std::string::npos) {
        Fail(first.find("NoKey") != std::string::npos        ? kReplyNoKey
             : first.find("InvalidKey") != std::string::npos ? kReplyInvalidKey
             : first.find("ExpiredKey") != std::string::npos ? kReplyExpiredKey
                                                             : kReplyKeyFailure);
        return;
    }
    if (first[0] == 'U') {
        Fail(kReplyMalformed);
        return;
    }
    m_ok = true;
    m_realtime = first[0] == 'R';
    m_capacity = 1;
    QuoteFields q;
    for (std::size_t position = 1; position < fields.size(); ++position) {
        const std::string& f = fields[position];
        switch (position) {
        case 1:
            m_symbol = f;
            break;
        case 2:
            m_vendorSymbol = f;
            break;
        case 3:
            m_type = ParseSecurityType(f);
            if (m_type == kTypeUnknown) {
                Fail(kReplyMalformed);
                return;
            }
            break;
        case 4:
            m_name = f;
            break;
        case 6:
            q.lastTradeTime = q.quoteTime = leadingInt(f);
            break;
        case 7:
            q.open = leadingDouble(f);
            break;
        case 8:
            q.high = leadingDouble(f);
            break;
        case 9:
            q.low = leadingDouble(f);
            break;
        case 10:
            q.last = leadingDouble(f);
            break;
        case 11:
            q.change = leadingDouble(f);
            break;
        case 12:
            q.volume = leadingDouble(f);
            break;
        case 13:
            q.bid = leadingDouble(f);
            break;
        case 14:
            q.ask = leadingDouble(f);
            break;
        case 15:
            q.bidSize = leadingInt(f);
            break;
        case 16:
            q.askSize = leadingInt(f);
            break;
        case 17:
            q.tradeSize = leadingInt(f);
            break;
        case 18:
            q.trades = leadingInt(f);
            break;
        case 20:
            q.tickDirection = f[0];
            break;
        case 22:
            if (f[0] != ' ')
                q.openInterest = leadingInt(f);
            break;
        case 23:
            if (f[0] != ' ')
                q.strike = leadingDouble(f);
            break;
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
            m_fundamentals[position - 25] = leadingDouble(f);
            break;
        case 30:
            m_fundamentals[6] = leadingDouble(f);
            break;
        case 31:
            m_fundamentals[5] = leadingDouble(f);
            break;
        case 32:
            m_fundamentals[7] = leadingDouble(f);
            break;
        case 33:
            m_fundamentals[8] = leadingDouble(f);
            break;
        case 34:
            m_furtherValue = leadingInt(f);
            break;
        default:
            break;
        }
    }
    AddItem(std::make_unique<CQuoteItem>(q));
}

// ---------------------------------------------------------------- bar download

CBarSecurity::CBarSecurity(const std::string& body)
{
    const std::size_t newline = body.find('\n');
    if (newline == std::string::npos) {
        Fail(kReplyOk);
        return;
    }
    m_ok = true;
    // Never more records than the body holds, whatever the header says.
    const std::size_t available = (body.size() - newline - 1) / kBarRecordBytes;
    std::string header = body.substr(0, newline);
    if (!header.empty() && header.back() == '\r')
        header.pop_back();
    for (const std::string& field : split(header, '|')) {
        const char tag = field[0];
        const std::string value = field.substr(1);
        if (tag == '@') {
            std::int32_t code = 0;
            if (!readInt(value, code)) {
                Fail(kReplyMalformed);
                break;
            }
            m_status = code - 100;
            if (code != 100) {
                m_ok = false;
                break;
            }
        } else if (tag == 'B') {
            std::int32_t bytes = 0;
            const bool read = readInt(value, bytes);
            const long long bars = read && bytes > 0 ? bytes / static_cast<long long>(kBarRecordBytes) : 0;
            if (bars < 1) {
                m_ok = false;
                break;
            }
            m_capacity = static_cast<int>(std::min<long long>(bars, static_cast<long long>(available)));
        } else if (tag == 'F') {
            m_realtime = !value.empty() && value[0] == 'R';
        } else if (tag == 'd') {
            m_name = value;
        } else if (tag == 's') {
            m_symbol = value;
        } else if (tag == 't') {
            m_type = ParseSecurityType(value);
        }
    }
    if (!m_ok)
        return;
    m_items.reserve(static_cast<std::size_t>(m_capacity));
    const auto* p = reinterpret_cast<const unsigned char*>(body.data()) + newline + 1;
    for (int i = 0; i < m_capacity; ++i, p += kBarRecordBytes) {
        BarFields bar;
        const std::int64_t milliseconds = bigEndian64(p);
        bar.time = static_cast<std::int32_t>(milliseconds / 1000);
        bar.open = fiveDecimals(bigEndianFloat(p + 8));
        bar.high = fiveDecimals(bigEndianFloat(p + 12));
        bar.low = fiveDecimals(bigEndianFloat(p + 16));
        bar.close = fiveDecimals(bigEndianFloat(p + 20));
        bar.volume = static_cast<double>(bigEndian64(p + 24));
        bar.openInterest = static_cast<std::int32_t>(static_cast<std::uint32_t>(bigEndian64(p + 32)));
        AddItem(std::make_unique<CBarItem>(bar));
    }
}

// ---------------------------------------------------------------- streamed lines

CStreamingSecurity::CStreamingSecurity(const std::string& line)
{
    std::string text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    const std::vector<std::string> fields = split(text, '|');
    m_ok = true;
    m_capacity = 1;
    if (fields.empty()) {
        Fail(kReplyMalformed);
        return;
    }
    QuoteFields quote;
    const std::string& first = fields[0];
    const bool keyed = first.size() > 3 && first.find(':') != std::string::npos && first.rfind("CA:", 0) != 0;
    if (keyed) {
        bool keep = true;
        ReadKeyedForm(fields, quote, keep);
        if (keep && m_ok)
            AddItem(std::make_unique<CQuoteItem>(quote));
        return;
    }
    bool tick = false;
    ReadLetterForm(fields, quote, tick);
    if (m_ok && !tick)
        AddItem(std::make_unique<CQuoteItem>(quote));
}

void CStreamingSecurity::ReadLetterForm(const std::vector<std::string>& fields, QuoteFields& q, bool& tick)
{
    m_symbol = fields[0];
    bool read = true;
    for (std::size_t i = 1; i < fields.size() && read; ++i) {
        const std::string& f = fields[i];
        const std::string value = f.substr(1);
        switch (f[0]) {
        case 'o':
            read = readDouble(value, q.open);
            break;
        case 'h':
            read = readDouble(value, q.high);
            break;
        case 'l':
            read = readDouble(value, q.low);
            break;
        case 'c':
            read = readDouble(value, q.last);
            break;
        case 'v':
            read = readDouble(value, q.volume);
            break;
        case 't':
            read = readInt(value, q.lastTradeTime);
            break;
        case 'b':
            read = readDouble(value, q.bid);
            break;
        case 'a':
            read = readDouble(value, q.ask);
            break;
        case 'B':
            read = readInt(value, q.bidSize);
            break;
        case 'A':
            read = readInt(value, q.askSize);
            break;
        case 'n':
            read = readInt(value, q.trades);
            break;
        case 'q':
            read = readInt(value, q.quoteTime);
            break;
        case 's': {
            tick = true;
            const std::vector<std::string> parts = split(value, ':');
            CTick t;
            if (parts.size() != 5) {
                Fail(kReplyMalformed);
                return;
            }
            read = readDouble(parts[0], t.price) && readInt(parts[1], t.size) && readInt(parts[2], t.further1) &&
                   readInt(parts[3], t.time) && readInt(parts[4], t.further2);
            if (read)
                PushTick(t);
            i = fields.size(); // what follows a tick is not read
            break;
        }
        default:
            break;
        }
    }
    if (!read)
        Fail(kReplyException);
}

void CStreamingSecurity::ReadKeyedForm(const std::vector<std::string>& fields, QuoteFields& q, bool& keep)
{
    struct TypeKey {
        const char* key;
        int type;
    };
    static constexpr TypeKey kTypeKeys[] = {
        {"STO", kTypeStock},     {"FUT", kTypeFuture},     {"IDX", kTypeIndex},
        {"SO", kTypeOption},     {"IO", kTypeOption},      {"FO", kTypeFutureOption},
        {"MF", kTypeMutualFund}, {"MM", kTypeMoneyMarket}, {"FX", kTypeForex}};
    bool read = true;
    for (const std::string& f : fields) {
        const auto colon = f.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = f.substr(0, colon);
        const std::string value = f.substr(colon + 1);
        bool isType = false;
        for (const TypeKey& k : kTypeKeys)
            if (key == k.key) {
                m_symbol = value;
                m_type = k.type;
                isType = true;
            }
        if (isType)
            continue;
        if (key == "UNK" || key == "UNS") {
            m_symbol = value;
            m_type = kTypeUnknown;
            Fail(kReplyMalformed);
            keep = false;
            return;
        }
        double d = 0;
        if (key == "N") {
            m_name = value;
        } else if (key == "C") {
            read = readDouble(value, q.last);
        } else if (key == "LT") {
            read = readInt(value, q.lastTradeTime);
        } else if (key == "QU") {
            read = readInt(value, q.quoteTime);
        } else if (key == "A" || key == "O" || key == "H" || key == "L" || key == "B") {
            read = readDouble(value, d);
            double& target = key == "A"   ? q.ask
                             : key == "O" ? q.open
                             : key == "H" ? q.high
                             : key == "L" ? q.low
                                          : q.bid;
            target = nonNegativePrice(d);
        } else if (key == "V") {
            read = readDouble(value, q.volume);
        } else if (key == "AV") {
            read = readDouble(value, d);
            q.volume += d;
        } else if (key == "BS") {
            read = readInt(value, q.bidSize);
        } else if (key == "AS") {
            read = readInt(value, q.askSize);
        } else if (key == "NT") {
            read = readInt(value, q.trades);
        } else if (key == "TD") {
            q.tickDirection = value.empty() ? ' ' : value[0];
        } else if (key == "TV") {
            read = readInt(value, q.tradeSize);
        } else if (key == "PC") {
            read = readDouble(value, d);
            q.change = q.last - d;
        } else if (key == "R") {
            m_rFlag = value == "TRUE";
        } else if (key == "SP") {
            read = readDouble(value, q.strike);
        } else if (key == "OI") {
            read = readInt(value, q.openInterest);
        } else if (key == "ED") {
            read = readInt(value, m_expiration);
        } else if (key == "US") {
            m_underlying = value;
        }
        if (!read) {
            Fail(kReplyException);
            return;
        }
    }
}
