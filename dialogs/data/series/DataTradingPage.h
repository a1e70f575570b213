#pragma once

#include "database/portfolio/values/UDBDataTradingData.h"
#include "dialogs/data/DataGroupPage.h"

#include <cstdint>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace dialogs {
class NumberEntry;
}
class QPushButton;

namespace dialogs {

// "Trading Settings" of a series: market type, exchange and what simulated trading needs of a
// FOREX pair (pip size, spread, which currency is the user's) or a futures contract (tick size and
// value, margins). Kept until "Apply Changes"; fields computed with other settings can be
// recalculated from here.
class CDataTradingPage : public CDataGroupPage {
    Q_OBJECT
public:
    // The edits a spin steps.
    enum Value { kPipSize, kSpread, kTickSize, kTickValue, kInitialMargin, kMaintenanceMargin, kValueCount };

    explicit CDataTradingPage(DataDialogHost& host);

    bool OnSetActive() override;
    bool HasPendingChanges() const override { return m_settingsChanged || m_exchangeChanged; }
    bool SaveChanges() override;

    void ReadControls();
    void StepValue(Value value, bool up);
    void OnMarketTypeChanged();
    void OnRecalculateFields();

    QComboBox* MarketTypeList() const { return m_marketType; }
    QComboBox* ExchangeList() const { return m_exchange; }
    QComboBox* LocalizationList() const { return m_localization; }
    QLineEdit* Edit(Value value) const;
    QLabel* PipText() const { return m_pipText; }
    QPushButton* ApplyButton() const { return m_apply; }
    QPushButton* RecalculateButton() const { return m_recalculate; }
    QGroupBox* ForexBox() const { return m_forex; }
    QGroupBox* FuturesBox() const { return m_futures; }
    const CUDBDataTradingData& Working() const { return m_working; }

private:
    void ShowValues(CUDBDatabase* database);
    void UpdateControls();
    void UpdatePipText();

    CUDBDataTradingData m_stored;
    CUDBDataTradingData m_working;
    std::string m_name;
    std::string m_ticker;
    long m_sourceId = 0;
    std::int32_t m_periodFlags = 0;
    long m_storedExchange = 0;
    long m_exchangeId = 0;
    int m_firstMarketType = 0;
    bool m_settingsChanged = false;
    bool m_exchangeChanged = false;
    bool m_initialised = false;
    bool m_filling = false;

    QComboBox* m_marketType = nullptr;
    QComboBox* m_exchange = nullptr;
    QComboBox* m_localization = nullptr;
    NumberEntry* m_edits[kValueCount] = {};
    QLabel* m_pipText = nullptr;
    QGroupBox* m_forex = nullptr;
    QGroupBox* m_futures = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_recalculate = nullptr;
};

} // namespace dialogs
