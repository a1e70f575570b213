#pragma once

#include <cstdint>

namespace feeds {

// The values of one quote as the Prophet service sends them; -1 (and -1.0 for the volume) means
// that a value was not sent, which the streamed merge relies on.
struct QuoteFields {
    double open = 0, high = 0, low = 0, last = 0;
    double volume = -1.0;
    double bid = 0, ask = 0, change = 0, strike = 0;
    std::int32_t lastTradeTime = -1; // UTC seconds
    std::int32_t openInterest = -1;
    std::int32_t bidSize = -1, askSize = -1, tradeSize = -1;
    std::int32_t trades = -1;
    std::int32_t reserved = -1;
    std::int32_t quoteTime = -1; // UTC seconds
    char tickDirection = ' ';    // 'U' up, 'D' down, blank none
};

// One downloaded bar.
struct BarFields {
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
    std::int32_t time = 0; // UTC seconds
    std::int32_t openInterest = 0;
};

} // namespace feeds

// One item of a Prophet reply, a quote or a bar, read through the same accessors.
class CMarketItem {
public:
    virtual ~CMarketItem() = default;
    virtual double Open() const = 0;
    virtual double High() const = 0;
    virtual double Low() const = 0;
    virtual double Last() const = 0; // the close of a bar
    virtual double Volume() const = 0;
    virtual std::int32_t Time() const = 0; // UTC seconds
    virtual double Bid() const = 0;
    virtual double Ask() const = 0;
    virtual double Change() const = 0;
    virtual double Strike() const = 0;
    virtual std::int32_t BidSize() const = 0;
    virtual std::int32_t AskSize() const = 0;
    virtual std::int32_t TradeSize() const = 0;
    virtual std::int32_t Trades() const = 0;
    virtual char TickDirection() const = 0;
    virtual std::int32_t OpenInterest() const = 0;
    virtual std::int32_t QuoteTime() const = 0;
};

// A quote of the quote servlet or of the stream.
class CQuoteItem : public CMarketItem {
public:
    CQuoteItem() = default;
    explicit CQuoteItem(const feeds::QuoteFields& fields) : m_fields(fields) {}
    feeds::QuoteFields& Fields() { return m_fields; }
    const feeds::QuoteFields& Fields() const { return m_fields; }

    double Open() const override { return m_fields.open; }
    double High() const override { return m_fields.high; }
    double Low() const override { return m_fields.low; }
    double Last() const override { return m_fields.last; }
    double Volume() const override { return m_fields.volume; }
    std::int32_t Time() const override { return m_fields.lastTradeTime; }
    double Bid() const override { return m_fields.bid; }
    double Ask() const override { return m_fields.ask; }
    double Change() const override { return m_fields.change; }
    double Strike() const override { return m_fields.strike; }
    std::int32_t BidSize() const override { return m_fields.bidSize; }
    std::int32_t AskSize() const override { return m_fields.askSize; }
    std::int32_t TradeSize() const override { return m_fields.tradeSize; }
    std::int32_t Trades() const override { return m_fields.trades; }
    char TickDirection() const override { return m_fields.tickDirection; }
    std::int32_t OpenInterest() const override { return m_fields.openInterest; }
    std::int32_t QuoteTime() const override { return m_fields.quoteTime; }

private:
    feeds::QuoteFields m_fields;
};

// A bar of a history download; what a bar does not carry reads as 0, -1 or blank.
class CBarItem : public CMarketItem {
public:
    explicit CBarItem(const feeds::BarFields& fields) : m_fields(fields) {}
    const feeds::BarFields& Fields() const { return m_fields; }

    double Open() const override { return m_fields.open; }
    double High() const override { return m_fields.high; }
    double Low() const override { return m_fields.low; }
    double Last() const override { return m_fields.close; }
    double Volume() const override { return m_fields.volume; }
    std::int32_t Time() const override { return m_fields.time; }
    double Bid() const override { return 0.0; }
    double Ask() const override { return 0.0; }
    double Change() const override { return 0.0; }
    double Strike() const override { return 0.0; }
    std::int32_t BidSize() const override { return -1; }
    std::int32_t AskSize() const override { return -1; }
    std::int32_t TradeSize() const override { return -1; }
    std::int32_t Trades() const override { return -1; }
    char TickDirection() const override { return ' '; }
    std::int32_t OpenInterest() const override { return m_fields.openInterest; }
    std::int32_t QuoteTime() const override { return -1; }

private:
    feeds::BarFields m_fields;
};
