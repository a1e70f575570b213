/*
 * Lets the user choose which strategy settings the optimizer may vary and within which ranges. The
 * record is loaded into the controls on every activation and written back when the page is left.
 * Four setting groups share one code path, driven by kGroupInfo and the group index.
 * UpdateControls derives what is enabled from the check boxes and the style's own flags, while the
 * handlers for leaving an entry and for its arrows keep each minimum and maximum in order.
 */
#include "dialogs/trading/TradeOptimizationPage.h"

#include "database/common/MarketType.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/trading/TradePropertiesDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace dialogs {

namespace {

// Ties one group of controls to its bits: usageBit lets the optimizer decide on the setting
// itself, valueBit lets it vary the amount.
struct GroupInfo {
    const char* label;
    std::int32_t usageBit;
    std::int32_t valueBit;
    std::int32_t features; // the style's own flags that use the setting
};
// The order has to match the group constants such as kLimitGroup and kLengthGroup, since the same
// index selects the controls, the bits and the range fields.
constexpr std::array<GroupInfo, CTradeOptimizationPage::kGroups> kGroupInfo = {{
    {"Entry Limits:", kOptLimitUse, kOptLimitValue, kLimitOrders},
    {"Loss Protection:", kOptStopLossKind, kOptStopLossValue, kStopLossMask},
    {"Profit Taking:", kOptStopProfitUse, kOptStopProfitValue, kProfitStop},
    {"Length Restriction:", kOptStopLengthKind, kOptStopLengthValue, kStopLengthMask},
}};

} // namespace

CTradeOptimizationPage::CTradeOptimizationPage() : CTradePage("Strategy Optimization")
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Specify the values that can be optimized for specific signals."));
    auto* position = new QGroupBox("Optimize Position Selection", this);
    auto* pl = new QVBoxLayout(position);
    m_direction = new QCheckBox("Position Types To Trade  (Long, Short)", position);
    pl->addWidget(m_direction);
    layout->addWidget(position);

    auto* stops = new QGroupBox("Optimize Limits and Stops", this);
    auto* g = new QGridLayout(stops);
    for (int k = 0; k < kGroups; ++k) {
        RangeGroup& r = m_groups[static_cast<size_t>(k)];
        // A group takes two grid rows, check boxes above and range below, so group 2 uses rows 4
        // and 5 and the re-entry row follows at kGroups * 2.
        const int row = k * 2;
        r.label = new QLabel(kGroupInfo[static_cast<size_t>(k)].label, stops);
        r.usage = new QCheckBox("Usage", stops);
        r.value = new QCheckBox("Value", stops);
        r.rangeLabel = new QLabel("Range:", stops);
        // Stop lengths are stored as 16-bit bar counts; the other ranges as percentages.
        const NumberColumn column = k == kLengthGroup ? NumberColumn::SmallInt : NumberColumn::Double;
        const QString name = QString(kGroupInfo[static_cast<size_t>(k)].label).remove(':');
        // The callback tells OnSpin which entry was stepped: false stands for the minimum, true
        // for the maximum.
        r.minimum = MakeStepEdit(stops, column, 0, kNoBound, [this, k](int d) { OnSpin(k, false, d); });
        r.minimum->SetField(name + " range from");
        r.to = new QLabel("to", stops);
        r.maximum = MakeStepEdit(stops, column, 0, kNoBound, [this, k](int d) { OnSpin(k, true, d); });
        r.maximum->SetField(name + " range to");
        r.unit = new QLabel(k == kLengthGroup ? "bars" : "%", stops);
        g->addWidget(r.label, row, 0);
        g->addWidget(r.usage, row, 1);
        g->addWidget(r.value, row, 2);
        g->addWidget(r.rangeLabel, row + 1, 1);
        g->addWidget(r.minimum, row + 1, 2);
        g->addWidget(r.to, row + 1, 3);
        g->addWidget(r.maximum, row + 1, 4);
        g->addWidget(r.unit, row + 1, 5);
        // clicked reports user actions but not setChecked, so loading does not run UpdateControls
        // for each box; LoadControls calls it once at the end.
        connect(r.usage, &QCheckBox::clicked, this, [this] { UpdateControls(); });
        connect(r.value, &QCheckBox::clicked, this, [this] { UpdateControls(); });
        connect(r.minimum->Edit(), &QLineEdit::editingFinished, this, [this, k] { OnMinimumLeft(k); });
        connect(r.maximum->Edit(), &QLineEdit::editingFinished, this, [this, k] { OnMaximumLeft(k); });
    }
    m_reentry = new QCheckBox("Re-entry Type", stops);
    g->addWidget(new QLabel("Stop Re-entry:", stops), kGroups * 2, 0);
    g->addWidget(m_reentry, kGroups * 2, 1, 1, 2);
    layout->addWidget(stops);

    auto* times = new QGroupBox("Optimize Intraday Time Restrictions", this);
    auto* tl = new QVBoxLayout(times);
    m_enterTimes = new QCheckBox("Times When Trades Can Be Entered", times);
    m_exitTime = new QCheckBox("Time to Exit All Open Trades at End of Day", times);
    tl->addWidget(m_enterTimes);
    tl->addWidget(m_exitTime);
    layout->addWidget(times);
    // The hidden boxes are still loaded and saved, so stored time flags are carried through the
    // page.
    times->hide(); // the intraday times are not offered for optimisation
    layout->addStretch(1);
}

