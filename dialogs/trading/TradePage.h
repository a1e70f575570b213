#pragma once

#include "dialogs/sheet/PropertyPage.h"

class CUDBDatabase;
class CUDBTradingStyleData;

namespace dialogs {

class CTradePropertiesDialog;
class DialogServices;

// The base of the trading-style sheet's pages: the sheet's working record, which a page reads when
// it becomes active and writes back when it is left, and the sheet's portfolio.
class CTradePage : public PropertyPage {
public:
    explicit CTradePage(const QString& title) : PropertyPage(title) {}

    void Attach(CUDBTradingStyleData* style, CTradePropertiesDialog* sheet);
    // The sheet's portfolio; null without a sheet or when none could be had.
    CUDBDatabase* GetDatabase() const;

protected:
    CUDBTradingStyleData& Style() const { return *m_style; }
    CTradePropertiesDialog* TradeSheet() const { return m_tradeSheet; }
    DialogServices& Dialogs() const;

private:
    CUDBTradingStyleData* m_style = nullptr;        // owned by the sheet
    CTradePropertiesDialog* m_tradeSheet = nullptr; // the owning sheet
};

} // namespace dialogs
