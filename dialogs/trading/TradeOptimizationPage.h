#pragma once

#include "dialogs/trading/TradeControls.h"
#include "dialogs/trading/TradePage.h"

#include <array>

class QCheckBox;
class QLabel;

namespace dialogs {

// "Strategy Optimization": which settings of the style a genetic optimisation of a signal may
// vary, and within which ranges.
class CTradeOptimizationPage : public CTradePage {
public:
    enum Group { kLimitGroup = 0, kLossGroup = 1, kProfitGroup = 2, kLengthGroup = 3, kGroups = 4 };
    struct RangeGroup {
        QCheckBox* usage = nullptr;
        QCheckBox* value = nullptr;
        QLabel* label = nullptr;
        QLabel* rangeLabel = nullptr;
        NumberEntry* minimum = nullptr;
        QLabel* to = nullptr;
        NumberEntry* maximum = nullptr;
        QLabel* unit = nullptr;
    };

    CTradeOptimizationPage();

    bool OnSetActive() override;
    bool OnKillActive() override;

    const RangeGroup& GetGroup(int group) const { return m_groups[static_cast<size_t>(group)]; }
    QCheckBox* Reentry() const { return m_reentry; }
    QCheckBox* Direction() const { return m_direction; }

    void LoadControls();
    void SaveControls();
    void UpdateControls();
    // The rules of leaving a range edit: ranges stay non-empty and ordered.
    void OnMinimumLeft(int group);
    void OnMaximumLeft(int group);
    void OnSpin(int group, bool maximum, int delta);

private:
    std::array<RangeGroup, kGroups> m_groups;
    QCheckBox* m_reentry = nullptr;
    QCheckBox* m_direction = nullptr;
    QCheckBox* m_enterTimes = nullptr; // hidden, still loads and stores its bits
    QCheckBox* m_exitTime = nullptr;   // hidden, likewise
};

} // namespace dialogs
