/*
 * Shows the entry and exit rules of the style that Style() returns, and writes them back when the
 * page is left. OnSetActive fills the lists, then LoadControls copies the style into the widgets
 * and UpdateControls sets units and enabled states; OnKillActive commits typed times and hands
 * over to SaveControls. The choices live as bits in m_flags and the numbers in their own fields,
 * so LoadControls and SaveControls must keep the same mapping between list index and flag. While
 * m_loading is set, the lists' change signals are ignored, so a half-filled page does not trigger
 * updates.
 */
#include "dialogs/trading/TradeStrategyPage.h"

#include "database/common/MarketType.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/TypedPicker.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace dialogs {

namespace {

// These numbers are shown when the style holds none, so that switching an option on starts from a
// usable value. SaveControls stores them only if the option is then chosen.
constexpr double kShownLimit = 0.5;
constexpr double kShownStop = 5.0;
constexpr double kShownProfit = 10.0;
constexpr short kShownLength = 10;
// The position in this array is the item index of the re-entry list, so its order must match the
// texts added in OnSetActive.
constexpr std::array<std::int32_t, 5> kReentry = {kReentryAlways, kReentryAfterAnyOtherSignal, kReentryAfterHoldOrExit,
                                                  kReentryAfterExit, kReentryAfterOpposingEntry};

// Zero counts as not entered as well as the missing value, because an offset of zero would
// describe no limit or stop.
bool Unset(double value)
{
    return value == 0.0 || foundation::IsMissing(value);
}

// Takes the time of day from the fractional part of the day number: 0.4375 of a day is 37800
// seconds, or 10:30. Using floor keeps the fraction between 0 and 1 for negative day numbers too,
// and rounding keeps a fraction that is a hair too small from losing a second.
QTime ToTime(const foundation::DateTime& date)
{
    const double fraction = date.Value() - std::floor(date.Value());
    return QTime(0, 0).addSecs(static_cast<int>(std::lround(fraction * foundation::kSecondsPerDay)));
}

// The inverse of ToTime for the time of day; the day part of the result is zero, so a date is not
// preserved.
foundation::DateTime FromTime(const QTime& time)
{
    return foundation::DateTime(QTime(0, 0).secsTo(time) / foundation::kSecondsPerDay);
}

// An exact comparison without tolerance: 3 and -3 pass, 2.5 does not. The sign matters because a
// limit may be stored negative.
bool IsWhole(double value)
{
    return value == std::trunc(value);
}

} // namespace

