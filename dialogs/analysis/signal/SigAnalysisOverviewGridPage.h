#pragma once

#include "dialogs/analysis/signal/SigAnalysisPage.h"

class CDialogChart;

namespace dialogs {

class AnalysisGrid;

// "Overview": the run's profitability, trading and risk figures beside buy-and-hold of the field's
// series and of the style's benchmark, the style and range the analysis used with a comment on
// whether they match the field's own, and a small equity chart.
class CSigAnalysisOverviewGridPage : public CSigAnalysisPage {
    Q_OBJECT
public:
    explicit CSigAnalysisOverviewGridPage(QWidget* parent = nullptr);

    bool OnSetActive() override;
    void OnGridButtonClicked(int row, int column) override;
    int OnGridDoubleClicked(int row, int column) override;
    void RefreshAnalysis() override;

    AnalysisGrid& ResultsGrid() { return *m_results; }
    AnalysisGrid& SettingsGrid() { return *m_settings; }
    CDialogChart& Chart() { return *m_chart; }

    void InitResultsGrid();
    void FillResultsGrid();
    void FillComparisonColumn(long seriesId, int column);
    void InitSettingsGrid();
    void FillSettingsGrid();

private:
    AnalysisGrid* m_results;
    AnalysisGrid* m_settings;
    CDialogChart* m_chart;
};

} // namespace dialogs
