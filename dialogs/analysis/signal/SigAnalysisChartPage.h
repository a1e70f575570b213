#pragma once

#include "dialogs/analysis/signal/SigAnalysisPage.h"

class CDialogChart;

namespace dialogs {

// "Equity Curve": the signal's equity by bar against buy-and-hold and the benchmark, with the
// output's optimisation ranges marked; its context commands analyse the shown range or all data.
class CSigAnalysisChartPage : public CSigAnalysisPage {
    Q_OBJECT
public:
    explicit CSigAnalysisChartPage(QWidget* parent = nullptr);

    void SetPageMode(int mode);
    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnSheetClosing() override;
    void RefreshAnalysis() override;
    // 33020 analyse the displayed range, 33021 all available data; others nothing.
    void OnChartCommand(int command);

    CDialogChart& Chart() { return *m_chart; }

private:
    CDialogChart* m_chart;
    int m_mode = 0;
};

} // namespace dialogs
