/*
 * Registers history requests for the data sources built on it, collects their bars and passes
 * events to the callbacks. RequestHistory checks the arguments and stores a record under its data
 * id; a source fetches it with FindRequest, fills it through AddHistoricalBar and ends with
 * CompleteRequest or FinishRequest, after which FindHistory shows the bars. m_requestLock guards
 * the request map and m_sourceLock the stream map. Dates are day counts with the time of day as
 * the fraction, and session times are seconds of the day, one per weekday from Sunday.
 */
#include "feeds/source/DataSourceBase.h"

#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/SystemTimeZones.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

using foundation::DateTime;
using namespace feeds;

namespace {

// Slots added each time a request outgrows its estimate. Each growth also sends a message, so a
// smaller value means more messages.
constexpr int kBarGrowth = 50;

const char* const kTooManyBarsText =
    "More historical bar data was received than expected. The market open time and/or market close time "
    "and/or trading days may be set incorrectly or more data than expected may have been returned by the data "
    "provider.";

bool isDailyKind(int periodicity)
{
    return periodicity >= kDaily && periodicity <= kMonthly;
}

DateTime dayOf(const DateTime& dt)
{
    return DateTime(std::floor(dt.Value()));
}

DateTime atSeconds(const DateTime& day, long long seconds)
{
    return DateTime(std::floor(day.Value()) + static_cast<double>(seconds) / foundation::kSecondsPerDay);
}

} // namespace

CDataSourceBase::CDataSourceBase() = default;

CDataSourceBase::~CDataSourceBase()
{
    m_barTimer.Stop();
    m_gapFillTimer.Stop();
}

// ---------------------------------------------------------------- helpers

int CDataSourceBase::SecondsOfDay(const DateTime& dateTime)
{
    return dateTime.GetHour() * foundation::kSecondsPerHour + dateTime.GetMinute() * foundation::kSecondsPerMinute +
           dateTime.GetSecond();
}

int CDataSourceBase::WeekdayIndex(const DateTime& dateTime)
{
    // Sunday is 0; the result serves both as index into the Seconds7 arrays and as bit number in
    // the weekday mask.
    return dateTime.GetDayOfWeek() - foundation::DayOfWeek::kSunday;
}

bool CDataSourceBase::IsTradingDay(int mask, const DateTime& date)
{
    const int w = WeekdayIndex(date);
    // The sign is tested first, because a shift by a negative count is undefined. A mask of 62 has
    // bits 1 to 5 set: Monday to Friday.
    return w >= 0 && (mask & (1 << w)) != 0;
}

long long CDataSourceBase::SecondsBetween(const DateTime& a, const DateTime& b)
{
    // Positive when a is later. Rounding hides the tiny errors of times stored as fractions of a
    // day; a difference under half a second counts as none.
    return std::llround((a.Value() - b.Value()) * foundation::kSecondsPerDay);
}

bool CDataSourceBase::IsSameSecond(const DateTime& a, const DateTime& b)
{
    return SecondsBetween(a, b) == 0;
}

