/*
 * Lets the user choose the trading style a field simulates trades with, or override the base style
 * with limits, stops, directions and times of the field's own. Activation fills the fixed lists
 * and then loads the edit's current style into the widgets. Changes mostly wait in the widgets
 * until the page is left, a limit or stop box is clicked, or the settings or optimization dialog
 * opens; then they are written to that same style object. This write does nothing unless the
 * override box is ticked. Combo indexes are translated to and from stored flags, so entry order
 * and the load and store code must change together.
 */
#include "dialogs/fields/signal/FieldStylePage.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/common/widgets/TypedPicker.h"
#include "dialogs/fields/signal/SignalContexts.h"
#include "dialogs/fields/signal/UseOriginalTradingBox.h"
#include "dialogs/optimisation/genetic/OptimizationSignalDialog.h"
#include "dialogs/optimisation/prediction/PostprocessingDialog.h"
#include "dialogs/sheet/PropertySheet.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "dialogs/trading/TradeSelectionDialog.h"
#include "engine/functions/OptimizableFunction.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace dialogs {

namespace {

// Tested in WillOptimise against the output's processing flags, and counts there only while the
// edit also says it needs training.
constexpr std::uint32_t kNeedsTrainingProcessing = 0x1000;
// Index of the last entry OnSetActive adds to the fitness list. It is the one entry not stored as
// its own index, so it must move if entries are added or reordered.
constexpr int kFitnessV21Entry = 5;
// Lies above the low byte that holds the fitness mode; storing carries it over so that choosing
// another mode does not clear it.
constexpr std::int32_t kFitnessKeptBit = 0x10000;
// Turns a re-entry list index into its place in the style flags and back: index 2 is stored as
// 0x200000.
constexpr std::int32_t kReentryStep = 0x100000;

// Just a valid time of exactly 0.0 counts as unset, which is the value StoreStyleControls writes
// for an unticked box.
bool IsSet(const foundation::DateTime& time)
{
    return !(time.IsValid() && time.Value() == 0.0);
}

// Seconds are dropped, in line with the pickers' hour and minute format.
QTime ToTime(const foundation::DateTime& time)
{
    return QTime(time.GetHour(), time.GetMinute());
}

// A time of day as the style stores it: the fraction of a day on the zero date.
foundation::DateTime FromTime(const QTime& time)
{
    // For example, 10:30 gives 630 / 1440 = 0.4375.
    return foundation::DateTime((time.hour() * 60.0 + time.minute()) / (24.0 * 60.0));
}

// A refused text stores nothing: the stored value stays until the page's check names the field.
double ReadNumber(const NumberEntry* edit, double stored)
{
    return edit->ValueOr(stored);
}

} // namespace

