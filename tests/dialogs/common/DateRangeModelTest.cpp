// The date-range rules without widgets: clamps, sizes in every unit, spin steps and presets.

#include "dialogs/common/daterange/DateRangeModel.h"
#include "support/LocaleText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using dialogs::DateRangeModel;
using foundation::DateTime;

// Runs DateRangeModel by itself: a test picks flags, usually sets the available range and then the
// selected one, calls a rule and reads the public fields back. Edits and sizes are clamped to the
// available range, and the methods that apply them return false when they change nothing. Presets
// and open ends work on the same fields. This helper keeps hours and minutes, because clamping to
// 09:30 and sizes in hours show up there.
std::string MinuteText(const DateTime& date)
{
    if (date.GetStatus() == DateTime::Status::Null)
        return "null";
    return date.Format("%Y-%m-%d %H:%M");
}

constexpr unsigned kRangeFlags = dialogs::kDateRangeRadioPairs | dialogs::kDateRangeArrowButtons; // 0x60

TEST(DateRangeModel, PickerEditsAreClampedToTheDataWithAWarningOnlyOnAnotherDay)
{
    struct Case {
        const char* name;
        unsigned flags;
        int picker;
        DateTime value;
        const char* caption; // "" none
        const char* text;
        const char* start;
        const char* end;
    };
    const DateTime first(2004, 3, 10, 9, 30);
    const DateTime last(2004, 12, 20, 16, 0);
    // Each case starts from 2004-04-01 through 2004-05-01. Midnight on March 10 is earlier than
    // 09:30, so it is clamped but gives no warning, as the day is the same. A start of June 1
    // passes the end, which then goes to the last available date; an end of March 20 passes the
    // start and takes it along.
    const Case cases[] = {
        {"start a day before", kRangeFlags, dialogs::kPickerStartDate, DateTime(2004, 2, 1), "Date Before Start",
         "02/01/2004 is before the first available date of 03/10/2004.", "2004-03-10 09:30", "2004-05-01 00:00"},
        {"start earlier the same day", kRangeFlags, dialogs::kPickerStartDate, DateTime(2004, 3, 10), "", "",
         "2004-03-10 09:30", "2004-05-01 00:00"},
        {"start before with 0x2", kRangeFlags | dialogs::kDateRangeStartBeforeData, dialogs::kPickerStartDate,
         DateTime(2004, 2, 1), "", "", "2004-02-01 00:00", "2004-05-01 00:00"},
        {"end after", kRangeFlags, dialogs::kPickerEndDate, DateTime(2005, 1, 3), "Date After End",
         "01/03/2005 is after the last available date of 12/20/2004.", "2004-04-01 00:00", "2004-12-20 16:00"},
        {"start past the end", kRangeFlags, dialogs::kPickerStartDate, DateTime(2004, 6, 1), "", "", "2004-06-01 00:00",
         "2004-12-20 16:00"},
        {"end before the start", kRangeFlags, dialogs::kPickerEndDate, DateTime(2004, 3, 20), "", "",
         "2004-03-20 00:00", "2004-03-20 00:00"},
    };
    for (const Case& c : cases) {
        DateRangeModel model(c.flags);
        model.SetAvailableRange(first, last);
        model.SetSelectedRange(DateTime(2004, 4, 1), DateTime(2004, 5, 1));
        std::optional<DateRangeModel::Warning> warning;
        EXPECT_TRUE(model.ApplyPickerValue(c.picker, c.value, warning)) << c.name;
        EXPECT_EQ(warning ? warning->caption : "", c.caption) << c.name;
        EXPECT_EQ(warning ? warning->text : "", c.text) << c.name;
        EXPECT_EQ(MinuteText(model.m_selectedStart), c.start) << c.name;
        EXPECT_EQ(MinuteText(model.m_selectedEnd), c.end) << c.name;
    }

    // Without a last available date, a start past the end takes the end along.
    DateRangeModel open(kRangeFlags);
    open.SetSelectedRange(DateTime(2004, 4, 1), DateTime(2004, 5, 1));
    std::optional<DateRangeModel::Warning> warning;
    EXPECT_TRUE(open.ApplyPickerValue(dialogs::kPickerStartDate, DateTime(2004, 6, 1), warning));
    EXPECT_EQ(MinuteText(open.m_selectedEnd), "2004-06-01 00:00");
    EXPECT_FALSE(open.ApplyPickerValue(dialogs::kPickerStartDate, DateTime(2004, 6, 1), warning)) << "no change";
}

