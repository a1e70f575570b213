// How the chart view follows the portfolio: reloads on notices, pending updates and new bars
// of a streaming series.

#include "views/charts/SeriesChartView.h"

#include "views/charts/SeriesChartDoc.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <algorithm>

using namespace viewmodel;

namespace {

// Bars shown when a view names no window.
constexpr long kDefaultVisibleBars = 150;

} // namespace

void CSeriesChartView::Reload()
{
    ReadCrosshairSettings();
    m_drawnOnce = true;
    m_doc->LoadData();
    BuildPlot();
    const long n = m_doc->GetBarCount();
    double first = std::max(0L, n - kDefaultVisibleBars);
    const auto& visibleFirst = m_doc->GetVisibleFirst();
    if (m_doc->GetDisplaySize() != 0 && visibleFirst.IsValid() && visibleFirst.Value() != 0.0)
        first = static_cast<double>(m_doc->IndexOfDate(visibleFirst.Value()));
    ApplyVisibleRange(first - 0.5, static_cast<double>(n) - 0.5);
}

ChartUpdateResult CSeriesChartView::ApplyPendingUpdates()
{
    const auto [first, last] = GetVisibleBars();
    const long before = m_doc->GetBarCount();
    const ChartUpdateResult result = m_doc->ApplyPendingUpdates();
    if (result != ChartUpdateResult::kReloaded)
        return result;
    setWindowTitle(QString::fromStdString(m_doc->GetChartTitle()));
    ReadCrosshairSettings();
    BuildPlot();
    FollowNewBars(first, last, before);
    return result;
}

void CSeriesChartView::FollowNewBars(double first, double last, long before)
{
    // A window that showed the last bar follows new bars; another keeps its place.
    const long added = m_doc->GetBarCount() - before;
    const bool atEnd = last >= static_cast<double>(before) - 1;
    ApplyVisibleRange(first + (atEnd ? added : 0), last + (atEnd ? added : 0));
}

void CSeriesChartView::OnStreamingTick(long dataId)
{
    if (!m_streamingBar || !m_doc->ShowsStreamedPrices(dataId))
        return;
    CStreamBar bar;
    if (!m_streamingBar(dataId, bar))
        return;
    const auto [first, last] = GetVisibleBars();
    const long before = m_doc->GetBarCount();
    if (m_doc->OnStreamingTick(dataId, bar))
        FollowNewBars(first, last, before);
}
