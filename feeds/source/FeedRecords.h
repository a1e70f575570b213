#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/time/TimeZone.h"
#include "import/source/DataSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace feeds {

using Seconds7 = std::array<int, 7>; // seconds since midnight, Sunday first

// A history request as the source keeps it: the bars the import reads (`bars`) and what the
// source needs to validate, place and finish them.
struct HistoryRecord {
    CHistoryRequest bars;             // the array and the count of received bars
    std::vector<std::uint16_t> flags; // a vendor's flag per bar, beside the bars
    long capacity = 0;                // slots of the array
    int marketType = 0;               // the caller's code, kept for the vendor
    int periodicity = 0;              // kDaily .. kIntraday
    int intervalSeconds = 0;          // intraday only
    // Finished: the import may read the bars. Set by the vendor's thread after the last bar and
    // read by the import's, so the bars written before it are seen by whoever sees it set.
    std::atomic<bool> complete{false};
    int symbolClass = 0; // GetSymbolClass of the symbol
    std::string symbol;
    long dataId = 0;
    foundation::DateTime start{0.0};
    foundation::DateTime end{0.0};
    foundation::DateTime earliest{0.0};     // lowered by vendors that fetch backwards
    foundation::DateTime nextChunkEnd{0.0}; // for vendors that fetch in chunks
    Seconds7 openSeconds{};
    Seconds7 closeSeconds{};
    foundation::TimeZoneInformation zone;
    int mask = 0;            // trading days, bit 0 Sunday
    int kind = 0;            // kOrdinaryRequest, kGapFillRequest, kBarRefreshRequest
    bool inProgress = false; // a vendor thread fills it
    float lastProgress = 0;
    int retryCount = 0;
    bool retryPending = false;
    std::vector<std::string> splitNotices; // what the split check found, for the caller to show
    long refusedBars = 0;                  // bars no market can send, warned about once
};

// Tick counters of a streamed bar, kept beside the ring slot they belong to.
struct BarTicks {
    std::uint32_t ticks = 0;
    std::uint32_t upTicks = 0;
    std::uint32_t downTicks = 0;
};

// One stream: the ring and quote the import reads (the base part) and the builder's own state.
struct StreamRecord : CStreamRecord {
    // The tick being processed, filled by the vendor before OnTick (lastPrice/tickSize are the
    // base's tickPrice/tickVolume, tickTime its tickTime).
    bool firstBar = false; // a bar was opened at least once
    bool barOpen = false;  // a bar of the current session is open
    foundation::DateTime previousTickTime{0.0};
    double previousPrice = 0;
    double previousSize = 0;
    std::array<BarTicks, kSlots> ticks{};
    long dataId = 0;
    int marketType = 0;
    std::string symbol;
    std::array<foundation::DateTime, 7> openTimes{};
    std::array<foundation::DateTime, 7> closeTimes{};
    Seconds7 openSeconds{};
    Seconds7 closeSeconds{};
    foundation::TimeZoneInformation zone;
    std::string zoneName; // as the import named it, for the stream's own requests
    int mask = 0;
    foundation::DateTime lastStoredBar{0.0};
    foundation::DateTime added{0.0}; // local time of AddStream
    // The gap fill's flags: the tick thread, the timers and the history thread all test and set them.
    std::atomic<bool> gapFillStarted{false};
    std::atomic<bool> openAtStart{false}; // the exchange was in session when the first stage began
    foundation::DateTime secondStageStart{0.0};
    foundation::DateTime secondStageEnd{0.0};
    std::atomic<bool> secondStageRequested{false};
    foundation::DateTime firstLiveBarStart{0.0}; // earlier bars are not delivered
    foundation::DateTime lastSessionDay{0.0};    // ticks of this day are ignored once it closed
    std::atomic<bool> barPending{false};         // completed while the stream was not yet live
    // Held by the tick in progress, and tried by the timers (a round skips a stream that is busy):
    // the builder's state belongs to one of them at a time.
    std::mutex builder;
    bool barHasTicks = false;
    bool barDatePreset = false;
    int clockOffset = 0; // seconds
    bool offsetInitialised = false;
    foundation::DateTime lastRequestedBarEnd{0.0};
    std::atomic<int> useCount{0}; // timer or vendor threads working on the record
    double lastCumulativeVolume = 0;
    long refusedTicks = 0; // ticks no market can send, warned about once
};

// Keeps a stream record alive while a thread works on it (removal waits for the count to drop).
class StreamUseGuard {
public:
    explicit StreamUseGuard(StreamRecord& stream) : m_stream(stream) { ++m_stream.useCount; }
    ~StreamUseGuard() { --m_stream.useCount; }
    StreamUseGuard(const StreamUseGuard&) = delete;
    StreamUseGuard& operator=(const StreamUseGuard&) = delete;

private:
    StreamRecord& m_stream;
};

// A stream whose use count was raised while the source's stream map was locked, so that it cannot
// be freed between its look-up and its use; empty when the data id has no stream.
class HeldStream {
public:
    HeldStream() = default;
    explicit HeldStream(StreamRecord* stream) : m_stream(stream) {}
    ~HeldStream()
    {
        if (m_stream)
            --m_stream->useCount;
    }
    HeldStream(HeldStream&& other) noexcept : m_stream(other.m_stream) { other.m_stream = nullptr; }
    HeldStream& operator=(HeldStream&&) = delete;
    HeldStream(const HeldStream&) = delete;
    HeldStream& operator=(const HeldStream&) = delete;

    StreamRecord* get() const { return m_stream; }
    StreamRecord* operator->() const { return m_stream; }
    StreamRecord& operator*() const { return *m_stream; }
    explicit operator bool() const { return m_stream != nullptr; }

private:
    StreamRecord* m_stream = nullptr;
};

} // namespace feeds
