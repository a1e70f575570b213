#pragma once

#include "database/portfolio/DefaultOptimizationRanges.h"
#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/optimisation/OptimisationContext.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class NumberEntry;

// The texts of the ordering combo of a range division: six items whose index is the order of the
// training, cross-validation and testing sets; fewer sets merge the texts.
std::vector<std::string> DataSetOrderTexts(bool crossValidation, bool testing);

// One periodicity's range as the defaults dialog holds it until OK.
struct CDefaultRangeForPeriodicity {
    foundation::PeriodicityCode code = 0;
    database::DefaultOptimizationRange range;
};

// "Modify Default Range": for each periodicity, the default range and its division into training,
// cross-validation and testing sets that new fields receive, for predictions' training or for
// signal optimisation (the mode). Every periodicity shown is kept in a list and written on OK.
class COptimizationDefaultRangeDialog : public QDialog, public CDateRangeHandler {
public:
    COptimizationDefaultRangeDialog(std::int32_t mode, const OptimisationContext& context, QWidget* parent = nullptr);
    ~COptimizationDefaultRangeDialog() override;

    struct Widgets {
        QComboBox* periodicity = nullptr;
        QLabel* barSizeLabel = nullptr;
        NumberEntry* barSize = nullptr;
        QLabel* minutesLabel = nullptr;
        QLineEdit* training = nullptr;
        QCheckBox* crossValCheck = nullptr;
        NumberEntry* crossVal = nullptr;
        QCheckBox* testingCheck = nullptr;
        NumberEntry* testing = nullptr;
        QComboBox* ordering = nullptr;
        QPushButton* restore = nullptr;
    };
    const Widgets& GetWidgets() const { return m_widgets; }
    foundation::PeriodicityCode ShownCode() const { return m_code; }

    void OnPeriodicityChange();
    void OnRestoreDefaults();
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void Initialize();
    void LoadPeriodicityRange(bool restore);
    void StoreShownRange();
    void RefreshPercentControls();
    void OnPercentCheck(bool crossValidation);
    void OnPercentLeave(bool crossValidation);
    void OnPercentStep(bool crossValidation, int delta);
    void OnBarSizeLeave();
    void OnBarSizeStep(int delta);
    CDefaultRangeForPeriodicity* FindElement(foundation::PeriodicityCode code);

    std::int32_t m_mode;
    OptimisationContext m_context;
    std::unique_ptr<database::PortfolioHold> m_hold;
    std::vector<CDefaultRangeForPeriodicity> m_list;
    foundation::PeriodicityCode m_code = foundation::kPeriodDaily;
    database::DefaultOptimizationRange m_shown;
    // "Restore Defaults for all periodicities" answered Yes: this mode's stored rows go on OK.
    bool m_deleteStoredOnOk = false;
    bool m_initialized = false;
    Widgets m_widgets;
};

} // namespace dialogs
