// The labels of a chart's date axis and value axis, worked out for a given axis length and label
// height: the unit of each row by the span and the room, the minute steps of intraday bars, the
// value steps and the logarithmic decades.

#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "support/FakeServices.h"
#include "views/charts/ChartDateTicker.h"
#include "views/charts/ChartValueTicker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using foundation::DateTime;
using Mode = CChartDateTicker::Mode;

namespace {

// Axis lengths below are given as a number of label slots times this height, so 100 slots make an
// axis 1000 long.
constexpr int kFontHeight = 10;

// count bars from start, minutes apart (a day: 1440).
std::vector<double> Bars(const DateTime& start, int count, double minutes)
{
    std::vector<double> dates;
    // Dates count in days, so minutes are divided by 1440. Each date is worked out from the start
    // and not from the one before, which keeps rounding errors from adding up.
    for (int i = 0; i < count; ++i)
        dates.push_back(start.Value() + i * minutes / 1440.0);
    return dates;
}

std::vector<std::string> Prefix(const std::vector<std::string>& texts, std::size_t n)
{
    // The smaller count guards against a list shorter than n; the comparison with the expected
    // texts then fails instead of reading past the end.
    return {texts.begin(), texts.begin() + static_cast<long>(std::min(n, texts.size()))};
}

// Each case gives the bars and the number of slots, and the ticker has to pick the units. Several
// pairs of cases lie on either side of a limit, so a shifted limit shows up as a wrong mode, step
// or label text.
TEST(DateAxisLabels, UnitsOfBothRowsFollowTheSpanAndTheRoom)
{
    constexpr int kDay = 1440;
    struct Case {
        const char* name;
        std::vector<double> dates;
        int slotCount; // labels that fit along the axis
        Mode mode;
        int labelMinutes, tickMinutes, yearStep;
        std::vector<std::string> minorStart; // the first upper-row texts
        std::vector<std::string> majors;     // every lower-row text
        int minorTicks;                      // unlabelled ticks; -1: not checked
    };
    // The last of these bars falls in March 2020, hence nine years in the list below.
    const auto days3000 = Bars(DateTime(2012, 1, 2), 3000, kDay);
    const std::vector<std::string> years{"2012", "2013", "2014", "2015", "2016", "2017", "2018", "2019", "2020"};
    // Eighteen bars from 9:30 to 10:55 span 85 minutes: 1.7 a slot on 50 slots and just under that
    // on 51. With quarter hours 6 bars get a label, which leaves 12 plain ticks.
    const auto fiveMinutes = Bars(DateTime(2020, 1, 17, 9, 30, 0), 18, 5);
    const Case cases[] = {
        {"3000 days on 100 slots: month initials above, years below",
         days3000,
         100,
         Mode::Months,
         0,
         0,
         1,
         {"F", "M", "A", "M", "J", "J", "A"},
         years,
         -1},
        {"3000 days on 30 slots: quarters without numbers", days3000, 30, Mode::Quarters, 0, 0, 1, {}, years, -1},
        {"3000 days on 15 slots: every second year",
         days3000,
         15,
         Mode::Years,
         0,
         0,
         2,
         {},
         {"2012", "2014", "2016", "2018", "2020"},
         -1},
        {"60 days on 100 slots: every day, the month at its start",
         Bars(DateTime(2024, 1, 15), 61, kDay),
         100,
         Mode::Days,
         0,
         0,
         1,
         {"15", "16", "17"},
         {"February 2024", "March 2024"},
         0},
        {"5-minute bars at 1.7 minutes a slot: quarter hours, 5-minute ticks",
         fiveMinutes,
         50,
         Mode::Minutes,
         15,
         5,
         1,
         {"9:30", "9:45", "10:00", "10:15", "10:30", "10:45"},
         {"January 17 (2020)"},
         12},
        {"5-minute bars at less than 1.7 minutes a slot: every bar",
         fiveMinutes,
         51,
         Mode::Minutes,
         5,
         1,
         1,
         {"9:30", "9:35", "9:40"},
         {"January 17 (2020)"},
         0},
        {"a first bar at midnight is never intraday",
         Bars(DateTime(2020, 1, 17), 18, 5),
         50,
         Mode::Days,
         0,
         0,
         1,
         {"17"},
         {"January 2020"},
         1},
        {"1200 days on 100 slots: month abbreviations",
         Bars(DateTime(2012, 1, 2), 1201, kDay),
         100,
         Mode::Months,
         0,
         0,
         1,
         {"Feb", "Mar", "Apr"},
         {"2012", "2013", "2014", "2015"},
         -1},
        {"1212 days on 100 slots: more than 12 days a slot gives initials",
         Bars(DateTime(2012, 1, 2), 1213, kDay),
         100,
         Mode::Months,
         0,
         0,
         1,
         {"F", "M", "A"},
         {"2012", "2013", "2014", "2015"},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The return type is spelled out so that the lambda hands back the case's own vector.
        // Without it the lambda would return a copy, and the reference would point to a temporary.
        CChartDateTicker ticker([&c]() -> const std::vector<double>& { return c.dates; });
        // Both indexes are inclusive, hence the size less one.
        const auto plan = ticker.PlanLabels(0, static_cast<long>(c.dates.size()) - 1,
                                            {.axisLength = static_cast<double>(c.slotCount * kFontHeight),
                                             .fontHeight = kFontHeight,
                                             .labelLastIndex = true});
        EXPECT_EQ(plan.mode, c.mode);
        EXPECT_EQ(plan.labelMinutes, c.labelMinutes);
        EXPECT_EQ(plan.tickMinutes, c.tickMinutes);
        EXPECT_EQ(plan.yearStep, c.yearStep);
        std::vector<std::string> minors, majors;
        int minorTicks = 0;
        for (const auto& mark : plan.marks) {
            if (!mark.minor.empty())
                minors.push_back(mark.minor);
            if (!mark.major.empty())
                majors.push_back(mark.major);
            // A mark with no text in either row is a plain tick, and is counted unless it is
            // flagged as a major one.
            if (mark.minor.empty() && mark.major.empty())
                minorTicks += !mark.majorTick;
            // A year label stands at its year's first bar.
            const bool yearLabel = c.mode == Mode::Months || c.mode == Mode::Quarters || c.mode == Mode::Years;
            if (yearLabel && !mark.major.empty()) {
                const DateTime date(c.dates[static_cast<std::size_t>(mark.index)]);
                EXPECT_EQ(mark.major, std::to_string(date.GetYear()));
                // The first bar shown may carry its year even if the year began earlier; any other
                // label needs a bar of another year just before it.
                EXPECT_EQ(mark.index == 0 ||
                              DateTime(c.dates[static_cast<std::size_t>(mark.index - 1)]).GetYear() != date.GetYear(),
                          true);
            }
        }
        // The upper row is compared only as far as the case lists it, the lower row in full.
        EXPECT_EQ(Prefix(minors, c.minorStart.size()), c.minorStart);
        EXPECT_EQ(majors, c.majors);
        if (c.minorTicks >= 0) {
            EXPECT_EQ(minorTicks, c.minorTicks);
        }
    }
}

TEST(DateAxisLabels, TheLastBarIsLabelledOnlyWhenThereIsRoomAfterIt)
{
    const auto dates = Bars(DateTime(2024, 1, 15), 10, 1440);
    CChartDateTicker ticker([&dates]() -> const std::vector<double>& { return dates; });
    for (const bool room : {false, true}) {
        const auto plan = ticker.PlanLabels(
            0, 9, {.axisLength = 100.0 * kFontHeight, .fontHeight = kFontHeight, .labelLastIndex = room});
        ASSERT_FALSE(plan.marks.empty());
        // Ten bars have the indexes 0 to 9; without room the marks end one bar earlier, at 8.
        EXPECT_EQ(plan.marks.back().index, room ? 9 : 8);
    }
}

TEST(DateAxisLabels, TimesAndDaysFollowTheUsersClockAndDateOrder)
{
    struct TwelveHourDayFirst : testsupport::FakeServices {
        ClockConventions GetClockConventions() const override
        {
            return {.hour24 = false, .timeSeparator = ".", .dayBeforeMonth = true};
        }
    } services;
    // Installing returns the services in use until now, which are kept to be put back.
    foundation::AppServices* const before = foundation::InstallAppServices(&services);
    const auto dates = Bars(DateTime(2020, 1, 17, 11, 30, 0), 8, 30);
    CChartDateTicker ticker([&dates]() -> const std::vector<double>& { return dates; });
    const auto plan =
        ticker.PlanLabels(0, 7, {.axisLength = 100.0 * kFontHeight, .fontHeight = kFontHeight, .labelLastIndex = true});
    // Put back before the first check, since a failing ASSERT leaves the test at once and would
    // keep the local services installed after their end. The plan already holds finished texts, so
    // the checks don't need them.
    foundation::InstallAppServices(before);
    std::vector<std::string> times;
    for (const auto& mark : plan.marks)
        times.push_back(mark.minor);
    // Eight bars half an hour apart run from 11:30 to 15:00. On the twelve-hour clock 13:00 reads
    // as 1.00, with no mark for morning or afternoon.
    EXPECT_EQ(times, (std::vector<std::string>{"11.30", "12.00", "12.30", "1.00", "1.30", "2.00", "2.30", "3.00"}));
    ASSERT_FALSE(plan.marks.empty());
    EXPECT_EQ(plan.marks.front().major, "17 January (2020)");
}

TEST(ValueAxisLabels, StepsFitTheRoomAndLogarithmicAxesLabelTheDecades)
{
    struct Case {
        const char* name;
        double lowest, highest;
        double room; // labels that fit in the axis height
        bool logarithmic;
        std::vector<QString> labels;
        int unlabelled;
    };
    // In the case from 3 to 5000, the 25 ticks without a label are 4 to 9 (6), 20 to 90 (8), 200
    // to 900 (8) and 2000 to 4000 (3). From -35 to 12 with room for 10, a label needs at least
    // 4.7, so the step is 5.
    const Case cases[] = {
        {"0 to 1 with room for 20: tenths",
         0,
         1,
         20,
         false,
         {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"},
         0},
        {"0 to 1 with room for 6: fifths", 0, 1, 6, false, {"0", "0.2", "0.4", "0.6", "0.8", "1"}, 0},
        {"0 to 1 with room for 3: halves", 0, 1, 3, false, {"0", "0.5", "1"}, 0},
        {"labels stand at multiples of the step", 93.2, 130, 5, false, {"100", "110", "120", "130"}, 0},
        {"both sides of zero", -35, 12, 10, false, {"-35", "-30", "-25", "-20", "-15", "-10", "-5", "0", "5", "10"}, 0},
        {"log 3 to 5000: the bounds and the decades", 3, 5000, 20, true, {"3", "10", "100", "1000", "5000"}, 25},
        {"log over one decade labels every step",
         10,
         100,
         20,
         true,
         {"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"},
         0},
        {"log needs positive values", -1, 100, 20, true, {}, 0},
    };
    CChartValueTicker ticker(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> labels;
        int unlabelled = 0;
        // Lower than any tick in the cases, so the first tick passes the check for rising values.
        double previous = -1e300;
        for (const auto& tick : ticker.Ticks(c.lowest, c.highest, c.room * kFontHeight, kFontHeight, c.logarithmic)) {
            EXPECT_GT(tick.value, previous) << "ticks go upwards";
            previous = tick.value;
            if (tick.label.isEmpty())
                ++unlabelled;
            else
                labels.push_back(tick.label);
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(unlabelled, c.unlabelled);
    }

    // Percent change adds the sign; a divisor shows the values divided, the ticks stay on the axis.
    ticker.SetPercentChange(true);
    const auto percent = ticker.Ticks(0, 1, 3 * kFontHeight, kFontHeight, false);
    ASSERT_EQ(percent.size(), 3u);
    EXPECT_EQ(percent[1].label, "0.5%");
    ticker.SetPercentChange(false);
    ticker.SetDivisor(1000);
    // Room for 6 labels gives steps of 500000 and so 6 ticks from 0 to 2500000. The second is
    // labelled 500, its value divided by 1000, but keeps its place on the axis.
    const auto divided = ticker.Ticks(0, 2.5e6, 6 * kFontHeight, kFontHeight, false);
    ASSERT_EQ(divided.size(), 6u);
    EXPECT_EQ(divided[1].label, "500");
    EXPECT_EQ(divided[1].value, 5e5);
}

} // namespace
