#pragma once

#include "feeds/source/DataSourceCodes.h"
#include "feeds/source/FeedRecords.h"
#include "feeds/source/SecondTimer.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/TimeZone.h"
#include "import/source/DataSource.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The common base of the data-vendor sources: the maps of history requests and streams keyed by
// data id, their validation, the expected bar count, exchange-hour and zone arithmetic, the
// tick-to-bar builder with its gap fill, and the split check of finished requests. A vendor
// overrides what reaches its vendor and calls the base first for validation and bookkeeping.
class CDataSourceBase : public CDataSource {
public:
    CDataSourceBase();
    ~CDataSourceBase() override;
    CDataSourceBase(const CDataSourceBase&) = delete;
    CDataSourceBase& operator=(const CDataSourceBase&) = delete;

    // ---- the import layer's interface ----
    bool IsInstalled() override { return true; }
    short Initialise(const std::string& user, const std::string& password, int version, int month, int day, int year,
                     const CDataSourceCallbacks& callbacks) override;
    short Disconnect() override;
    // Validates and records the request (flags carry the request kind); a vendor override then
    // starts its transfer.
    short RequestHistory(const CHistoryRequestArgs& request) override;
    const CHistoryRequest* FindHistory(long dataId) override;
    void ProcessGapFill(long dataId) override { (void)ProcessGapFillResult(dataId); }
    bool IsUpdateDue(const std::string& ticker, const CExchangeWeek& exchange, int delayForEod) override;
    short RunDataUpdate() override { return 0; }
    void SetStreamingBarMode(int mode) override { (void)TrySetStreamingBarMode(mode); }
    short AddStream(const CStreamRequestArgs& request) override;
    short RemoveStream(long dataId) override;
    void StopAllStreams() override;
    CStreamRecord* FindStream(long dataId) override;
    bool IsStreamCurrent(long dataId) override;

    // ---- requests ----
    virtual short ReleaseRequest(long dataId);
    virtual int GetMaxHistoryDays(int periodicity) const;
    virtual int GetSymbolClass(const std::string& symbol) const;
    virtual short ClearDailyRequests();
    virtual short ClearIntradayRequests();
    virtual short ClearSecondaryIntradayRequests();
    virtual short ClearAllRequests();
    virtual short StopStreaming();
    virtual short GetConnectionStatus(int& status);

    bool TrySetStreamingBarMode(int mode);
    // The record of a data id's request (finished or not), or nullptr.
    feeds::HistoryRecord* FindRequest(long dataId);
    bool AddHistoricalBar(feeds::HistoryRecord& request, const foundation::DateTime& dateTime, double open, double high,
                          double low, double close, double volume, double openInterest, std::uint16_t barFlag = 0);
    void FinishRequest(feeds::HistoryRecord& request);
    void CompleteRequest(feeds::HistoryRecord& request);
    // The split check of a finished daily or intraday request; answers the number of splits found.
    int AdjustSplits(feeds::HistoryRecord& request);
    long EstimateBarCountToNow(int periodicity, int intervalSeconds, const foundation::DateTime& start,
                               const foundation::TimeZoneInformation& zone);

    bool HasRequests() const;
    bool HasStreams() const;
    bool HasDailyRequests() const;
    bool HasIntradayRequests() const;
    bool HasSecondaryIntradayRequests() const;
    int CountDailyRequests() const;
    int CountIntradayRequests() const;
    bool IsStreamed(long dataId) const;
    bool IsRequested(long dataId) const;
    bool IsInitialised() const { return m_initialised; }
    // The data ids of every request (finished or not) and of every stream.
    std::vector<long> RequestIds() const;
    std::vector<long> StreamIds() const;

    // ---- streams ----
    // Entry of one trade tick: the vendor fills tickTime (exchange time), tickPrice and tickVolume
    // of the record first. `smooth` says whether the clock offset starts smoothed. False when the
    // tick was refused (no market sends it): the stream's last trade is then as it was.
    bool OnTick(feeds::StreamRecord& stream, bool smooth);
    // Answers 0, kErrUnknownDataId or kErrGapFillState.
    short ProcessGapFillResult(long dataId);
    short StartGapFillTimer();
    // One round of each source timer (the timers call these every second).
    void BarTimerProc();
    void GapFillTimerProc();
    feeds::StreamRecord* FindFeedStream(long dataId);
    // The stream of a data id, held for a vendor thread that works on it (see HeldStream).
    feeds::HeldStream HoldFeedStream(long dataId);

    // ---- settings ----
    void SetLateTickMerge(bool merge) { m_lateTickMerge = merge; }
    void SetInitialPrice(double price) { m_initialPrice = price; }

