/*
 * Edits the settings of an optimal signal: the trading style that simulates the trades, and the
 * profit, drawdown and bar limits that identify past opportunities. OnSetActive converts the edit
 * to an optimal signal and copies its output into the controls. The three numbers stay in the
 * controls until OnKillActive has checked them and writes back those that differ, while a change
 * of style, override or units goes to the edit at once. MarkChanged is the common way to record a
 * change in the output. An edit in use by the solution service is shown with its controls locked.
 */
#include "dialogs/fields/signal/FieldOptimalPage.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldSheet.h"
#include "dialogs/fields/signal/SignalContexts.h"
#include "dialogs/fields/signal/UseOriginalTradingBox.h"
#include "dialogs/optimisation/prediction/OptimalAdvancedDialog.h"
#include "dialogs/sheet/PropertySheet.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "dialogs/trading/TradeSelectionDialog.h"
#include "engine/functions/OptimalSignalFunction.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace dialogs {

namespace {

// Starting targets in percent. Intraday bars move less than daily ones, so their targets are a
// tenth of the daily values.
constexpr double kIntradayProfit = 0.5;
constexpr double kIntradayDrawdown = 0.1;
constexpr double kDailyProfit = 5.0;
constexpr double kDailyDrawdown = 1.0;

// The page reads only accepted entries: the sheet refuses to leave it with any other.
double Read(const NumberEntry* edit)
{
    return edit->ValueOr(0);
}

QToolButton* Arrow(QWidget* parent, Qt::ArrowType type)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(type);
    return button;
}

} // namespace

// The number entries hide their built-in arrows because the page has its own buttons, whose step
// follows the unit and the periodicity. The clicked and activated signals used here fire on user
// action and not when code sets a value, so OnSetActive can fill the controls without running the
// handlers and must call what it needs itself.
CFieldOptimalPage::CFieldOptimalPage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::Optimal, "Signal Parameters", context, parent), m_trading(TradingOf(context))
{
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Indicate the parameters to use for this optimal signal.", this);
    auto* outer = new QVBoxLayout(frame);
    auto* styleGroup = new QGroupBox("Trading style to use for simulating trades.", frame);
    auto* styleGrid = new QGridLayout(styleGroup);
    m_style = new QComboBox(styleGroup);
    m_editStyles = new QPushButton("Edit Styles...", styleGroup);
    m_override = new QCheckBox("Override trading style settings.", styleGroup);
    m_styleSettings = new QPushButton("Style Settings...", styleGroup);
    m_useOriginal = MakeUseOriginalTradingBox(styleGroup);
    styleGrid->addWidget(m_style, 0, 0);
    styleGrid->addWidget(m_editStyles, 0, 1);
    styleGrid->addWidget(m_override, 1, 0);
    styleGrid->addWidget(m_styleSettings, 1, 1);
    styleGrid->addWidget(m_useOriginal, 2, 0, 1, 2);
    outer->addWidget(styleGroup);

    auto* rules = new QGroupBox("Settings to use to identify previous profit opportunities.", frame);
    auto* grid = new QGridLayout(rules);
    m_profit = new NumberEntry(NumberColumn::Double, rules, NumberEntry::Arrows::Hidden);
    m_profitUp = Arrow(rules, Qt::UpArrow);
    m_profitDown = Arrow(rules, Qt::DownArrow);
    m_profitUnit = new QLabel("%", rules);
    m_drawdownBox = new QCheckBox("Maximum drawdown before profit:", rules);
    m_drawdown = new NumberEntry(NumberColumn::Double, rules, NumberEntry::Arrows::Hidden);
    m_drawdownUp = Arrow(rules, Qt::UpArrow);
    m_drawdownDown = Arrow(rules, Qt::DownArrow);
    m_drawdownUnit = new QLabel("%", rules);
    m_bars = new NumberEntry(NumberColumn::SmallInt, rules, NumberEntry::Arrows::Hidden);
    m_bars->SetField("Maximum number of bars to look into the future for profit");
    m_barsUp = Arrow(rules, Qt::UpArrow);
    m_barsDown = Arrow(rules, Qt::DownArrow);
    m_units = new QComboBox(rules);
    m_advanced = new QPushButton("Advanced Settings...", rules);
    grid->addWidget(new QLabel("Minimum profit per trade:", rules), 0, 0);
    grid->addWidget(m_profit, 0, 1);
    grid->addWidget(m_profitUp, 0, 2);
    grid->addWidget(m_profitDown, 0, 3);
    grid->addWidget(m_profitUnit, 0, 4);
    grid->addWidget(m_drawdownBox, 1, 0);
    grid->addWidget(m_drawdown, 1, 1);
    grid->addWidget(m_drawdownUp, 1, 2);
    grid->addWidget(m_drawdownDown, 1, 3);
    grid->addWidget(m_drawdownUnit, 1, 4);
    grid->addWidget(new QLabel("Maximum number of bars to look into the future for profit:", rules), 2, 0);
    grid->addWidget(m_bars, 2, 1);
    grid->addWidget(m_barsUp, 2, 2);
    grid->addWidget(m_barsDown, 2, 3);
    grid->addWidget(new QLabel("bars", rules), 2, 4);
    grid->addWidget(new QLabel("Express profit targets as:", rules), 3, 0);
    grid->addWidget(m_units, 3, 1, 1, 4);
    grid->addWidget(m_advanced, 4, 1, 1, 4);
    outer->addWidget(rules);
    layout->addWidget(frame);

    connect(m_style, &QComboBox::activated, this, [this] { OnStyleChange(); });
    connect(m_editStyles, &QPushButton::clicked, this, [this] { OnEditStyles(); });
    connect(m_override, &QCheckBox::clicked, this, [this] { OnOverrideStyle(); });
    connect(m_styleSettings, &QPushButton::clicked, this, [this] { OnStyleSettings(); });
    connect(m_useOriginal, &QCheckBox::clicked, this, [this] { OnUseOriginalSettings(); });
    connect(m_drawdownBox, &QCheckBox::clicked, this, [this] { OnDrawdownCheck(); });
    connect(m_units, &QComboBox::activated, this, [this] { OnTargetUnitsChange(); });
    connect(m_profitUp, &QToolButton::clicked, this, [this] { OnStepValue(m_profit, 1); });
    connect(m_profitDown, &QToolButton::clicked, this, [this] { OnStepValue(m_profit, -1); });
    connect(m_drawdownUp, &QToolButton::clicked, this, [this] { OnStepValue(m_drawdown, 1); });
    connect(m_drawdownDown, &QToolButton::clicked, this, [this] { OnStepValue(m_drawdown, -1); });
    connect(m_barsUp, &QToolButton::clicked, this, [this] { OnStepBars(1); });
    connect(m_barsDown, &QToolButton::clicked, this, [this] { OnStepBars(-1); });
    connect(m_advanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });
}

