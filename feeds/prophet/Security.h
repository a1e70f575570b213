#pragma once

#include "feeds/prophet/MarketItem.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace feeds {

// Status of a Prophet reply (CSecurity::Status); a bar reply carries the server's code - 100.
inline constexpr int kReplyOk = 0;
inline constexpr int kReplyException = 1;
inline constexpr int kReplyInvalidKey = 2;
inline constexpr int kReplyExpiredKey = 3;
inline constexpr int kReplyNoKey = 5;
inline constexpr int kReplyKeyFailure = 6;
inline constexpr int kReplyMalformed = 10;

// Security types.
inline constexpr int kTypeUnknown = 0;
inline constexpr int kTypeFuture = 1;
inline constexpr int kTypeFutureOption = 2;
inline constexpr int kTypeForex = 3;
inline constexpr int kTypeIndex = 4;
inline constexpr int kTypeMoneyMarket = 5;
inline constexpr int kTypeMutualFund = 8;
inline constexpr int kTypeOption = 16;
inline constexpr int kTypeStock = 32;

// Bytes of one bar record of a bar reply.
inline constexpr std::size_t kBarRecordBytes = 40;
// Ticks a security keeps waiting for the source; older ones go first when more arrive.
inline constexpr std::size_t kMaxQueuedTicks = 10000;

} // namespace feeds

// One streamed trade.
struct CTick {
    double price = 0;
    std::int32_t size = 0;
    std::int32_t further1 = 0; // kept, never read
    std::int32_t time = 0;     // UTC seconds
    std::int32_t further2 = 0; // kept, never read
};

// One reply of the Prophet service for one symbol: its status, names, type, items and the ticks
// streamed for it. The items and ticks are guarded by Lock(), so the streaming worker can fill
// them while the source reads them.
class CSecurity {
public:
    CSecurity() = default;
    virtual ~CSecurity() = default;
    CSecurity(const CSecurity&) = delete;
    CSecurity& operator=(const CSecurity&) = delete;

    // Null outside 0 .. count - 1.
    virtual CMarketItem* GetItem(int index) const;
    // Ignored beyond the capacity.
    virtual void AddItem(std::unique_ptr<CMarketItem> item);
    // The type of a service's type code (0 for a code it does not know).
    virtual int ParseSecurityType(const std::string& text) const;

    std::mutex& Lock() const { return m_lock; }
    int Status() const { return m_status; }
    bool IsOk() const { return m_ok; }
    bool IsRealtime() const { return m_realtime; }
    bool RFlag() const { return m_rFlag; }
    const std::string& Symbol() const { return m_symbol; }
    const std::string& VendorSymbol() const { return m_vendorSymbol; }
    const std::string& Name() const { return m_name; }
    const std::string& Underlying() const { return m_underlying; }
    std::int32_t Expiration() const { return m_expiration; }
    int Type() const { return m_type; }
    double Fundamental(int index) const { return m_fundamentals.at(static_cast<std::size_t>(index)); }
    std::int32_t FurtherValue() const { return m_furtherValue; }
    int Capacity() const { return m_capacity; }
    int ItemCount() const;
    // The first item as a quote (null when there is none or it is a bar).
    CQuoteItem* Quote() const;

    // ---- ticks (caller holds Lock()) ----
    void PushTick(const CTick& tick);
    bool PopTick(CTick& tick);
    std::size_t TickCount() const { return m_ticks.size(); }

    // Merges a streamed quote into a stored one; true when the stored quote changed or the new
    // quote sent a volume or a time.
    static bool MergeQuote(feeds::QuoteFields& stored, const feeds::QuoteFields& incoming);

protected:
    void Fail(int status)
    {
        m_ok = false;
        m_status = status;
    }

    int m_status = feeds::kReplyOk;
    bool m_ok = false;
    bool m_realtime = false;
    bool m_rFlag = false;
    std::string m_symbol;
    std::string m_vendorSymbol;
    std::string m_name;
    std::string m_underlying;
    std::int32_t m_expiration = 0;
    int m_type = feeds::kTypeUnknown;
    std::array<double, 9> m_fundamentals{};
    std::int32_t m_furtherValue = -1;
    int m_capacity = 0;
    std::vector<std::unique_ptr<CMarketItem>> m_items;
    std::deque<CTick> m_ticks;

private:
    mutable std::mutex m_lock;
};

// One line of the quote servlet's reply.
class CQuoteSecurity : public CSecurity {
public:
    explicit CQuoteSecurity(const std::string& line);
};

// One symbol's bar download: a header line and 40-byte records (the body already inflated).
class CBarSecurity : public CSecurity {
public:
    explicit CBarSecurity(const std::string& body);
};

// One streamed line, in the letter form or the keyed form.
class CStreamingSecurity : public CSecurity {
public:
    explicit CStreamingSecurity(const std::string& line);

private:
    void ReadLetterForm(const std::vector<std::string>& fields, feeds::QuoteFields& quote, bool& tick);
    void ReadKeyedForm(const std::vector<std::string>& fields, feeds::QuoteFields& quote, bool& keep);
};
