#pragma once

#include "dialogs/common/options/OptionsServices.h"
#include "dialogs/common/options/OptionsSheet.h"
#include "foundation/time/Period.h"

#include <array>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace dialogs {

class NumberEntry;

// "General": start-up, restoring views, the portfolio view's format, and the information panels.
class COptionsGeneralPage : public COptionsPage {
public:
    explicit COptionsGeneralPage(COptionsSheet& sheet);
    bool OnSetActive() override;
    bool OnApply() override;
    void OnHideAllPanels();
    void OnRestoreHiddenPanels();

    struct Controls {
        QRadioButton* welcome = nullptr;
        QRadioButton* splashOnly = nullptr;
        QRadioButton* restoreNever = nullptr;
        QRadioButton* restoreAsk = nullptr;
        QRadioButton* restoreAlways = nullptr;
        QComboBox* portfolioFormat = nullptr;
        QRadioButton* exchangeTime = nullptr;
        QRadioButton* localTime = nullptr;
        QPushButton* hidePanels = nullptr;
        QPushButton* restorePanels = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

private:
    Controls m_controls;
    int m_formatAtActivation = 0;
};

// "Charting": chart display options and, per periodicity, how much data a new chart loads and
// shows. The view sizes edited are kept per periodicity until OK.
class COptionsChartPage : public COptionsPage {
public:
    // One pending view-size edit.
    struct ChartRangeUpdate {
        foundation::PeriodicityCode code = 0;
        long dataLength = 0; // -1: all available data
        int dataUnit = 0;
        long displayLength = 0;
        int displayUnit = 0;
    };

    explicit COptionsChartPage(COptionsSheet& sheet);
    bool OnSetActive() override;
    bool OnApply() override;

    // The periodicity code the controls show.
    foundation::PeriodicityCode CurrentCode() const;
    void LoadValues();
    void Record();
    const std::vector<ChartRangeUpdate>& Pending() const { return m_pending; }

    struct Controls {
        QCheckBox* lineHorizontal = nullptr;
        QCheckBox* lineVertical = nullptr;
        QCheckBox* axisRight = nullptr;
        std::array<QRadioButton*, 4> mainChart{}; // in the order of the stored values 0-3
        QCheckBox* volume = nullptr;
        QCheckBox* secondary = nullptr;
        QComboBox* periodicity = nullptr;
        NumberEntry* barSize = nullptr;
        QToolButton* barSizeUp = nullptr;
        QToolButton* barSizeDown = nullptr;
        QLabel* barSizeLabel = nullptr;
        QLabel* minutesLabel = nullptr;
        QRadioButton* useLast = nullptr;
        QRadioButton* useAll = nullptr;
        NumberEntry* dataLength = nullptr;
        QToolButton* dataUp = nullptr;
        QToolButton* dataDown = nullptr;
        QComboBox* dataUnit = nullptr;
        NumberEntry* displayLength = nullptr;
        QToolButton* displayUp = nullptr;
        QToolButton* displayDown = nullptr;
        QComboBox* displayUnit = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

private:
    void Step(NumberEntry* edit, int delta);
    void FillUnits(QComboBox* combo, bool intraday);
    int UnitOfIndex(int index) const;
    int IndexOfUnit(int unit) const;
    void EnableDataControls();

    Controls m_controls;
    std::vector<ChartRangeUpdate> m_pending;
    bool m_visited = false;
    bool m_loading = false; // set while the page writes its own controls
};

// "Field Creation": the settings dialogs of new fields' defaults.
class COptionsFieldsPage : public COptionsPage {
public:
    explicit COptionsFieldsPage(COptionsSheet& sheet);
    QPushButton* Button(DefaultsDialog which) const { return m_buttons[static_cast<size_t>(which)]; }

private:
    std::array<QPushButton*, 4> m_buttons{};
};

// "Sounds": the file each of the five events plays, with "Play", "Browse..." and "Restore
// Defaults...". Nothing is stored before OK.
class COptionsSoundsPage : public COptionsPage {
public:
    static constexpr int kEventCount = 5;

    explicit COptionsSoundsPage(COptionsSheet& sheet);
    bool OnSetActive() override;
    bool OnApply() override;

    // How the grid writes a file: "(None)", "(Default) <name>" for a shipped sound, else the path.
    std::string DisplayForm(const std::string& file) const;
    void RefreshRow(int row);
    // A choice in the file column of a row.
    void OnChoice(int row, const std::string& text);
    void OnPlay();
    void OnBrowse();
    void OnRestoreDefaults();
    const std::string& PendingFile(int event) const { return m_pending[static_cast<size_t>(event)]; }
    QTableWidget* Grid() const { return m_grid; }
    QComboBox* Choices(int row) const;

private:
    int SelectedEvent() const;

    QTableWidget* m_grid = nullptr;
    std::array<std::string, kEventCount> m_pending;
    bool m_built = false;
    bool m_refreshing = false;
};

} // namespace dialogs
