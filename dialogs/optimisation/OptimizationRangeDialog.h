#pragma once

#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/optimisation/OptimisationContext.h"

#include <QDialog>

#include <memory>

class CFieldEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogs {

class NumberEntry;
class PortfolioDateRangeStorage;

// "Modify Optimization Range": the date range of one field's training or optimisation and its
// division into training, cross-validation and testing sets, with the approximate number of bars
// in each. Every change goes into the field edit at once; the dialog closes with "Done".
class COptimizationRangeDialog : public QDialog, public CDateRangeHandler {
public:
    COptimizationRangeDialog(CFieldEdit& edit, const OptimisationContext& context, QWidget* parent = nullptr);
    ~COptimizationRangeDialog() override;

    // Set by openers before the run.
    bool RangeReadOnly = false;
    bool SkipModelUpdateQuestion = false;

    struct Widgets {
        QLineEdit* training = nullptr;
        QCheckBox* crossValCheck = nullptr;
        NumberEntry* crossVal = nullptr;
        QCheckBox* testingCheck = nullptr;
        NumberEntry* testing = nullptr;
        QLabel* trainingSize = nullptr;
        QLabel* crossValSize = nullptr;
        QLabel* testingSize = nullptr;
        QComboBox* ordering = nullptr;
        QPushButton* video = nullptr;
        QPushButton* help = nullptr;
    };
    const Widgets& GetWidgets() const { return m_widgets; }

    // The handler's range changed: it goes into the field edit, and the division is shown again.
    void UpdateControls() override;
    void RefreshDivisionControls();
    // The approximate sizes of the three sets for the range the pickers show, while a change of
    // a picker is still being made as well.
    void RefreshSizes();
    // The help dialog's context of the video button and the help topic of the Help button.
    static constexpr const char* kVideoContext = "OptimizationRange";
    static constexpr long kHelpTopic = 0x20000 + 632;
    void OnPercentCheck(bool crossValidation);
    void OnPercentLeave(bool crossValidation);
    void OnPercentStep(bool crossValidation, int delta);
    void OnOrderingChange(int item);
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Initialize();
    void SetPercent(bool crossValidation, int percent);

    CFieldEdit& m_edit;
    OptimisationContext m_context;
    // The bars behind a size in Bars, and the data limits, read from the portfolio.
    std::unique_ptr<PortfolioDateRangeStorage> m_storage;
    bool m_initialized = false;
    Widgets m_widgets;
};

} // namespace dialogs