void CFieldOptimalPage::SetWizardTitle()
{
    SetTitleText(QString::fromStdString("Generate an Optimal Signal for " +
                                        (Edit() ? Edit()->GetParentName(true) : std::string()) +
                                        ": Signal Parameters"));
}

// Depends on the order in which OnSetActive fills the box: percent is entry 0, the market's unit
// is entry 1.
bool CFieldOptimalPage::InUnits() const
{
    return m_units->currentIndex() == 1;
}

// Needs a current output, and the new value must already be stored in it because the signal's text
// is built again here. Passing true also raises the output's m_settingsChanged, as done for the
// units and the number of bars.
void CFieldOptimalPage::MarkChanged(bool outputChanged)
{
    CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    output->SetOptimalSignalText();
    if (outputChanged)
        output->m_settingsChanged = true;
    Edit()->SetChangeLevel(kChangeReprocess);
}

// The order of the steps matters: the edit is converted before its output is fetched, the unit is
// chosen before the defaults that depend on it, and the stored values are written over those
// defaults. The enabling of controls comes last, as it reads the check boxes.
bool CFieldOptimalPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    const bool wizard = IsWizardMode() && Sheet() && Sheet()->GetMode() == PropertySheet::Mode::Wizard;
    EnableWizardNext(true);
    edit->ConvertToOptimalSignal();
    CFieldOutputEdit* output = edit->GetCurrentOutput();
    const bool intraday = (edit->GetDataPeriodicity() & foundation::kPeriodIntradayBit) != 0;
    // The unit names and the intraday values of a new signal are set on the first visit alone, so
    // returning to the page in the wizard does not overwrite what the user entered.
    if (!IsVisited()) {
        const short market = edit->GetMarketType(false);
        m_unitName = market == kMarketForexSpot ? "pips" : market == kMarketFutures ? "ticks" : "points";
        m_units->clear();
        m_units->addItem("percent");
        m_units->addItem(QString::fromStdString(m_unitName));
        if (wizard && intraday && output) {
            // Compared before storing, so that an output already holding these values is not
            // marked as changed.
            if (output->m_optimalMinimumProfit != kIntradayProfit) {
                output->m_optimalMinimumProfit = kIntradayProfit;
                MarkChanged(false);
            }
            if (output->m_optimalMaximumDrawdown != kIntradayDrawdown) {
                output->m_optimalMaximumDrawdown = kIntradayDrawdown;
                MarkChanged(false);
            }
        }
    }
    // May turn the wizard's Next button off again after it was enabled above.
    FillTradingStyles();
    m_override->setChecked(edit->HasCustomTradingStyle());
    m_units->setCurrentIndex(output && (output->m_optimalType & kOptimalInPoints) ? 1 : 0);
    // Sets the arrow step as well as the texts, so it is needed even though the stored values
    // replace the texts below.
    SetDefaultTargets();
    if (output) {
        m_bars->SetText(QString::number(output->m_optimalLeadSize));
        // The full format matters: OnKillActive reads this text back and compares it exactly with
        // the stored number, so a rounded text would count as a change on an untouched page.
        m_profit->SetText(QString::fromStdString(foundation::FormatDoubleFull(output->m_optimalMinimumProfit)));
    }
    // A missing value means that there is no drawdown limit. The entry then keeps the default from
    // SetDefaultTargets, ready for when the user ticks the box.
    if (!output || !foundation::IsMissing(output->m_optimalMaximumDrawdown)) {
        if (output)
            m_drawdown->SetText(QString::fromStdString(foundation::FormatDoubleFull(output->m_optimalMaximumDrawdown)));
        m_drawdownBox->setChecked(true);
    } else {
        m_drawdownBox->setChecked(false);
    }
    OnDrawdownCheck();
    ShowTargetUnits();
    UpdateStyleControls();
    return CFieldPage::OnSetActive();
}

