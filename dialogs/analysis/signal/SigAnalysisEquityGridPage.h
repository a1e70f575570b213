#pragma once

#include "dialogs/analysis/signal/SigAnalysisPage.h"

#include <memory>

class QPushButton;

namespace dialogs {

class CSigAnalysisEquityDisplay;

// "Analysis By Trade" (mode 0) and "Analysis By Bar" (mode 1): the equity grid of the run, with a
// copy to the clipboard and a larger window of its own.
class CSigAnalysisEquityGridPage : public CSigAnalysisPage {
    Q_OBJECT
public:
    explicit CSigAnalysisEquityGridPage(QWidget* parent = nullptr);
    ~CSigAnalysisEquityGridPage() override;

    void SetDisplayMode(int mode);
    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnSheetClosing() override;
    void RefreshAnalysis() override;
    void OnCopyToClipboard();
    void OnDisplayInWindow();

    CSigAnalysisEquityDisplay& Equity() { return *m_equity; }
    QPushButton* CopyButton() const { return m_copy; }
    QPushButton* WindowButton() const { return m_window; }

private:
    void build();

    std::unique_ptr<CSigAnalysisEquityDisplay> m_equity;
    QPushButton* m_copy;
    QPushButton* m_window;
    int m_mode = 0;
};

} // namespace dialogs
