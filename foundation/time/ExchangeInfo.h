#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/time/PeriodArithmetic.h"
#include "foundation/time/TimeZone.h"

#include <array>
#include <cstdint>
#include <string>

// An exchange's trading calendar with its zone: which weekdays it trades, when each weekday opens
// and closes (exchange-local times of day), and the zone those times are in. Filled from a row of
// the exchanges table and copied freely; places bars in time and converts exchange times.
class CExchangeInfo {
public:
    // Bit 24 + d of the weekday mask marks weekday d (0 Sunday) as traded.
    static constexpr int kWeekdayShift = 24;
    static constexpr std::int32_t kWeekdayBit0 = 1 << kWeekdayShift;
    static constexpr std::int32_t kAllWeekdays = foundation::kAllWeekdaysMask << kWeekdayShift;
    static constexpr std::int32_t kMondayToFriday = 0x3E << kWeekdayShift;

    void Reset();

    // Same weekdays and, unless maskOnly, the same hours on every traded weekday and the same zone
    // rule. Names and ids are not compared.
    bool IsEqual(const CExchangeInfo& other, bool maskOnly) const;

    bool TradesOn(int weekday) const; // 0 Sunday
    // The traded weekdays as a mask of foundation::WeekdayIndex bits.
    int TradedWeekdays() const { return (m_weekdayMask >> kWeekdayShift) & foundation::kAllWeekdaysMask; }

    // Exchange-local time to UTC; the zero date stays the zero date.
    foundation::DateTime ExchangeTimeToUtc(const foundation::DateTime& date) const;
    // A date in `other`'s local time as this exchange's local time, seconds cleared; the zero date
    // without another exchange or for the zero date.
    foundation::DateTime ConvertFromExchangeTime(const foundation::DateTime& date, const CExchangeInfo* other) const;
    // The exchange's current time minus the machine's current time, in days (0 when the machine's
    // zone cannot be read).
    double GetOffsetFromLocalTime() const;

    // True on an untraded weekday; with the low byte of checkTimes set, also outside the half-open
    // interval from the weekday's open to its close (to the second).
    bool IsOutsideTradingHours(const foundation::DateTime& date, int checkTimes) const;

    // Minutes of Wednesday's session, 1 to 1440; a close before the open is a session that runs
    // past midnight.
    int GetSessionMinutes() const;

    // The date of the next (previous) bar of a series with this periodicity code, on traded days
    // and within trading hours. Invalid when the exchange trades on no weekday the search can reach.
    foundation::DateTime GetNextPeriodDate(const foundation::DateTime& date,
                                           foundation::PeriodicityCode periodicityCode) const;
    foundation::DateTime GetPreviousPeriodDate(const foundation::DateTime& date,
                                               foundation::PeriodicityCode periodicityCode) const;

    std::int32_t m_exchangeId = 0; // 0: no exchange
    std::int32_t m_symbolSourceGroupId = 0;
    std::array<foundation::DateTime, 7> m_openTimes{};  // Sunday first; time of day only
    std::array<foundation::DateTime, 7> m_closeTimes{}; // Sunday first; time of day only
    std::int32_t m_weekdayMask = 0;
    foundation::TimeZoneInformation m_zone;
    std::string m_zoneName;

private:
    foundation::DateTime StepPeriod(const foundation::DateTime& date, foundation::PeriodicityCode code,
                                    int direction) const;
};