bool CTradeOptimizationPage::OnSetActive()
{
    TradeSheet()->ShowOptimizationNote();
    // Loading on every visit picks up changes to the style's flags and market type, on which the
    // enabling and the units depend.
    LoadControls();
    return true;
}

void CTradeOptimizationPage::LoadControls()
{
    const CUDBTradingStyleData& s = Style();
    const std::int32_t flags = s.m_optimizationFlags;
    for (int k = 0; k < kGroups; ++k) {
        RangeGroup& r = m_groups[static_cast<size_t>(k)];
        r.usage->setChecked(flags & kGroupInfo[static_cast<size_t>(k)].usageBit);
        r.value->setChecked(flags & kGroupInfo[static_cast<size_t>(k)].valueBit);
    }
    m_reentry->setChecked(flags & kOptReentry);
    m_direction->setChecked(flags & kOptDirection);
    // This one box stands for two bits: the start bit sets it here, and SaveControls writes the
    // start and end bits together.
    m_enterTimes->setChecked(flags & kOptEnterStart);
    m_exitTime->setChecked(flags & kOptExitTime);
    auto show = [](NumberEntry* e, double v) { e->SetText(TradeNumber(v)); };
    show(m_groups[kLimitGroup].minimum, s.m_limitOptMin);
    show(m_groups[kLimitGroup].maximum, s.m_limitOptMax);
    show(m_groups[kLossGroup].minimum, s.m_stopLossOptMin);
    show(m_groups[kLossGroup].maximum, s.m_stopLossOptMax);
    show(m_groups[kProfitGroup].minimum, s.m_stopProfitOptMin);
    show(m_groups[kProfitGroup].maximum, s.m_stopProfitOptMax);
    // Stop lengths are whole bars and are shown as plain integers, while the other ranges go
    // through TradeNumber.
    m_groups[kLengthGroup].minimum->SetText(QString::number(s.m_stopLengthOptMin));
    m_groups[kLengthGroup].maximum->SetText(QString::number(s.m_stopLengthOptMax));
    UpdateControls();
}

void CTradeOptimizationPage::UpdateControls()
{
    const CUDBTradingStyleData& s = Style();
    QString unit = "%";
    // Offsets in points are named after the market: pips for spot forex, ticks for futures, points
    // for the rest.
    if (s.m_flags & kOffsetsInPoints)
        unit = s.m_marketType == kMarketForexSpot ? "pips" : s.m_marketType == kMarketFutures ? "ticks" : "points";
    for (int k = 0; k < kGroups; ++k) {
        RangeGroup& r = m_groups[static_cast<size_t>(k)];
        // An amount can be varied if the optimizer may switch the setting on or the style already
        // uses it. With a profit stop in the style, "Value" is available even while "Usage" is
        // unchecked.
        const bool valueOn = r.usage->isChecked() || (s.m_flags & kGroupInfo[static_cast<size_t>(k)].features);
        r.value->setEnabled(valueOn);
        // The range needs the "Value" tick as well. A disabled box keeps its tick, so the earlier
        // choice returns when it is enabled again.
        const bool range = valueOn && r.value->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{r.rangeLabel, r.to, r.unit})
            w->setEnabled(range);
        r.minimum->setEnabled(range);
        r.maximum->setEnabled(range);
        // The length group keeps the "bars" set in the constructor; the offset unit does not apply
        // to it.
        if (k != kLengthGroup)
            r.unit->setText(unit);
    }
}

// Tidies the minimum just entered and, if it has passed the maximum, moves the maximum up. The
// entry the user has just left takes precedence over the other one.
void CTradeOptimizationPage::OnMinimumLeft(int group)
{
    RangeGroup& r = m_groups[static_cast<size_t>(group)];
    double min = r.minimum->ValueOr(0);
    // A refused maximum is left for the user to correct; the sheet names it.
    const std::optional<double> max = r.maximum->Value();
    if (group == kLengthGroup) {
        // A length is at least one bar, so 0 or an entry without a value becomes 1.
        const int low = std::max(1, static_cast<int>(min));
        r.minimum->SetText(QString::number(low));
        // A minimum of 8 over a maximum of 5 moves the maximum to 9; equal bounds are left alone.
        if (max && *max < low)
            r.maximum->SetText(QString::number(low + 1));
        return;
    }
    // Percentages and offsets may be 0 and keep their decimals: a minimum of 12.5 over a maximum
    // of 10 moves the maximum to 13.5.
    min = std::max(0.0, min);
    r.minimum->SetText(TradeNumber(min));
    if (max && *max < min)
        r.maximum->SetText(TradeNumber(min + 1));
}

