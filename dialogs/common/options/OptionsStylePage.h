#pragma once

#include "dialogs/common/options/OptionsSheet.h"
#include "dialogs/common/options/StyleValueControls.h"

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dialogs {

class NumberEntry;

// "Trading Style": the base trading style of an analysis and, for a field, the common overrides of
// it, all on the sheet's working trading-style record.
class COptionsStylePage : public COptionsPage {
public:
    using ValueControls = StyleValueControls;
    struct Controls {
        QLabel* baseLabel = nullptr;
        QComboBox* baseStyle = nullptr;
        QPushButton* chooseStyle = nullptr;
        QCheckBox* definitionSettings = nullptr;
        QCheckBox* override = nullptr;
        QGroupBox* overrides = nullptr;
        ValueControls limit, stopLoss, takeProfit, stopLength, account, positionSize, slippage;
        QLabel* reenterLabel = nullptr;
        QComboBox* reenter = nullptr;
        QComboBox* tradeTypes = nullptr;
        QComboBox* sizing = nullptr;
        QLabel* dollar = nullptr;
        QPushButton* reset = nullptr;
        QPushButton* allOverrides = nullptr;
    };

    explicit COptionsStylePage(COptionsSheet& sheet);

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;

    bool StyleChanged() const { return m_styleChanged; }
    const Controls& GetControls() const { return m_controls; }

    void LoadControls();
    void UpdateControls();
    void UpdateDefinitionOption();
    void ReadOverrides();
    // The unit of the percentage labels: "%", or "points" ("pips", "ticks") for offsets in points.
    std::string UnitText() const;

    void OnBaseStyleChosen();
    void OnChooseStyle();
    void OnOverride();
    void OnReset();
    void OnAllOverrides();
    void OnDefinitionSettings();

private:
    bool IsOverridden() const;
    void FillStyles(long selectId);
    void LoadStyle(long styleId);
    int TradePropertiesMode() const;
    ValueControls MakeValue(QWidget* parent, const char* check, const char* unit, double floor, bool integer);

    Controls m_controls;
    bool m_visited = false;
    bool m_loading = false;
    bool m_styleChanged = false;
};

} // namespace dialogs