// Builds the widgets and their connections only. The lists stay empty until OnSetActive, because
// the wording of one of them depends on the style's market type.
CTradeStrategyPage::CTradeStrategyPage() : CTradePage("Entry/Exit Strategy")
{
    Controls& c = m_controls;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Specify additional entry/exit strategies."));

    auto* stops = new QGroupBox("Limits and Stops", this);
    auto* g = new QGridLayout(stops);
    // Builds one row of list, value and unit, and stores the new widgets through the reference
    // parameters into m_controls.
    auto group = [&](int row, const char* listLabel, QComboBox*& list, const char* valueLabel, NumberEntry*& edit,
                     QLabel*& label, QLabel*& unit, double floor, bool integer) {
        list = new QComboBox(stops);
        g->addWidget(new QLabel(listLabel, stops), row, 0);
        g->addWidget(list, row, 1);
        // Stop lengths are stored as 16-bit bar counts.
        const NumberColumn column = integer ? NumberColumn::SmallInt : NumberColumn::Double;
        // The step callback captures edit by reference because the pointer is assigned only after
        // MakeStepEdit returns. The reference leads to a member of m_controls and so stays valid
        // as long as the page; passing a local pointer to group would leave it dangling.
        edit = MakeStepEdit(stops, column, floor, kNoBound,
                            [&edit, floor, integer](int d) { StepNumber(edit, d, floor, integer); });
        label = new QLabel(valueLabel, stops);
        unit = new QLabel("%", stops);
        g->addWidget(label, row, 2);
        g->addWidget(edit, row, 3);
        g->addWidget(unit, row, 4);
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_loading)
                UpdateControls();
        });
    };
    group(0, "Entry Limits:", c.entryLimits, "Limit Entry By:", c.limit, c.limitLabel, c.limitUnit, 0, false);
    group(1, "Loss Protection:", c.lossProtection, "Stop Loss At:", c.stop, c.stopLabel, c.stopUnit, 0, false);
    group(2, "Profit Taking:", c.profitTaking, "Take Profit At:", c.profit, c.profitLabel, c.profitUnit, 0, false);
    group(3, "Length Restriction:", c.lengthRestriction, "Stop Length:", c.length, c.lengthLabel, c.barsLabel, 1, true);
    c.barsLabel->setText("bars");
    c.stopExecution = new QComboBox(stops);
    c.stopExecutionLabel = new QLabel("Stop Execution:", stops);
    g->addWidget(c.stopExecutionLabel, 4, 0);
    g->addWidget(c.stopExecution, 4, 1);
    c.reentry = new QComboBox(stops);
    c.reentryLabel = new QLabel("Re-enter After Stop:", stops);
    g->addWidget(c.reentryLabel, 5, 0);
    g->addWidget(c.reentry, 5, 1);
    c.expressAs = new QComboBox(stops);
    g->addWidget(new QLabel("Express As:", stops), 6, 0);
    g->addWidget(c.expressAs, 6, 1);
    g->setColumnStretch(5, 1); // units stay beside their edits
    // The items arrive after construction and one list is refilled on each activation, so the
    // widths have to follow the contents.
    for (QComboBox* combo : stops->findChildren<QComboBox*>())
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The re-entry list is left out, since no unit or enabled state depends on its choice.
    for (QComboBox* combo : {c.stopExecution, c.expressAs})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_loading)
                UpdateControls();
        });
    layout->addWidget(stops);

    auto* times = new QGroupBox("Intraday Time Restrictions", this);
    auto* t = new QGridLayout(times);
    c.limitTimes = new QCheckBox("Limit Times When Trades Entered:", times);
    c.enterStart = new TimePicker(times);
    c.through = new QLabel("through", times);
    c.enterEnd = new TimePicker(times);
    t->addWidget(c.limitTimes, 0, 0);
    t->addWidget(c.enterStart, 0, 1);
    t->addWidget(c.through, 0, 2);
    t->addWidget(c.enterEnd, 0, 3);
    c.exitAtEnd = new QCheckBox("Exit All Open Trades at End of Day:", times);
    c.exitLabel = new QLabel("Exit Any Open Trades At:", times);
    c.exitTime = new TimePicker(times);
    t->addWidget(c.exitAtEnd, 1, 0);
    t->addWidget(c.exitLabel, 1, 1);
    t->addWidget(c.exitTime, 1, 2);
    layout->addWidget(times);
    // Messages from the time pickers go through the same dialog service as the page's own
    // warnings.
    RouteTypedPickers(times, [this](const QString& caption, const QString& text) {
        Dialogs().Warn(this, caption.toStdString(), text.toStdString());
    });

    auto* penalty = new QGroupBox("Timing Penalty", this);
    auto* p = new QGridLayout(penalty);
    c.slippage = MakeStepEdit(penalty, NumberColumn::Double, 0, kNoBound,
                              [this](int d) { StepNumber(m_controls.slippage, d, 0, false); });
    c.slippageUnit = new QLabel("%", penalty);
    p->addWidget(new QLabel("Slippage on Trades:", penalty), 0, 0);
    p->addWidget(c.slippage, 0, 1);
    p->addWidget(c.slippageUnit, 0, 2);
    c.restrictSlippage = new QCheckBox("Restrict slippage to trading range.", penalty);
    p->addWidget(c.restrictSlippage, 1, 0, 1, 3);
    p->setColumnStretch(3, 1);
    layout->addWidget(penalty);
    layout->addStretch(1);
    // These signals are not held back by m_loading, so UpdateControls can run in the middle of
    // LoadControls. It changes only units and enabled states, and OnSetActive runs it again once
    // everything is loaded.
    for (QCheckBox* box : {c.restrictSlippage, c.limitTimes, c.exitAtEnd})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateControls(); });
}