CFieldStylePage::CFieldStylePage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::TradingStyle, "Trading Style", context, parent), m_trading(TradingOf(context))
{
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Indicate the trading style to use for simulating trades.", this);
    auto* grid = new QGridLayout(frame);
    m_base = new QComboBox(frame);
    m_editStyles = new QPushButton("Edit Styles...", frame);
    m_override = new QCheckBox("Override Base Trading Style...", frame);
    m_useOriginal = MakeUseOriginalTradingBox(frame);
    m_include = new QCheckBox("Include trading style in optimization.", frame);
    m_reoptimize = new QCheckBox("Re-optimize trading style settings on save.", frame);
    m_options = new QPushButton("Optimization Options...", frame);
    grid->addWidget(new QLabel("Base Trading Style:", frame), 0, 0);
    grid->addWidget(m_base, 0, 1);
    grid->addWidget(m_editStyles, 0, 2);
    grid->addWidget(m_override, 1, 0, 1, 2);
    grid->addWidget(m_useOriginal, 2, 0, 1, 3);
    grid->addWidget(m_include, 3, 0, 1, 2);
    grid->addWidget(m_options, 3, 2);
    grid->addWidget(m_reoptimize, 4, 0, 1, 3);

    m_common = new QGroupBox("Common Overrides", frame);
    auto* common = new QGridLayout(m_common);
    m_fitnessLabel = new QLabel("Optimize signals based on:", m_common);
    m_fitness = new QComboBox(m_common);
    common->addWidget(m_fitnessLabel, 0, 0);
    common->addWidget(m_fitness, 0, 1, 1, 3);

    m_stops = new QGroupBox("Limits and Stops", m_common);
    auto* stops = new QGridLayout(m_stops);
    m_limit = MakeValue(m_stops, "Limit Entry:", false);
    m_stopLoss = MakeValue(m_stops, "Stop Loss:", false);
    m_takeProfit = MakeValue(m_stops, "Take Profit:", false);
    m_stopLength = MakeValue(m_stops, "Stop Length:", true);
    // The shared helper was given "%" as the unit for all four rows, so this one is corrected
    // here; UpdateStyleControls later writes both kinds of unit again.
    m_stopLength.unit->setText("bars");
    // The counter goes on after the loop, so the re-enter row lands directly below the four value
    // rows.
    int row = 0;
    for (const ValueControls* value : {&m_limit, &m_stopLoss, &m_takeProfit, &m_stopLength}) {
        stops->addWidget(value->check, row, 0);
        stops->addWidget(value->entry, row, 1);
        stops->addWidget(value->up, row, 2);
        stops->addWidget(value->down, row, 3);
        stops->addWidget(value->unit, row, 4);
        ++row;
    }
    m_reenterLabel = new QLabel("Re-enter:", m_stops);
    m_reenter = new QComboBox(m_stops);
    stops->addWidget(m_reenterLabel, row, 0);
    stops->addWidget(m_reenter, row, 1, 1, 4);
    common->addWidget(m_stops, 1, 0, 1, 4);
    m_typesLabel = new QLabel("Types of Trades:", m_common);
    m_types = new QComboBox(m_common);
    common->addWidget(m_typesLabel, 2, 0);
    common->addWidget(m_types, 2, 1, 1, 3);

    m_intraday = new QGroupBox("Intraday Time Restrictions", m_common);
    auto* intraday = new QGridLayout(m_intraday);
    m_entryWindow = new QCheckBox("Limit Times When Trades Entered:", m_intraday);
    m_entryStart = new TimePicker(m_intraday);
    m_through = new QLabel("through", m_intraday);
    m_entryEnd = new TimePicker(m_intraday);
    m_exitAt = new QCheckBox("Exit Any Open Trades At:", m_intraday);
    m_exitTime = new TimePicker(m_intraday);
    intraday->addWidget(m_entryWindow, 0, 0);
    intraday->addWidget(m_entryStart, 0, 1);
    intraday->addWidget(m_through, 0, 2);
    intraday->addWidget(m_entryEnd, 0, 3);
    intraday->addWidget(m_exitAt, 1, 0);
    intraday->addWidget(m_exitTime, 1, 1);
    common->addWidget(m_intraday, 3, 0, 1, 4);
    // Messages about typed times go through the page's dialog service, like its other messages,
    // instead of a message box raised by the picker.
    RouteTypedPickers(m_intraday, [this](const QString& caption, const QString& text) {
        Dialogs().Warn(this, caption.toStdString(), text.toStdString());
    });
    m_reset = new QPushButton("Reset Values To Base Style", m_common);
    m_all = new QPushButton("Access All Override Settings...", m_common);
    common->addWidget(m_reset, 4, 0, 1, 2);
    common->addWidget(m_all, 4, 2, 1, 2);
    grid->addWidget(m_common, 5, 0, 1, 3);
    layout->addWidget(frame);

    // The activated and clicked signals fire on user action, not on setCurrentIndex or setChecked.
    // LoadStyleControls can therefore fill the widgets without starting these handlers and writing
    // half-loaded values back.
    connect(m_base, &QComboBox::activated, this, [this] { OnBaseStyleChange(); });
    connect(m_override, &QCheckBox::clicked, this, [this] { OnOverrideStyle(); });
    connect(m_all, &QPushButton::clicked, this, [this] { OnAccessAllSettings(); });
    connect(m_editStyles, &QPushButton::clicked, this, [this] { OnEditStyles(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { OnResetToBase(); });
    connect(m_useOriginal, &QCheckBox::clicked, this, [this] { OnUseOriginalSettings(); });
    connect(m_options, &QPushButton::clicked, this, [this] { OnOptimizationOptions(); });
    // Ticking these boxes changes just what is enabled or captioned; their values reach the edit
    // with the next StoreStyleControls.
    for (QCheckBox* box : {m_entryWindow, m_exitAt, m_reoptimize})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateStyleControls(); });
    connect(m_include, &QCheckBox::clicked, this, [this] { OnIncludeInOptimization(); });
}