// Writes defaults into the entries and not into the output. The unit decides before the
// periodicity: intraday data expressed in pips or ticks still steps by 1.
void CFieldOptimalPage::SetDefaultTargets()
{
    const bool intraday = (Edit()->GetDataPeriodicity() & foundation::kPeriodIntradayBit) != 0;
    double profit = kDailyProfit;
    double drawdown = kDailyDrawdown;
    m_step = 1.0;
    if (InUnits()) {
        // A unit target must outgrow the move that covers the commission. A minimum move of 8
        // gives a default of 13, while a move of 4 leaves the default at 5.
        const double movement = Edit()->GetMinimumProfitableMove();
        if (movement > kDailyProfit)
            profit = movement + kDailyProfit;
    } else if (intraday) {
        m_step = 0.1;
        profit = kIntradayProfit;
        drawdown = kIntradayDrawdown;
    }
    m_profit->SetText(QString::fromStdString(foundation::FormatDoubleFull(profit)));
    m_drawdown->SetText(QString::fromStdString(foundation::FormatDoubleFull(drawdown)));
}

void CFieldOptimalPage::ShowTargetUnits()
{
    const QString unit = InUnits() ? QString::fromStdString(m_unitName) : QString("%");
    m_profitUnit->setText(unit);
    m_drawdownUnit->setText(unit);
}

// When the listing gives no answer, the Next button stays as it was.
void CFieldOptimalPage::FillTradingStyles()
{
    if (const std::optional<bool> usable =
            ListTradingStyles(*m_style, "FOP:LS", Edit()->m_inUseBySolutionService, false))
        EnableWizardNext(*usable);
}