TEST(DateRangeModel, SizeInCalendarUnitsGivesTheRangeAndReadsBack)
{
    DateRangeModel model(dialogs::kDateRangeSizeControls);
    model.SetAvailableRange(DateTime(2000, 1, 3), DateTime(2004, 12, 31));
    model.SetSelectedRange(DateTime(2004, 1, 15, 10, 0), DateTime(2004, 2, 1));
    // The end is January 15 plus two months less a day, and it keeps the 10:00 of the start.
    // Reading back gives exactly 2, as whole calendar months are recognised; 60 days / 30.4375
    // would give 1.97.
    model.m_sizeUnit = dialogs::kSizeMonths;
    EXPECT_TRUE(model.ApplySize(2));
    EXPECT_EQ(MinuteText(model.m_selectedStart), "2004-01-15 10:00");
    EXPECT_EQ(MinuteText(model.m_selectedEnd), "2004-03-14 10:00");
    EXPECT_EQ(model.ComputeSize(), 2.0);

    // January 15 through April 14 is a whole quarter. A month more is no whole number, so the days
    // are divided by an average quarter, giving about 1.325, shown as 1.33.
    model.m_sizeUnit = dialogs::kSizeQuarters;
    model.SetSelectedRange(DateTime(2004, 1, 15), DateTime(2004, 4, 14));
    EXPECT_EQ(DateRangeModel::SizeText(model.ComputeSize()), "1");
    model.SetSelectedRange(DateTime(2004, 1, 15), DateTime(2004, 5, 14));
    EXPECT_EQ(DateRangeModel::SizeText(model.ComputeSize()), "1.33") << "121 days / 91.3125";

    model.m_sizeUnit = dialogs::kSizeDays;
    model.SetSelectedRange(DateTime(2004, 1, 15), DateTime(2004, 2, 1));
    EXPECT_TRUE(model.ApplySize(10));
    EXPECT_EQ(MinuteText(model.m_selectedEnd), "2004-01-24 00:00") << "both ends count";
    EXPECT_EQ(model.ComputeSize(), 10.0);

    // With the end at the last date the start follows from it.
    model.m_sizeUnit = dialogs::kSizeYears;
    model.SetSelectedRange(DateTime(2004, 3, 1), DateTime(2004, 12, 31));
    EXPECT_TRUE(model.ApplySize(1));
    EXPECT_EQ(MinuteText(model.m_selectedStart), "2004-01-01 00:00") << "end minus a year plus a day";
    EXPECT_EQ(model.ComputeSize(), 1.0);
    // A size beyond the data stops at the first available date.
    EXPECT_TRUE(model.ApplySize(9));
    // Nine years back from the end would begin on 1996-01-01, before the data.
    EXPECT_EQ(MinuteText(model.m_selectedStart), "2000-01-03 00:00");

    // Size 0, a negative size or no number change nothing.
    const DateTime start = model.m_selectedStart;
    EXPECT_FALSE(model.ApplySize(0));
    EXPECT_FALSE(model.ApplySize(-3));
    EXPECT_EQ(model.m_selectedStart, start);
}

TEST(DateRangeModel, MonthStepsPastTheEndOfAMonthUseItsLastDay)
{
    DateRangeModel model(dialogs::kDateRangeSizeControls);
    model.SetAvailableRange(DateTime(2000, 1, 3), DateTime(2004, 12, 31));
    model.m_sizeUnit = dialogs::kSizeMonths;
    // There is no February 31, so the end is the last day of the month, February 29 in 2004, and
    // the usual day less is not taken off.
    model.SetSelectedRange(DateTime(2004, 1, 31), DateTime(2004, 2, 10));
    EXPECT_TRUE(model.ApplySize(1));
    EXPECT_EQ(MinuteText(model.m_selectedEnd), "2004-02-29 00:00");

    model.SetAvailableRange(DateTime(2000, 1, 3), DateTime(2004, 3, 31));
    model.SetSelectedRange(DateTime(2004, 3, 10), DateTime(2004, 3, 31));
    // Counting back, a month before March 31 is February 29, and the day after it, March 1, is the
    // start.
    EXPECT_TRUE(model.ApplySize(1));
    EXPECT_EQ(MinuteText(model.m_selectedStart), "2004-03-01 00:00");
}