// Builds one row of the limits and stops group, without placing it in a layout. The step buttons'
// handlers keep their own copy of the returned struct, because the local one is gone by the time a
// button is clicked.
CFieldStylePage::ValueControls CFieldStylePage::MakeValue(QWidget* parent, const char* label, bool wholeBars)
{
    ValueControls value = MakeStyleValueControls(parent, wholeBars, "%");
    value.check = new QCheckBox(label, parent);
    // The entry is given the label without its colon, so "Stop Loss:" becomes "Stop Loss", the
    // name by which the field can be reported.
    value.entry->SetField(QString(label).remove(':'));
    connect(value.check, &QCheckBox::clicked, this, [this] { OnStopCheck(); });
    // Steps of at least 1.
    for (auto [button, delta] : {std::pair{value.up, 1.0}, std::pair{value.down, -1.0}})
        connect(button, &QToolButton::clicked, this,
                [value, delta = delta, wholeBars] { StepStyleValue(value, delta, 1, wholeBars); });
    return value;
}

void CFieldStylePage::SetWizardTitle()
{
    SetTitleText(QString::fromStdString(GetWizardTitlePrefix() + "Select Trading Style"));
}

bool CFieldStylePage::OnSetActive()
{
    // The lists are cleared and refilled on each activation, since adding alone would duplicate
    // the entries when the user returns. This has to come before LoadStyleControls, which selects
    // by index.
    m_types->clear();
    m_types->addItems({"Long and Short Trades", "Long Trades Only", "Short Trades Only"});
    m_reenter->clear();
    m_reenter->addItems(
        {"Always", "After Any Other Signal", "After Hold or Exit", "After Exit", "After Opposing Entry"});
    // The first five entries are stored as their index, 0 to 4; the sixth stands for
    // kFitnessModeGrid.
    m_fitness->clear();
    m_fitness->addItems({"Profits only", "Profits, avoiding volatility  (Sharpe Ratio)",
                         "Profits, avoiding losses  (Sortino Ratio)", "Profits, avoiding large losses  (Calmar Ratio)",
                         "Trade Expectancy Score", "Orvanta v2.1 fitness settings"});
    for (QTimeEdit* picker : {m_entryStart, m_entryEnd, m_exitTime})
        picker->setDisplayFormat("h:mm AP");
    if (CFieldEdit* edit = Edit()) {
        ShowUseOriginalTradingBox(m_useOriginal, *edit);
        LoadStyleControls();
    }
    EnableWizardNext(true);
    return CFieldPage::OnSetActive();
}

bool CFieldStylePage::OnKillActive()
{
    // A time still being typed is read whole first; a refused one keeps the page.
    if (!CommitTypedPickers(this))
        return false;
    // Reached only when the typed times were accepted, so a refused time leaves the style
    // untouched.
    StoreStyleControls();
    return CFieldPage::OnKillActive();
}

