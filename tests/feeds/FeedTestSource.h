/*
 * Gives tests a CDataSourceBase whose clock, zone and timers are under their control, and a
 * recorder for what a source reports. The callbacks can also be handed to a different source; they
 * then write into this object, which has to outlive that source's last call. Callback records are
 * written under one mutex and read back as copies or counts under the same one. Two helpers build
 * the exchange week and history request that the tests start from.
 */
#pragma once

#include "feeds/source/DataSourceBase.h"

#include <mutex>
#include <string>
#include <vector>

// A source with a settable clock (the exchange's zone is the machine's), timers that only record,
// and callbacks that record what the source reported.
class FeedTestSource : public CDataSourceBase {
public:
    struct Note {
        short code;
        long dataId;
        std::string text;
    };

    // Virtual calls made by Initialise reach the overrides below, because the base and all members
    // are complete when this body runs.
    FeedTestSource() { Initialise("user", "secret", 1, 1, 1, 2026, Callbacks()); }

    CDataSourceCallbacks Callbacks()
    {
        CDataSourceCallbacks c;
        // The sources call back on their own threads: every record is kept under the lock.
        c.streamUpdate = [this](CDataSource*, long id) { Add(updates, id); };
        c.streamingBarDataReady = [this](CDataSource*, long id) { Add(barsReady, id); };
        c.historicalBarDataReady = [this](CDataSource*, long id) { Add(historyReady, id); };
        c.requestProgress = [this](long, float percent) {
            std::lock_guard<std::mutex> hold(lock);
            progress.push_back(percent);
        };
        // The third argument is dropped; code, id and text are what the tests look at.
        c.message = [this](short code, long id, const std::string&, const std::string& text) {
            std::lock_guard<std::mutex> hold(lock);
            notes.push_back({code, id, text});
        };
        return c;
    }

    short RequestHistory(const CHistoryRequestArgs& request) override
    {
        // Recorded before the base class judges the request, so refused requests are listed too.
        requests.push_back(request);
        return CDataSourceBase::RequestHistory(request);
    }

    int CountNotes(short code) const
    {
        std::lock_guard<std::mutex> hold(lock);
        int n = 0;
        for (const Note& note : notes)
            n += note.code == code ? 1 : 0;
        return n;
    }

    // A record as it stands now, for a test whose source calls back on another thread.
    std::vector<long> Snapshot(const std::vector<long>& list) const
    {
        // The list comes in by reference so that it is copied under the lock; a by-value parameter
        // would be copied before it.
        std::lock_guard<std::mutex> hold(lock);
        return list;
    }
    std::vector<Note> Notes() const
    {
        std::lock_guard<std::mutex> hold(lock);
        return notes;
    }

    // Mutable so that the const readers can lock it. It is not recursive: code that holds it must
    // not call Add or a reader.
    mutable std::mutex lock;
    foundation::DateTime now{2026, 3, 4, 12, 0, 0}; // a Wednesday
    bool barTimer = false;
    bool gapFillTimer = false;
    std::vector<long> updates, barsReady, historyReady;
    std::vector<float> progress;
    std::vector<Note> notes;
    std::vector<CHistoryRequestArgs> requests;

protected:
    void Add(std::vector<long>& list, long id)
    {
        std::lock_guard<std::mutex> hold(lock);
        list.push_back(id);
    }
    bool ResolveZone(const std::string& name, foundation::TimeZoneInformation& zone) override
    {
        zone = {};
        // An empty name is the one way to make the zone lookup fail; other names give a zeroed
        // zone.
        return !name.empty();
    }
    foundation::DateTime LocalNow() override { return now; }
    bool LocalToExchangeTime(const foundation::DateTime& local, const foundation::TimeZoneInformation&,
                             foundation::DateTime& exchange) override
    {
        exchange = local;
        return true;
    }
    // The conditional picks one of the two flags as the target of the assignment. Any timer other
    // than Bar sets the gap-fill flag.
    bool StartTimer(Timer timer) override
    {
        (timer == Timer::Bar ? barTimer : gapFillTimer) = true;
        return true;
    }
    void StopTimer(Timer timer) override { (timer == Timer::Bar ? barTimer : gapFillTimer) = false; }
    bool IsTimerRunning(Timer timer) const override { return timer == Timer::Bar ? barTimer : gapFillTimer; }
};

// A Monday-to-Friday exchange open 09:30 to 16:00.
inline CExchangeWeek StockWeek()
{
    CExchangeWeek week;
    for (int i = 0; i < 7; ++i) {
        // Times of day are fractions of a day: 9.5 / 24 is 09:30. All seven days get hours, and
        // the mask below decides which of them count.
        week.opens[static_cast<size_t>(i)] = foundation::DateTime(9.5 / 24);
        week.closes[static_cast<size_t>(i)] = foundation::DateTime(16.0 / 24);
    }
    // 0x3E is binary 0111110: bits 1 to 5 are set, Monday to Friday with Sunday as bit 0.
    week.weekdayMask = 0x3E;
    week.zoneName = "Exchange";
    return week;
}

inline CHistoryRequestArgs DailyRequest(long dataId, const foundation::DateTime& start, const foundation::DateTime& end)
{
    CHistoryRequestArgs r;
    r.ticker = "ACME";
    r.dataId = dataId;
    // Daily bars; tests that want weekly or intraday ones overwrite this afterwards.
    r.periodicityKind = 0;
    r.start = start;
    r.end = end;
    r.exchange = StockWeek();
    return r;
}
