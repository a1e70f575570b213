#pragma once

#include "dialogs/data/DataGroupPage.h"
// moc cannot read the standard library's concepts that the date header brings in.
#ifndef Q_MOC_RUN
#include "foundation/SeriesNotice.h"
#endif

#include <cstdint>

class QLabel;
class QPushButton;

namespace dialogs {

class CDataSignalsGrid;

// "Entry/Exit Signals": the signals grid of the series under a line naming the analysed dates,
// with buttons to create, modify and analyse signals and to make one the series' primary or
// secondary signal. Background changes of its signal fields reach the grid at the next
// ApplyPendingUpdates.
class CDataSignalsPage : public CDataGroupPage {
    Q_OBJECT
public:
    explicit CDataSignalsPage(DataDialogHost& host);

    void Attach(CDataGroupSheet* sheet, long dataId, long groupId) override;
    void Refresh() override;
    bool OnSetActive() override;

    // From the grid whenever its current row or selection changes.
    void SetButtonStates(bool fieldRow, bool canSetPrimary, bool isPrimary, bool canSetSecondary, bool isSecondary,
                         int selectedRows);

    void OnSeriesChanged(const foundation::SeriesNotice& notice);
    void OnFieldChanged(long fieldId, unsigned flags);
    void ApplyPendingUpdates();

    void OnNewSignal();
    void OnChangeOptions();
    void UpdateOverview();

    CDataSignalsGrid& Grid() const { return *m_grid; }
    QLabel* Overview() const { return m_overview; }
    QPushButton* NewButton() const { return m_new; }
    QPushButton* ModifyButton() const { return m_modify; }
    QPushButton* AnalyzeButton() const { return m_analyze; }
    QPushButton* PrimaryButton() const { return m_primary; }
    QPushButton* SecondaryButton() const { return m_secondary; }
    QPushButton* ChangeButton() const { return m_change; }

private:
    CDataSignalsGrid* m_grid = nullptr;
    QLabel* m_overview = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_analyze = nullptr;
    QPushButton* m_primary = nullptr;
    QPushButton* m_secondary = nullptr;
    QPushButton* m_video = nullptr;
    std::int32_t m_periodFlags = 0;
    bool m_initialised = false;
};

} // namespace dialogs