// Copies the edit's state into the widgets, replacing whatever they showed; callers that want to
// keep pending input store it first. Without a style, the value controls keep their contents and
// just the enabling is refreshed.
void CFieldStylePage::LoadStyleControls()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    FillBaseStyleList();
    const CUDBTradingStyleData* style = edit->GetTradingStyle();
    m_override->setChecked(edit->HasCustomTradingStyle());
    m_include->setChecked((edit->GetOutputGeneticFlags(false) & kGeneticStyle) != 0);
    m_reoptimize->setChecked(edit->m_postProcessingOn);
    if (style) {
        // The mode is the low byte, so the kept bit must be masked off first: 0x10002 selects
        // entry 2, the Sortino ratio.
        const int fitness = style->m_fitnessFlags & 0xFF;
        m_fitness->setCurrentIndex(fitness == CUDBTradingStyleData::kFitnessModeGrid ? kFitnessV21Entry : fitness);
        m_limit.check->setChecked(style->m_flags & kLimitOrders);
        // The sign of the limit is its kind, not part of the number shown. A stored -0.5 appears
        // as 0.5 under the caption "Limit Slippage", while +0.5 appears as 0.5 under "Delay
        // Entry".
        m_limit.edit->setText(QString::fromStdString(foundation::FormatDoubleFull(std::fabs(style->m_limit))));
        m_stopLoss.check->setChecked(style->m_flags & kStopLossMask);
        m_stopLoss.edit->setText(QString::fromStdString(foundation::FormatDoubleFull(style->m_stop)));
        m_takeProfit.check->setChecked(style->m_flags & kProfitStop);
        m_takeProfit.edit->setText(QString::fromStdString(foundation::FormatDoubleFull(style->m_stopProfit)));
        m_stopLength.check->setChecked(style->m_flags & kStopLengthMask);
        m_stopLength.edit->setText(QString::number(style->m_stopLength));
        const int reentry = (style->m_flags & kReentryMask) / kReentryStep;
        // Re-entry bits of 0x300000 give 3, "After Exit". Values outside 1 to 4 fall back to
        // "Always".
        m_reenter->setCurrentIndex(reentry >= 1 && reentry <= 4 ? reentry : 0);
        const int direction = style->m_flags & kTradeDirectionMask;
        // Anything other than exactly long or exactly short, including both bits together, is
        // shown as both directions.
        m_types->setCurrentIndex(direction == kTradeLong ? 1 : direction == kTradeShort ? 2 : 0);
        m_entryWindow->setChecked(IsSet(style->m_enterStart));
        m_entryStart->setTime(IsSet(style->m_enterStart) ? ToTime(style->m_enterStart) : QTime(10, 0));
        // The start time decides for both ends, as the window is switched by a single box. Without
        // a window the pickers offer 10:00 to 15:00 as a starting point.
        m_entryEnd->setTime(IsSet(style->m_enterStart) ? ToTime(style->m_enterEnd) : QTime(15, 0));
        m_exitAt->setChecked(IsSet(style->m_exitTime));
        m_exitTime->setTime(IsSet(style->m_exitTime) ? ToTime(style->m_exitTime) : QTime(15, 0));
    }
    UpdateStyleControls();
}

void CFieldStylePage::FillBaseStyleList()
{
    ListTradingStyles(*m_base, "FSP:LS", false, false);
}

