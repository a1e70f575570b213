#pragma once

#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/trading/TradePage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogs {

// "Signal Optimization": the fitness measure signals are optimised by, and the limits on trading
// frequency and trade length a good solution must keep.
class CTradeFitnessPage : public CTradePage {
public:
    static constexpr int kRanges = 4;
    struct Range {
        QCheckBox* check = nullptr;
        NumberEntry* minimum = nullptr;
        QLabel* to = nullptr;
        NumberEntry* maximum = nullptr;
        QLabel* unit = nullptr;
    };

    CTradeFitnessPage();

    bool OnSetActive() override;
    bool OnKillActive() override;

    QComboBox* Mode() const { return m_mode; }
    QCheckBox* RiskAdjust() const { return m_risk; }
    QPushButton* FitnessSettings() const { return m_settings; }
    const Range& GetRange(int k) const { return m_ranges[static_cast<size_t>(k)]; }

    void OnSelChangeMode();
    void OnLimitCheck();
    void OnFitnessSettings();

private:
    QComboBox* m_mode = nullptr;
    QPushButton* m_settings = nullptr;
    QCheckBox* m_risk = nullptr;
    std::array<Range, kRanges> m_ranges;
    bool m_initialised = false;
};

} // namespace dialogs