// Mirror of OnMinimumLeft: here the maximum takes precedence and a larger minimum is moved down.
void CTradeOptimizationPage::OnMaximumLeft(int group)
{
    RangeGroup& r = m_groups[static_cast<size_t>(group)];
    const std::optional<double> min = r.minimum->Value();
    double max = r.maximum->ValueOr(0);
    if (group == kLengthGroup) {
        const int high = std::max(1, static_cast<int>(max));
        r.maximum->SetText(QString::number(high));
        if (min && *min > high)
            r.minimum->SetText(QString::number(high == 1 ? 1 : high - 1));
        return;
    }
    max = std::max(0.0, max);
    r.maximum->SetText(TradeNumber(max));
    // Subtracting 1 is limited to maxima above 1 to keep the minimum from going negative: 4 gives
    // 3, but 0.5 gives 0.5.
    if (min && *min > max)
        r.minimum->SetText(TradeNumber(max > 1 ? max - 1 : max));
}

void CTradeOptimizationPage::OnSpin(int group, bool maximum, int delta)
{
    if (delta == 0)
        return;
    RangeGroup& r = m_groups[static_cast<size_t>(group)];
    NumberEntry* edit = maximum ? r.maximum : r.minimum;
    // Stepping an entry that has no value would replace the user's text with a number counted from
    // 0, so it is left as typed.
    if (!edit->Value())
        return;
    // Only the direction of delta counts, so a call moves the value by one. The result is at least
    // 1, although a typed percentage may be 0.
    const double value = std::max(1.0, edit->ValueOr(0) + (delta > 0 ? 1 : -1));
    edit->SetText(group == kLengthGroup ? QString::number(static_cast<int>(value)) : TradeNumber(value));
    // The stepped value gets the same treatment as a typed one: raising the minimum from 5 to 6
    // against a maximum of 5 moves the maximum to 7.
    if (maximum)
        OnMaximumLeft(group);
    else
        OnMinimumLeft(group);
}

void CTradeOptimizationPage::SaveControls()
{
    CUDBTradingStyleData& s = Style();
    // The flags are built from nothing, so the saved field holds just the bits that have a box on
    // this page.
    std::int32_t flags = 0;
    for (int k = 0; k < kGroups; ++k) {
        const RangeGroup& r = m_groups[static_cast<size_t>(k)];
        if (r.usage->isChecked())
            flags |= kGroupInfo[static_cast<size_t>(k)].usageBit;
        if (r.value->isChecked())
            flags |= kGroupInfo[static_cast<size_t>(k)].valueBit;
    }
    if (m_reentry->isChecked())
        flags |= kOptReentry;
    if (m_direction->isChecked())
        flags |= kOptDirection;
    if (m_enterTimes->isChecked())
        flags |= kOptEnterStart | kOptEnterEnd;
    if (m_exitTime->isChecked())
        flags |= kOptExitTime;
    // Ranges are saved whether or not their boxes are ticked, so the numbers remain when a group
    // is switched on later. An entry without a value is stored as 0.
    s.m_optimizationFlags = flags;
    s.m_limitOptMin = m_groups[kLimitGroup].minimum->ValueOr(0);
    s.m_limitOptMax = m_groups[kLimitGroup].maximum->ValueOr(0);
    s.m_stopLossOptMin = m_groups[kLossGroup].minimum->ValueOr(0);
    s.m_stopLossOptMax = m_groups[kLossGroup].maximum->ValueOr(0);
    s.m_stopProfitOptMin = m_groups[kProfitGroup].minimum->ValueOr(0);
    s.m_stopProfitOptMax = m_groups[kProfitGroup].maximum->ValueOr(0);
    // The record holds lengths as short, which is why these entries were created with the SmallInt
    // column.
    s.m_stopLengthOptMin = static_cast<short>(m_groups[kLengthGroup].minimum->ValueOr(0));
    s.m_stopLengthOptMax = static_cast<short>(m_groups[kLengthGroup].maximum->ValueOr(0));
}

bool CTradeOptimizationPage::OnKillActive()
{
    // Leaving is never refused here; the order of a range is dealt with as its entries are left or
    // stepped.
    SaveControls();
    return true;
}

} // namespace dialogs