    // ---- helpers ----
    static int SecondsOfDay(const foundation::DateTime& dateTime);
    static int WeekdayIndex(const foundation::DateTime& dateTime); // 0 Sunday
    static bool IsTradingDay(int mask, const foundation::DateTime& date);
    static long long SecondsBetween(const foundation::DateTime& a, const foundation::DateTime& b); // a - b
    static bool IsSameSecond(const foundation::DateTime& a, const foundation::DateTime& b);
    static double RoundToDecimals(double value, int decimals);
    // A price or size a market can have (see import::kMaxMarketValue).
    static bool IsMarketValue(double value) { return import::IsMarketValue(value); }
    // A price a trade or a quote can carry: a market value above 0 (0 is no price; a size may be 0).
    static bool IsMarketPrice(double value) { return value > 0 && import::IsMarketValue(value); }
    // A bar a market can send: market values, with the open and close inside its low and high.
    static bool IsMarketBar(double open, double high, double low, double close, double volume);
    // Whole seconds of a span of days, held to the range of an int.
    static int SecondsOfSpan(double days);
    static long DateToYyyymmdd(const foundation::DateTime& date);
    static foundation::DateTime YyyymmddToDate(long value);
    static foundation::DateTime UnixSecondsToDate(long long seconds);
    static bool ExchangeTimeToUnixSeconds(const foundation::DateTime& time, const foundation::TimeZoneInformation& zone,
                                          long long& seconds);
    static bool AlignToBarStart(foundation::DateTime& dateTime, const feeds::Seconds7& open,
                                const feeds::Seconds7& close, int interval);
    static bool AlignToBarEnd(foundation::DateTime& dateTime, const feeds::Seconds7& open, const feeds::Seconds7& close,
                              int interval);
    static bool IsBarInRequest(const feeds::HistoryRecord& request, const foundation::DateTime& dateTime);
    long EstimateBarCount(int periodicity, int intervalSeconds, const foundation::DateTime& start,
                          const foundation::DateTime& end, const feeds::Seconds7& open, const feeds::Seconds7& close,
                          int mask) const;
    // The split factor between two neighbouring bars (1: none) and, when there is one, its notice.
    static double DetectSplit(const CStreamBar& previous, const CStreamBar& next, std::string* notice = nullptr);

protected:
    // The exchange zone of a name as the import passes it; false when unknown.
    virtual bool ResolveZone(const std::string& name, foundation::TimeZoneInformation& zone);
    // The machine's local time now, and the same moment in the exchange's zone.
    virtual foundation::DateTime LocalNow();
    virtual bool LocalToExchangeTime(const foundation::DateTime& local, const foundation::TimeZoneInformation& zone,
                                     foundation::DateTime& exchange);
    enum class Timer { Bar, GapFill };
    virtual bool StartTimer(Timer timer);
    virtual void StopTimer(Timer timer);
    virtual bool IsTimerRunning(Timer timer) const;

    // The vendor's name in warnings about what it sent.
    virtual const char* SourceName() const { return "The data source"; }
    void Message(short code, long dataId, const std::string& symbol, const std::string& text);
    // The stream-update and request-progress callbacks, for vendors that report them.
    void StreamUpdated(long dataId);
    void ReportProgress(long dataId, float percent);
    const std::string& User() const { return m_user; }
    // The vendor account's password, for the vendor's login only: never logged.
    const std::string& Password() const { return m_password; }

private:
    using RequestMap = std::map<long, std::unique_ptr<feeds::HistoryRecord>>;
    using StreamMap = std::map<long, std::unique_ptr<feeds::StreamRecord>>;

    short ClearRequestsWhere(bool (*match)(const feeds::HistoryRecord&));
    void Reset();
    void DeleteStream(std::unique_ptr<feeds::StreamRecord> stream);
    // False, with the source's warning, for a tick no market can send or one stamped too far
    // from the clock; the stream's last trade then stays as it was.
    bool AcceptTick(feeds::StreamRecord& stream, const foundation::DateTime& now);
    void ProcessTick(feeds::StreamRecord& stream);
    void UpdateBar(feeds::StreamRecord& stream, const foundation::DateTime& barStart);
    void CompleteBar(feeds::StreamRecord& stream);
    void CloseSession(feeds::StreamRecord& stream);
    short StartGapFill(feeds::StreamRecord* stream);
    short ContinueGapFill(feeds::StreamRecord* stream);
    bool IsGapFillDue(feeds::StreamRecord& stream);
    short RequestForStream(feeds::StreamRecord& stream, const foundation::DateTime& start,
                           const foundation::DateTime& end, int kind);
    void ReportGapFillFailure(feeds::StreamRecord& stream, short code);
    foundation::DateTime ExchangeNow(const foundation::TimeZoneInformation& zone);
    void PopBarUnlocked(feeds::StreamRecord& stream);
    // The in-session flag, which an open chart reads under the stream's guard.
    static void SetInSession(feeds::StreamRecord& stream, bool inSession);

    bool m_initialised = false;
    std::string m_user;
    std::string m_password;
    double m_initialPrice = 0;
    bool m_lateTickMerge = true;
    int m_barCloseDelay = 1;  // seconds after a bar's end before the timer closes it
    int m_gapFillMargin = 15; // seconds a quiet stream waits before its second stage
    bool m_clockWarned = false;
    int m_streamingBarMode = feeds::kBarsFromTicks;
    mutable std::recursive_mutex m_sourceLock;  // the stream map
    mutable std::recursive_mutex m_requestLock; // the request map
    CDataSourceCallbacks m_callbacks;
    StreamMap m_streams;
    RequestMap m_requests;
    feeds::SecondTimer m_barTimer;
    feeds::SecondTimer m_gapFillTimer;
};
