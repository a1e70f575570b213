/*
 * Lets the user choose the fitness measure and up to four minimum and maximum limits, and moves
 * them between the controls and the style record. The first OnSetActive fills the controls, and
 * later ones keep what the user has entered. OnKillActive checks the limits and writes the record.
 * A limit that is switched off is stored as a pair of missing values.
 */
#include "dialogs/trading/TradeFitnessPage.h"

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/trading/TradeControls.h"
#include "dialogs/trading/TradeFitnessGridDialog.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "engine/trading/TradingFitness.h"
#include "foundation/numeric/MissingValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

// Position of the weighted-criteria choice in the mode list. The items before it use their
// position as the mode value, while this one is translated to and from kFitnessWeighted, so adding
// or moving an item affects stored modes.
constexpr int kCriteriaItem = 5;
// Texts and fallback numbers of one limit row. The fallbacks only fill the entries when the record
// has no value; they are not bounds on what may be typed.
struct RangeInfo {
    const char* check;
    const char* unit;
    double min; // shown for an empty minimum
    double max; // shown for an empty maximum
};
// The row index is also the index into m_fitnessMin and m_fitnessMax, so reordering rows would
// attach stored limits to the wrong captions.
constexpr std::array<RangeInfo, CTradeFitnessPage::kRanges> kRangeInfo = {{
    {"Limit end-of-day trading frequency: ", "average annual trades", 25, 100},
    {"Limit end-of-day trade length:", "average bars per trade", 1, 10},
    {"Limit intraday trading frequency: ", "average weekly trades", 2, 25},
    {"Limit intraday trade length:", "average bars per trade", 0, 0},
}};

} // namespace

CTradeFitnessPage::CTradeFitnessPage() : CTradePage("Signal Optimization")
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    m_mode = new QComboBox(this);
    m_settings = new QPushButton("Fitness Settings....", this);
    top->addWidget(new QLabel("Optimize signals based on:", this), 0, 0);
    top->addWidget(m_mode, 0, 1);
    top->addWidget(m_settings, 0, 2);
    layout->addLayout(top);
    m_risk = new QCheckBox("Risk-adjust profit calculations using percentage of time in market.", this);
    layout->addWidget(m_risk);
    auto* limits = new QGridLayout;
    for (int k = 0; k < kRanges; ++k) {
        Range& r = m_ranges[static_cast<size_t>(k)];
        r.check = new QCheckBox(kRangeInfo[static_cast<size_t>(k)].check, this);
        r.minimum = new NumberEntry(NumberColumn::Double, this, NumberEntry::Arrows::Hidden);
        r.to = new QLabel("to", this);
        r.maximum = new NumberEntry(NumberColumn::Double, this, NumberEntry::Arrows::Hidden);
        r.unit = new QLabel(kRangeInfo[static_cast<size_t>(k)].unit, this);
        // The caption without its colon names the entry, for example "Limit end-of-day trade
        // length from".
        const QString name = QString(kRangeInfo[static_cast<size_t>(k)].check).remove(':');
        r.minimum->SetField(name + " from");
        r.maximum->SetField(name + " to");
        r.minimum->setMaximumWidth(80);
        r.maximum->setMaximumWidth(80);
        limits->addWidget(r.check, k, 0);
        limits->addWidget(r.minimum, k, 1);
        limits->addWidget(r.to, k, 2);
        limits->addWidget(r.maximum, k, 3);
        limits->addWidget(r.unit, k, 4);
        connect(r.check, &QCheckBox::toggled, this, [this] { OnLimitCheck(); });
    }
    layout->addLayout(limits);
    layout->addStretch(1);
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { OnSelChangeMode(); });
    connect(m_settings, &QPushButton::clicked, this, [this] { OnFitnessSettings(); });
}

