#pragma once

#include "dialogs/chart/DialogChart.h"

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

} // namespace dialogs
