#pragma once

#include "dialogs/import/ImportSheet.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QSpinBox;

namespace dialogs {

// A "Data Sources" row that can serve downloads now: not the Solution Service, with end-of-day
// or intraday downloads, configured and with its client installed.
struct UsableDataSource {
    long id = 0;
    std::string name;
    long flags = 0;
};
std::vector<UsableDataSource> ReadUsableDataSources(CUDBDatabase* database, ImportWizardServices& services);

// The download's data source, periodicity (with the bar size of intraday data) and date range;
// the choices are remembered in the portfolio for the next download.
class CImportSourcePage : public CImportPage {
    Q_OBJECT
public:
    CImportSourcePage();

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;

    void FillDataSources();
    void OnDataSourceChanged();
    void FillPeriodicities();
    void OnPeriodicityChanged();
    void UpdateAmountAndNotes();

    long DataSourceType() const { return m_type; }
    long Periodicity() const { return m_periodicity; }
    QComboBox* SourceCombo() const { return m_sources; }
    QComboBox* PeriodCombo() const { return m_periods; }
    QSpinBox* BarSizeSpin() const { return m_barSize; }
    QDateEdit* StartEdit() const { return m_start; }
    QDateEdit* EndEdit() const { return m_end; }
    QCheckBox* StreamingBox() const { return m_streaming; }
    QLabel* NoteLabel() const { return m_note; }

private:
    long m_type = 0;
    long m_flags = 0;
    long m_periodicity = 0;
    bool m_alreadyDisplayed = false;
    bool m_brokerWarned = false;
    QComboBox* m_sources = nullptr;
    QComboBox* m_periods = nullptr;
    QLabel* m_barSizeLabel = nullptr;
    QSpinBox* m_barSize = nullptr;
    QDateEdit* m_start = nullptr;
    QDateEdit* m_end = nullptr;
    QLabel* m_note = nullptr;
    QCheckBox* m_streaming = nullptr;
};

} // namespace dialogs
