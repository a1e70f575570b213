#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/time/TimeZone.h"

#include <string>

// A vendor source whose exchange zone is the machine's, whose clock stands at Wednesday 4 March
// 2026 12:00 and whose timers never run (tests call the timer rounds themselves).
template <typename Source> class FixedClock : public Source {
public:
    using Source::Source;

protected:
    using Timer = typename Source::Timer;
    bool ResolveZone(const std::string& name, foundation::TimeZoneInformation& zone) override
    {
        zone = {};
        return !name.empty();
    }
    foundation::DateTime LocalNow() override { return foundation::DateTime(2026, 3, 4, 12, 0, 0); }
    bool LocalToExchangeTime(const foundation::DateTime& local, const foundation::TimeZoneInformation&,
                             foundation::DateTime& exchange) override
    {
        exchange = local;
        return true;
    }
    bool StartTimer(Timer) override { return true; }
    void StopTimer(Timer) override {}
    bool IsTimerRunning(Timer) const override { return false; }
};
