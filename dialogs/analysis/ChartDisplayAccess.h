#pragma once

#include "dialogs/chart/DialogChart.h"
#include "dialogs/common/options/OptionsServices.h"

#include <utility>

namespace dialogs {

// Runs f on the chart's point store under its lock (the store is shared with threads that fill
// it) and returns what f returns.
template <class F> auto WithChartDisplay(CDialogChart& chart, F&& f)
{
    CDialogChartDisplay& display = chart.Display();
    struct Unlock {
        CDialogChartDisplay& display;
        bool taken;
        ~Unlock() { display.UnlockDisplay(taken); }
    } unlock{display, display.LockDisplay()};
    return std::forward<F>(f)(display);
}

// Gives the chart's "&Select Range..." and "Select Value &Range..." the program's range dialogs
// (nothing without services).
inline void OfferRangeDialogs(CDialogChart& chart, OptionsServices* services)
{
    if (!services)
        return;
    chart.SetRangeDialogs({[services](QWidget* parent, long seriesId, long groupId, foundation::DateTime& start,
                                      foundation::DateTime& end) {
                               return services->SelectChartDateRange(parent, seriesId, groupId, start, end);
                           },
                           [services](QWidget* parent, CDialogChart::ValueRangeChoice& choice) {
                               return services->SelectChartValueRange(parent, choice.from, choice.to, choice.constant,
                                                                      choice.includeZero);
                           }});
}

} // namespace dialogs