bool CTradeStrategyPage::OnSetActive()
{
    Controls& c = m_controls;
    // Covers the filling below: adding the first item to a list or clearing it changes the current
    // index and would otherwise call UpdateControls.
    m_loading = true;
    // The fixed texts are added once; a second pass would append them again and break the mapping
    // between index and flag.
    if (!m_initialised) {
        c.entryLimits->addItems({"None", "Delay Entry for Better Price", "Protect Entry against Slippage"});
        c.lossProtection->addItems({"None", "Fixed Stop Based on Entry Price", "Trailing Stop Based on Best Price"});
        c.profitTaking->addItems({"None", "Fixed Stop Based on Entry Price"});
        c.lengthRestriction->addItems({"None", "Fixed Stop Based on Entry", "Trailing Stop Based on Best Price"});
        c.stopExecution->addItems({"Immediate", "As Exit Signal"});
        c.reentry->addItems(
            {"Always", "After Any Other Signal", "After Hold or Exit", "After Exit", "After Opposing Entry"});
        for (QTimeEdit* time : {c.enterStart, c.enterEnd, c.exitTime})
            time->setDisplayFormat("HH:mm");
        m_initialised = true;
    }
    // The market type may differ from the last activation, so the second entry is rebuilt each
    // time. Clearing the list loses its selection, which LoadControls then restores from the
    // style.
    const short market = Style().m_marketType;
    c.expressAs->clear();
    c.expressAs->addItems({"Percent", market == kMarketForexSpot ? "Pips"
                                      : market == kMarketFutures ? "Ticks"
                                                                 : "Points"});
    m_loading = false;
    LoadControls();
    // Needed after loading because the list signals were ignored meanwhile.
    UpdateControls();
    return true;
}

void CTradeStrategyPage::LoadControls()
{
    const CUDBTradingStyleData& s = Style();
    Controls& c = m_controls;
    m_loading = true;
    // The sign of the limit carries the kind of entry: positive waits for a better price, negative
    // protects against slippage. With kLimitOrders set, -0.25 selects item 2 and shows 0.25, and
    // an unset limit becomes 0.5 and selects item 1.
    const double limit = Unset(s.m_limit) ? kShownLimit : s.m_limit;
    int limitItem = 0;
    if (s.m_flags & kLimitOrders)
        limitItem = limit > 0.0 ? 1 : 2;
    c.entryLimits->setCurrentIndex(limitItem);
    c.limit->SetText(TradeNumber(std::fabs(limit)));
    c.stop->SetText(TradeNumber(Unset(s.m_stop) ? kShownStop : s.m_stop));
    // If both stop flags are set, the fixed stop wins; the length restriction below follows the
    // same order.
    c.lossProtection->setCurrentIndex((s.m_flags & kFixedStopLoss) ? 1 : (s.m_flags & kTrailingStopLoss) ? 2 : 0);
    c.profit->SetText(TradeNumber(Unset(s.m_stopProfit) ? kShownProfit : s.m_stopProfit));
    c.profitTaking->setCurrentIndex((s.m_flags & kProfitStop) ? 1 : 0);
    c.length->SetText(QString::number(s.m_stopLength == 0 ? kShownLength : s.m_stopLength));
    c.lengthRestriction->setCurrentIndex((s.m_flags & kFixedStopLength)      ? 1
                                         : (s.m_flags & kTrailingStopLength) ? 2
                                                                             : 0);
    c.stopExecution->setCurrentIndex((s.m_flags & kStopsAsExitSignals) ? 1 : 0);
    const auto reentry = std::find(kReentry.begin(), kReentry.end(), s.m_flags & kReentryMask);
    // A combination of re-entry bits that is not in kReentry is shown as the first item.
    c.reentry->setCurrentIndex(reentry == kReentry.end() ? 0 : static_cast<int>(reentry - kReentry.begin()));
    c.expressAs->setCurrentIndex((s.m_flags & kOffsetsInPoints) ? 1 : 0);
    // The start time alone decides whether there is a window; the end time is read only then.
    // Otherwise 10:00 to 15:00 is offered behind an unticked box.
    const bool window = CUDBTradingStyleData::IsTimeSet(s.m_enterStart);
    c.limitTimes->setChecked(window);
    c.enterStart->setTime(window ? ToTime(s.m_enterStart) : QTime(10, 0));
    c.enterEnd->setTime(window ? ToTime(s.m_enterEnd) : QTime(15, 0));
    const bool exit = CUDBTradingStyleData::IsTimeSet(s.m_exitTime);
    c.exitAtEnd->setChecked(exit);
    c.exitTime->setTime(exit ? ToTime(s.m_exitTime) : QTime(15, 0));
    // Zero is a valid slippage, so only the missing value is replaced here, unlike the limits and
    // stops.
    c.slippage->SetText(TradeNumber(foundation::IsMissing(s.m_slippage) ? 0.0 : s.m_slippage));
    c.restrictSlippage->setChecked((s.m_flags & kRestrictSlippage) != 0);
    m_loading = false;
}