TEST(DateRangeModel, IntradayHoursHoldExactlyTheSize)
{
    DateRangeModel model(dialogs::kDateRangeSizeControls | dialogs::kDateRangeTimePickers);
    model.m_dataPeriodicity = foundation::kPeriodOneMinute;
    model.SetAvailableRange(DateTime(2004, 1, 2, 9, 30), DateTime(2004, 1, 30, 16, 0));
    model.SetSelectedRange(DateTime(2004, 1, 5, 10, 0), DateTime(2004, 1, 6));
    model.m_sizeUnit = dialogs::kSizeHours;
    // Both the first and the last minute count, so two hours from 10:00 end at 11:59 and read back
    // as 2 hours or 120 minutes; an end of 12:00 would be a minute too long.
    EXPECT_TRUE(model.ApplySize(2));
    EXPECT_EQ(MinuteText(model.m_selectedEnd), "2004-01-05 11:59");
    EXPECT_EQ(model.ComputeSize(), 2.0);
    model.m_sizeUnit = dialogs::kSizeMinutes;
    EXPECT_EQ(model.ComputeSize(), 120.0);
}

TEST(DateRangeModel, SpinStepsAndSizeTexts)
{
    struct Step {
        double value;
        int delta;
        double expected;
    };
    // A step lands on a whole number and not below 1: 3.96 goes up to 5, not 4.96, and 1 stays 1
    // on the way down.
    for (const Step& s : {Step{3.96, 1, 5}, Step{1.5, -1, 1}, Step{1, -1, 1}, Step{7, -1, 6}, Step{2, 0, 2}})
        EXPECT_EQ(DateRangeModel::SpinStep(s.value, s.delta), s.expected) << s.value << " " << s.delta;

    struct Shown {
        double size;
        const char* text;
    };
    // Two decimals suit ordinary sizes, so 1.326 becomes 1.33, but a very small size keeps its
    // leading digits instead of turning into 0. Zero and negative sizes have no number to show.
    for (const Shown& s : {Shown{1.326, "1.33"}, Shown{2, "2"}, Shown{0.005, "0.005"}, Shown{0.0000123, "0.000012"},
                           Shown{0, "n/a"}, Shown{-1, "n/a"}})
        EXPECT_EQ(DateRangeModel::SizeText(s.size), s.text) << s.size;
}

TEST(DateRangeModel, UnitItemsFollowTheSeriesAndTheData)
{
    DateRangeModel daily(dialogs::kDateRangeSizeControls | dialogs::kDateRangeTimePickers);
    EXPECT_EQ(daily.UnitTexts(), (std::vector<std::string>{"Days", "Weeks", "Months", "Quarters", "Years"}));
    EXPECT_EQ(daily.UnitOfItem(0), dialogs::kSizeDays);
    EXPECT_EQ(daily.ItemOfUnit(dialogs::kSizeYears), 4);
    // The series id puts Bars at the top and one-minute data adds units below a day, so item
    // numbers shift: item 0 was Days and is now Bars.
    daily.m_seriesId = 3;
    daily.m_dataPeriodicity = foundation::kPeriodOneMinute;
    EXPECT_EQ(daily.UnitTexts().front(), "Bars");
    EXPECT_EQ(daily.UnitOfItem(1), dialogs::kSizeMinutes);
    // An item number is not a unit number in general, so both directions have to go through these
    // methods.
    for (int unit = 0; unit < dialogs::kSizeUnitCount; ++unit)
        EXPECT_EQ(daily.UnitOfItem(daily.ItemOfUnit(unit)), unit);
}

