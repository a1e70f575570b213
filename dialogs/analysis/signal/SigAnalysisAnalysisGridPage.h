#pragma once

#include "dialogs/analysis/signal/SigAnalysisPage.h"

class QRadioButton;

namespace dialogs {

class AnalysisGrid;

// "Trading Overview" (mode 0), "Trading Risk" (mode 1) and "Equity Risk" (mode 2): a fixed grid of
// labelled statistics of the analysis run, as percentages or amounts, of all, long or short
// trades.
class CSigAnalysisAnalysisGridPage : public CSigAnalysisPage {
    Q_OBJECT
public:
    explicit CSigAnalysisAnalysisGridPage(QWidget* parent = nullptr);

    void SetPageMode(int mode);
    int PageMode() const { return m_mode; }
    bool OnSetActive() override;
    void RefreshAnalysis() override;

    AnalysisGrid& Grid() { return *m_grid; }
    QRadioButton* PercentRadio() const { return m_percent; }
    QRadioButton* EquityRadio() const { return m_equity; }
    QRadioButton* AllRadio() const { return m_all; }
    QRadioButton* LongRadio() const { return m_long; }
    QRadioButton* ShortRadio() const { return m_short; }

    // The regression slope of the signal's per-bar equity change on a reference series'
    // buy-and-hold change; onIncrease selects bars where the reference rose (conditional only).
    double ComputeBeta(long referenceSeries, bool conditional, bool onIncrease);

private:
    void build();
    void buildTradingOverview();
    void buildTradingRisk();
    void buildEquityRisk();
    int baseGroup() const;
    bool asPercent() const;
    std::uint32_t radioFormat() const;

    int m_mode = 0;
    AnalysisGrid* m_grid;
    QRadioButton* m_percent;
    QRadioButton* m_equity;
    QRadioButton* m_all;
    QRadioButton* m_long;
    QRadioButton* m_short;
};

} // namespace dialogs
