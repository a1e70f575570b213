#pragma once

#include "dialogs/common/daterange/DateRangeDialogs.h"

#include <memory>

class CUDBDatabase;
namespace dialogs {
class PortfolioDateRangeStorage;
}

// "Specify Range": the dates a chart shows, bounded by the data of its series or group, with
// the size controls, "<" and ">", the copy-range button and, for intraday data, the times. The
// caller presets the range (SetSelectedRange) and reads ResultStart/ResultEnd after OK; a null
// end means from the first or to the last bar.
class CSeriesChartXAxisDialog : public dialogs::DateRangeDialog {
public:
    static constexpr unsigned kFlags = dialogs::kDateRangeSizeControls | dialogs::kDateRangeArrowButtons |
                                       dialogs::kDateRangeCopyButton | dialogs::kDateRangeTimePickers; // 0x1D0

    // database: the portfolio the limits are read from (not owned; null leaves the controls
    // uninitialised, as does a pair of zero ids).
    CSeriesChartXAxisDialog(QWidget* parent, long seriesId, long groupId, CUDBDatabase* database,
                            dialogs::DialogServices* dialogs);
    ~CSeriesChartXAxisDialog() override;

protected:
    long InitialSeriesId() const override { return m_dialogSeriesId; }
    long InitialGroupId() const override { return m_dialogGroupId; }
    void showEvent(QShowEvent* event) override;

private:
    long m_dialogSeriesId;
    long m_dialogGroupId;
    bool m_usable;
    std::unique_ptr<dialogs::PortfolioDateRangeStorage> m_storage;
};
