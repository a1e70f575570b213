/*
 * Gives a signal-analysis window its figures by asking the tab sheet it was attached to. The
 * getters for the simulator and the two lists first have the sheet load its analysis, so any of
 * them may be the first call. Without a sheet the pointers are null, the period flags zero and the
 * currency empty.
 */
#include "dialogs/analysis/signal/SigAnalysisDisplay.h"

#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "foundation/time/Period.h"

namespace dialogs {

const CTradeSimulator* CSigAnalysisDisplay::GetSimulator() const
{
    if (!m_sheet)
        return nullptr;
    m_sheet->EnsureAnalysisLoaded();
    return &m_sheet->Simulator();
}

const CEquityByBarDataPtrList* CSigAnalysisDisplay::GetEquityByBarList() const
{
    if (!m_sheet)
        return nullptr;
    m_sheet->EnsureAnalysisLoaded();
    return m_sheet->BarList();
}

const CEquityByTradeDataPtrList* CSigAnalysisDisplay::GetEquityByTradeList() const
{
    if (!m_sheet)
        return nullptr;
    m_sheet->EnsureAnalysisLoaded();
    return m_sheet->TradeList();
}

const CUDBTradingStyleData* CSigAnalysisDisplay::GetTradingStyle() const
{
    // Reading the style does not load the analysis, unlike the simulator and the lists.
    return m_sheet ? &m_sheet->GetTradingStyle() : nullptr;
}

std::string CSigAnalysisDisplay::GetForexCurrency(int which) const
{
    return m_sheet ? m_sheet->GetForexCurrency(which) : std::string();
}

std::uint32_t CSigAnalysisDisplay::GetPeriodFlags() const
{
    // Goes through GetSimulator, so asking for the period, or IsIntraday, can itself start the
    // load.
    const CTradeSimulator* simulator = GetSimulator();
    return simulator ? simulator->GetSettings().dataPeriod : 0;
}

bool CSigAnalysisDisplay::IsIntraday() const
{
    return (GetPeriodFlags() & foundation::kPeriodIntradayBit) != 0;
}

bool CSigAnalysisDisplay::AnalysisUnavailable() const
{
    if (!m_sheet)
        return true;
    // The load is tried before the question, so an analysis nobody has asked for yet does not
    // count as unavailable.
    m_sheet->EnsureAnalysisLoaded();
    return !m_sheet->IsAnalysisLoaded();
}

void CSigAnalysisDisplay::SetCellValue(AnalysisGrid& grid, int row, int column, double value, std::uint32_t format)
{
    grid.SetValue(row, column, value, format);
}

void CSigAnalysisDisplay::SetCellText(AnalysisGrid& grid, int row, int column, const std::string& text)
{
    grid.SetText(row, column, QString::fromStdString(text));
}

} // namespace dialogs
