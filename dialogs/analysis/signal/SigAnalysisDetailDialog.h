#pragma once

#include "dialogs/analysis/signal/SigAnalysisDisplay.h"

#include <QDialog>
#include <QRect>

#include <memory>
#include <optional>
#include <string>

class QPushButton;

namespace foundation {
class HelpService;
}

namespace dialogs {

class CSigAnalysisEquityDisplay;

// "Analysis Detail": one equity grid (by trade or by bar) in a resizable window of its own, opened
// maximised or where it was last closed. Escape and the caption's close toggle its size; only
// "Close Window" closes it.
class CSigAnalysisDetailDialog : public QDialog, public CSigAnalysisDisplay {
    Q_OBJECT
public:
    // help: what the Help button opens (none: it stands disabled).
    explicit CSigAnalysisDetailDialog(QWidget* parent = nullptr, foundation::HelpService* help = nullptr);
    ~CSigAnalysisDetailDialog() override;

    void SetDisplayMode(int mode) { m_mode = mode; }
    void SetTopRow(int row) { m_topRow = row; }
    int TopRow() const { return m_topRow; }
    CSigAnalysisEquityDisplay& Equity() { return *m_equity; }
    QPushButton* ToggleButton() const { return m_toggle; }

    // Builds the grid, the title and the placement (the dialog's initialisation).
    void Initialize();
    void OnToggleMaximize();
    void OnCopyToClipboard();
    // "Close Window": stores the placement and the top row.
    void OnCloseWindow();

    // The stored placement text read back as a rectangle moved onto a visible screen; nothing for
    // "MAX" or an empty text.
    static std::optional<QRect> StoredRectangle(const std::string& setting, const QRect& visibleArea);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<CSigAnalysisEquityDisplay> m_equity;
    QPushButton* m_copy;
    QPushButton* m_toggle;
    QPushButton* m_close;
    QPushButton* m_help;
    int m_mode = 0;
    int m_topRow = 0;
    bool m_initialized = false;
};

} // namespace dialogs
