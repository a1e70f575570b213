/*
 * Hands a page the sheet and its working record; Attach must come before Dialogs, while
 * GetDatabase answers null without a sheet.
 */
#include "dialogs/trading/TradePage.h"

#include "dialogs/trading/TradePropertiesDialog.h"

namespace dialogs {

void CTradePage::Attach(CUDBTradingStyleData* style, CTradePropertiesDialog* sheet)
{
    m_style = style;
    m_tradeSheet = sheet;
}

CUDBDatabase* CTradePage::GetDatabase() const
{
    return m_tradeSheet ? m_tradeSheet->GetDatabase() : nullptr;
}

DialogServices& CTradePage::Dialogs() const
{
    return m_tradeSheet->Dialogs();
}

} // namespace dialogs