// An override and the style list exclude each other: ticking it disables the list and shows the
// button for the edit's own settings. The lock takes precedence over both. It is applied as a
// one-way step, since this method does not enable the number entries again.
void CFieldOptimalPage::UpdateStyleControls()
{
    CFieldEdit* edit = Edit();
    const bool locked = edit->m_inUseBySolutionService;
    const bool custom = m_override->isChecked();
    m_style->setEnabled(!custom && !locked);
    m_useOriginal->setEnabled(!custom && !locked);
    m_styleSettings->setVisible(custom && !locked);
    m_override->setEnabled(!locked);
    ShowUseOriginalTradingBox(m_useOriginal, *edit);
    if (locked)
        for (QWidget* control :
             std::initializer_list<QWidget*>{m_profit, m_profitUp, m_profitDown, m_drawdown, m_drawdownUp,
                                             m_drawdownDown, m_bars, m_barsUp, m_barsDown, m_drawdownBox, m_units})
            control->setEnabled(false);
}

void CFieldOptimalPage::OnStyleChange()
{
    // No current entry means that there is no style id to pass on.
    if (m_style->currentIndex() >= 0)
        Edit()->SetTradingStyleID(m_style->currentData().toInt());
}

// The list is filled again whatever the dialog returns, because styles may have been edited before
// it was closed. An id of 0 stands for no current style.
void CFieldOptimalPage::OnEditStyles()
{
    const long select = m_style->currentIndex() >= 0 ? m_style->currentData().toInt() : 0;
    CTradeSelectionDialog chooser(m_trading, this, Edit()->GetMarketType(false), select);
    chooser.DoModal();
    FillTradingStyles();
}

// The edit is switched first, then the controls follow the box.
void CFieldOptimalPage::OnOverrideStyle()
{
    Edit()->SetCustomTradingStyle(m_override->isChecked());
    UpdateStyleControls();
}

void CFieldOptimalPage::OnStyleSettings()
{
    CUDBTradingStyleData* style = Edit()->GetTradingStyle();
    if (!style)
        return;
    // The dialog works on the edit's style itself. The styles are synchronised when the user
    // accepted the dialog and it reports a change.
    CTradePropertiesDialog sheet(m_trading, this, style, false);
    if (sheet.DoModal() == QDialog::Accepted && sheet.Changed())
        Edit()->SyncTradingStyles();
}

void CFieldOptimalPage::OnUseOriginalSettings()
{
    if (ApplyUseOriginalTradingBox(m_useOriginal, *Edit()))
        FillTradingStyles();
}

// Combines the box with the lock, so ticking it cannot open the entry of a locked edit.
void CFieldOptimalPage::OnDrawdownCheck()
{
    const bool on = m_drawdownBox->isChecked() && !Edit()->m_inUseBySolutionService;
    for (QWidget* control : std::initializer_list<QWidget*>{m_drawdown, m_drawdownUp, m_drawdownDown, m_drawdownUnit})
        control->setEnabled(on);
}

// The entered numbers are not converted, since 5 percent and 5 pips have no fixed relation; the
// defaults of the new unit replace them. The output is marked only if the unit bit really changes,
// as choosing the same entry again also fires the signal.
void CFieldOptimalPage::OnTargetUnitsChange()
{
    CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    if (output) {
        const short flags = InUnits() ? static_cast<short>(output->m_optimalType | kOptimalInPoints)
                                      : static_cast<short>(output->m_optimalType & ~kOptimalInPoints);
        if (flags != output->m_optimalType) {
            output->m_optimalType = flags;
            MarkChanged(true);
        }
    }
    ShowTargetUnits();
    SetDefaultTargets();
}

// Works with the step set by SetDefaultTargets and stops at zero: 0.3 with a step of 1 goes down
// to 0. A negative entry is raised to zero before the step, so -2 goes up to 1.
void CFieldOptimalPage::OnStepValue(NumberEntry* edit, int direction)
{
    double value = std::max(0.0, Read(edit));
    if (direction > 0)
        value += m_step;
    else if (value > 0.0)
        value = std::max(0.0, value - m_step);
    edit->SetText(QString::fromStdString(foundation::FormatDoubleFull(value)));
}

// The count does not go below one bar. An entry without a number reads as 0 and is raised to 1, so
// a step up gives 2 and a step down leaves 1.
void CFieldOptimalPage::OnStepBars(int direction)
{
    int bars = std::max(1, static_cast<int>(std::ceil(Read(m_bars))));
    if (direction > 0)
        ++bars;
    else if (bars > 1)
        --bars;
    m_bars->SetText(QString::number(bars));
}

QLineEdit* CFieldOptimalPage::ProfitEdit() const
{
    return m_profit->Edit();
}

