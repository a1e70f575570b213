/*
 * Declares the page that edits a trading style's entry limits, stops, time windows and slippage.
 * Activating it loads the style into the widgets, and leaving it saves them back or refuses when
 * an entry is not acceptable.
 */
#pragma once

#include "dialogs/trading/TradeControls.h"
#include "dialogs/trading/TradePage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTimeEdit;

namespace dialogs {

// "Entry/Exit Strategy": entry limits, stops, how stops execute and when trading resumes, whether
// offsets are percentages or price steps, intraday windows and slippage.
class CTradeStrategyPage : public CTradePage {
public:
    // The pointers are null only until the constructor has run. The struct does not own the
    // widgets; they live under their Qt parents inside the page.
    struct Controls {
        QComboBox* entryLimits = nullptr;
        NumberEntry* limit = nullptr;
        QLabel* limitLabel = nullptr;
        QLabel* limitUnit = nullptr;
        QComboBox* lossProtection = nullptr;
        NumberEntry* stop = nullptr;
        QLabel* stopLabel = nullptr;
        QLabel* stopUnit = nullptr;
        QComboBox* profitTaking = nullptr;
        NumberEntry* profit = nullptr;
        QLabel* profitLabel = nullptr;
        QLabel* profitUnit = nullptr;
        QComboBox* lengthRestriction = nullptr;
        NumberEntry* length = nullptr;
        QLabel* lengthLabel = nullptr;
        QLabel* barsLabel = nullptr;
        QComboBox* stopExecution = nullptr;
        QLabel* stopExecutionLabel = nullptr;
        QComboBox* reentry = nullptr;
        QLabel* reentryLabel = nullptr;
        QComboBox* expressAs = nullptr;
        QCheckBox* limitTimes = nullptr;
        QTimeEdit* enterStart = nullptr;
        QTimeEdit* enterEnd = nullptr;
        QLabel* through = nullptr;
        QCheckBox* exitAtEnd = nullptr;
        QTimeEdit* exitTime = nullptr;
        QLabel* exitLabel = nullptr;
        NumberEntry* slippage = nullptr;
        QLabel* slippageUnit = nullptr;
        QCheckBox* restrictSlippage = nullptr;
    };

    CTradeStrategyPage();

    bool OnSetActive() override;
    bool OnKillActive() override;

    // The reference is const but the widgets behind the pointers are not, so a caller can still
    // operate them.
    const Controls& GetControls() const { return m_controls; }
    void LoadControls();
    // False means a warning was shown about fractional ticks or pips, and OnKillActive passes that
    // answer on.
    bool SaveControls();
    void UpdateControls();

private:
    Controls m_controls;
    // Set once the fixed list texts have been added, so later activations do not add them twice.
    bool m_initialised = false;
    // Set while code fills the widgets; the list signals then skip UpdateControls.
    bool m_loading = false;
};

} // namespace dialogs
