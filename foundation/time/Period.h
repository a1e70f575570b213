#pragma once

#include <cstdint>

// The periodicity code of a series, group or field as the "[Period Flags]" columns store it, its
// named bits and values, and a small value type that reads it.
namespace foundation {

// Bits 16-23 are the kind (1 intraday, 2 end-of-day, 3 both mixed in one group); the low 16 bits
// the bar length (minutes for intraday, days for end-of-day); bit 0x8000 marks mixed bar lengths.
using PeriodicityCode = std::int32_t;

inline constexpr PeriodicityCode kPeriodIntradayBit = 0x10000;
inline constexpr PeriodicityCode kPeriodEndOfDayBit = 0x20000;
inline constexpr PeriodicityCode kPeriodKindMask = 0xFF0000;
inline constexpr PeriodicityCode kPeriodLengthMask = 0xFFFF;
inline constexpr PeriodicityCode kPeriodMixedLengthsBit = 0x8000;
inline constexpr PeriodicityCode kPeriodBothKinds = kPeriodIntradayBit | kPeriodEndOfDayBit;

inline constexpr PeriodicityCode kPeriodTick = kPeriodIntradayBit; // intraday without a bar length
inline constexpr PeriodicityCode kPeriodOneMinute = kPeriodIntradayBit | 1;
inline constexpr PeriodicityCode kPeriodDaily = kPeriodEndOfDayBit | 1;
inline constexpr PeriodicityCode kPeriodWeekly = kPeriodEndOfDayBit | 7;
inline constexpr PeriodicityCode kPeriodMonthly = kPeriodEndOfDayBit | 30;
// A group holding intraday and end-of-day series of several bar lengths.
inline constexpr PeriodicityCode kPeriodMixed = kPeriodBothKinds | kPeriodMixedLengthsBit;
// The longest intraday bar a series, an import or an optimisation range can ask for, in minutes.
inline constexpr int kLongestBarMinutes = 240;

inline constexpr int PeriodKind(PeriodicityCode code)
{
    return (code & kPeriodKindMask) >> 16;
}
inline constexpr int PeriodLength(PeriodicityCode code)
{
    return code & kPeriodLengthMask;
}

// What a period's count counts: minutes for intraday bars, days for end-of-day bars, nothing for
// an unset code or one that mixes both kinds.
enum class PeriodUnit { None, Minutes, Days };

// A periodicity code read by meaning. It converts both ways with the stored code, which is kept
// as it is, so the value read from a row is the value written back.
class Period {
public:
    constexpr Period() = default;
    constexpr explicit Period(PeriodicityCode code) : m_code(code) {}

    static constexpr Period Minutes(int count) { return Period(kPeriodIntradayBit | (count & kPeriodLengthMask)); }
    static constexpr Period Days(int count) { return Period(kPeriodEndOfDayBit | (count & kPeriodLengthMask)); }

    constexpr PeriodicityCode Code() const { return m_code; }

    // Whether the kind bit is set; a group of both kinds is both.
    constexpr bool IsIntraday() const { return (m_code & kPeriodIntradayBit) != 0; }
    constexpr bool IsEndOfDay() const { return (m_code & kPeriodEndOfDayBit) != 0; }
    constexpr bool HasMixedLengths() const { return (m_code & kPeriodMixedLengthsBit) != 0; }

    constexpr PeriodUnit Unit() const
    {
        switch (PeriodKind(m_code)) {
        case 1:
            return PeriodUnit::Minutes;
        case 2:
            return PeriodUnit::Days;
        default:
            return PeriodUnit::None;
        }
    }
    // The bar length in Unit()s: the low 16 bits, the mixed-lengths bit included when it is set.
    constexpr int Count() const { return PeriodLength(m_code); }

    friend constexpr bool operator==(Period, Period) = default;

private:
    PeriodicityCode m_code = 0;
};

} // namespace foundation
