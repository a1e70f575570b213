#pragma once

#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/correlation/CorrPage.h"
#include "dialogs/trading/TradeControls.h"
#include "dialogs/trading/TradingContext.h"

#include <memory>

class QComboBox;
class QLabel;

namespace dialogs {

class PortfolioDateRangeStorage;

// "Analysis Options": the range to analyse and the portion of it, the direction, the analysed
// field's preprocessing, the prediction samples in advance and the range of lags.
class CCorrOptionsPage : public CCorrPage, public CDateRangeHandler {
public:
    enum PreprocessingItem { kPercentChangeItem = 0, kChangeItem = 1, kNoneItem = 2 };

    explicit CCorrOptionsPage(const TradingContext& context);
    ~CCorrOptionsPage() override;

    std::string FormatTitle() const override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnWizardFinish() override;
    bool OnApply() override;

    QComboBox* AnalysisType() const { return m_analysisType; }
    QComboBox* FieldPreprocessing() const { return m_preprocessing; }
    const StepEdit& LagFrom() const { return m_lagFrom; }
    const StepEdit& LagTo() const { return m_lagTo; }
    const StepEdit& Portion() const { return m_portion; }
    const StepEdit& Samples() const { return m_samples; }
    QLabel* FieldName() const { return m_fieldName; }

    void OnLagFromLeft();
    void OnLagToLeft();
    void OnPortionLeft();
    void OnSamplesLeft();
    void OnPreprocessingChange();
    void OnAnalysisTypeChange();

private:
    void CommitRange();
    void StepValue(const StepEdit& edit, int delta, int low, int high);

    std::unique_ptr<PortfolioDateRangeStorage> m_storage;
    StepEdit m_lagFrom;
    StepEdit m_lagTo;
    StepEdit m_portion;
    StepEdit m_samples;
    QComboBox* m_analysisType = nullptr;
    QComboBox* m_preprocessing = nullptr;
    QLabel* m_fieldName = nullptr;
    bool m_loading = false;
};

} // namespace dialogs