// Writes the widgets into the edit's style in place, then syncs if something differs. With the
// override box unticked nothing is stored, not even the two optimization boxes, because the style
// then in effect is the shared base style.
void CFieldStylePage::StoreStyleControls()
{
    CFieldEdit* edit = Edit();
    if (!edit || !m_override->isChecked())
        return;
    CUDBTradingStyleData* style = edit->GetTradingStyle();
    CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (!style || !output)
        return;
    // Flags and times are rewritten step by step below without noting each change, so their old
    // values are kept for one comparison at the end. Numbers and fitness report through the
    // changed variable instead.
    const std::int32_t oldFlags = style->m_flags;
    const foundation::DateTime oldStart = style->m_enterStart;
    const foundation::DateTime oldEnd = style->m_enterEnd;
    const foundation::DateTime oldExit = style->m_exitTime;
    bool changed = false;

    // The optimization choice belongs to the current output, not to the style, so it is marked on
    // the edit separately and does not count towards the style sync.
    const std::uint32_t genetic =
        m_include->isChecked() ? output->m_genetic.m_flags | kGeneticStyle : output->m_genetic.m_flags & ~kGeneticStyle;
    if (genetic != output->m_genetic.m_flags) {
        output->m_genetic.m_flags = genetic;
        edit->MarkMinorChange(false);
    }
    // Works in one direction: unticking does not switch post-processing off, and
    // UpdateStyleControls disables the box once it is on.
    if (m_reoptimize->isChecked() && !edit->m_postProcessingOn) {
        edit->m_postProcessingOn = true;
        edit->SetChangeLevel(kChangeDisplay);
        edit->m_settingsChanged = true;
    }
    const int fitnessEntry = m_fitness->currentIndex();
    // A combo box without a selection reports -1, which is stored as 0. Entry 3 with the kept bit
    // set gives 0x10003; other bits above the low byte are not carried over.
    const std::int32_t fitness =
        (fitnessEntry == kFitnessV21Entry ? CUDBTradingStyleData::kFitnessModeGrid : std::max(0, fitnessEntry)) |
        (style->m_fitnessFlags & kFitnessKeptBit);
    if (fitness != style->m_fitnessFlags) {
        style->m_fitnessFlags = fitness;
        changed = true;
    }
    auto store = [&changed](double& target, double value) {
        if (target != value) {
            target = value;
            changed = true;
        }
    };
    if (m_limit.check->isChecked()) {
        style->m_flags |= kLimitOrders;
        const double value = ReadNumber(m_limit.entry, std::fabs(style->m_limit));
        // The entry holds a magnitude, so the old sign is put back: with -0.5 stored, typing 0.7
        // stores -0.7 and the limit stays a slippage limit.
        store(style->m_limit, style->m_limit < 0 ? -value : value);
    } else {
        // Unticking clears the flag but leaves the number, so ticking the box again brings the
        // earlier value back. The stops below work the same way.
        style->m_flags &= ~kLimitOrders;
    }
    if (m_stopLoss.check->isChecked()) {
        // A kind that is already set, such as a trailing stop, is kept; the fixed kind is just the
        // default for a stop newly switched on.
        if (!(style->m_flags & kStopLossMask))
            style->m_flags |= kFixedStopLoss;
        store(style->m_stop, ReadNumber(m_stopLoss.entry, style->m_stop));
    } else {
        style->m_flags &= ~kStopLossMask;
    }
    if (m_takeProfit.check->isChecked()) {
        style->m_flags |= kProfitStop;
        store(style->m_stopProfit, ReadNumber(m_takeProfit.entry, style->m_stopProfit));
    } else {
        style->m_flags &= ~kProfitStop;
    }
    if (m_stopLength.check->isChecked()) {
        if (!(style->m_flags & kStopLengthMask))
            style->m_flags |= kFixedStopLength;
        // The style keeps the length as a short, so the entry's double is converted before
        // comparing; otherwise a fraction could look like a change.
        const auto bars = static_cast<short>(ReadNumber(m_stopLength.entry, style->m_stopLength));
        if (bars != style->m_stopLength) {
            style->m_stopLength = bars;
            changed = true;
        }
    } else {
        style->m_flags &= ~kStopLengthMask;
    }
    // The old bits are cleared before the new ones are added, or two choices would merge: 1 and 2
    // together would read back as 3.
    style->m_flags = (style->m_flags & ~kReentryMask) | (std::max(0, m_reenter->currentIndex()) * kReentryStep);
    const int types = m_types->currentIndex();
    style->m_flags = (style->m_flags & ~kTradeDirectionMask) | (types == 1   ? kTradeLong
                                                                : types == 2 ? kTradeShort
                                                                             : kTradeLong | kTradeShort);
    // Zero is what IsSet recognises as no time, so an unticked box loads as unticked again.
    const foundation::DateTime unset(0.0);
    style->m_enterStart = m_entryWindow->isChecked() ? FromTime(m_entryStart->time()) : unset;
    style->m_enterEnd = m_entryWindow->isChecked() ? FromTime(m_entryEnd->time()) : unset;
    style->m_exitTime = m_exitAt->isChecked() ? FromTime(m_exitTime->time()) : unset;
    // Syncing is skipped when nothing differs, so merely visiting the page does not touch the
    // styles.
    if (changed || style->m_flags != oldFlags || !(style->m_enterStart == oldStart) || !(style->m_enterEnd == oldEnd) ||
        !(style->m_exitTime == oldExit))
        edit->SyncTradingStyles();
}

