#pragma once

// moc cannot parse the standard headers the date class brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include "dialogs/common/daterange/DateRangeHandler.h"
#endif
#include "dialogs/import/ImportSheet.h"

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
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
// the choices are remembered in the portfolio for the next download. The range is edited as an
// amount of data and its unit, or by its dates, through the date-range controls; the amount and
// unit are remembered for each periodicity.
class CImportSourcePage : public CImportPage, public CDateRangeHandler {
    Q_OBJECT
public:
    CImportSourcePage();
    ~CImportSourcePage() override;

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;

    void FillDataSources();
    void OnDataSourceChanged();
    void FillPeriodicities();
    void OnPeriodicityChanged();
    void UpdateAmountAndNotes();

    // The day the first activation counts the download's range back from (today by default).
    void SetToday(const foundation::DateTime& today) { m_today = today; }

    long DataSourceType() const { return m_type; }
    long Periodicity() const { return m_periodicity; }
    QComboBox* SourceCombo() const { return m_sources; }
    QPushButton* DataSourcesButton() const { return m_dataSources; }
    QComboBox* PeriodCombo() const { return m_periods; }
    QSpinBox* BarSizeSpin() const { return m_barSize; }
    QDateEdit* StartEdit() const { return GetControls().startDate; }
    QDateEdit* EndEdit() const { return GetControls().endDate; }
    QLineEdit* AmountEdit() const { return GetControls().sizeEdit; }
    QComboBox* UnitCombo() const { return GetControls().unitCombo; }
    QCheckBox* StreamingBox() const { return m_streaming; }
    QLabel* NoteLabel() const { return m_note; }

private:
    // The remembered amount and unit of the current periodicity, or its defaults.
    void StoredAmount(double& amount, int& unit) const;

    std::optional<foundation::DateTime> m_today;
    long m_type = 0;
    long m_sourceFlags = 0;
    long m_periodicity = 0;
    bool m_alreadyDisplayed = false;
    bool m_brokerWarned = false;
    QComboBox* m_sources = nullptr;
    QPushButton* m_dataSources = nullptr;
    QComboBox* m_periods = nullptr;
    QLabel* m_barSizeLabel = nullptr;
    QSpinBox* m_barSize = nullptr;
    QLabel* m_note = nullptr;
    QCheckBox* m_streaming = nullptr;
};

} // namespace dialogs
