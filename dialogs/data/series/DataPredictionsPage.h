#pragma once

#include "dialogs/data/DataGroupPage.h"

#include <functional>

class QComboBox;
class QPushButton;
namespace foundation {
class DateTime;
}

namespace dialogs {

class CDataPredictionsGrid;

// "Predictions": the prediction fields of the series with their quality over a chosen part of the
// data, grouped and sorted as the user last chose; buttons create, modify, analyse and retrain.
// It keeps no edits of its own.
class CDataPredictionsPage : public CDataGroupPage {
    Q_OBJECT
public:
    // Shows the custom range dialog preset with the range; true after OK with the chosen range
    // (zero ends: open).
    using RangeChooser = std::function<bool(foundation::DateTime& start, foundation::DateTime& end)>;

    explicit CDataPredictionsPage(DataDialogHost& host);

    void Attach(CDataGroupSheet* sheet, long dataId, long groupId) override;
    void Refresh() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    void OnFieldChanged(long fieldId, unsigned flags);
    void ApplyPendingUpdates();
    void UpdateButtons(int count, bool headerIncluded);

    void OnNew();
    void OnModify(bool onAnalysis);
    void OnRetrain();
    void OnCustomRange();
    void SetRangeChooser(RangeChooser chooser) { m_rangeChooser = std::move(chooser); }

    CDataPredictionsGrid& Grid() const { return *m_grid; }
    QComboBox* GroupByList() const { return m_groupBy; }
    QComboBox* AnalyzeList() const { return m_analyze; }
    QPushButton* NewButton() const { return m_new; }
    QPushButton* ModifyButton() const { return m_modify; }
    QPushButton* AnalyzeButton() const { return m_analyzeButton; }
    QPushButton* RetrainButton() const { return m_retrain; }

private:
    bool RunCustomRangeDialog(foundation::DateTime& start, foundation::DateTime& end);

    CDataPredictionsGrid* m_grid = nullptr;
    QComboBox* m_groupBy = nullptr;
    QComboBox* m_analyze = nullptr;
    QPushButton* m_customRange = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_analyzeButton = nullptr;
    QPushButton* m_retrain = nullptr;
    RangeChooser m_rangeChooser;
    bool m_initialised = false;
};

} // namespace dialogs