// Tells whether saving would optimise the style, which decides the " @" marks on captions. The
// include box must be ticked, and then either post-processing is on or requested, or the output
// needs training with the matching processing flag.
bool CFieldStylePage::WillOptimise() const
{
    CFieldEdit* edit = Edit();
    if (!m_include->isChecked() || !edit)
        return false;
    if (edit->m_postProcessingOn || m_reoptimize->isChecked())
        return true;
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    return edit->NeedsTraining() && output && (output->m_definitionProcessingFlags & kNeedsTrainingProcessing);
}

// Rebuilds the whole caption each time, so an old mark disappears when it no longer applies. A
// marked "Stop Loss" with a colon becomes "Stop Loss: @". It reads m_optimised, which must be up
// to date before the call.
void CFieldStylePage::SetOptimizableLabel(QWidget* control, const std::string& text, std::int32_t bit, bool colon)
{
    std::string label = text + (colon ? ":" : "");
    if ((m_optimised & bit) && WillOptimise())
        label += " @";
    if (auto* box = qobject_cast<QCheckBox*>(control))
        box->setText(QString::fromStdString(label));
    else if (auto* text = qobject_cast<QLabel*>(control))
        text->setText(QString::fromStdString(label));
}

// Derives visibility, enabling and captions from the edit and the boxes without storing anything,
// so it can be called after any change. It has to run after a load, because it reads the check
// states.
void CFieldStylePage::UpdateStyleControls()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    const bool override = m_override->isChecked();
    const bool locked = edit->m_inUseBySolutionService;
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    const bool ownDefinition = output && output->HasInputs();
    // The override controls are usable when the field has its own style and is not in use by the
    // solution service.
    const bool window = override && !locked;
    m_editStyles->setEnabled(true);
    // Base style and override exclude each other: the list can be used just while the override box
    // is unticked.
    m_base->setEnabled(!override && !locked);
    m_useOriginal->setEnabled(!locked && ownDefinition);
    m_override->setEnabled(!locked && ownDefinition);

    const bool optimisable = override && output && output->IsSignal() &&
                             ((output->m_originFlags & (kOriginCommittee | kOriginEntryExit)) || edit->IsPrediction());
    m_include->setVisible(optimisable);
    m_options->setVisible(optimisable);
    m_include->setEnabled(!locked && ownDefinition);
    // The output is known to exist here, because optimisable is false without one. A field id of 0
    // hides the box even if optimization is offered.
    m_reoptimize->setVisible(optimisable && output->m_fieldId != 0);
    m_reoptimize->setEnabled(!edit->m_postProcessingOn);

    m_common->setVisible(override);
    const bool intraday = (edit->GetDataPeriodicity() & foundation::kPeriodIntradayBit) != 0;
    m_intraday->setVisible(override && intraday);
    // The group boxes are enabled together with their children, since a Qt child stays disabled
    // while its parent is. The finer rules below then switch single controls off again.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_common, m_fitnessLabel, m_fitness, m_stops, m_typesLabel, m_types,
                                         m_intraday, m_exitAt, m_entryWindow, m_reset, m_all})
        control->setEnabled(window);
    bool anyStop = false;
    for (const ValueControls* value : {&m_limit, &m_stopLoss, &m_takeProfit, &m_stopLength}) {
        value->check->setEnabled(window);
        const bool on = window && value->check->isChecked();
        for (QWidget* part : std::initializer_list<QWidget*>{value->entry, value->up, value->down, value->unit})
            part->setEnabled(on);
        // The limit concerns entering a trade, so it does not count as a stop; ticking it alone
        // leaves the re-enter list disabled.
        if (value != &m_limit)
            anyStop = anyStop || value->check->isChecked();
    }
    m_exitTime->setEnabled(window && m_exitAt->isChecked());
    for (QWidget* part : std::initializer_list<QWidget*>{m_entryStart, m_through, m_entryEnd})
        part->setEnabled(window && m_entryWindow->isChecked());
    m_reenterLabel->setEnabled(window && anyStop);
    m_reenter->setEnabled(window && anyStop);

    const CUDBTradingStyleData* style = edit->GetTradingStyle();
    // Enabling is complete by now; the captions below need the style's flags, so they stay as they
    // were.
    if (!style)
        return;
    // Offsets are percentages unless the style gives them in points, and then the market decides
    // the word: pips for spot forex, ticks for futures, points otherwise.
    std::string unit = "%";
    if (style->m_flags & kOffsetsInPoints)
        unit = style->m_marketType == kMarketForexSpot ? "pips"
               : style->m_marketType == kMarketFutures ? "ticks"
                                                       : "points";
    // Has to be set before the captions, because SetOptimizableLabel tests its bits. The
    // periodicity is passed in so that the flags fit intraday or longer data.
    m_optimised = style->GetEffectiveOptimizationFlags(intraday);
    // The sign of the stored limit picks the caption, the same sign that loading hides and storing
    // preserves. A limit of 0 reads as "Limit Slippage".
    SetOptimizableLabel(m_limit.check, style->m_limit > 0 ? "Delay Entry" : "Limit Slippage", kOptLimitUse, true);
    SetOptimizableLabel(m_limit.unit, unit, kOptLimitValue, false);
    SetOptimizableLabel(m_stopLoss.check, (style->m_flags & kTrailingStopLoss) ? "Loss Trail" : "Stop Loss",
                        kOptStopLossKind, true);
    SetOptimizableLabel(m_stopLoss.unit, unit, kOptStopLossValue, false);
    SetOptimizableLabel(m_takeProfit.check, "Take Profit", kOptStopProfitUse, true);
    SetOptimizableLabel(m_takeProfit.unit, unit, kOptStopProfitValue, false);
    SetOptimizableLabel(m_stopLength.check, (style->m_flags & kTrailingStopLength) ? "Length Trail" : "Stop Length",
                        kOptStopLengthKind, true);
    SetOptimizableLabel(m_stopLength.unit, "bars", kOptStopLengthValue, false);
    SetOptimizableLabel(m_reenterLabel, "Re-enter", kOptReentry, true);
    SetOptimizableLabel(m_typesLabel, "Types of Trades", kOptDirection, true);
}

