// The portfolio object's operations on the bars of one data series: adding dates and bars, bars
// per year, removing bars outside an exchange's trading hours and estimating the price step.
// Every value row goes through the series set, which holds the series locks.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/portfolio/UDBGroupTree.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBDataTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/dao/DaoException.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

using foundation::App;
using foundation::DateTime;
using foundation::TaskHandle;
namespace gt = database::grouptree;

namespace {

// The most closes DetectPriceDecimals looks at; missing values do not count towards it.
constexpr int kPriceSamples = 100;

// An unset date can be a null status or a valid 0.0, so both are tested.
bool isEmptyDate(const DateTime& date)
{
    return date.GetStatus() == DateTime::Status::Null || (date.IsValid() && date.Value() == 0.0);
}

} // namespace

// ---- bars ----

bool CUDBDatabase::SeriesHasBarAt(long dataId, const DateTime& date)
{
    if (dataId <= 0 || isEmptyDate(date))
        return false;
    CUDBSeriesSet set(this, dataId, 0, 0);
    return set.AddDate(date);
}

bool CUDBDatabase::UpdateSeriesBar(long dataId, const DateTime& date, double open, double high, double low,
                                   double close, double volume, double openInterest)
{
    if (dataId <= 0 || isEmptyDate(date))
        return false;
    CUDBSeriesSet set(this, dataId, 0, 0);
    // The row has to exist before values can go into it. A refusal ends the call here, with no
    // field marked and nothing announced.
    if (!set.AddDate(date))
        return false;
    bool result = true;
    const double values[] = {open, high, low, close, volume, openInterest};
    // A missing value means "leave this column alone". A call with all six missing adds just the
    // date, and then a set that cannot be opened for the values is no failure.
    const bool anyValue =
        std::any_of(std::begin(values), std::end(values), [](double v) { return !foundation::IsMissing(v); });
    const bool written = foundation::Guarded([&] {
        // The filter spans the single date, so the first row of the set is the bar just added.
        // Filter and write mode are set before the open, which works from them.
        set.SetDateFilter(date, date);
        set.m_writable = true;
        if (set.OpenLocked(kFirstRowEditable, 0) != CUDBSeriesSet::kOpened) {
            // The bar stands without its values: the caller must not take it as written.
            result = !anyValue;
        } else {
            if (set.IsEOF()) {
                result = false;
            } else {
                set.Edit();
                static const char* const columns[] = {"Open", "High", "Low", "Close", "Volume", "Open Interest"};
                // A column that cannot be written makes the result false, but the others are still
                // tried and the row is still updated.
                for (int i = 0; i < 6; ++i)
                    if (!foundation::IsMissing(values[i]) && !set.WriteValueToField(columns[i], values[i]))
                        result = false;
                set.Update();
            }
            set.Close();
        }
    });
    // An exception skips the close inside the block, so the set is closed here before the fields
    // are marked.
    if (!written)
        set.Close();
    // The row is new: the series' alerts check it as they check an imported bar.
    MarkFieldsForChangedData(dataId, date, date, kRequestBarReplaced | kRequestRowsAdded);
    // Sent even when some values could not be written, because the row itself has been added and
    // the series has changed.
    Announce({.dataId = dataId, .flags = kChangeValues, .first = date, .last = date});
    return result;
}

double CUDBDatabase::GetBarsPerYear(long dataId)
{
    if (dataId <= 0)
        return 0.0;
    double result = 0.0;
    // Nothing can fail once result is set, so a failure answers 0.
    return foundation::GuardedOr(0.0, [&] {
        CUDBSeriesSet set(this, dataId, 0, 0);
        // The series' own figure comes first; the estimates below are used only when it is 0.
        result = set.GetBarsPerYear();
        if (result != 0.0)
            return result;
        std::int32_t period = 0;
        long exchangeId = 0;
        {
            // The inner block ends the life of this record set before the exchange is read.
            CUDBDataSet data(this);
            data.SetFilterId(CUDBDataSet::kDataId, dataId);
            data.Open(kFirstRowReadOnly);
            if (!data.IsEOF()) {
                period = data.m_periodFlags;
                exchangeId = data.m_exchangeId;
            }
        }
        // For periods that are not intraday the answer is fixed: 52.15 for weekly, 12 for monthly
        // and 252 for the rest. Neither the exchange nor the number of bars plays a part.
        if (!foundation::Period(period).IsIntraday()) {
            if (period == foundation::kPeriodWeekly)
                return 52.15;
            if (period == foundation::kPeriodMonthly)
                return 12.0;
            return 252.0;
        }
        if (exchangeId != 0) {
            CExchangeInfo exchange;
            exchange.Reset();
            (void)GetExchange(exchangeId, exchange);
            // Session minutes times 252 days, divided by the period's count: 390 minutes and a
            // count of 5 give 390 * 252 / 5 = 19656. A count of 0 skips the division, and without
            // an exchange id the result stays 0.
            result = static_cast<double>(exchange.GetSessionMinutes()) * 252.0;
            if (const int length = foundation::Period(period).Count())
                result /= length;
        }
        return result;
    });
}

