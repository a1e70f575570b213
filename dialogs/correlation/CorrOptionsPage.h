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
    NumberEntry* LagFrom() const { return m_lagFrom; }
    NumberEntry* LagTo() const { return m_lagTo; }
    NumberEntry* Portion() const { return m_portion; }
    NumberEntry* Samples() const { return m_samples; }
    QLabel* FieldName() const { return m_fieldName; }

    void OnLagFromLeft();
    void OnLagToLeft();
    void OnPortionLeft();
    void OnSamplesLeft();
    void OnPreprocessingChange();
    void OnAnalysisTypeChange();

private:
    // The handler's range into the working settings; false when a typed size is refused.
    [[nodiscard]] bool CommitRange();
    void StepValue(NumberEntry* edit, int delta, int low, int high);

    std::unique_ptr<PortfolioDateRangeStorage> m_storage;
    NumberEntry* m_lagFrom = nullptr;
    NumberEntry* m_lagTo = nullptr;
    NumberEntry* m_portion = nullptr;
    NumberEntry* m_samples = nullptr;
    QComboBox* m_analysisType = nullptr;
    QComboBox* m_preprocessing = nullptr;
    QLabel* m_fieldName = nullptr;
    bool m_loading = false;
};

} // namespace dialogs
