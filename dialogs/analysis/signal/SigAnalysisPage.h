#pragma once

#include "dialogs/analysis/signal/SigAnalysisDisplay.h"
#include "dialogs/sheet/PropertyPage.h"

class CUDBDatabase;

class CDialogChart;

namespace dialogs {

// The base of the pages of the signal-analysis tab sheet: the hooks the sheet calls on each, the
// test whether the analysis shown is out of date, and the equity curves of a small chart.
class CSigAnalysisPage : public PropertyPage, public CSigAnalysisDisplay {
    Q_OBJECT
public:
    explicit CSigAnalysisPage(const QString& title, QWidget* parent = nullptr);

    bool OnSetActive() override;

    virtual void OnSheetClosing() {}
    virtual void OnGridButtonClicked(int row, int column) { (void)row, (void)column; }
    virtual int OnGridDoubleClicked(int row, int column)
    {
        (void)row, (void)column;
        return 0;
    }
    // After the sheet reloaded the analysis.
    virtual void RefreshAnalysis() {}

    // True when the analysis shown would be out of date: the edit needs reprocessing, or the field
    // of its current output (none counts as 0) has recalculation pending.
    bool NeedsProcessing(CUDBDatabase* database) const;
    // Fills the chart with the equity by bar, buy-and-hold and the benchmark; with markRanges the
    // optimisation ranges of the output mark the chart.
    void LoadEquityChart(CDialogChart& chart, bool markRanges) const;
};

} // namespace dialogs
