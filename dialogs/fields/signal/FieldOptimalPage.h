#pragma once

#include "dialogs/fields/FieldPage.h"
#include "dialogs/trading/TradingContext.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dialogs {

class NumberEntry;

// "Signal Parameters" of an optimal signal: the trading style its trades are simulated with and
// the rules that find past profit opportunities (minimum profit per trade, an optional maximum
// drawdown before the profit, the bars to look ahead, and targets in percent or in price units).
// Every stored change refreshes the output's texts and asks for reprocessing.
class CFieldOptimalPage : public CFieldPage {
public:
    explicit CFieldOptimalPage(const FieldContext& context, QWidget* parent = nullptr);

    bool OnSetActive() override;
    bool OnKillActive() override;
    void SetWizardTitle() override;

    void FillTradingStyles();
    void SetDefaultTargets();
    void ShowTargetUnits();
    void UpdateStyleControls();

    void OnStyleChange();
    void OnEditStyles();
    void OnOverrideStyle();
    void OnStyleSettings();
    void OnUseOriginalSettings();
    void OnDrawdownCheck();
    void OnTargetUnitsChange();
    // A step of the minimum profit or drawdown spinner (by the page's step), or of the bars.
    void OnStepValue(NumberEntry* edit, int direction);
    void OnStepBars(int direction);
    void OnAdvanced();

    QComboBox* StyleCombo() const { return m_style; }
    QCheckBox* OverrideBox() const { return m_override; }
    QLineEdit* ProfitEdit() const;
    QLineEdit* DrawdownEdit() const;
    QLineEdit* BarsEdit() const;
    QCheckBox* DrawdownBox() const { return m_drawdownBox; }
    QComboBox* UnitsCombo() const { return m_units; }
    QLabel* ProfitUnit() const { return m_profitUnit; }
    QToolButton* DrawdownDown() const { return m_drawdownDown; }
    double Step() const { return m_step; }
    const std::string& UnitName() const { return m_unitName; }

private:
    bool InUnits() const;
    void MarkChanged(bool outputChanged);

    TradingContext m_trading;
    QComboBox* m_style;
    QPushButton* m_editStyles;
    QCheckBox* m_override;
    QPushButton* m_styleSettings;
    QCheckBox* m_useOriginal;
    NumberEntry* m_profit;
    QToolButton* m_profitUp;
    QToolButton* m_profitDown;
    QLabel* m_profitUnit;
    QCheckBox* m_drawdownBox;
    NumberEntry* m_drawdown;
    QToolButton* m_drawdownUp;
    QToolButton* m_drawdownDown;
    QLabel* m_drawdownUnit;
    NumberEntry* m_bars;
    QToolButton* m_barsUp;
    QToolButton* m_barsDown;
    QComboBox* m_units;
    QPushButton* m_advanced;
    double m_step = 1.0;
    std::string m_unitName = "points";
};

// The placeholder page the modify sheet shows while it exchanges its field pages.
class CFieldNullPage : public PropertyPage {
public:
    explicit CFieldNullPage(QWidget* parent = nullptr);
};

} // namespace dialogs
