#pragma once

#include "dialogs/analysis/signal/EquityGridModel.h"

#include <QObject>
#include <QString>

#include <vector>

class QHBoxLayout;
class QPushButton;
class QTableView;
class QTimer;
class QWidget;

namespace foundation {
class ProgressService;
}

namespace dialogs {

class CSigAnalysisDisplay;

// The bar-by-bar ("Analysis By Bar") or trade-by-trade ("Analysis By Trade") equity grid of a
// signal analysis: named column groups opened and closed by buttons, rows filled in the
// background of the user interface by a timer, and a copy of the loaded rows.
class CSigAnalysisEquityDisplay : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowsPerTick = 1000;
    static constexpr int kTickMilliseconds = 10;

    // The grid widget is made as a child of owner; the host places it. display is the host's
    // access to the analysis (borrowed).
    CSigAnalysisEquityDisplay(QWidget* owner, CSigAnalysisDisplay& display, foundation::ProgressService* progress);
    ~CSigAnalysisEquityDisplay() override;

    QWidget* Widget() const { return m_widget; }
    QTableView* View() const { return m_view; }
    EquityGridModel& Model() { return m_model; }

    void SetDisplayMode(int mode) { m_mode = mode; }
    int DisplayMode() const { return m_mode; }
    void BuildBarGrid();
    void BuildTradeGrid();
    // One fill step (the timer's tick).
    void OnFillTimer();
    bool IsFilling() const;
    void StopFill();
    void ResumeFill();
    // Runs the fill to its end at once.
    void FinishFillNow();
    // Toggles the group whose button or "Click to View" heading was clicked.
    void OnGroupButtonClicked(int row, int column);
    void SetGroupExpanded(int group, bool open);
    bool IsGroupOpen(int group) const { return m_groups[static_cast<std::size_t>(group - 1)].open; }
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    QString GroupName(int group) const { return m_groups[static_cast<std::size_t>(group - 1)].name; }
    int GroupFirstColumn(int group) const { return m_groups[static_cast<std::size_t>(group - 1)].first; }
    // The headings and loaded rows onto the clipboard; the text copied.
    QString CopyToClipboard();
    int TopRow() const;
    void ScrollToRow(int row);

private:
    struct Group {
        int first = 0;
        QString name;
        bool open = false;
        QPushButton* button = nullptr;
    };
    void prepare(int mode, std::vector<EquityGridModel::Column> columns);
    void defineGroups(const std::vector<std::pair<int, QString>>& groups);
    int groupOf(int column) const;
    void startFill();
    void finishFill(bool aborted);
    int endColumn() const { return m_mode == 1 ? 34 : 61; }

    QWidget* m_owner;
    CSigAnalysisDisplay& m_display;
    foundation::ProgressService* m_progress;
    QWidget* m_widget = nullptr;
    QHBoxLayout* m_groupBar = nullptr;
    QTableView* m_view = nullptr;
    QTimer* m_timer = nullptr;
    EquityGridModel m_model;
    int m_mode = 1;
    std::vector<Group> m_groups;
    bool m_inStep = false;
    bool m_fillPending = false; // a fill was under way when it stopped
};

} // namespace dialogs
