#pragma once

#include "database/portfolio/values/UDBTradingFieldData.h"
#include "dialogs/trading/TradePage.h"

#include <array>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogs {

// "Analysis Fields": the fields whose values the trade simulation uses as the trading price, the
// bases of limits, trailing stops and equity, the bar's high, low and open, and the benchmark
// series. Every choice goes into the working record at once.
class CTradeFieldsPage : public CTradePage {
public:
    static constexpr int kValues = 7;

    CTradeFieldsPage();

    bool OnSetActive() override;

    QComboBox* Combo(int index) const { return m_combos[static_cast<size_t>(index)]; }
    QLabel* Label(int index) const { return m_labels[static_cast<size_t>(index)]; }
    QLineEdit* BenchmarkEdit() const { return m_benchmark; }

    static std::string DescribeList(const CUDBTradingFieldsList& list);
    void FillCombo(int index);
    void UpdateEnabling();
    void RefreshBenchmark();
    void BackupCustom(int index);
    void OnSelChangeValue(int index);
    void OnSelectBenchmark();

private:
    std::array<QComboBox*, kValues> m_combos{};
    std::array<QLabel*, kValues> m_labels{};
    std::array<bool, kValues> m_custom{};
    std::array<CUDBTradingFieldsList, kValues> m_backup;
    std::array<std::string, kValues> m_backupText;
    QLineEdit* m_benchmark = nullptr;
    QPushButton* m_select = nullptr;
    bool m_filling = false;
};

} // namespace dialogs