QLineEdit* CFieldOptimalPage::DrawdownEdit() const
{
    return m_drawdown->Edit();
}

QLineEdit* CFieldOptimalPage::BarsEdit() const
{
    return m_bars->Edit();
}

void CFieldOptimalPage::OnAdvanced()
{
    // The dialog gets the edit by reference and applies its own changes to it; its result is not
    // needed here.
    COptimalAdvancedDialog dialog(*Edit(), Dialogs(), this, &Context().Host());
    Context().RunModal(dialog);
}

// Returning false keeps the user on the page. The checks come before the first write, so a refused
// entry leaves the output as it was.
bool CFieldOptimalPage::OnKillActive()
{
    CFieldEdit* edit = Edit();
    CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output)
        return CFieldPage::OnKillActive();
    {
        database::PortfolioHold db(m_trading.pool, m_trading.given, "FOP:OKA");
        const CUDBTradingStyleData* style = edit->GetTradingStyle();
        if (db && style && FieldSheet() && !FieldSheet()->CheckTradingStyleFields(*db.get(), *style))
            return false;
    }
    const double profit = Read(m_profit);
    // An unticked box is stored as the missing value, whatever number the disabled entry still
    // shows.
    const double drawdown = m_drawdownBox->isChecked() ? Read(m_drawdown) : foundation::kMissingValue;
    const int bars = static_cast<int>(Read(m_bars));
    const bool drawdownSet = !foundation::IsMissing(drawdown);
    // Zero passes for profit and drawdown, but the look-ahead needs at least one bar. The cast
    // above cuts off a fraction, so 0.5 bars would read as 0 and be refused.
    if (profit < 0.0 || (drawdownSet && drawdown < 0.0) || bars < 1) {
        Dialogs().Warn(this, "Incorrect Values",
                       "The parameters associated with the optimal signal music be positive values.");
        return false;
    }
    const short market = edit->GetMarketType(false);
    // Pips and ticks are whole steps, so 2.5 ticks is refused. Percentages and the points of other
    // markets may carry a fraction.
    if ((market == kMarketForexSpot || market == kMarketFutures) && InUnits() &&
        (profit != std::floor(profit) || (drawdownSet && drawdown != std::floor(drawdown)))) {
        Dialogs().Warn(this, "Incorrect Values", "Futures and FOREX trading do not support partial units.");
        return false;
    }
    if (InUnits()) {
        const double movement = edit->GetMinimumProfitableMove();
        // A warning that the user may overrule: with a minimum move of 8 units, a target of 5 asks
        // first, and answering no stays on the page.
        if (profit < movement &&
            !Dialogs().AskYesNo(this, "Minimum Units May Not Produce Profit",
                                "The selected trading style has a unit-based commission.\n\nIn order to cover both the "
                                "entry and exit commissions,\na minimum movement of " +
                                    InUserLocale(foundation::FormatDoubleFull(movement)) + " " + m_unitName +
                                    " would be needed.\n\nContinue with the current value of " +
                                    InUserLocale(foundation::FormatDoubleFull(profit)) + " " + m_unitName + "?",
                                DialogServices::Icon::Warning))
            return false;
    }
    if (profit != output->m_optimalMinimumProfit) {
        output->m_optimalMinimumProfit = profit;
        MarkChanged(false);
    }
    // Two missing drawdowns count as the same setting. They are matched through IsMissing, so the
    // result does not depend on how the missing value compares with itself.
    if (drawdown != output->m_optimalMaximumDrawdown &&
        !(foundation::IsMissing(drawdown) && foundation::IsMissing(output->m_optimalMaximumDrawdown))) {
        output->m_optimalMaximumDrawdown = drawdown;
        MarkChanged(false);
    }
    // Storing only on a difference keeps the change level untouched when the user just passes
    // through the page.
    if (bars != output->m_optimalLeadSize) {
        output->m_optimalLeadSize = static_cast<short>(bars);
        MarkChanged(true);
    }
    return CFieldPage::OnKillActive();
}

// Has no fields or handlers; it gives the sheet something to show while its real pages are
// exchanged.
CFieldNullPage::CFieldNullPage(QWidget* parent) : PropertyPage("Loading...", parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QGroupBox("This page is used as a placeholder while changing edit fields.", this));
}

} // namespace dialogs
