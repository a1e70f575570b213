#pragma once

// The bar builder of the feed harnesses: a source on a fixed clock whose timers never run, with
// one stream of a 09:30-16:00 exchange, and the promises a stream keeps whatever ticks it got.

#include "feeds/source/DataSourceBase.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <string>

namespace fuzz {

class FeedBuilder : public CDataSourceBase {
public:
    static constexpr long kDataId = 1;

    FeedBuilder()
    {
        Initialise("", "", 1, 1, 1, 2026, {});
        CStreamRequestArgs args;
        args.symbol = "ACME";
        args.dataId = kDataId;
        args.lastBar = foundation::DateTime(0.0);
        for (std::size_t i = 0; i < 7; ++i) {
            args.exchange.opens[i] = foundation::DateTime(9.5 / 24);
            args.exchange.closes[i] = foundation::DateTime(16.0 / 24);
        }
        args.exchange.weekdayMask = 0x3E;
        args.exchange.zoneName = "Exchange";
        AddStream(args);
        Stream().state = feeds::kStreamLive;
    }
    ~FeedBuilder() override { StopAllStreams(); }

    feeds::StreamRecord& Stream() { return *FindFeedStream(kDataId); }
    // The clock follows the ticks that lie a little ahead of it, so that bars open and close;
    // the others meet it as mis-stamped ticks.
    void Follow(const foundation::DateTime& tick)
    {
        if (!tick.IsValid())
            return;
        const double lead = (tick.Value() - m_now.Value()) * 86400.0;
        if (!m_started || (lead >= 0 && lead < 600)) {
            m_now = tick;
            m_started = true;
        }
    }
    // Every bar in the ring holds market values, and the clock offset stays a few minutes.
    void CheckPromises()
    {
        feeds::StreamRecord& s = Stream();
        for (const CStreamBar& bar : s.ring)
            if (bar.valid)
                Require(IsMarketBar(bar.open, bar.high, bar.low, bar.close, bar.volume));
        Require(std::abs(s.clockOffset) <= 3600);
        Require(IsMarketValue(s.tickPrice) && IsMarketValue(s.tickVolume));
    }

protected:
    bool ResolveZone(const std::string& name, foundation::TimeZoneInformation& zone) override
    {
        zone = {};
        return !name.empty();
    }
    foundation::DateTime LocalNow() override { return m_now; }
    bool LocalToExchangeTime(const foundation::DateTime& local, const foundation::TimeZoneInformation&,
                             foundation::DateTime& exchange) override
    {
        exchange = local;
        return true;
    }
    bool StartTimer(Timer) override { return true; }
    void StopTimer(Timer) override {}
    bool IsTimerRunning(Timer) const override { return true; }

private:
    foundation::DateTime m_now{2026, 3, 4, 9, 30, 0};
    bool m_started = false;
};

} // namespace fuzz