// No reload is needed: the list is enabled just while there is no override, and the controls
// showing the style's values are hidden then.
void CFieldStylePage::OnBaseStyleChange()
{
    if (m_base->currentIndex() >= 0)
        Edit()->SetTradingStyleID(m_base->currentData().toInt());
}

// Switching changes which style the edit returns, so the controls are loaded again to show that
// one.
void CFieldStylePage::OnOverrideStyle()
{
    Edit()->SetCustomTradingStyle(m_override->isChecked());
    LoadStyleControls();
}

// Switches the field's own style off and on again, in that order, and reloads, so pending widget
// values are discarded and not stored.
void CFieldStylePage::OnResetToBase()
{
    Edit()->SetCustomTradingStyle(false);
    Edit()->SetCustomTradingStyle(true);
    LoadStyleControls();
}

void CFieldStylePage::OnAccessAllSettings()
{
    // Stored first so that the sheet, which is handed the style itself, opens with the values now
    // on the page.
    StoreStyleControls();
    CFieldEdit* edit = Edit();
    CUDBTradingStyleData* style = edit->GetTradingStyle();
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (!style || !output)
        return;
    const bool withOptimisation =
        output->IsSignal() && (output->m_originFlags & (kOriginCommittee | kOriginEntryExit | kOriginPrediction));
    CTradePropertiesDialog sheet(m_trading, this, style, withOptimisation);
    // Sync and reload need both an accepted sheet and a real change; otherwise the page stays as
    // it is.
    if (sheet.DoModal() == QDialog::Accepted && sheet.Changed()) {
        edit->SyncTradingStyles();
        LoadStyleControls();
    }
}

