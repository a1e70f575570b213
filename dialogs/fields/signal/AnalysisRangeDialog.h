#pragma once

#include "database/portfolio/values/UDBTradingUsageDateInfo.h"
#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/trading/TradingContext.h"

#include <QDialog>

#include <memory>

class CFieldEdit;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace dialogs {

class PortfolioDateRangeStorage;

// "Custom Analysis Range": the analysis range of a signal-analysis field as a range of fixed
// length that moves with the data, a range from the start of the most recent period, or fixed
// dates. The caller reads Range() after OK; the field edit is only read.
class CAnalysisRangeDialog : public QDialog, public CDateRangeHandler {
public:
    enum class Mode { FixedLength, PeriodStart, FixedDates };

    CAnalysisRangeDialog(QWidget* parent, CFieldEdit& edit, const TradingContext& context);
    ~CAnalysisRangeDialog() override;

    // The field whose optimisation range "Copy Optimization Range from Field..." preselects.
    void SetCopyField(long fieldId) { m_fieldId = fieldId; }
    const CUDBTradingUsageDateInfo& Range() const { return m_range; }

    Mode CurrentMode() const { return m_mode; }
    void SetMode(Mode mode);
    // The up-down arrows: one up or down, never below 1.
    void OnNumberStep(int delta);
    void accept() override;

    QRadioButton* FixedLengthRadio() const { return m_fixedLength; }
    QRadioButton* PeriodStartRadio() const { return m_periodStart; }
    QRadioButton* FixedDatesRadio() const { return m_fixedDates; }
    QSpinBox* NumberEdit() const { return m_number; }
    QComboBox* UnitCombo() const { return m_units; }
    QComboBox* PeriodCombo() const { return m_periods; }

private:
    void Initialize();
    void UpdateModeControls();

    CFieldEdit& m_edit;
    TradingContext m_context;
    std::unique_ptr<PortfolioDateRangeStorage> m_storage;
    CUDBTradingUsageDateInfo m_range;
    Mode m_mode = Mode::FixedLength;
    QRadioButton* m_fixedLength = nullptr;
    QRadioButton* m_periodStart = nullptr;
    QRadioButton* m_fixedDates = nullptr;
    QGroupBox* m_lengthBox = nullptr;
    QGroupBox* m_periodBox = nullptr;
    QGroupBox* m_datesBox = nullptr;
    QSpinBox* m_number = nullptr;
    QComboBox* m_units = nullptr;
    QLabel* m_lengthExample = nullptr;
    QComboBox* m_periods = nullptr;
    QLabel* m_periodExample = nullptr;
};

} // namespace dialogs