TEST(DateRangeModel, PresetsOfferTheRangesTheDataHold)
{
    // Without limits the saved range is described by its length.
    for (const auto& [days, text] : {std::pair{500, "Last " + InLocale("1.4").toStdString() + " Years of Data"},
                                     std::pair{100, std::string("Last 14 Weeks of Data")}}) {
        DateRangeModel model(dialogs::kDateRangePresetMode);
        // 500 days are about 1.37 years, shown as 1.4, and 100 days are about 14.3 weeks, shown as
        // 14.
        model.SetSelectedRange(DateTime(2004, 1, 1), DateTime(2004, 1, 1) + static_cast<double>(days));
        int current = -1;
        const auto presets = model.BuildPresets(current);
        ASSERT_EQ(current, 0);
        EXPECT_EQ(presets[0].text, text);
        EXPECT_EQ(presets[0].data, -1);
    }

    // Intraday data: 95 days ending at the last date is the three-month entry; ending earlier it is
    // a custom entry at the top.
    DateRangeModel intraday(dialogs::kDateRangePresetMode);
    intraday.m_dataPeriodicity = foundation::kPeriodOneMinute;
    const DateTime last(2004, 12, 1);
    // 200 days of data reach the six-month entry but not a longer one. The 95 selected days are no
    // exact match, yet they go with the entry of 90 days because they end at the last date.
    intraday.SetAvailableRange(last - 200.0, last);
    intraday.SetSelectedRange(last - 95.0, last);
    int current = -1;
    auto presets = intraday.BuildPresets(current);
    ASSERT_GE(current, 0);
    EXPECT_EQ(presets[static_cast<size_t>(current)].text, "Last 3 Months of Data");
    EXPECT_EQ(presets[static_cast<size_t>(current)].data, 90);
    EXPECT_EQ(presets.front().text, "Entire Common Date Range");
    EXPECT_EQ(presets.back().text, "Last 6 Months of Data") << "nothing beyond the 200 days held";

    // The length is again 95 days, but the end lies 10 days before the last date, so no "Last"
    // entry fits. 2004-12-01 minus 105 days is 2004-08-18.
    intraday.SetSelectedRange(last - 105.0, last - 10.0);
    presets = intraday.BuildPresets(current);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(presets[0].text, "3 Months of Data starting 08/18/2004");
    EXPECT_EQ(presets[0].data, -1);

    // Daily data: whole years, then every five years.
    DateRangeModel daily(dialogs::kDateRangePresetMode);
    daily.m_seriesId = 4;
    daily.SetAvailableRange(DateTime(1980, 1, 1), DateTime(2004, 1, 1));
    daily.SetSelectedRange(DateTime(1980, 1, 1), DateTime(2004, 1, 1));
    presets = daily.BuildPresets(current);
    EXPECT_EQ(presets[static_cast<size_t>(current)].text, "Entire Date Range");
    std::vector<std::string> texts;
    for (const auto& p : presets)
        texts.push_back(p.text);
    // The data span 24 years, so 20 is the longest five-year step that fits; 9 is still offered as
    // a single year, while 11 falls between the steps.
    EXPECT_EQ(texts.back(), "Last 20 Years of Data");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Last 9 Years of Data"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Last 11 Years of Data"), texts.end());

    // Choosing: an entry sets the range back from the last date; the custom one restores the saved.
    daily.ChoosePreset(365);
    EXPECT_TRUE(daily.m_rangeChanged);
    EXPECT_EQ(MinuteText(daily.m_selectedStart), "2003-01-01 00:00");
    EXPECT_EQ(MinuteText(daily.m_selectedEnd), "2004-01-01 00:00");
    // Cleared by hand, so the next check shows that going back to the saved range does not count
    // as a change.
    daily.m_rangeChanged = false;
    daily.ChoosePreset(-1);
    EXPECT_FALSE(daily.m_rangeChanged);
    EXPECT_EQ(MinuteText(daily.m_selectedStart), "1980-01-01 00:00");
}

TEST(DateRangeModel, OpenEndsAndInitialDates)
{
    // With radio pairs an empty start or end means "from the beginning" / "through the last".
    DateRangeModel model(kRangeFlags);
    model.SetAvailableRange(DateTime(2001, 1, 1), DateTime(2004, 1, 1));
    model.SetSelectedRange(DateTime::Null(), DateTime(2003, 1, 1));
    // The null start selects "from the beginning" and comes back as null, not as 2001-01-01, so a
    // caller can tell an open start from a chosen date.
    EXPECT_EQ(model.m_startFromDate, 0);
    EXPECT_EQ(model.m_endAtDate, 1);
    EXPECT_EQ(MinuteText(model.ResultStart()), "null");
    EXPECT_EQ(MinuteText(model.ResultEnd()), "2003-01-01 00:00");

    // No limits and no range: today, and the arrows make the start the first date (no clamp before).
    DateRangeModel fresh(kRangeFlags);
    fresh.ValidateInitialDates();
    EXPECT_EQ(fresh.m_selectedEnd, DateTime::Now().DatePart());
    EXPECT_EQ(fresh.m_startFromDate, 0);
    // kRangeFlags does not hold this flag, so ValidateInitialDates() has added it: without a data
    // limit an earlier start must not be clamped, and the first available date is merely the start
    // itself.
    EXPECT_TRUE(fresh.HasFlag(dialogs::kDateRangeStartBeforeData));
    EXPECT_EQ(fresh.m_firstAvailable, fresh.m_selectedStart);
}

} // namespace