int CDataSourceBase::SecondsOfSpan(double days)
{
    // A hair above the span, so that a whole second stored as days is not truncated below it.
    const double seconds = days * foundation::kSecondsPerDay + 0.5 / foundation::kSecondsPerDay;
    // The comparisons are negated so that a not-a-number also ends here; casting it, or a value
    // outside int, would be undefined.
    if (!(seconds > static_cast<double>(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(seconds < static_cast<double>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return static_cast<int>(seconds);
}

bool CDataSourceBase::IsMarketBar(double open, double high, double low, double close, double volume)
{
    return IsMarketValue(open) && IsMarketValue(high) && IsMarketValue(low) && IsMarketValue(close) &&
           IsMarketValue(volume) && low <= high && low <= open && open <= high && low <= close && close <= high;
}

double CDataSourceBase::RoundToDecimals(double value, int decimals)
{
    // Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2. A negative count of
    // decimals works like 0.
    if (decimals <= 0)
        return std::floor(value + 0.5);
    const double scale = std::pow(10.0, decimals);
    return std::floor(value * scale + 0.5) / scale;
}

long CDataSourceBase::DateToYyyymmdd(const DateTime& date)
{
    return date.GetYear() * 10000L + date.GetMonth() * 100L + date.GetDay();
}

DateTime CDataSourceBase::YyyymmddToDate(long value)
{
    return DateTime(static_cast<int>(value / 10000), static_cast<int>(value / 100 % 100),
                    static_cast<int>(value % 100));
}

DateTime CDataSourceBase::UnixSecondsToDate(long long seconds)
{
    return DateTime(foundation::kUnixEpochDays + static_cast<double>(seconds) / foundation::kSecondsPerDay);
}

bool CDataSourceBase::ExchangeTimeToUnixSeconds(const DateTime& time, const foundation::TimeZoneInformation& zone,
                                                long long& seconds)
{
    DateTime utc;
    if (!time.IsValid() || !ZoneTimeToUtc(time, zone, utc)) {
        // -1 is also the right answer one second before the epoch, so callers must go by the
        // return value.
        seconds = -1;
        return false;
    }
    seconds = std::llround((utc.Value() - foundation::kUnixEpochDays) * foundation::kSecondsPerDay);
    return true;
}

namespace {

// Inside the session both alignments give the start of the bar in progress; outside it the start
// moves on to the next open and the end back to the last close.
bool alignToBar(DateTime& dateTime, const Seconds7& open, const Seconds7& close, int interval, bool toEnd)
{
    if (!dateTime.IsValid() || interval <= 0)
        return false;
    const int s = CDataSourceBase::SecondsOfDay(dateTime);
    const int w = CDataSourceBase::WeekdayIndex(dateTime);
    const DateTime day = dayOf(dateTime);
    // With a 09:30 open and 300-second bars, 09:47:10 is 1030 seconds in, 1030 / 300 is 3, and the
    // result is 09:45. Aligning a start, 17:00 after a 16:00 close moves to the next calendar
    // day's open; aligning an end, 08:00 moves to the previous day's close. The weekday mask plays
    // no part, so that day may be one without trading.
    if (s >= open[w] && s < close[w])
        dateTime = atSeconds(day, open[w] + static_cast<long long>(interval) * ((s - open[w]) / interval));
    else if (!toEnd)
        dateTime = s < open[w] ? atSeconds(day, open[w]) : atSeconds(day + 1.0, open[(w + 1) % 7]);
    else
        dateTime = s >= close[w] ? atSeconds(day, close[w]) : atSeconds(day - 1.0, close[(w + 6) % 7]);
    return true;
}

} // namespace

bool CDataSourceBase::AlignToBarStart(DateTime& dateTime, const Seconds7& open, const Seconds7& close, int interval)
{
    return alignToBar(dateTime, open, close, interval, false);
}

bool CDataSourceBase::AlignToBarEnd(DateTime& dateTime, const Seconds7& open, const Seconds7& close, int interval)
{
    return alignToBar(dateTime, open, close, interval, true);
}

// Daily requests take whole days with both ends included. Intraday ones leave out the end and the
// session's close: with a 16:00 close, a bar at 16:00 is refused. Weekly and monthly bars are
// accepted as they come.
bool CDataSourceBase::IsBarInRequest(const HistoryRecord& request, const DateTime& dateTime)
{
    if (request.periodicity == kDaily) {
        const DateTime first = dayOf(request.start);
        const DateTime last = atSeconds(request.end, foundation::kLastSecondOfDay);
        return SecondsBetween(dateTime, first) >= 0 && SecondsBetween(dateTime, last) <= 0 &&
               IsTradingDay(request.mask, dateTime);
    }
    if (request.periodicity == kIntraday) {
        const int s = SecondsOfDay(dateTime);
        const int w = WeekdayIndex(dateTime);
        return SecondsBetween(dateTime, request.start) >= 0 && SecondsBetween(dateTime, request.end) < 0 &&
               s >= request.openSeconds[w] && s < request.closeSeconds[w] && IsTradingDay(request.mask, dateTime);
    }
    return true;
}

// EstimateBarCount applies the daily, weekly and monthly numbers as limits on bars, and the
// intraday one as a limit on days.
int CDataSourceBase::GetMaxHistoryDays(int periodicity) const
{
    switch (periodicity) {
    case kWeekly:
        return 2600;
    case kMonthly:
        return 600;
    case kIntraday:
        return 365;
    default:
        return 18250;
    }
}

// The class splits intraday requests between ClearIntradayRequests (0) and
// ClearSecondaryIntradayRequests (1). An override that returned anything else would make intraday
// requests that ClearAllRequests leaves behind.
int CDataSourceBase::GetSymbolClass(const std::string&) const
{
    return 0;
}

// RequestHistory sizes the bar buffer by this, so it leans towards too many: too few makes
// AddHistoricalBar grow the buffer and send a message. Zero means that no bar can be expected.
long CDataSourceBase::EstimateBarCount(int periodicity, int intervalSeconds, const DateTime& start, const DateTime& end,
                                       const Seconds7& open, const Seconds7& close, int mask) const
{
    int t = 0;
    for (int i = 0; i < 7; ++i)
        t += (mask >> i) & 1;
    if (t == 0)
        return 0;
    const double span = dayOf(end).Value() - dayOf(start).Value();
    const long long d = static_cast<long long>(span);
    // One seventh as the single-precision constant the counts were always computed with.
    const double q = static_cast<double>(0.14285715f);
    if (periodicity == kDaily) {
        // Two weeks of Monday to Friday: d is 13, 14 / 7 * 5 is 10, and one is added, giving 11.
        // The constant is a little above one seventh, so whole weeks are not truncated to one bar
        // fewer.
        const long long n = static_cast<long long>(static_cast<double>(d + 1) * q * t + 1);
        if (n <= 0)
            return 0;
        return static_cast<long>(std::min<long long>(n, GetMaxHistoryDays(kDaily)));
    }
    if (periodicity == kWeekly || periodicity == kMonthly) {
        // Two are added for the periods cut at either end: 14 days of weekly bars give 4. Months
        // are counted as 28 days, the shortest, which keeps the estimate high.
        const long long n = (d + 1) / (periodicity == kWeekly ? 7 : 28) + 2;
        if (n <= 0)
            return 0;
        return static_cast<long>(std::min<long long>(n, GetMaxHistoryDays(periodicity)));
    }
    long long days = static_cast<long long>(static_cast<double>(d + 1) * q * t + 1);
    if (days <= 0 || intervalSeconds <= 0)
        return 0;
    days = std::min<long long>(days, GetMaxHistoryDays(kIntraday));
    int longest = -1;
    int w = 0;
    for (int i = 0; i < 7; ++i) {
        if ((mask & (1 << i)) != 0 && close[i] - open[i] > longest) {
            longest = close[i] - open[i];
            w = i;
        }
    }
    // The longest session stands for every day: 09:30 to 16:00 is 23400 seconds, so 300-second
    // bars give 78 + 1 = 79, and over 11 days 869. The product has no cap here; RequestHistory
    // holds it against kMaxExpectedBars.
    const long long perDay = static_cast<long long>((close[w] - open[w]) / static_cast<double>(intervalSeconds) + 1);
    if (perDay <= 0)
        return 0;
    return static_cast<long>(perDay * days);
}

long CDataSourceBase::EstimateBarCountToNow(int periodicity, int intervalSeconds, const DateTime& start,
                                            const foundation::TimeZoneInformation& zone)
{
    Seconds7 open{};
    Seconds7 close{};
    close.fill(foundation::kLastSecondOfDay);
    // Assumes a session of nearly 24 hours on all seven days, so weekends and holidays raise the
    // estimate instead of lowering it.
    return EstimateBarCount(periodicity, intervalSeconds, start, ExchangeNow(zone), open, close,
                            foundation::kAllWeekdaysMask);
}

// Returns what the prices before the gap must be divided by, 1 when no split is seen. From 100 to
// 50 the ratio is 2, num 4 over den 2 reduces to 2-for-1 and the result is 2. From 10 to 100 the
// ratio is 10, the pair is swapped to 1-for-10 and the result 0.1 raises the earlier prices.
double CDataSourceBase::DetectSplit(const CStreamBar& previous, const CStreamBar& next, std::string* notice)
{
    if (previous.close == 0)
        return 1;
    const double x = (next.open - previous.close) / previous.close;
    // Small moves count as ordinary trading. The far limits both stand for a ratio of 25: -0.96
    // leaves 1/25 of the price and +24 makes it 25 times.
    if ((x > -0.15 && x < 0.2) || x < -0.96 || x > 24)
        return 1;
    double r = x + 1;
    if (x < 0 && r != 0)
        r = 1 / r;
    int den = 2;
    // The ratio is rounded to halves; 5-for-4 is the one quarter ratio looked for. From 100 to 80
    // it is 1.25: 2r rounds to 3 and 4r to 5, so 5 over 4 is taken. From 100 to 66.67 it is 1.5,
    // 4r gives 6, and 3 over 2 stays.
    int num = static_cast<int>(std::floor(2 * r + 0.5));
    if (num <= 3 && std::floor(4 * r + 0.5) == 5) {
        den = 4;
        num = 5;
    }
    if (x < 0 && num < 3)
        return 1;
    // A rise has to round to 2 or more: from 10 to 14 gives 1.4, num is 3, and the move counts as
    // ordinary.
    if (x >= 0 && (num < 4 || den == 4))
        return 1;
    if (num % den == 0) {
        num /= den;
        den = 1;
    }
    if (x > 0)
        std::swap(num, den);
    if (notice) {
        char head[64];
        std::snprintf(head, sizeof head, "A %d-for-%d", num, den);
        *notice = head;
        *notice += num > den ? " stock split may have occurred " : " reverse split may have occurred ";
        const char* format = "%Y%m%d %H:%M:%S";
        if (IsSameSecond(previous.date, next.date))
            *notice += "after " + previous.date.Format(format);
        else
            *notice += "between " + previous.date.Format(format) + " and " + next.date.Format(format);
    }
    return static_cast<double>(num) / den;
}

// ---------------------------------------------------------------- source life

short CDataSourceBase::Initialise(const std::string& user, const std::string& password, int, int, int, int,
                                  const CDataSourceCallbacks& callbacks)
{
    if (m_initialised)
        return kErrAlreadyInitialised;
    m_user = user;
    m_password = password;
    // The callbacks are taken over together or not at all; user and password are stored either
    // way.
    if (callbacks.streamUpdate && callbacks.streamingBarDataReady && callbacks.historicalBarDataReady &&
        callbacks.requestProgress && callbacks.message) {
        m_callbacks = callbacks;
        m_initialised = true;
        return kOk;
    }
    m_initialised = false;
    return kErrMissingCallback;
}

// The message callback is kept, so Message can still report after Disconnect while the other four
// are silent.
void CDataSourceBase::Reset()
{
    m_initialised = false;
    m_callbacks.streamUpdate = nullptr;
    m_callbacks.streamingBarDataReady = nullptr;
    m_callbacks.historicalBarDataReady = nullptr;
    m_callbacks.requestProgress = nullptr;
    m_clockWarned = false;
    m_initialPrice = 0;
}

// Reset comes last, so the callbacks are still set while requests are cleared and streams stopped.
short CDataSourceBase::Disconnect()
{
    ClearAllRequests();
    StopStreaming();
    Reset();
    return kOk;
}

short CDataSourceBase::StopStreaming()
{
    StopAllStreams();
    return kOk;
}

short CDataSourceBase::GetConnectionStatus(int& status)
{
    status = 0;
    return kOk;
}

bool CDataSourceBase::IsUpdateDue(const std::string&, const CExchangeWeek&, int)
{
    return false;
}

bool CDataSourceBase::TrySetStreamingBarMode(int mode)
{
    if (HasStreams() || mode < kBarsFromTicks || mode > kBarsFromBoth)
        return false;
    m_streamingBarMode = mode;
    return true;
}

void CDataSourceBase::Message(short code, long dataId, const std::string& symbol, const std::string& text)
{
    if (m_callbacks.message)
        m_callbacks.message(code, dataId, symbol, text);
}

void CDataSourceBase::StreamUpdated(long dataId)
{
    if (m_callbacks.streamUpdate)
        m_callbacks.streamUpdate(this, dataId);
}

void CDataSourceBase::ReportProgress(long dataId, float percent)
{
    if (m_callbacks.requestProgress)
        m_callbacks.requestProgress(dataId, percent);
}

bool CDataSourceBase::ResolveZone(const std::string& name, foundation::TimeZoneInformation& zone)
{
    if (name.empty())
        return false;
    // Built on the first call and then shared by all sources; the language runs this initialiser
    // once even if several threads arrive together.
    static const std::unique_ptr<foundation::TimeZoneCatalogue> catalogue = foundation::MakeSystemTimeZoneCatalogue();
    std::string displayName;
    std::string standardName;
    return catalogue && catalogue->ReadEntry(name, displayName, zone, standardName);
}

DateTime CDataSourceBase::LocalNow()
{
    return DateTime::Now();
}

bool CDataSourceBase::LocalToExchangeTime(const DateTime& local, const foundation::TimeZoneInformation& zone,
                                          DateTime& exchange)
{
    return LocalTimeToZoneTime(local, zone, exchange);
}

DateTime CDataSourceBase::ExchangeNow(const foundation::TimeZoneInformation& zone)
{
    const DateTime local = LocalNow();
    DateTime exchange = local;
    // On failure the caller gets the local clock with no sign of it. Code that has to know calls
    // LocalToExchangeTime itself.
    if (!LocalToExchangeTime(local, zone, exchange))
        return local;
    return exchange;
}

// ---------------------------------------------------------------- requests

short CDataSourceBase::RequestHistory(const CHistoryRequestArgs& args)
{
    const int kind = args.flags;
    const int periodicity = args.periodicityKind;
    const bool intraday = periodicity == kIntraday;
    {
        // An early answer for a known data id. The lock is given up during the checks below, so
        // the id is looked up again before the record goes in.
        std::lock_guard<std::recursive_mutex> lock(m_requestLock);
        auto found = m_requests.find(args.dataId);
        if (found != m_requests.end())
            return found->second->kind == kGapFillRequest || found->second->kind == kBarRefreshRequest
                       ? kErrStreamed
                       : kErrAlreadyExists;
    }
    if (periodicity < kDaily || periodicity > kIntraday)
        return kErrPeriodicity;
    if (args.ticker.size() > static_cast<size_t>(kMaxSymbolLength))
        return kErrSymbolTooLong;
    if (args.ticker.empty())
        return kErrEmptySymbol;
    if (!args.start.IsValid() || !args.end.IsValid())
        return kErrInvalidDate;
    if (intraday)
        for (int i = 0; i < 7; ++i)
            if (!args.exchange.opens[i].IsValid() || !args.exchange.closes[i].IsValid())
                return kErrInvalidDate;
    foundation::TimeZoneInformation zone;
    if (!ResolveZone(args.exchange.zoneName, zone))
        return kErrNoZone;

    Seconds7 open{};
    Seconds7 close{};
    DateTime start = args.start;
    DateTime end = args.end;
    const int interval = intraday ? args.barSeconds : 0;
    if (intraday) {
        if (interval < kMinIntervalSeconds || interval > kMaxIntervalSeconds)
            return kErrInterval;
        for (int i = 0; i < 7; ++i) {
            open[i] = SecondsOfDay(args.exchange.opens[i]);
            close[i] = SecondsOfDay(args.exchange.closes[i]);
            if (close[i] < open[i])
                return kErrCloseBeforeOpen;
        }
        // Gap fills and refreshes keep the start and end they were given; the clock and the bar
        // grid apply to ordinary requests.
        if (kind == kOrdinaryRequest) {
            const DateTime now = ExchangeNow(zone);
            if (SecondsBetween(start, now) > 0)
                return kErrEmptyRange;
            const int s = SecondsOfDay(now);
            const int w = WeekdayIndex(now);
            // During the session a future end is cut to now, and AlignToBarEnd then cuts it to the
            // start of the bar in progress. As the end is excluded, that unfinished bar stays out:
            // at 10:07:30 with a 09:30 open and 300-second bars the end becomes 10:05, and the
            // last bar wanted starts at 10:00.
            if (open[w] <= s && s < close[w] && SecondsBetween(end, now) > 0)
                end = now;
            if (!AlignToBarStart(start, open, close, interval) || !AlignToBarEnd(end, open, close, interval))
                return kErrInvalidDate;
        }
        // Alignment can empty a short range: 09:31 to 09:33 with 300-second bars becomes 09:30 to
        // 09:30.
        if (SecondsBetween(end, start) <= 0)
            return kErrEmptyRange;
    } else if (end.Value() < start.Value()) {
        return kErrEmptyRange;
    }
    const long count = EstimateBarCount(periodicity, interval, start, end, open, close, args.exchange.weekdayMask);
    if (count == 0)
        return kErrNoBarsExpected;
    if (count > kMaxExpectedBars)
        return kErrRangeTooLarge;

    auto record = std::make_unique<HistoryRecord>();
    record->bars.bars.assign(static_cast<size_t>(count), CStreamBar{});
    record->flags.assign(static_cast<size_t>(count), 0);
    record->capacity = count;
    record->marketType = args.marketType;
    record->periodicity = periodicity;
    record->intervalSeconds = interval;
    record->symbolClass = GetSymbolClass(args.ticker);
    record->symbol = args.ticker;
    record->dataId = args.dataId;
    record->start = start;
    record->end = end;
    record->earliest = end;
    record->nextChunkEnd = end;
    record->openSeconds = open;
    record->closeSeconds = close;
    record->zone = zone;
    record->mask = args.exchange.weekdayMask;
    // Daily to monthly requests are stored as ordinary whatever the flags say, so the stream test
    // below applies to them too.
    record->kind = intraday ? kind : kOrdinaryRequest;

    // The stream map's lock before the request map's, as AddStream takes them (a vendor thread's
    // request must not wait for the request lock while holding the stream lock the other way).
    std::scoped_lock lock(m_sourceLock, m_requestLock);
    // A stream owns its data id: only its own gap fills may request for it.
    if (record->kind == kOrdinaryRequest && IsStreamed(args.dataId))
        return kErrStreamed;
    if (m_requests.count(args.dataId) != 0)
        return kErrAlreadyExists;
    m_requests.emplace(args.dataId, std::move(record));
    return kOk;
}

// The pointer is used after the lock is gone. Other requests may come and go, since the map holds
// the records by pointer, but releasing or clearing this one leaves it dangling.
HistoryRecord* CDataSourceBase::FindRequest(long dataId)
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    auto found = m_requests.find(dataId);
    return found == m_requests.end() ? nullptr : found->second.get();
}

const CHistoryRequest* CDataSourceBase::FindHistory(long dataId)
{
    const HistoryRecord* record = FindRequest(dataId);
    // A request that is still filling answers null, like an unknown id.
    return record && record->complete ? &record->bars : nullptr;
}

short CDataSourceBase::ReleaseRequest(long dataId)
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    return m_requests.erase(dataId) != 0 ? kOk : kErrUnknownDataId;
}

short CDataSourceBase::ClearRequestsWhere(bool (*match)(const HistoryRecord&))
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    // Frees the records too, so pointers to them from FindRequest and FindHistory end here. The
    // match runs under the lock.
    std::erase_if(m_requests, [match](const auto& entry) { return match(*entry.second); });
    return kOk;
}

short CDataSourceBase::ClearDailyRequests()
{
    return ClearRequestsWhere([](const HistoryRecord& r) { return isDailyKind(r.periodicity); });
}

short CDataSourceBase::ClearIntradayRequests()
{
    return ClearRequestsWhere([](const HistoryRecord& r) { return r.periodicity == kIntraday && r.symbolClass == 0; });
}

short CDataSourceBase::ClearSecondaryIntradayRequests()
{
    return ClearRequestsWhere([](const HistoryRecord& r) { return r.periodicity == kIntraday && r.symbolClass == 1; });
}

short CDataSourceBase::ClearAllRequests()
{
    // The lock is taken anew in each pass, so a request added in between by another thread can
    // remain.
    ClearDailyRequests();
    ClearIntradayRequests();
    ClearSecondaryIntradayRequests();
    return kOk;
}

// False means the bar was not stored, which does not end the request. No lock is taken, so one
// thread at a time must fill a record, oldest bar first if AdjustSplits is to work on it.
bool CDataSourceBase::AddHistoricalBar(HistoryRecord& request, const DateTime& dateTime, double open, double high,
                                       double low, double close, double volume, double openInterest,
                                       std::uint16_t barFlag)
{
    if (!IsBarInRequest(request, dateTime))
        return false;
    if (!IsMarketBar(open, high, low, close, volume) || !IsMarketValue(openInterest)) {
        // All refusals are counted, but the first alone sends a message, so a bad delivery does
        // not flood the receiver.
        if (request.refusedBars++ == 0)
            Message(kErrRefusedValue, request.dataId, request.symbol,
                    std::string(SourceName()) + " sent a bar for " + request.symbol + " dated " +
                        foundation::App().FormatDate(dateTime, 0) +
                        " that no market can have (a price or volume below 0, beyond any market's or not a number, "
                        "or an open or close outside the low and high); it was ignored.");
        return false;
    }
    // With an estimate of 11, the twelfth bar raises the capacity to 61. Bars and flags grow
    // together, because one slot number indexes both.
    if (request.capacity == 0 || request.bars.received >= request.capacity) {
        request.capacity += kBarGrowth;
        request.bars.bars.resize(static_cast<size_t>(request.capacity), CStreamBar{});
        request.flags.resize(static_cast<size_t>(request.capacity), 0);
        Message(kErrTooManyBars, request.dataId, std::string(), kTooManyBarsText);
    }
    const auto slot = static_cast<size_t>(request.bars.received);
    CStreamBar& bar = request.bars.bars[slot];
    if (request.periodicity == kIntraday)
        bar.date = DateTime(std::floor(dateTime.Value()) +
                            static_cast<double>(SecondsOfDay(dateTime)) / foundation::kSecondsPerDay);
    else
        bar.date = dayOf(dateTime);
    bar.open = open;
    bar.high = high;
    bar.low = low;
    bar.close = close;
    bar.volume = volume;
    bar.openInterest = openInterest;
    bar.valid = true;
    request.flags[slot] = barFlag;
    ++request.bars.received;
    return true;
}

void CDataSourceBase::CompleteRequest(HistoryRecord& request)
{
    // Set first, so that FindHistory already answers inside the callbacks. The data id is copied
    // because a callback may release the request and with it the record.
    request.complete = true;
    const long dataId = request.dataId;
    if (m_callbacks.requestProgress)
        m_callbacks.requestProgress(dataId, 100.0f);
    if (m_callbacks.historicalBarDataReady)
        m_callbacks.historicalBarDataReady(this, dataId);
}

void CDataSourceBase::FinishRequest(HistoryRecord& request)
{
    if (request.kind == kOrdinaryRequest || IsStreamed(request.dataId)) {
        CompleteRequest(request);
        return;
    }
    // An orphaned gap fill: its stream has gone.
    ReleaseRequest(request.dataId);
}

// Expects the bars oldest first. Each split divides all prices before it, so factors multiply: a
// 2-for-1 followed by a 3-for-1 leaves the oldest prices divided by 6. Volume and open interest
// stay as delivered.
int CDataSourceBase::AdjustSplits(HistoryRecord& request)
{
    auto& bars = request.bars.bars;
    const long n = std::min<long>(request.bars.received, static_cast<long>(bars.size()));
    int splits = 0;
    auto divideBefore = [&](long endExclusive, double f) {
        for (long k = 0; k < endExclusive; ++k) {
            if (!bars[k].valid)
                continue;
            bars[k].open /= f;
            bars[k].high /= f;
            bars[k].low /= f;
            bars[k].close /= f;
        }
    };
    if (request.periodicity == kDaily) {
        long previous = -1;
        for (long i = 0; i < n; ++i) {
            if (!bars[i].valid)
                continue;
            if (previous >= 0) {
                std::string notice;
                const double f = DetectSplit(bars[previous], bars[i], &notice);
                if (f != 1) {
                    // The end is exclusive, so the bar at previous is divided as well, and the
                    // next comparison starts from the untouched bar i.
                    divideBefore(previous + 1, f);
                    request.splitNotices.push_back(notice);
                    ++splits;
                }
            }
            previous = i;
        }
    } else if (request.periodicity == kIntraday) {
        long c = 0;
        while (c < n) {
            if (!bars[c].valid) {
                ++c;
                continue;
            }
            // c is the first valid bar of a day and j the first valid one whose day differs; the
            // jump to j below makes one comparison per change of day.
            long j = c + 1;
            while (j < n && (!bars[j].valid || bars[j].date.GetDay() == bars[c].date.GetDay()))
                ++j;
            if (j >= n) {
                ++c;
                continue;
            }
            std::string notice;
            const double f = DetectSplit(bars[c], bars[j], &notice);
            if (f != 1) {
                divideBefore(j, f);
                request.splitNotices.push_back(notice);
                ++splits;
            }
            c = j;
        }
    }
    return splits;
}

// ---------------------------------------------------------------- queries

bool CDataSourceBase::HasRequests() const
{
    // The lock covers the look itself; by the time the caller acts on this or the answers below,
    // another thread may have changed the map.
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    return !m_requests.empty();
}

bool CDataSourceBase::HasStreams() const
{
    std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
    return !m_streams.empty();
}

int CDataSourceBase::CountDailyRequests() const
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    int n = 0;
    for (const auto& [id, r] : m_requests)
        n += isDailyKind(r->periodicity) ? 1 : 0;
    return n;
}