bool CTradeFitnessPage::OnSetActive()
{
    TradeSheet()->ShowOptimizationNote();
    // Filling again would add the mode items twice and replace unsaved entries with the record's
    // values.
    if (m_initialised)
        return true;
    const CUDBTradingStyleData& s = Style();
    // Adding the first item to an empty list changes its current index. Signals stay blocked until
    // the stored mode is selected, and OnSelChangeMode is then called once by hand.
    m_mode->blockSignals(true);
    m_mode->addItems({"Profits only", "Profits, avoiding volatility  (Sharpe Ratio)",
                      "Profits, avoiding losses  (Sortino Ratio)", "Profits, avoiding large losses  (Calmar Ratio)",
                      "Trade Expectancy Score", "Orvanta v2.1 fitness settings"});
    const int mode = s.GetFitnessMode();
    // Other modes are clamped to the list's range, so an unexpected number still selects an item.
    m_mode->setCurrentIndex(mode == engine::kFitnessWeighted ? kCriteriaItem : std::clamp(mode, 0, kCriteriaItem));
    m_mode->blockSignals(false);
    OnSelChangeMode();
    m_risk->setChecked((s.m_fitnessFlags & engine::kFitnessRiskAdjust) != 0);
    for (int k = 0; k < kRanges; ++k) {
        const Range& r = m_ranges[static_cast<size_t>(k)];
        const double min = s.m_fitnessMin[static_cast<size_t>(k)];
        const double max = s.m_fitnessMax[static_cast<size_t>(k)];
        // One stored bound is enough to switch the row on. The other then shows its fallback,
        // which is saved as a real limit on leaving: a first row with minimum 30 and no maximum
        // becomes 30 to 100.
        r.check->setChecked(!foundation::IsMissing(min) || !foundation::IsMissing(max));
        r.minimum->SetText(TradeNumber(foundation::IsMissing(min) ? kRangeInfo[static_cast<size_t>(k)].min : min));
        r.maximum->SetText(TradeNumber(foundation::IsMissing(max) ? kRangeInfo[static_cast<size_t>(k)].max : max));
    }
    // setChecked signals only a change of state, so rows that stay unchecked depend on this call
    // to have their entries disabled.
    OnLimitCheck();
    m_initialised = true;
    return true;
}

void CTradeFitnessPage::OnSelChangeMode()
{
    const bool criteria = m_mode->currentIndex() == kCriteriaItem;
    // Apart from the criteria item, list positions equal the engine's mode values, which allows
    // the direct comparison with kFitnessExpectancy.
    m_risk->setText(m_mode->currentIndex() == engine::kFitnessExpectancy
                        ? "Risk-adjust trade expectancy versus average losing trade."
                        : "Risk-adjust profit calculations versus percentage of time in market.");
    // Disabling the box keeps its tick, so OnKillActive still saves the risk flag together with
    // the weighted mode.
    m_risk->setEnabled(!criteria);
    m_settings->setVisible(criteria);
}

void CTradeFitnessPage::OnLimitCheck()
{
    for (const Range& r : m_ranges) {
        const bool on = r.check->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{r.minimum, r.to, r.maximum, r.unit})
            w->setEnabled(on);
    }
}

bool CTradeFitnessPage::OnKillActive()
{
    // Controls that were never filled hold no settings; saving them would overwrite the record
    // with blanks.
    if (!m_initialised)
        return true;
    CUDBTradingStyleData& s = Style();
    const int item = m_mode->currentIndex();
    // Mode and risk adjustment share one field: the mode number is combined with the risk bit,
    // which OnSetActive tests separately.
    s.m_fitnessFlags = (item == kCriteriaItem ? engine::kFitnessWeighted : item) |
                       (m_risk->isChecked() ? engine::kFitnessRiskAdjust : 0);
    for (int k = 0; k < kRanges; ++k) {
        const Range& r = m_ranges[static_cast<size_t>(k)];
        // An unchecked row keeps these missing values, which is how the next load knows that the
        // limit is off.
        double min = foundation::kMissingValue;
        double max = foundation::kMissingValue;
        if (r.check->isChecked()) {
            min = r.minimum->ValueOr(0);
            max = r.maximum->ValueOr(0);
            // Equal bounds are accepted, so the 0 to 0 fallback of the last row passes. An entry
            // without a value counts as 0.
            if (min > max) {
                Dialogs().Warn(this, "Value Incorrect",
                               "Please verify the minimum and maximum length and frequency values.");
                // Returning false reports that the page could not be left, after the user has been
                // told why.
                return false;
            }
        }
        s.m_fitnessMin[static_cast<size_t>(k)] = min;
        s.m_fitnessMax[static_cast<size_t>(k)] = max;
    }
    return true;
}

void CTradeFitnessPage::OnFitnessSettings()
{
    CTradeFitnessGridDialog dialog(Style(), Dialogs(), this, &TradeSheet()->Context());
    // The dialog's result is not needed, as its grid edits the same record that this page works
    // on.
    TradeSheet()->Context().RunModal(dialog);
}

} // namespace dialogs