void CUDBDatabase::RemoveBarsOutsideExchangeHours(long dataId, long exchangeId, TaskHandle parentTask)
{
    if (dataId <= 0 || exchangeId <= 0)
        return;
    auto& app = App();
    CExchangeInfo exchange;
    exchange.Reset();
    // Without a calendar no weekday would count as traded and every bar would go.
    if (!GetExchange(exchangeId, exchange)) {
        app.AdvanceTaskProgress(parentTask, 1);
        return;
    }
    // The dates are gathered first and deleted after the scan is closed, so no row disappears from
    // under the open set.
    std::vector<DateTime> outside;
    CUDBSeriesSet set(this, dataId, 0, 0);
    foundation::Guarded([&] {
        const std::int32_t period = set.GetPeriodFlags();
        // Packs two things into one number: the top byte of the period flags moves to bit 8 and
        // up, and bit 0 says whether the period is intraday. Intraday flags of 0x02000000 give (2
        // << 8) | 1 = 513.
        const int check = ((period >> 24) << 8) | (foundation::Period(period).IsIntraday() ? 1 : 0);
        // If the set cannot be opened the list stays empty, and the call ends below without
        // removing anything.
        if (set.OpenLocked(kCountedScan, 0) == CUDBSeriesSet::kOpened) {
            for (; !set.IsEOF(); set.MoveNext()) {
                const DateTime date = set.GetCurrentDate();
                if (exchange.IsOutsideTradingHours(date, check))
                    outside.push_back(date);
            }
        }
    });
    set.Close();
    if (outside.empty()) {
        app.AdvanceTaskProgress(parentTask, 1);
        return;
    }
    // The parent task is handed on to the deletion, so this path does not advance it here as the
    // two early exits above do.
    if (set.DeleteDates(outside, parentTask))
        app.AddSeriesMessage(dataId, std::to_string(outside.size()) + " bars removed based on new exchange settings.",
                             foundation::kMessageInfo, 0, DateTime::Null());
    else
        app.AddSeriesMessage(dataId, "Removal of bars based on new exchange settings failed.",
                             foundation::kMessageError, 0, DateTime::Null());
}

void CUDBDatabase::RemoveGroupBarsOutsideExchangeHours(long groupId, long exchangeId, TaskHandle parentTask)
{
    if (groupId <= 0 || exchangeId <= 0)
        return;
    std::vector<long> series;
    GetGroupSeriesIds(groupId, series, true);
    // Leaves before a task is created, so a group without series shows no progress entry.
    if (series.empty())
        return;
    auto& app = App();
    const foundation::TaskScope task(
        app.AddGroupTask(parentTask, kTaskDeletingBars, groupId, static_cast<int>(series.size()), {}));
    for (long dataId : series) {
        // Passing 0 keeps the single series from reporting to the group's task. The loop advances
        // it once per series instead, which matches the total given when the task was created.
        RemoveBarsOutsideExchangeHours(dataId, exchangeId, 0);
        app.AdvanceTaskProgress(task, 1);
    }
}

void CUDBDatabase::DetectPriceDecimals(long dataId, double& minimumPriceMovement, bool& halfPips)
{
    halfPips = false;
    // -1 stands for "no close seen" and differs from 0, which means whole numbers only.
    int count = -1;
    foundation::Guarded([&] {
        CUDBSeriesSet set(this, dataId, 0, 0);
        set.m_stepping = true;
        const short index = set.SelectColumn("Close");
        if (set.OpenLocked(kScan, 0) == CUDBSeriesSet::kOpened) {
            int examined = 0;
            for (; !set.IsEOF() && examined < kPriceSamples; set.MoveNext()) {
                // Record position 0 is [Date]; the selected column follows it.
                const double value = set.GetValueAt(index + 1, true);
                if (foundation::IsMissing(value))
                    continue;
                // Counted after the missing test, so gaps in the closes do not use up the sample.
                ++examined;
                const std::string text = foundation::FormatDouble(value, 8, true);
                const auto point = text.find('.');
                // A whole number has no decimals.
                const int candidate = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
                // The value with the most decimals decides; one with fewer changes nothing.
                if (candidate > count) {
                    count = candidate;
                    // A last digit of 5 is taken as half a step, so it is not counted as a
                    // decimal. The text 1.2345 has four decimals but gives a count of 3 and sets
                    // halfPips.
                    if (candidate > 0 && text.back() == '5') {
                        count = candidate - 1;
                        halfPips = true;
                    }
                }
            }
        }
        set.Close();
    });
    // A count of 3 gives 0.001 and a count of 0 gives 1. Without any usable close the answer is
    // 0.0, which no real count can produce.
    minimumPriceMovement = count < 0 ? 0.0 : std::pow(10.0, -count);
}