// Derives units and enabled states from the current widgets and the market type. It writes nothing
// to the style, so it can be called at any time after construction.
void CTradeStrategyPage::UpdateControls()
{
    Controls& c = m_controls;
    const short market = Style().m_marketType;
    QString unit = "%";
    if (c.expressAs->currentIndex() == 1)
        unit = market == kMarketForexSpot ? "pips" : market == kMarketFutures ? "ticks" : "points";
    for (QLabel* label : {c.limitUnit, c.stopUnit, c.profitUnit, c.slippageUnit})
        label->setText(unit);
    // Index 0 is "None" and an empty list has index -1, so only a real choice enables the row.
    auto enable = [](QComboBox* list, NumberEntry* edit, QLabel* label, QLabel* unitLabel) {
        const bool on = list->currentIndex() > 0;
        edit->setEnabled(on);
        label->setEnabled(on);
        unitLabel->setEnabled(on);
        return on;
    };
    enable(c.entryLimits, c.limit, c.limitLabel, c.limitUnit);
    const bool loss = enable(c.lossProtection, c.stop, c.stopLabel, c.stopUnit);
    const bool profit = enable(c.profitTaking, c.profit, c.profitLabel, c.profitUnit);
    const bool length = enable(c.lengthRestriction, c.length, c.lengthLabel, c.barsLabel);
    // How a stop executes matters for the loss and profit stops only, while re-entry applies after
    // a length stop as well.
    c.stopExecution->setEnabled(loss || profit);
    c.stopExecutionLabel->setEnabled(loss || profit);
    c.reentry->setEnabled(loss || profit || length);
    c.reentryLabel->setEnabled(loss || profit || length);
    const bool window = c.limitTimes->isChecked();
    c.enterStart->setEnabled(window);
    c.enterEnd->setEnabled(window);
    c.through->setEnabled(window);
    c.exitTime->setEnabled(c.exitAtEnd->isChecked());
    c.exitLabel->setEnabled(c.exitAtEnd->isChecked());
}

