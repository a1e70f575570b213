// The tick-to-bar builder of the data-source base: streams, their ring of bars, the two source
// timers and the gap fill that bridges the stored bars and the bar in progress.
#include "feeds/source/DataSourceBase.h"
#include "foundation/time/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using foundation::DateTime;
using namespace feeds;

namespace {

// The pause between two looks at a stream's use count in DeleteStream, so a removal may outlast
// the last user by up to this long.
constexpr auto kWaitStep = std::chrono::milliseconds(100);
constexpr auto kTimerPeriod = std::chrono::milliseconds(1000);
// Compared with the smoothed clock offset, not with a single tick's lag, once the offset has been
// initialised for smoothing.
constexpr int kClockWarningSeconds = 300;
// How long after AddStream a stream waits for its first tick to start the gap fill before the
// timer starts it instead.
constexpr int kGapFillDelaySeconds = 5;
// How far a tick's time may lie from the exchange's clock: a little ahead (vendors' clocks differ
// by seconds), and behind by as much as the most delayed feed.
constexpr double kMaxTickLeadSeconds = 300;
constexpr double kMaxTickLagSeconds = foundation::kSecondsPerHour;
const char* const kWarningTimeFormat = "%m/%d/%Y %H:%M:%S";

const char* const kGapFillFailedText = "Gap fill failed. Streaming bars will not be generated. To fix the problem, try "
                                       "stopping then restarting streaming for this symbol.";
const char* const kClockText = "There is a large difference between your clock and the ticks being received. Please "
                               "verify that your clock is set correctly.";
const char* const kOverflowText = "The buffer that holds bar data overflowed. Bar data was lost.";
const char* const kPreviousBarText = "Received a tick for a previous bar.";

// A DateTime counts days, so 300 seconds add 300/86400 of a day. The sum is not rounded; use
// wholeSeconds where the result becomes a bar's date.
DateTime plusSeconds(const DateTime& dt, long long seconds)
{
    return DateTime(dt.Value() + static_cast<double>(seconds) / foundation::kSecondsPerDay);
}

// Whole seconds, so that preset bar dates compare exactly.
DateTime wholeSeconds(const DateTime& dt)
{
    // The day is split off and only the fraction is rounded: 0.395830 of a day is 34199.7 seconds
    // and becomes 34200/86400. A fraction that rounds up to 86400 seconds carries into the next
    // day through the addition.
    const double day = std::floor(dt.Value());
    return DateTime(day + std::round((dt.Value() - day) * foundation::kSecondsPerDay) / foundation::kSecondsPerDay);
}

std::string formatValue(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The volume of the bar being built, which a tick's size adds to; 0 while no tick opened it. The
// caller holds the stream's builder.
double openBarVolume(feeds::StreamRecord& stream)
{
    // The builder mutex covers barHasTicks. The ring needs the guard as well, because bars are
    // also read and popped under it.
    if (!stream.barHasTicks)
        return 0;
    std::lock_guard<std::mutex> lock(stream.guard);
    return stream.ring[static_cast<size_t>(stream.writeIndex)].volume;
}

// The slot after the last one is slot 0 again, so the indexes stay within the ring.
int nextSlot(int index)
{
    return (index + 1) % CStreamRecord::kSlots;
}

} // namespace

bool CDataSourceBase::StartTimer(Timer timer)
{
    // Both callbacks capture this, so the timers have to be stopped before the source is
    // destroyed.
    if (timer == Timer::Bar)
        return m_barTimer.Start(kTimerPeriod, [this] { BarTimerProc(); });
    return m_gapFillTimer.Start(kTimerPeriod, [this] { GapFillTimerProc(); });
}

void CDataSourceBase::StopTimer(Timer timer)
{
    (timer == Timer::Bar ? m_barTimer : m_gapFillTimer).Stop();
}

bool CDataSourceBase::IsTimerRunning(Timer timer) const
{
    return (timer == Timer::Bar ? m_barTimer : m_gapFillTimer).IsRunning();
}

// Every check comes before the record is made, so a refused request leaves the stream map as it
// was. The source lock is held throughout, which keeps the duplicate test and the insertion one
// step.
short CDataSourceBase::AddStream(const CStreamRequestArgs& args)
{
    std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
    if (m_streams.count(args.dataId) != 0)
        return kErrAlreadyExists;
    // The interval is later a divisor when ProcessTick places a tick in its bar, so nothing
    // outside the permitted range may get into a record.
    if (args.barSeconds < kMinIntervalSeconds || args.barSeconds > kMaxIntervalSeconds)
        return kErrInterval;
    if (args.symbol.size() > static_cast<size_t>(kMaxSymbolLength))
        return kErrSymbolTooLong;
    if (args.symbol.empty())
        return kErrEmptySymbol;
    if (!args.lastBar.IsValid())
        return kErrInvalidDate;
    for (int i = 0; i < 7; ++i)
        if (!args.exchange.opens[i].IsValid() || !args.exchange.closes[i].IsValid())
            return kErrInvalidDate;
    // A session lies within one day: a close earlier than the open is refused. Equal times pass
    // and give a day without a session, since no second is both at or after the open and before
    // the close.
    Seconds7 open{};
    Seconds7 close{};
    for (int i = 0; i < 7; ++i) {
        open[i] = SecondsOfDay(args.exchange.opens[i]);
        close[i] = SecondsOfDay(args.exchange.closes[i]);
        if (close[i] < open[i])
            return kErrCloseBeforeOpen;
    }
    foundation::TimeZoneInformation zone;
    if (!ResolveZone(args.exchange.zoneName, zone))
        return kErrNoZone;
    // One bar timer serves all streams, so only the first stream added has to start it.
    if (!IsTimerRunning(Timer::Bar) && !StartTimer(Timer::Bar))
        return kErrTimer;
    // The stream's own gap fill and refresh requests use its data id as their key, so a history
    // request already pending under that id would be confused with them.
    if (IsRequested(args.dataId))
        return kErrRequestPending;

    // The record is filled while only this thread can see it; other threads can find it from the
    // emplace on.
    auto stream = std::make_unique<StreamRecord>();
    stream->tickPrice = m_initialPrice;
    stream->inSession = false;
    stream->barSeconds = args.barSeconds;
    stream->dataId = args.dataId;
    stream->marketType = args.marketType;
    stream->symbol = args.symbol;
    stream->openTimes = args.exchange.opens;
    stream->closeTimes = args.exchange.closes;
    stream->openSeconds = open;
    stream->closeSeconds = close;
    stream->zone = zone;
    stream->zoneName = args.exchange.zoneName;
    stream->mask = args.exchange.weekdayMask;
    stream->lastStoredBar = args.lastBar;
    // Local time, not the exchange's, because GapFillTimerProc measures the waiting time against
    // LocalNow.
    stream->added = LocalNow();
    m_streams.emplace(args.dataId, std::move(stream));
    return kOk;
}

// Frees the record on return, after the last user has let go. The stream must already be out of
// the map, or new users could keep raising the count. The caller must not itself hold a use of the
// stream, for instance inside a bar callback raised by OnTick, because the wait would then not
// end.
void CDataSourceBase::DeleteStream(std::unique_ptr<StreamRecord> stream)
{
    while (stream->useCount.load() > 0)
        std::this_thread::sleep_for(kWaitStep);
}

short CDataSourceBase::RemoveStream(long dataId)
{
    // The record is taken out of the map under the lock but waited for outside it, so threads that
    // still work on the stream can take the source lock and finish.
    std::unique_ptr<StreamRecord> removed;
    {
        std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
        auto found = m_streams.find(dataId);
        if (found == m_streams.end())
            return kErrUnknownDataId;
        removed = std::move(found->second);
        m_streams.erase(found);
    }
    DeleteStream(std::move(removed));
    return kOk;
}

void CDataSourceBase::StopAllStreams()
{
    // The timers go first so that no new round picks up streams. The swap then empties the map in
    // one step, and the use counts cover threads that are still busy with a record.
    StopTimer(Timer::Bar);
    StopTimer(Timer::GapFill);
    StreamMap removed;
    {
        std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
        removed.swap(m_streams);
    }
    for (auto& [id, stream] : removed)
        DeleteStream(std::move(stream));
}

// Returns a bare pointer without raising the use count, so it is good only while the caller knows
// the stream cannot be removed. Use HoldFeedStream elsewhere.
StreamRecord* CDataSourceBase::FindFeedStream(long dataId)
{
    std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
    auto found = m_streams.find(dataId);
    return found == m_streams.end() ? nullptr : found->second.get();
}

HeldStream CDataSourceBase::HoldFeedStream(long dataId)
{
    std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
    auto found = m_streams.find(dataId);
    if (found == m_streams.end())
        return HeldStream();
    // Raised before the source lock is released: RemoveStream needs the same lock to take the
    // record out, so it will see this use and wait. HeldStream's destructor lowers the count
    // again.
    ++found->second->useCount;
    return HeldStream(found->second.get());
}

CStreamRecord* CDataSourceBase::FindStream(long dataId)
{
    return FindFeedStream(dataId);
}

// An unknown id is not current. In the first stage a stream counts as current until its second
// request falls due, in the second stage until a completed bar waits to be announced, and in the
// remaining state always.
bool CDataSourceBase::IsStreamCurrent(long dataId)
{
    HeldStream stream = HoldFeedStream(dataId);
    if (!stream)
        return false;
    if (stream->state == kStreamFirstStage)
        return !IsGapFillDue(*stream);
    if (stream->state == kStreamSecondStage)
        return !stream->barPending;
    return true;
}

short CDataSourceBase::StartGapFillTimer()
{
    if (IsTimerRunning(Timer::GapFill))
        return kOk;
    return StartTimer(Timer::GapFill) ? kOk : kErrTimer;
}

// ---------------------------------------------------------------- ticks and bars

bool CDataSourceBase::AcceptTick(StreamRecord& stream, const DateTime& now)
{
    // A reference into the record, so it changes when the refusal path below puts the previous
    // time back. The message text is therefore built before that.
    const DateTime& tick = stream.tickTime;
    std::string problem;
    if (!tick.IsValid() || WeekdayIndex(tick) < 0) {
        // The weekday is tested here because it later indexes the seven-day session tables.
        problem = " without a valid time";
    } else if (!IsMarketPrice(stream.tickPrice) || !IsMarketValue(stream.tickVolume)) {
        problem = " with a price or size no market can have (price " + formatValue(stream.tickPrice) + ", size " +
                  formatValue(stream.tickVolume) + ")";
    } else if (const double volume = openBarVolume(stream); !IsMarketValue(volume + stream.tickVolume)) {
        // Two sizes that each pass could still sum to a volume no market trades, or to infinity.
        problem = " whose size " + formatValue(stream.tickVolume) + " would take its bar's volume of " +
                  formatValue(volume) + " beyond what any market trades";
    } else {
        // A tick from the future, or older than any delayed feed, is mis-stamped: it would open
        // a bar far from the clock or move the clock offset that closes the bars.
        const double lag = (now.Value() - tick.Value()) * foundation::kSecondsPerDay;
        // Written as "not within both bounds" so that a lag that is not a number is refused too. A
        // tick 1200 seconds old passes; one stamped 301 seconds ahead does not.
        if (!(lag <= kMaxTickLagSeconds && -lag <= kMaxTickLeadSeconds))
            problem = " stamped " + tick.Format(kWarningTimeFormat) + ", too far from this computer's clock (" +
                      now.Format(kWarningTimeFormat) + ")";
    }
    if (problem.empty())
        return true;
    {
        // The record goes back to the last accepted tick, so the refused values do not stay in the
        // quote and CloseSession does not take its day from them.
        std::lock_guard<std::mutex> lock(stream.guard);
        stream.tickTime = stream.previousTickTime;
        stream.tickPrice = stream.previousPrice;
        stream.tickVolume = stream.previousSize;
    }
    // One warning per stream: a vendor that keeps sending such ticks does not flood the messages.
    if (stream.refusedTicks++ == 0)
        Message(kErrRefusedValue, stream.dataId, stream.symbol,
                std::string(SourceName()) + " sent a tick for " + stream.symbol + problem + "; it was ignored.");
    return false;
}

// The caller fills the tick time, price and volume of the record first. Returns false when the
// tick was refused, in which case neither the bars nor the gap fill are touched.
bool CDataSourceBase::OnTick(StreamRecord& stream, bool smooth)
{
    // Declared before the builder lock and so destroyed after it: the mutex is unlocked before the
    // use count drops, and the record cannot be freed with its mutex still held.
    StreamUseGuard use(stream);
    const DateTime now = ExchangeNow(stream.zone);
    // Held from the check on: the tick is weighed against the bar it goes into.
    std::lock_guard<std::mutex> builder(stream.builder);
    if (!AcceptTick(stream, now))
        return false;
    if (stream.firstBar) {
        // Positive when the tick is behind the exchange's clock, as with a delayed feed. It is
        // measured only after a first bar has been opened.
        const int x = SecondsOfSpan(now.Value() - stream.tickTime.Value());
        if (!stream.offsetInitialised) {
            stream.clockOffset = x;
            // Without smoothing each tick replaces the offset, and the timers ignore it because it
            // stays uninitialised. The first smoothed tick sets the starting value of the average.
            stream.offsetInitialised = smooth;
        } else {
            // Nine parts old offset to one part new: 10 and a lag of 20 give 11. The cast drops
            // the fraction, so 10 and a lag of 19 give 10.9 and stay at 10.
            stream.clockOffset = static_cast<int>(x * 0.1 + stream.clockOffset * 0.9); // both within the tick bounds
        }
        // The flag belongs to the source, so one warning stands for all its streams.
        if (!m_clockWarned && std::abs(stream.clockOffset) > kClockWarningSeconds) {
            m_clockWarned = true;
            Message(kErrClockWarning, stream.dataId, stream.symbol, kClockText);
        }
    }
    // Comes before ProcessTick because StartGapFill sets firstLiveBarStart, which CompleteBar
    // needs to decide whether a bar is kept.
    if (stream.state == kStreamFirstStage && !stream.gapFillStarted) {
        const short code = StartGapFill(&stream);
        if (code != kOk)
            ReportGapFillFailure(stream, code);
    }
    ProcessTick(stream);
    // Comes after ProcessTick because the tick may have opened the bar whose date makes the second
    // stage due.
    if (stream.state == kStreamSecondStage && !stream.secondStageRequested) {
        const short code = ContinueGapFill(&stream);
        if (code != kOk)
            ReportGapFillFailure(stream, code);
    }
    // Updated last: UpdateBar compares the new price with the previous one to count up and down
    // ticks.
    stream.previousTickTime = stream.tickTime;
    stream.previousPrice = stream.tickPrice;
    stream.previousSize = stream.tickVolume;
    return true;
}

void CDataSourceBase::ReportGapFillFailure(StreamRecord& stream, short code)
{
    Message(code, stream.dataId, stream.symbol, kGapFillFailedText);
}

// Sorts a tick by session. Inside the session it extends the current bar or completes it and opens
// another; after the close of a trading day it ends the session; at other times it only clears the
// session flag. The caller holds the stream's builder.
void CDataSourceBase::ProcessTick(StreamRecord& stream)
{
    const DateTime& tick = stream.tickTime;
    const int s = SecondsOfDay(tick);
    const int w = WeekdayIndex(tick);
    if (w < 0)
        return; // no valid time (AcceptTick refuses it first)
    const int open = stream.openSeconds[w];
    const int close = stream.closeSeconds[w];
    // The open belongs to the session and the close does not, so a tick stamped exactly at the
    // close enters no new bar.
    if (open <= s && s < close && IsTradingDay(stream.mask, tick)) {
        // CloseSession recorded this day as finished. Without the test a late tick would open a
        // new bar in a session that has already been closed.
        if (std::floor(tick.Value()) <= std::floor(stream.lastSessionDay.Value()))
            return;
        SetInSession(stream, true);
        const long interval = stream.barSeconds;
        // Bars are counted from the session's open, not from midnight. With an open at 34200
        // (09:30), an interval of 300 and a tick at 34950 (09:42:30), the integer division gives 2
        // and the bar starts at 34800 (09:40).
        const DateTime b =
            DateTime(std::floor(tick.Value()) +
                     static_cast<double>(open + interval * ((s - open) / interval)) / foundation::kSecondsPerDay);
        const CStreamBar& current = stream.ring[static_cast<size_t>(stream.writeIndex)];
        if (!stream.firstBar) {
            UpdateBar(stream, b);
            stream.firstBar = true;
            stream.barOpen = true;
        } else if (!stream.barOpen) {
            // First tick of a later session: the previous bar was completed by CloseSession, so
            // there is nothing to complete here.
            UpdateBar(stream, b);
            stream.barOpen = true;
        } else if (IsSameSecond(b, current.date)) {
            // Also the way into a bar whose date BarTimerProc preset. Dates are fractions of a
            // day, hence the comparison by seconds.
            UpdateBar(stream, b);
        } else if (SecondsBetween(b, current.date) < 0) {
            // A tick for an earlier bar cannot reach that bar any more. It is either merged into
            // the current one or left out, and it is reported in both cases.
            if (m_lateTickMerge)
                UpdateBar(stream, b);
            Message(kErrPreviousBarTick, stream.dataId, stream.symbol, kPreviousBarText);
        } else {
            // The order matters: CompleteBar moves writeIndex to an empty slot, and UpdateBar then
            // writes the tick there.
            CompleteBar(stream);
            UpdateBar(stream, b);
        }
    } else if (s >= close && s >= open) {
        // On a day without trading there is no session to record as closed, so only the flag is
        // cleared.
        if (IsTradingDay(stream.mask, tick))
            CloseSession(stream);
        else
            SetInSession(stream, false);
    } else {
        SetInSession(stream, false);
    }
}

// Puts the stream's current tick into the slot at writeIndex. barStart matters only for the first
// tick of a bar without a preset date.
void CDataSourceBase::UpdateBar(StreamRecord& stream, const DateTime& barStart)
{
    std::lock_guard<std::mutex> lock(stream.guard);
    const auto slot = static_cast<size_t>(stream.writeIndex);
    CStreamBar& bar = stream.ring[slot];
    BarTicks& counts = stream.ticks[slot];
    const double price = stream.tickPrice;
    // The direction is taken against the last accepted tick, even one in an earlier bar. A
    // previous price of 0 means there is none, and the tick counts as neither up nor down.
    const bool up = stream.previousPrice != 0 && price > stream.previousPrice;
    const bool down = stream.previousPrice != 0 && price < stream.previousPrice;
    if (!stream.barHasTicks) {
        // A date preset by the timer is kept, so the bar stays where the timer placed it.
        if (!stream.barDatePreset)
            bar.date = barStart;
        bar.open = bar.high = bar.low = bar.close = price;
        bar.volume = stream.tickVolume;
        counts.ticks = 1;
        counts.upTicks = up ? 1 : 0;
        counts.downTicks = down ? 1 : 0;
        bar.valid = true;
        stream.barHasTicks = true;
        stream.barDatePreset = false;
    } else {
        // One price cannot be both above the high and below the low, so the second test is needed
        // only when the first fails.
        if (price > bar.high)
            bar.high = price;
        else if (price < bar.low)
            bar.low = price;
        bar.close = price;
        // AcceptTick has already checked this sum under the same hold of the builder.
        bar.volume += stream.tickVolume;
        ++counts.ticks;
        counts.upTicks += up ? 1 : 0;
        counts.downTicks += down ? 1 : 0;
    }
}

void CDataSourceBase::SetInSession(StreamRecord& stream, bool inSession)
{
    std::lock_guard<std::mutex> lock(stream.guard);
    stream.inSession = inSession;
}

// Drops the oldest waiting bar and empties its slot; an empty ring is left alone. The caller holds
// the guard.
void CDataSourceBase::PopBarUnlocked(StreamRecord& stream)
{
    if (stream.count == 0)
        return;
    stream.ring[static_cast<size_t>(stream.readIndex)] = CStreamBar{};
    stream.readIndex = nextSlot(stream.readIndex);
    --stream.count;
}

// Turns the bar being built into a waiting one by moving writeIndex on, without copying it. Then
// it decides whether the bar is kept and who is told. The caller holds the builder but not the
// guard.
void CDataSourceBase::CompleteBar(StreamRecord& stream)
{
    bool overflowed = false;
    bool retained = false;
    DateTime completedDate;
    DateTime refreshStart;
    {
        std::lock_guard<std::mutex> lock(stream.guard);
        const int completed = stream.writeIndex;
        stream.writeIndex = nextSlot(stream.writeIndex);
        ++stream.count;
        // One slot always belongs to the bar being built, so at most kSlots - 1 bars can wait.
        // When the count reaches kSlots, writeIndex has caught up with readIndex.
        if (stream.count > CStreamRecord::kSlots - 1) {
            // The oldest waiting bar gives its slot to the bar being built.
            stream.count = CStreamRecord::kSlots - 1;
            stream.readIndex = nextSlot(stream.readIndex);
            overflowed = true;
        }
        // After an overflow this slot still holds the oldest bar, so it must be cleared before
        // ticks are added.
        stream.ring[static_cast<size_t>(stream.writeIndex)] = CStreamBar{};
        stream.ticks[static_cast<size_t>(stream.writeIndex)] = BarTicks{};
        const CStreamBar& bar = stream.ring[static_cast<size_t>(completed)];
        completedDate = bar.date;
        // Bars from before the first live bar are not announced. A bar without ticks is kept only
        // if others wait before it: the count already includes this bar, so 1 means it stands
        // alone.
        retained = SecondsBetween(bar.date, stream.firstLiveBarStart) >= 0 && (stream.barHasTicks || stream.count > 1);
        // Bars can be taken out only at the read end, so an unwanted bar is removed only when it
        // is the oldest.
        if (!retained && completed == stream.readIndex)
            PopBarUnlocked(stream);
        // Copied under the guard because ProcessGapFillResult changes it when a refresh has been
        // answered.
        refreshStart = stream.lastRequestedBarEnd;
        stream.barHasTicks = false;
        stream.barDatePreset = false;
    }
    // Messages and callbacks wait until the guard is released: it is not recursive, and a receiver
    // that reads the ring on this thread would block on it.
    if (overflowed)
        Message(kErrRingOverflow, stream.dataId, stream.symbol, kOverflowText);
    if (retained) {
        if (stream.state == kStreamLive) {
            // The range runs from the end of the last refresh that brought bars to the end of this
            // bar. A refresh that brought none does not move the start, so the next request covers
            // its span again.
            if (m_streamingBarMode == kBarsFromHistory || m_streamingBarMode == kBarsFromBoth)
                RequestForStream(stream, refreshStart, plusSeconds(completedDate, stream.barSeconds),
                                 kBarRefreshRequest);
            if ((m_streamingBarMode == kBarsFromTicks || m_streamingBarMode == kBarsFromBoth) &&
                m_callbacks.streamingBarDataReady)
                m_callbacks.streamingBarDataReady(this, stream.dataId);
            // In this mode the bars come from the history request, so the ones built from ticks
            // are discarded.
            if (m_streamingBarMode == kBarsFromHistory) {
                std::lock_guard<std::mutex> lock(stream.guard);
                while (stream.count > 0)
                    PopBarUnlocked(stream);
            }
            stream.barPending = false;
        } else {
            // Not live yet: BarTimerProc announces the bar once the gap fill is finished.
            stream.barPending = true;
        }
    }
}

void CDataSourceBase::CloseSession(StreamRecord& stream)
{
    SetInSession(stream, false);
    // Makes a repeated call harmless: ticks after the close and the timer may both get here, but
    // only the first completes the bar and records the day.
    if (stream.barOpen) {
        CompleteBar(stream);
        // The day comes from the last accepted tick, and ProcessTick then ignores further ticks up
        // to and including that day.
        stream.lastSessionDay = DateTime(std::floor(stream.tickTime.Value()));
        stream.barOpen = false;
    }
}

void CDataSourceBase::BarTimerProc()
{
    // The streams are collected with raised use counts under the source lock and worked on without
    // it, so slow work or a callback does not block the whole source.
    std::vector<StreamRecord*> streams;
    {
        std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
        for (auto& [id, stream] : m_streams) {
            ++stream->useCount;
            streams.push_back(stream.get());
        }
    }
    for (StreamRecord* stream : streams) {
        // A tick in progress has the stream: this round leaves it alone.
        std::unique_lock<std::mutex> builder(stream->builder, std::try_to_lock);
        if (builder.owns_lock()) {
            // How long past its nominal end a bar stays open for late ticks. With a delay of 2 and
            // a clock offset of 900, a bar from 09:40 to 09:45 is completed once the exchange's
            // clock reaches 10:00:02.
            long long offset = m_barCloseDelay;
            if (stream->offsetInitialised)
                offset += stream->clockOffset;
            const DateTime barDate = stream->ring[static_cast<size_t>(stream->writeIndex)].date;
            const DateTime now = ExchangeNow(stream->zone);
            // Without a valid bar date the weekday would be negative, and it indexes the close
            // times below.
            if (stream->barOpen && now.IsValid() && WeekdayIndex(barDate) >= 0) {
                // The date of the next bar. Rounding to whole seconds keeps errors from adding up
                // when one preset date is computed from another.
                const DateTime n = wholeSeconds(plusSeconds(barDate, stream->barSeconds));
                // The session ends at its close even when the bar would run past it.
                const DateTime sessionClose = DateTime(
                    std::floor(barDate.Value()) +
                    static_cast<double>(stream->closeSeconds[WeekdayIndex(barDate)]) / foundation::kSecondsPerDay);
                const bool barOver = SecondsBetween(now, plusSeconds(n, offset)) >= 0;
                // The close delay is taken out again: the session end waits only for the feed's
                // clock offset.
                const bool sessionOver = SecondsBetween(now, plusSeconds(sessionClose, offset - m_barCloseDelay)) >= 0;
                if (barOver || sessionOver) {
                    // Taken from the next bar's date, which falls on another weekday when the
                    // current bar ends at midnight.
                    const int w = WeekdayIndex(n);
                    const int ns = SecondsOfDay(n);
                    // The next bar is preset only inside a session: not past the close, not into
                    // a day the exchange does not trade (a 24-hour exchange's weekend).
                    if (!sessionOver && IsTradingDay(stream->mask, n) && stream->openSeconds[w] <= ns &&
                        ns < stream->closeSeconds[w]) {
                        // Must come before the preset: CompleteBar moves writeIndex and clears
                        // barDatePreset. It also takes the guard itself, so the lock follows it.
                        CompleteBar(*stream);
                        std::lock_guard<std::mutex> lock(stream->guard);
                        stream->ring[static_cast<size_t>(stream->writeIndex)].date = n;
                        stream->barDatePreset = true;
                    } else {
                        CloseSession(*stream);
                    }
                }
            }
            // Announces bars that were completed during the gap fill, now that the stream has gone
            // live.
            if (stream->barPending && stream->state == kStreamLive && m_streamingBarMode != kBarsFromHistory) {
                if (m_callbacks.streamingBarDataReady)
                    m_callbacks.streamingBarDataReady(this, stream->dataId);
                stream->barPending = false;
            }
            // Lets the second stage start by time alone when no further tick arrives.
            if (stream->state == kStreamSecondStage && !stream->secondStageRequested) {
                const short code = ContinueGapFill(stream);
                if (code != kOk)
                    ReportGapFillFailure(*stream, code);
            }
        }
        // Unlocked before the count drops, since DeleteStream may free the record and its mutex as
        // soon as the count is 0.
        if (builder.owns_lock())
            builder.unlock();
        --stream->useCount;
    }
}

// ---------------------------------------------------------------- gap fill

short CDataSourceBase::RequestForStream(StreamRecord& stream, const DateTime& start, const DateTime& end, int kind)
{
    // The request carries the stream's own data id, by which ProcessGapFillResult finds the stream
    // again, and its kind travels in flags.
    CHistoryRequestArgs args;
    args.ticker = stream.symbol;
    args.dataId = stream.dataId;
    args.periodicityKind = static_cast<short>(kIntraday);
    args.barSeconds = static_cast<short>(stream.barSeconds);
    args.start = start;
    args.end = end;
    args.exchange.opens = stream.openTimes;
    args.exchange.closes = stream.closeTimes;
    args.exchange.weekdayMask = stream.mask;
    args.exchange.zoneName = stream.zoneName;
    args.marketType = static_cast<short>(stream.marketType);
    args.flags = kind;
    return RequestHistory(args);
}

short CDataSourceBase::StartGapFill(StreamRecord* stream)
{
    if (!stream)
        return kErrNoZone;
    // The tick thread and the timer can both get here; the exchange lets only one of them go on,
    // and the other reports success.
    if (stream->gapFillStarted.exchange(true))
        return kOk;
    const DateTime now = ExchangeNow(stream->zone);
    const int s = SecondsOfDay(now);
    const int w = WeekdayIndex(now);
    const int interval = static_cast<int>(stream->barSeconds);
    // All limits derive from one reading of the clock so that the two stages fit together. The
    // first stage runs from the bar after the last stored one up to now, the second from now to
    // one interval ahead, and live bars begin one interval ahead.
    DateTime firstLive = plusSeconds(now, interval);
    AlignToBarStart(firstLive, stream->openSeconds, stream->closeSeconds, interval);
    DateTime a = plusSeconds(stream->lastStoredBar, interval);
    AlignToBarStart(a, stream->openSeconds, stream->closeSeconds, interval);
    DateTime b = now;
    AlignToBarEnd(b, stream->openSeconds, stream->closeSeconds, interval);
    DateTime secondStart = now;
    AlignToBarStart(secondStart, stream->openSeconds, stream->closeSeconds, interval);
    DateTime secondEnd = plusSeconds(now, interval);
    AlignToBarEnd(secondEnd, stream->openSeconds, stream->closeSeconds, interval);
    {
        // The history thread reads them when it finishes the first stage.
        std::lock_guard<std::mutex> lock(stream->guard);
        stream->firstLiveBarStart = firstLive;
        stream->lastRequestedBarEnd = firstLive;
        stream->secondStageStart = secondStart;
        stream->secondStageEnd = secondEnd;
    }
    const bool inSession = stream->openSeconds[w] <= s && s < stream->closeSeconds[w];
    // The first stage is requested only when there is a span to fill and a last stored bar; a date
    // of 0 counts as none.
    if (SecondsBetween(b, a) > 0 && stream->lastStoredBar.Value() != 0.0) {
        // State and openAtStart are set before the request goes out, because its answer may come
        // on another thread and is interpreted by them.
        stream->state = kStreamFirstStage;
        stream->openAtStart = inSession;
        return RequestForStream(*stream, a, b, kGapFillRequest);
    }
    // No first request is needed, so the import is told at once that historical data is ready.
    if (m_callbacks.historicalBarDataReady)
        m_callbacks.historicalBarDataReady(this, stream->dataId);
    // With a session running, the bar in progress still has to come from history. Outside a
    // session the stream can go live directly.
    if (inSession) {
        stream->gapFillStarted = false;
        stream->openAtStart = true;
        stream->state = kStreamSecondStage;
        return ContinueGapFill(stream);
    }
    stream->gapFillStarted = false;
    stream->openAtStart = false;
    stream->secondStageRequested = false;
    stream->state = kStreamLive;
    return kOk;
}

// Due once the stream has reached the end of the second stage's span. The measure is the date of
// the bar being built or, without one, the clock set back by the margin and the offset: 30 and 900
// give 930 seconds before now.
bool CDataSourceBase::IsGapFillDue(StreamRecord& stream)
{
    const DateTime now = ExchangeNow(stream.zone);
    std::lock_guard<std::mutex> lock(stream.guard);
    DateTime t = stream.ring[static_cast<size_t>(stream.writeIndex)].date;
    if (!stream.barHasTicks && !stream.barDatePreset) {
        long long back = m_gapFillMargin;
        if (stream.offsetInitialised)
            back += stream.clockOffset;
        t = plusSeconds(now, -back);
    }
    return SecondsBetween(t, stream.secondStageEnd) >= 0;
}

short CDataSourceBase::ContinueGapFill(StreamRecord* stream)
{
    if (!stream)
        return kErrNoZone;
    // The due test comes first, so the flag is not used up too early; the exchange then lets one
    // thread send the request. IsGapFillDue takes the guard itself, so the lock below must follow
    // it.
    if (IsGapFillDue(*stream) && !stream->secondStageRequested.exchange(true)) {
        DateTime start;
        DateTime end;
        {
            std::lock_guard<std::mutex> lock(stream->guard);
            start = stream->secondStageStart;
            end = stream->secondStageEnd;
        }
        return RequestForStream(*stream, start, end, kGapFillRequest);
    }
    return kOk;
}

// Called when a request has finished: releases it and, for a stream's own request, moves the gap
// fill on one stage. An ordinary request is only released.
short CDataSourceBase::ProcessGapFillResult(long dataId)
{
    int kind = kOrdinaryRequest;
    bool hasBars = false;
    DateTime t;
    {
        // What is needed is copied out before the request is released. The request lock is dropped
        // before the stream is looked up, so the two source-wide locks are not nested here.
        std::lock_guard<std::recursive_mutex> lock(m_requestLock);
        HistoryRecord* request = FindRequest(dataId);
        if (!request)
            return kErrUnknownDataId;
        kind = request->kind;
        hasBars = request->bars.received > 0;
        if (kind == kBarRefreshRequest && hasBars) {
            // The next refresh starts one interval after the last bar received. hasBars ensures
            // that there is a last bar.
            t = plusSeconds(request->bars.bars[static_cast<size_t>(request->bars.received - 1)].date,
                            request->intervalSeconds);
            AlignToBarStart(t, request->openSeconds, request->closeSeconds, request->intervalSeconds);
        }
        ReleaseRequest(dataId);
    }
    if (kind == kOrdinaryRequest)
        return kOk;
    HeldStream stream = HoldFeedStream(dataId);
    if (!stream)
        return kErrUnknownDataId;
    short answer = kOk;
    if (kind == kGapFillRequest) {
        if (stream->state == kStreamFirstStage) {
            // The first stage is over. With a session running when it began, the second stage
            // follows and its request is sent at once if already due; otherwise the stream goes
            // live.
            stream->gapFillStarted = false;
            if (stream->openAtStart) {
                stream->state = kStreamSecondStage;
                answer = ContinueGapFill(stream.get());
                if (answer != kOk)
                    ReportGapFillFailure(*stream, answer);
            } else {
                stream->state = kStreamLive;
            }
        } else if (stream->state == kStreamSecondStage) {
            // From here CompleteBar announces bars itself, and the next round of the bar timer
            // announces one left pending.
            stream->state = kStreamLive;
            stream->secondStageRequested = false;
        } else {
            answer = kErrGapFillState;
        }
    } else if (kind == kBarRefreshRequest && hasBars) {
        std::lock_guard<std::mutex> lock(stream->guard);
        // Moved only by a refresh that brought bars, which is why CompleteBar can rely on it as
        // the start of what is still needed.
        stream->lastRequestedBarEnd = t;
    }
    return answer;
}

// Starts the gap fill for streams that have had no tick to do it.
void CDataSourceBase::GapFillTimerProc()
{
    std::vector<StreamRecord*> streams;
    {
        std::lock_guard<std::recursive_mutex> lock(m_sourceLock);
        for (auto& [id, stream] : m_streams) {
            if (stream->state == kStreamFirstStage && !stream->gapFillStarted) {
                ++stream->useCount;
                streams.push_back(stream.get());
            }
        }
    }
    const DateTime now = LocalNow();
    for (StreamRecord* stream : streams) {
        const int elapsed = SecondsOfSpan(now.Value() - stream->added.Value());
        // A stream whose tick is in progress starts its gap fill there.
        std::unique_lock<std::mutex> builder(stream->builder, std::try_to_lock);
        // Younger streams are passed over but stay in the list, which keeps the timer running for
        // them.
        if (builder.owns_lock() && elapsed >= kGapFillDelaySeconds) {
            const short code = StartGapFill(stream);
            if (code != kOk)
                ReportGapFillFailure(*stream, code);
        }
        if (builder.owns_lock())
            builder.unlock();
        --stream->useCount;
    }
    // No stream waited for its gap fill in this round, so the timer stops itself until
    // StartGapFillTimer is called again.
    if (streams.empty())
        StopTimer(Timer::GapFill);
}
