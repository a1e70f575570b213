#pragma once

#include <cstdint>
#include <string>

class CEquityByBarDataPtrList;
class CEquityByTradeDataPtrList;
class CFieldEdit;
class CTradeSimulator;
class CUDBTradingStyleData;

namespace dialogs {

class AnalysisGrid;
class CSigAnalysisTabSheet;

// What every signal-analysis window reads of the analysis its tab sheet keeps: the simulator
// with its statistics, the bar and trade lists and the analysis style, each loaded on first use;
// and the writers of numbers and texts into its grids.
class CSigAnalysisDisplay {
public:
    virtual ~CSigAnalysisDisplay() = default;

    void SetDisplayOwner(CFieldEdit* edit, CSigAnalysisTabSheet* sheet)
    {
        m_fieldEdit = edit;
        m_sheet = sheet;
    }
    CFieldEdit* FieldEdit() const { return m_fieldEdit; }
    CSigAnalysisTabSheet* TabSheet() const { return m_sheet; }
    bool IsVisited() const { return m_visited; }
    void SetVisited(bool visited) { m_visited = visited; }
    virtual void ResetVisited() { m_visited = false; }

    // Null without a tab sheet.
    const CTradeSimulator* GetSimulator() const;
    const CEquityByBarDataPtrList* GetEquityByBarList() const;
    const CEquityByTradeDataPtrList* GetEquityByTradeList() const;
    const CUDBTradingStyleData* GetTradingStyle() const;
    std::string GetForexCurrency(int which) const;
    std::uint32_t GetPeriodFlags() const;
    bool IsIntraday() const;
    // True when the sheet's run gave no figures to show (pending processing or a failed run).
    bool AnalysisUnavailable() const;

    // A number in the format; the missing value shows "n/a" as plain text.
    static void SetCellValue(AnalysisGrid& grid, int row, int column, double value, std::uint32_t format);
    static void SetCellText(AnalysisGrid& grid, int row, int column, const std::string& text);

private:
    CFieldEdit* m_fieldEdit = nullptr;
    CSigAnalysisTabSheet* m_sheet = nullptr;
    bool m_visited = false;
};

} // namespace dialogs