bool CTradeStrategyPage::SaveControls()
{
    CUDBTradingStyleData& s = Style();
    Controls& c = m_controls;
    // Works on a copy of the flags and clears just the bits this page owns before setting them
    // again, so bits kept by others survive.
    std::int32_t flags = s.m_flags;
    flags &= ~kLimitOrders;
    // The number is written only while the option is chosen. Turning an option off clears its flag
    // but leaves the last stored number, which LoadControls shows again next time.
    if (c.entryLimits->currentIndex() > 0) {
        flags |= kLimitOrders;
        const double value = c.limit->ValueOr(0);
        // The edit holds the size without a sign, so item 2 is stored negative: 0.25 becomes
        // -0.25, which LoadControls turns back.
        s.m_limit = c.entryLimits->currentIndex() == 2 ? -value : value;
    }
    flags &= ~kStopLossMask;
    if (c.lossProtection->currentIndex() > 0) {
        flags |= c.lossProtection->currentIndex() == 1 ? kFixedStopLoss : kTrailingStopLoss;
        s.m_stop = c.stop->ValueOr(0);
    }
    flags &= ~kProfitStop;
    if (c.profitTaking->currentIndex() == 1) {
        flags |= kProfitStop;
        s.m_stopProfit = c.profit->ValueOr(0);
    }
    flags &= ~kStopLengthMask;
    if (c.lengthRestriction->currentIndex() > 0) {
        flags |= c.lengthRestriction->currentIndex() == 1 ? kFixedStopLength : kTrailingStopLength;
        // Bars are whole, so a fraction is cut off: 10.7 is stored as 10.
        s.m_stopLength = static_cast<short>(std::trunc(c.length->ValueOr(0)));
    }
    flags &= ~(kStopsAsExitSignals | kReentryMask | kOffsetsInPoints | kRestrictSlippage);
    if (c.stopExecution->currentIndex() == 1)
        flags |= kStopsAsExitSignals;
    // A list without a selection has index -1; the clamp turns that into the first entry instead
    // of reading outside the array.
    flags |= kReentry[static_cast<size_t>(std::clamp(c.reentry->currentIndex(), 0, 4))];
    if (c.expressAs->currentIndex() > 0)
        flags |= kOffsetsInPoints;
    if (c.limitTimes->isChecked()) {
        s.m_enterStart = FromTime(c.enterStart->time());
        s.m_enterEnd = FromTime(c.enterEnd->time());
    } else {
        // Both times are reset together, as LoadControls judges the window by its start alone.
        s.m_enterStart = foundation::DateTime(0.0);
        s.m_enterEnd = foundation::DateTime(0.0);
    }
    s.m_exitTime = c.exitAtEnd->isChecked() ? FromTime(c.exitTime->time()) : foundation::DateTime(0.0);
    s.m_slippage = c.slippage->ValueOr(0);
    if (c.restrictSlippage->isChecked())
        flags |= kRestrictSlippage;
    s.m_flags = flags;

    // Futures and FOREX trade whole ticks and pips only.
    const bool steps =
        (s.m_marketType == kMarketForexSpot || s.m_marketType == kMarketFutures) && (flags & kOffsetsInPoints);
    // Offsets whose option is off are skipped, as their old numbers have no effect, but slippage
    // is checked regardless. A futures stop of 2.5 ticks is refused, while 2.5 percent passes.
    if (steps && (((flags & kLimitOrders) && !IsWhole(s.m_limit)) || ((flags & kStopLossMask) && !IsWhole(s.m_stop)) ||
                  ((flags & kProfitStop) && !IsWhole(s.m_stopProfit)) || !IsWhole(s.m_slippage))) {
        Dialogs().Warn(this, "Incorrect Values", "Futures and FOREX trading do not support partial units.");
        return false;
    }
    return true;
}

// The order matters: SaveControls reads the pickers' times, so typed text must be committed before
// it runs.
bool CTradeStrategyPage::OnKillActive()
{
    // A time still being typed is read whole first; a refused one keeps the page.
    if (!CommitTypedPickers(this))
        return false;
    return SaveControls();
}

} // namespace dialogs
