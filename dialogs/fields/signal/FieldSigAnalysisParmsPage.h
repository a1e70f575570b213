#pragma once

#include "database/portfolio/values/UDBTradingUsageDateInfo.h"
#include "dialogs/fields/FieldPage.h"
#include "dialogs/trading/TradingContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace dialogs {

class CCustomAnalysisDialog;

// The page of a signal-analysis field: the signal to simulate, its trading style (shared or the
// field's own), the analysis range and the statistics to create, one output each. The modify
// sheet's "Analysis Parameters" tab and the first and finishing page of the wizard's
// signal-analysis branch.
class CFieldSigAnalysisParmsPage : public CFieldPage {
public:
    explicit CFieldSigAnalysisParmsPage(const FieldContext& context, QWidget* parent = nullptr);
    ~CFieldSigAnalysisParmsPage() override;

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnWizardFinish() override;
    void SetWizardTitle() override;

    void FillSignalList();
    void FillStyleList();
    void FillRangeList();
    int ApplyRangeSelection();
    void FillAnalysisList();
    void AddAnalysisOutput(std::uint32_t code);
    void RefreshAnalysisOutputs(bool selectNewest, bool rename);
    void UpdateControlStates();
    // Says when the field's range begins before the data, so that no values will come.
    void UpdateRangeNote();
    bool ValidateSettings();

    void OnSignalChange();
    void OnStyleChange();
    void OnOverrideStyle();
    void OnStyleSettings();
    void OnEditStyles();
    void OnUseOriginalSettings();
    void OnRangeChange();
    void OnCustomRange();
    void OnAddSelection();
    void OnAddCustom();
    void OnRemoveSelection();
    void OnCopyAnalysis();

    // Tests run the custom-statistic dialog and the analysis-field chooser through these (none:
    // the real dialogs through the context's runModal).
    std::function<int(CCustomAnalysisDialog&)> runCustom;
    std::function<long()> chooseAnalysisField;

    QComboBox* SignalCombo() const { return m_signal; }
    QComboBox* StyleCombo() const { return m_style; }
    QComboBox* RangeCombo() const { return m_range; }
    QListWidget* StatisticsList() const { return m_statistics; }
    QListWidget* OutputsList() const { return m_outputs; }
    QCheckBox* OverrideBox() const { return m_override; }
    QCheckBox* UseOriginalBox() const { return m_useOriginal; }
    QPushButton* StyleSettingsButton() const { return m_styleSettings; }
    QPushButton* CustomRangeButton() const { return m_customRange; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* CopyButton() const { return m_copy; }
    QLabel* RangeNote() const { return m_rangeNote; }

private:
    void AddRangeEntry(const CUDBTradingUsageDateInfo& current, int& match, const std::string& text, short units,
                       short offset, const foundation::DateTime& start, const foundation::DateTime& end);

    TradingContext m_trading;
    QComboBox* m_signal;
    QComboBox* m_style;
    QPushButton* m_editStyles;
    QCheckBox* m_useOriginal;
    QCheckBox* m_override;
    QPushButton* m_styleSettings;
    QComboBox* m_range;
    QPushButton* m_customRange;
    QLabel* m_rangeNote = nullptr;
    QListWidget* m_statistics;
    QPushButton* m_addSelection;
    QPushButton* m_addCustom;
    QListWidget* m_outputs;
    QPushButton* m_copy;
    QPushButton* m_remove;

    // The records behind the range entries (all but "Create custom range..."), owned.
    std::vector<std::unique_ptr<CUDBTradingUsageDateInfo>> m_ranges;
    bool m_askBeforeRenaming = false;
    bool m_renameOutputs = true;
    bool m_currentPriceNoteShown = false;
    bool m_filling = false; // set while the page fills its own lists
};

} // namespace dialogs
