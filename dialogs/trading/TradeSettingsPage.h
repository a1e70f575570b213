#pragma once

#include "dialogs/trading/TradeControls.h"
#include "dialogs/trading/TradePage.h"

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace dialogs {

// "General Settings": the style's name, market type, account and broker settings. Its apply is
// where the whole style is checked and stored when the user presses OK.
class CTradeSettingsPage : public CTradePage {
public:
    struct Controls {
        QLineEdit* name = nullptr;
        QLabel* nameLabel = nullptr;
        QComboBox* marketType = nullptr;
        QLabel* marketLabel = nullptr;
        QComboBox* tradingUnits = nullptr;
        NumberEntry* lotSize = nullptr;
        QLabel* lotLabel = nullptr;
        QLabel* lotUnit = nullptr;
        QComboBox* commissionType = nullptr;
        NumberEntry* commission = nullptr;
        QLabel* commissionLabel = nullptr;
        QLabel* perTrade = nullptr;
        NumberEntry* percentage = nullptr;
        QLabel* percentageLabel = nullptr;
        QLabel* percentSign = nullptr;
        NumberEntry* leverage = nullptr;
        QLabel* leverageLabel = nullptr;
        QLabel* toOne = nullptr;
        NumberEntry* account = nullptr;
        QComboBox* tradeTypes = nullptr;
        QComboBox* positionSizing = nullptr;
        NumberEntry* positionSize = nullptr;
        QLabel* positionDollar = nullptr;
        QLabel* positionUnit = nullptr;
    };
    // The commission as the page reads it.
    struct Commission {
        double amount = 0;
        double percent = 0;
        bool perLot = false;
    };

    CTradeSettingsPage();

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;

    const Controls& GetControls() const { return m_controls; }
    short CurrentMarketType() const { return m_marketType; }

    void FillCombos();
    void UpdateControls(bool refill);
    void LoadControls();
    void SaveControls();
    double GetLotSize() const;
    void SetTradingUnits(double lotSize);
    Commission GetCommission() const;
    void SetCommission(const CUDBTradingStyleData& style);
    std::int32_t GetTradeTypes() const;
    void SetTradeTypes(std::int32_t flags);
    std::int32_t GetPositionSizing(double& size) const;
    void SetPositionSizing(std::int32_t flags, double size);
    void OnSelChangeMarketType();

private:
    std::string UnitWord() const;
    std::string UnitText() const;
    // The OnApply checks of a shared or default style that may turn it into a new one; false stays.
    bool CheckProtectedAndInUse();

    Controls m_controls;
    std::string m_initialName;
    short m_firstMarketCode = 1;
    short m_marketType = 1;
    bool m_initialised = false;
    bool m_loading = false;
};

} // namespace dialogs
