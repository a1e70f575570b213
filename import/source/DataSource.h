#pragma once

#include "foundation/time/DateTime.h"
#include "import/source/HistoryBars.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CDataSource;

// The five callables a data source reports through, on its own threads (in this order).
struct CDataSourceCallbacks {
    std::function<void(CDataSource* source, long dataId)> streamUpdate;
    std::function<void(CDataSource* source, long dataId)> streamingBarDataReady;
    std::function<void(CDataSource* source, long dataId)> historicalBarDataReady;
    std::function<void(long dataId, float percent)> requestProgress;
    std::function<void(short code, long dataId, const std::string& symbol, const std::string& text)> message;
};

// An exchange's week as a history request carries it.
struct CExchangeWeek {
    std::array<foundation::DateTime, 7> opens{};  // Sunday first
    std::array<foundation::DateTime, 7> closes{}; // Sunday first
    int weekdayMask = 0;                          // bits 0 to 6: trading days, Sunday first
    std::string zoneName;
};

// One history request as the import sends it.
struct CHistoryRequestArgs {
    std::string ticker;
    long dataId = 0;           // the target series (negative: a series still to be created)
    short periodicityKind = 0; // 0 daily, 1 weekly, 2 monthly, 3 intraday
    short barSeconds = 1;
    foundation::DateTime start{0.0};
    foundation::DateTime end{0.0};
    CExchangeWeek exchange;
    short marketType = 1;
    int flags = 0; // 0: an ordinary request
};

// A stream's ring of bars: the bar being built and at most 15 completed bars, read oldest first;
// with the last quote of the stream. The source writes it on its threads, under its guard.
struct CStreamRecord {
    static constexpr int kSlots = 16;
    mutable std::mutex guard;
    std::array<CStreamBar, kSlots> ring{};
    int count = 0;      // completed bars waiting in the ring
    int readIndex = 0;  // the oldest completed bar
    int writeIndex = 0; // the bar being built
    // 0 and 1 the gap-fill stages, 2 live; the vendor's thread sets it, the import reads it.
    std::atomic<int> state{0};
    bool inSession = true;
    long barSeconds = 60;
    // The last quote.
    double tickPrice = 0, tickVolume = 0;
    foundation::DateTime tickTime{0.0};
    double bid = 0, ask = 0;
    long bidSize = 0, askSize = 0;
    foundation::DateTime bidAskTime{0.0};
    bool quoteUpdated = false; // a bid or ask changed since the manager looked
    bool trade = false;        // a trade tick arrived since the manager looked

    // Removes the oldest completed bar.
    void PopBar()
    {
        std::lock_guard<std::mutex> lock(guard);
        if (count == 0)
            return;
        ring[static_cast<size_t>(readIndex)] = CStreamBar{};
        readIndex = (readIndex + 1) % kSlots;
        --count;
    }
};

// One stream as the import starts it.
struct CStreamRequestArgs {
    std::string symbol;
    long dataId = 0;
    long barSeconds = 60;
    foundation::DateTime lastBar{0.0};
    CExchangeWeek exchange;
    short marketType = 1;
};

// What the import needs of a data vendor's source: initialise and disconnect, send history
// requests and hand over their bars, run the vendor's own updater. The feeds implement it; the
// import reads nothing but result codes and bars from it and runs nothing it delivers.
class CDataSource {
public:
    virtual ~CDataSource() = default;
    virtual bool IsInstalled() = 0;
    virtual short Initialise(const std::string& user, const std::string& password, int version, int month, int day,
                             int year, const CDataSourceCallbacks& callbacks) = 0;
    virtual short Disconnect() = 0;
    // 0: accepted, the bars arrive later through historicalBarDataReady.
    virtual short RequestHistory(const CHistoryRequestArgs& request) = 0;
    // The finished request of the data id with its bars, or nullptr.
    virtual const CHistoryRequest* FindHistory(long dataId) = 0;
    // Ends the gap fill (or forgets the finished request) of the data id.
    virtual void ProcessGapFill(long dataId) = 0;
    virtual bool IsUpdateDue(const std::string& ticker, const CExchangeWeek& exchange, int delayForEod) = 0;
    // Runs the vendor's installed updater; 0 on success.
    virtual short RunDataUpdate() = 0;
    virtual void SetStreamingBarMode(int mode) { (void)mode; }
    // The address it downloads from when that is a setting of the user's (empty: the vendor's own);
    // the reports of a failed download name it.
    virtual std::string ServerAddress() const { return {}; }

    // ---- streams (sources that do not stream keep these answers) ----
    static constexpr short kNotSupported = -10003;
    virtual short AddStream(const CStreamRequestArgs& request)
    {
        (void)request;
        return kNotSupported;
    }
    virtual short RemoveStream(long dataId)
    {
        (void)dataId;
        return 0;
    }
    virtual void StopAllStreams() {}
    virtual CStreamRecord* FindStream(long dataId)
    {
        (void)dataId;
        return nullptr;
    }
    virtual bool IsStreamCurrent(long dataId)
    {
        (void)dataId;
        return true;
    }
};

// Makes the source object of a data-source type (none for types without a source class).
class DataSourceFactory {
public:
    virtual ~DataSourceFactory() = default;
    virtual std::unique_ptr<CDataSource> Create(long type) = 0;
};