void CFieldStylePage::OnEditStyles()
{
    const CUDBTradingStyleData* style = Edit()->GetTradingStyle();
    // The field's current style is preselected, or id 0 when there is none.
    CTradeSelectionDialog chooser(m_trading, this, Edit()->GetMarketType(false), style ? style->m_tradingStyleId : 0);
    chooser.DoModal();
    // Refilled whatever the dialog returned, because styles may have been edited before it was
    // closed.
    FillBaseStyleList();
}

// Pending values are stored before either dialog opens and reloaded afterwards without looking at
// the result, so the page shows the edit's state in each case. Prediction outputs get the
// post-processing dialog, others the signal optimization dialog.
void CFieldStylePage::OnOptimizationOptions()
{
    StoreStyleControls();
    CFieldEdit* edit = Edit();
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (output && (output->m_originFlags & kOriginPrediction)) {
        CPostprocessingDialog dialog(*edit, OptimisationOf(Context()), this);
        Context().RunModal(dialog);
    } else {
        COptimizationSignalDialog dialog(edit, OptimisationOf(Context()), this);
        Context().RunModal(dialog);
    }
    LoadStyleControls();
}

void CFieldStylePage::OnIncludeInOptimization()
{
    CFieldEdit* edit = Edit();
    CUDBTradingStyleData* style = edit->GetTradingStyle();
    // With no feature selected, optimization would have nothing to vary, so trade direction is
    // switched on and the user is told. A style with at least one effective flag is left alone, as
    // is unticking the box.
    if (m_include->isChecked() && style &&
        style->GetEffectiveOptimizationFlags((edit->GetDataPeriodicity() & foundation::kPeriodIntradayBit) != 0) == 0) {
        style->m_optimizationFlags |= kOptDirection;
        Dialogs().Tell(this, "Optimization Settings Changed",
                       "The current trading style did not have any features selected for optimization.\n\nBy default, "
                       "the types of positions (long or short) will now be set for optimization.\n\nTo optimize other "
                       "settings such as limits and stops, press \"Access All Override Settings...\"\nand view the "
                       "\"Strategy Optimization\" tab.");
    }
    // Needed in each case, since the " @" marks depend on the include box and on the flag that may
    // just have been added.
    UpdateStyleControls();
}

void CFieldStylePage::OnUseOriginalSettings()
{
    // The style list is rebuilt just when the helper reports that the setting was applied.
    if (ApplyUseOriginalTradingBox(m_useOriginal, *Edit()))
        FillBaseStyleList();
}

// Storing comes first because the captions are chosen from the style's flags, not from the boxes.
// Unticking a stop clears its whole kind mask, so ticking it again starts as a fixed stop and the
// caption follows.
void CFieldStylePage::OnStopCheck()
{
    StoreStyleControls();
    UpdateStyleControls();
}

} // namespace dialogs