int CDataSourceBase::CountIntradayRequests() const
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    // Counts both symbol classes, whereas HasIntradayRequests looks for class 0 alone, so the
    // count can be above zero while that answers false.
    int n = 0;
    for (const auto& [id, r] : m_requests)
        n += r->periodicity == kIntraday ? 1 : 0;
    return n;
}

bool CDataSourceBase::HasDailyRequests() const
{
    return CountDailyRequests() > 0;
}

bool CDataSourceBase::HasIntradayRequests() const
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    for (const auto& [id, r] : m_requests)
        if (r->periodicity == kIntraday && r->symbolClass == 0)
            return true;
    return false;
}

bool CDataSourceBase::HasSecondaryIntradayRequests() const
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    for (const auto& [id, r] : m_requests)
        if (r->periodicity == kIntraday && r->symbolClass == 1)
            return true;
    return false;
}

bool CDataSourceBase::IsStreamed(long dataId) const
{
    // RequestHistory calls this with m_sourceLock already held, which the recursive mutex allows.
    // A thread that holds m_requestLock alone must not call it, as that reverses the lock order.
    std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
    return m_streams.count(dataId) != 0;
}

std::vector<long> CDataSourceBase::RequestIds() const
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    // A copy, so the caller can release requests while going through the ids; an id may be gone by
    // the time it is used.
    std::vector<long> ids;
    for (const auto& entry : m_requests)
        ids.push_back(entry.first);
    return ids;
}

std::vector<long> CDataSourceBase::StreamIds() const
{
    std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
    std::vector<long> ids;
    for (const auto& entry : m_streams)
        ids.push_back(entry.first);
    return ids;
}

bool CDataSourceBase::IsRequested(long dataId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    return m_requests.count(dataId) != 0;
}
