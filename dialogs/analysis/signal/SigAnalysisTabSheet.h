#pragma once

#include "dialogs/analysis/AnalysisContext.h"
#include "dialogs/sheet/PropertySheet.h"
#include "engine/trading/TradeSimulator.h"
#include "foundation/time/DateTime.h"

#include <array>
#include <memory>
#include <string>

class CFieldEdit;

namespace dialogs {

class CSigAnalysisPage;
class CSigAnalysisOverviewGridPage;
class CSigAnalysisAnalysisGridPage;
class CSigAnalysisChartPage;
class CSigAnalysisEquityGridPage;

// The signal-analysis tab sheet, embedded in the field's "Signal Analysis" page: seven pages that
// show one simulated trading run of the field's signal. The sheet owns the run (a simulator with
// the analysis trading style and its statistics, and the per-bar and per-trade lists), loads it
// when a page first asks and reruns it when the range or the analysis options change.
class CSigAnalysisTabSheet : public PropertySheet {
    Q_OBJECT
public:
    explicit CSigAnalysisTabSheet(const AnalysisContext& context, QWidget* parent = nullptr);
    ~CSigAnalysisTabSheet() override;

    void Attach(CFieldEdit* edit);
    // Runs the analysis unless it is loaded, has failed, or the field awaits processing (then the
    // lists stay empty and each access asks again).
    void EnsureAnalysisLoaded();
    void ReloadAnalysis(bool keepStyle);
    // The analysis style in the simulator, loaded once.
    CUDBTradingStyleData& GetTradingStyle();
    void FillOpenDatesFromSeries();
    void SetAnalysisRange(const foundation::DateTime& start, const foundation::DateTime& end);
    void EditAnalysisOptions();
    std::string GetForexCurrency(int which);
    void NotifyClosing();
    void ResetVisited();

    // ---- the analysis (after EnsureAnalysisLoaded) ----
    CTradeSimulator& Simulator() { return m_simulator; }
    CEquityByBarDataPtrList* BarList() { return m_bars.get(); }
    CEquityByTradeDataPtrList* TradeList() { return m_trades.get(); }
    bool IsAnalysisLoaded() const { return m_analysisLoaded; }
    // The last run failed: the pages show "n/a" until the analysis is reloaded.
    bool AnalysisFailed() const { return m_failed; }
    double BarsPerYear() const { return m_barsPerYear; }
    CFieldEdit* FieldEdit() const { return m_fieldEdit; }
    const AnalysisContext& Context() const { return m_context; }

    // A buy-and-hold run of the analysis style on the "Date" field of a series: the simulator is
    // a copy of the analysis run's; false when the series has no such field or the run fails.
    bool RunBuyAndHold(CUDBDatabase& database, long seriesId, CTradeSimulator& simulator,
                       CEquityByBarDataPtrList* bars);

    CSigAnalysisOverviewGridPage& OverviewPage() { return *m_overview; }
    CSigAnalysisAnalysisGridPage& AnalysisGridPage(int mode) { return *m_grids[static_cast<std::size_t>(mode)]; }
    CSigAnalysisChartPage& ChartPage() { return *m_chart; }
    CSigAnalysisEquityGridPage& EquityGridPage(int mode) { return *m_equity[static_cast<std::size_t>(mode)]; }

private:
    std::array<CSigAnalysisPage*, 7> pages() const;

    AnalysisContext m_context;
    std::unique_ptr<CSigAnalysisOverviewGridPage> m_overview;
    std::array<std::unique_ptr<CSigAnalysisAnalysisGridPage>, 3> m_grids;
    std::unique_ptr<CSigAnalysisChartPage> m_chart;
    std::array<std::unique_ptr<CSigAnalysisEquityGridPage>, 2> m_equity;
    CTradeSimulator m_simulator;
    std::unique_ptr<CEquityByBarDataPtrList> m_bars;
    std::unique_ptr<CEquityByTradeDataPtrList> m_trades;
    bool m_analysisLoaded = false;
    bool m_styleLoaded = false;
    bool m_failed = false;
    double m_barsPerYear = 0.0;
    CFieldEdit* m_fieldEdit = nullptr; // borrowed
};

} // namespace dialogs
