/*
 * Shows and edits the sheet's working trading style: a base style picked from a list or, for a
 * field, a private version of it with some values overridden. The first OnSetActive fills the
 * lists and calls LoadControls, which carries the style to the widgets; ReadOverrides carries them
 * back when the page is left or the full style sheet is opened. Choosing a base style, overriding,
 * resetting and switching the definition settings change the working style at once. Nothing is
 * stored from here: OnApply hands over to the sheet.
 */
#include "dialogs/common/options/OptionsStylePage.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/options/OptionsServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/common/widgets/StyleComboList.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace dialogs {

namespace {

// Shown while limit orders are off. Ticking the box and leaving it untouched stores it: a limit of
// 0 becomes 0.5, which the next load shows as a delayed entry.
constexpr double kDefaultLimitShown = 0.5;
constexpr std::int32_t kUsesDefinitionTrading = 0x1; // usage flag: data-trading settings from the definition
// The order must match the items added to the sizing list in OnSetActive and the cases in
// UpdateControls, because the list index picks the mode: index 2 is kSizingFixedUnits.
constexpr std::array<std::int32_t, 4> kSizingModes = {kSizingPercentOfAccount, kSizingFixedAmount, kSizingFixedUnits,
                                                      kSizingFixedLots};
// In the order of the re-entry list's items, for the same reason: index 3, "After Exit", gives
// kReentryAfterExit.
constexpr std::array<std::int32_t, 5> kReentryModes = {kReentryAlways, kReentryAfterAnyOtherSignal,
                                                       kReentryAfterHoldOrExit, kReentryAfterExit,
                                                       kReentryAfterOpposingEntry};
// Positions in the list of trade types, so they change together with the order of its items.
enum TradeTypeItem { kBothItem = 0, kLongItem = 1, kShortItem = 2 };
// The modes of the full trading-style sheet.
constexpr int kModeDefaults = 1;
constexpr int kModeCommittee = 0x401;
constexpr int kModeEntryExit = 0x201;
constexpr int kModePrediction = 1;

QString Number(double value)
{
    return QString::fromStdString(foundation::FormatDoubleFull(value));
}

// A refused text stores nothing: the stored value stays until the page's check names the field.
double Read(const NumberEntry* edit, double stored)
{
    return edit->ValueOr(stored);
}

} // namespace

// Makes the widgets of one value row. A null check text leaves v.check null: such a value cannot
// be switched off, and its row gets a plain label instead. The floor is used only by the arrow
// buttons here, not set on the entry.
COptionsStylePage::ValueControls COptionsStylePage::MakeValue(QWidget* parent, const char* check, const char* unit,
                                                              double floor, bool integer)
{
    ValueControls v = MakeStyleValueControls(parent, integer, unit);
    if (check) {
        v.check = new QCheckBox(check, parent);
        QObject::connect(v.check, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    }
    // The lambda copies v, a local that is gone when a button is clicked; the widgets it points to
    // live on with their parent. The copy is taken after v.check is set, so it includes the check
    // box.
    for (auto [button, delta] : {std::pair{v.up, 1.0}, std::pair{v.down, -1.0}})
        QObject::connect(button, &QToolButton::clicked, this,
                         [v, delta = delta, floor, integer] { StepStyleValue(v, delta, floor, integer); });
    return v;
}

COptionsStylePage::COptionsStylePage(COptionsSheet& sheet) : COptionsPage("Trading Style", sheet)
{
    Controls& c = m_controls;
    auto* layout = new QVBoxLayout(this);
    auto* baseRow = new QHBoxLayout;
    c.baseLabel = new QLabel("Base Trading Style:", this);
    c.baseStyle = new QComboBox(this);
    c.chooseStyle = new QPushButton("...", this);
    baseRow->addWidget(c.baseLabel);
    baseRow->addWidget(c.baseStyle, 1);
    baseRow->addWidget(c.chooseStyle);
    layout->addLayout(baseRow);
    c.definitionSettings = new QCheckBox("Use altermate trading settings from definition.", this);
    c.override = new QCheckBox("Override Base Trading Style...", this);
    layout->addWidget(c.definitionSettings);
    layout->addWidget(c.override);

    c.overrides = new QGroupBox("Common Overrides", this);
    auto* grid = new QGridLayout(c.overrides);
    // Slippage may be stepped below zero. lowest() is the most negative double, whereas min()
    // would be the smallest positive one.
    const double noFloor = std::numeric_limits<double>::lowest();
    c.limit = MakeValue(c.overrides, "Limit Entry:", "%", 1, false);
    c.stopLoss = MakeValue(c.overrides, "Stop Loss:", "%", 1, false);
    c.takeProfit = MakeValue(c.overrides, "Take Profit:", "%", 1, false);
    c.stopLength = MakeValue(c.overrides, "Stop Length:", "bars", 1, true);
    c.account = MakeValue(c.overrides, nullptr, "", 0, false);
    c.positionSize = MakeValue(c.overrides, nullptr, "units", 1, false);
    c.slippage = MakeValue(c.overrides, nullptr, "%", noFloor, false);
    int row = 0;
    auto addValue = [&](const ValueControls& v, const char* label) {
        // The cast gives both branches one pointer type, and the label is created only when the
        // row has no check box.
        grid->addWidget(v.check ? static_cast<QWidget*>(v.check) : new QLabel(label, c.overrides), row, 0);
        grid->addWidget(v.entry, row, 1);
        grid->addWidget(v.up, row, 2);
        grid->addWidget(v.down, row, 3);
        grid->addWidget(v.unit, row, 4);
        ++row;
    };
    addValue(c.limit, nullptr);
    addValue(c.stopLoss, nullptr);
    addValue(c.takeProfit, nullptr);
    addValue(c.stopLength, nullptr);
    c.reenterLabel = new QLabel("Re-enter:", c.overrides);
    c.reenter = new QComboBox(c.overrides);
    grid->addWidget(c.reenterLabel, row, 0);
    grid->addWidget(c.reenter, row++, 1, 1, 4);
    addValue(c.account, "Initial Account:");
    c.tradeTypes = new QComboBox(c.overrides);
    grid->addWidget(new QLabel("Types of Trades:", c.overrides), row, 0);
    grid->addWidget(c.tradeTypes, row++, 1, 1, 4);
    c.sizing = new QComboBox(c.overrides);
    grid->addWidget(new QLabel("Position Size:", c.overrides), row, 0);
    grid->addWidget(c.sizing, row++, 1, 1, 4);
    c.dollar = new QLabel("$", c.overrides);
    // Placed before addValue, which moves row on; afterwards the sign would land beside the
    // slippage.
    grid->addWidget(c.dollar, row, 5);
    addValue(c.positionSize, "");
    // The row's label is empty, so the entry is told its name here.
    c.positionSize.entry->SetField("Position Size");
    addValue(c.slippage, "Slippage:");
    c.reset = new QPushButton("Reset Values To Base Style", c.overrides);
    c.allOverrides = new QPushButton("Access All Override Settings...", c.overrides);
    grid->addWidget(c.reset, row, 0, 1, 2);
    grid->addWidget(c.allOverrides, row, 2, 1, 3);
    layout->addWidget(c.overrides);
    layout->addStretch();

    // activated and clicked come from user actions, not from setCurrentIndex or setChecked, so
    // loading the widgets does not run those handlers. currentIndexChanged also fires when code
    // changes the index, which is why the sizing handler tests m_loading.
    QObject::connect(c.baseStyle, &QComboBox::activated, this, [this] { OnBaseStyleChosen(); });
    QObject::connect(c.chooseStyle, &QPushButton::clicked, this, [this] { OnChooseStyle(); });
    QObject::connect(c.override, &QCheckBox::clicked, this, [this] { OnOverride(); });
    QObject::connect(c.reset, &QPushButton::clicked, this, [this] { OnReset(); });
    QObject::connect(c.allOverrides, &QPushButton::clicked, this, [this] { OnAllOverrides(); });
    QObject::connect(c.definitionSettings, &QCheckBox::clicked, this, [this] { OnDefinitionSettings(); });
    QObject::connect(c.sizing, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            UpdateControls();
    });
}

// Offsets are percentages unless the style has kOffsetsInPoints. Then the market decides: pips for
// spot forex, ticks for futures, and points for the rest, including the 0 that MarketType() gives
// when it knows none.
std::string COptionsStylePage::UnitText() const
{
    const CUDBTradingStyleData& style = Options().TradingStyle();
    if (!(style.m_flags & kOffsetsInPoints))
        return "%";
    const short market = Options().MarketType();
    return market == kMarketForexSpot ? "pips" : market == kMarketFutures ? "ticks" : "points";
}

// Both conditions are needed: a style private to another field does not count as this field's
// override, nor does one without the analysis flag.
bool COptionsStylePage::IsOverridden() const
{
    const CUDBTradingStyleData& style = Options().TradingStyle();
    return style.m_parentFieldId == Options().FieldId() && (style.m_flags & kAnalysisStyle) != 0;
}

void COptionsStylePage::FillStyles(long selectId)
{
    if (CUDBDatabase* db = Options().Database()) {
        StyleComboList list(m_controls.baseStyle);
        m_loading = true;
        foundation::Guarded(
            [&] { (void)db->FillTradingStyleList(list, Options().MarketType(), selectId, false, false); });
        m_loading = false;
    }
}

void COptionsStylePage::LoadStyle(long styleId)
{
    CUDBTradingStyleData& style = Options().TradingStyle();
    // LoadTradingStyle receives just the record, so the wanted id goes in first. Without a
    // database the id is the only thing that changes.
    style.m_tradingStyleId = static_cast<std::int32_t>(styleId);
    if (CUDBDatabase* db = Options().Database())
        // A list with only the "no styles" line is still a filled list.
        foundation::Guarded([&] { (void)db->LoadTradingStyle(style, Options().SeriesId(), 0, false); });
}

bool COptionsStylePage::OnSetActive()
{
    // The items are added once; a second pass would double the lists and break the match between
    // index and mode.
    if (!m_visited) {
        m_visited = true;
        Controls& c = m_controls;
        // Adding items to an empty list moves its index from -1 to 0 and fires the sizing handler,
        // which must not run before the values are loaded.
        m_loading = true;
        c.tradeTypes->addItems({"Long and Short", "Long Only", "Short Only"});
        c.sizing->addItems(
            {"Pcnt of Account", "Fixed Amount", QString::fromStdString("Fixed " + UnitText()), "Fixed Lots"});
        c.reenter->addItems(
            {"Always", "After Any Other Signal", "After Hold or Exit", "After Exit", "After Opposing Entry"});
        m_loading = false;
        LoadControls();
    }
    return true;
}

void COptionsStylePage::LoadControls()
{
    COptionsSheet& sheet = Options();
    CUDBTradingStyleData& style = sheet.TradingStyle();
    if (!sheet.HasFieldEdit())
        if (CUDBDatabase* db = sheet.Database())
            foundation::Guarded([&] { db->GetDefaultTradingStyle(sheet.SeriesId(), sheet.GroupId(), style); });
    Controls& c = m_controls;
    m_loading = true;
    const bool overridden = IsOverridden();
    // An overriding style is shown in the list by the style it was based on.
    FillStyles(overridden ? style.m_baseTradingStyleId : style.m_tradingStyleId);
    c.override->setChecked(overridden);
    c.account.edit->setText(Number(style.m_investment));
    const int direction = style.m_flags & kTradeDirectionMask;
    // With both direction bits set, the masked value equals neither single one and falls through
    // to "Long and Short"; so does a style with no direction bit.
    c.tradeTypes->setCurrentIndex(direction == kTradeLong    ? kLongItem
                                  : direction == kTradeShort ? kShortItem
                                                             : kBothItem);
    // A mode that is not in the table shows as the first item. If the style is overridden,
    // ReadOverrides then stores that first mode.
    const auto sizing = std::find(kSizingModes.begin(), kSizingModes.end(), style.m_flags & kSizingMask);
    c.sizing->setCurrentIndex(sizing == kSizingModes.end() ? 0 : static_cast<int>(sizing - kSizingModes.begin()));
    c.positionSize.edit->setText(Number(style.m_positionSize));
    const QString unit = QString::fromStdString(UnitText());
    for (QLabel* label : {c.limit.unit, c.stopLoss.unit, c.takeProfit.unit, c.slippage.unit})
        label->setText(unit);
    const bool limitOn = (style.m_flags & kLimitOrders) != 0;
    // The sign of m_limit tells two settings apart, and the entry shows only the size: 0.25 reads
    // "Delay Entry" with 0.25, and -0.25 reads "Limit Slippage" with 0.25. ReadOverrides puts the
    // sign back.
    if (limitOn && style.m_limit > 0.0) {
        c.limit.check->setText("Delay Entry:");
        c.limit.edit->setText(Number(style.m_limit));
    } else if (limitOn) {
        c.limit.check->setText("Limit Slippage:");
        c.limit.edit->setText(Number(-style.m_limit));
    } else {
        c.limit.edit->setText(Number(kDefaultLimitShown));
    }
    c.limit.check->setChecked(limitOn);
    c.stopLoss.check->setText((style.m_flags & kTrailingStopLoss) ? "Loss Trail:" : "Stop Loss:");
    c.stopLoss.check->setChecked((style.m_flags & kStopLossMask) != 0);
    c.stopLoss.edit->setText(Number(style.m_stop));
    c.takeProfit.check->setChecked((style.m_flags & kProfitStop) != 0);
    c.takeProfit.edit->setText(Number(style.m_stopProfit));
    c.stopLength.check->setText((style.m_flags & kTrailingStopLength) ? "Length Trail:" : "Stop Length:");
    c.stopLength.check->setChecked((style.m_flags & kStopLengthMask) != 0);
    c.stopLength.edit->setText(QString::number(style.m_stopLength));
    const auto reentry = std::find(kReentryModes.begin(), kReentryModes.end(), style.m_flags & kReentryMask);
    c.reenter->setCurrentIndex(reentry == kReentryModes.end() ? 0 : static_cast<int>(reentry - kReentryModes.begin()));
    c.slippage.edit->setText(Number(style.m_slippage));
    m_loading = false;
    // Runs after the boxes and lists are set, because it takes its decisions from them and not
    // from the style's flags.
    UpdateControls();
    UpdateDefinitionOption();
}

// Brings visibility, enabling and unit texts in line with the widgets' present state; it does not
// change the style. The base list and the overrides exclude each other: ticking the override box
// greys out the list and shows the group.
void COptionsStylePage::UpdateControls()
{
    Controls& c = m_controls;
    const bool field = Options().HasFieldEdit();
    const bool overriding = c.override->isChecked();
    c.chooseStyle->setEnabled(true);
    c.definitionSettings->setEnabled(true);
    c.baseLabel->setEnabled(!overriding);
    c.baseStyle->setEnabled(!overriding);
    c.override->setVisible(field);
    if (!field)
        c.baseLabel->setText("Trading Style:");
    c.overrides->setVisible(overriding);
    c.overrides->setEnabled(overriding);
    // Just the rows made with a check text may be listed here, since v->check is null for the
    // account, position size and slippage.
    for (const ValueControls* v : {&c.limit, &c.stopLoss, &c.takeProfit, &c.stopLength}) {
        const bool on = v->check->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{v->entry, v->up, v->down, v->unit})
            w->setEnabled(on);
    }
    // Re-entry can be chosen once at least one of the three exits is on; a limit entry alone does
    // not count. ReadOverrides still reads the list while it is disabled.
    const bool reentry =
        c.takeProfit.check->isChecked() || c.stopLoss.check->isChecked() || c.stopLength.check->isChecked();
    c.reenterLabel->setEnabled(reentry);
    c.reenter->setEnabled(reentry);
    // The cases are list positions in the order of kSizingModes. A fixed amount has the dollar
    // sign in place of a unit; the default case covers lots and also an index of -1.
    switch (c.sizing->currentIndex()) {
    case 0:
        c.dollar->hide();
        c.positionSize.unit->show();
        c.positionSize.unit->setText("%");
        break;
    case 1:
        c.dollar->show();
        c.positionSize.unit->hide();
        break;
    case 2:
        c.dollar->hide();
        c.positionSize.unit->show();
        c.positionSize.unit->setText(QString::fromStdString(UnitText()));
        break;
    default:
        c.dollar->hide();
        c.positionSize.unit->show();
        c.positionSize.unit->setText("lots");
        break;
    }
}

// The check box is hidden first, so each early return leaves it hidden. It appears only for a
// field on a series, when both the series and the definition have data-trading settings and these
// differ for the market type.
void COptionsStylePage::UpdateDefinitionOption()
{
    COptionsSheet& sheet = Options();
    QCheckBox* option = m_controls.definitionSettings;
    option->hide();
    CUDBDatabase* db = sheet.Database();
    if (!db || sheet.SeriesId() == 0 || !sheet.HasFieldEdit())
        return;
    CUDBDataTradingData series;
    CUDBDataTradingData definition;
    // Starts false, so the option stays hidden unless both reads succeed.
    bool both = false;
    foundation::Guarded([&] {
        both = db->GetDataTrading(series, sheet.SeriesId(), 0) && db->GetDataTrading(definition, 0, sheet.FieldId());
    });
    if (!both || definition.MatchesForMarketType(series))
        return;
    option->show();
    option->setChecked((sheet.TradingStyle().m_usageFlags & kUsesDefinitionTrading) != 0);
    option->setText(QString::fromStdString("Use definition settings with " + definition.Describe(series) + "."));
}

// Without the override tick the working record is the chosen base style, and the values in the
// hidden widgets must not get into it.
void COptionsStylePage::ReadOverrides()
{
    const Controls& c = m_controls;
    if (!c.override->isChecked())
        return;
    CUDBTradingStyleData& style = Options().TradingStyle();
    const std::int32_t flagsBefore = style.m_flags;
    // Raises m_styleChanged only on a real difference, so leaving the page with equal values does
    // not report a change.
    auto store = [this](auto& member, auto value) {
        if (member != value) {
            member = value;
            m_styleChanged = true;
        }
    };
    store(style.m_investment, Read(c.account.entry, style.m_investment));
    // The three choices are cleared and rebuilt from the lists, while unrelated bits such as
    // kOffsetsInPoints carry over. Work goes on in a local copy, and a single comparison at the
    // end detects a change in any flag.
    std::int32_t flags = style.m_flags & ~(kTradeDirectionMask | kSizingMask | kReentryMask);
    const int trades = c.tradeTypes->currentIndex();
    flags |= trades == kLongItem ? kTradeLong : trades == kShortItem ? kTradeShort : (kTradeLong | kTradeShort);
    // An index of -1, meaning no selection, is raised to 0 to stay inside the table.
    flags |= kSizingModes[static_cast<size_t>(std::max(0, c.sizing->currentIndex()))];
    store(style.m_positionSize, Read(c.positionSize.entry, style.m_positionSize));
    if (c.limit.check->isChecked()) {
        flags |= kLimitOrders;
        // With -0.25 stored the entry shows 0.25; typing 0.4 stores -0.4, so the setting remains a
        // slippage limit. A refused text falls back to 0.25 and stores -0.25, which is no change.
        // Unticking the box clears the flag but leaves the number in the record.
        const double shown = Read(c.limit.entry, std::fabs(style.m_limit));
        store(style.m_limit, style.m_limit < 0.0 ? -shown : shown);
    } else {
        flags &= ~kLimitOrders;
    }
    if (c.stopLoss.check->isChecked()) {
        // A trailing stop stays trailing, as this page has no choice of kind. Only a stop that was
        // off before becomes a fixed one.
        if (!(flags & kStopLossMask))
            flags |= kFixedStopLoss;
        store(style.m_stop, Read(c.stopLoss.entry, style.m_stop));
    } else {
        flags &= ~kStopLossMask;
    }
    if (c.takeProfit.check->isChecked()) {
        flags |= kProfitStop;
        store(style.m_stopProfit, Read(c.takeProfit.entry, style.m_stopProfit));
    } else {
        flags &= ~kProfitStop;
    }
    if (c.stopLength.check->isChecked()) {
        // As with the stop loss, an existing trailing length keeps its kind.
        if (!(flags & kStopLengthMask))
            flags |= kFixedStopLength;
        // Read works in double, so the result is cast back to the member's type before store
        // compares the two.
        store(style.m_stopLength, static_cast<short>(Read(c.stopLength.entry, style.m_stopLength)));
    } else {
        flags &= ~kStopLengthMask;
    }
    flags |= kReentryModes[static_cast<size_t>(std::max(0, c.reenter->currentIndex()))];
    store(style.m_slippage, Read(c.slippage.entry, style.m_slippage));
    style.m_flags = flags;
    // This also catches a re-entry or sizing mode that was not in its table: it was shown as item
    // 0, is written as item 0, and counts as a change without any edit.
    if (flags != flagsBefore)
        m_styleChanged = true;
}

void COptionsStylePage::OnBaseStyleChosen()
{
    if (m_loading || m_controls.baseStyle->currentIndex() < 0)
        return;
    LoadStyle(m_controls.baseStyle->currentData().toInt());
    m_styleChanged = true;
    // The loaded style brings its own usage flags, which set the tick of the definition option.
    UpdateDefinitionOption();
}

void COptionsStylePage::OnChooseStyle()
{
    CUDBTradingStyleData& style = Options().TradingStyle();
    Options().Services().ChooseTradingStyle(Options().MarketType(), style.m_tradingStyleId, this);
    const long current = m_controls.baseStyle->currentIndex() >= 0 ? m_controls.baseStyle->currentData().toInt() : 0;
    FillStyles(current);
}

// Ticking makes the working style private to the field, under the output's name. Unticking loads
// the base style again, which drops the overridden values.
void COptionsStylePage::OnOverride()
{
    CUDBTradingStyleData& style = Options().TradingStyle();
    m_styleChanged = true;
    if (m_controls.override->isChecked()) {
        style.MakePrivateToField(static_cast<std::int32_t>(Options().FieldId()), true, Options().OutputName(), false);
    } else {
        LoadStyle(style.m_baseTradingStyleId);
    }
    UpdateControls();
}

void COptionsStylePage::OnReset()
{
    CUDBTradingStyleData& style = Options().TradingStyle();
    // Loading the base style replaces the overridden values, so the record has to be made private
    // again afterwards; otherwise LoadControls would show it as a plain base style. The base id is
    // passed by value, as the load writes to the record that holds it.
    LoadStyle(style.m_baseTradingStyleId);
    style.MakePrivateToField(static_cast<std::int32_t>(Options().FieldId()), true, Options().OutputName(), false);
    m_styleChanged = true;
    LoadControls();
}

// Picks the mode of the full style sheet from the kind of target. The origin flags are tested in
// order and the first match wins: an output with both the committee and the prediction flag gets
// kModeCommittee. A field whose output is not a signal gets 0.
int COptionsStylePage::TradePropertiesMode() const
{
    if (!Options().HasFieldEdit())
        return kModeDefaults;
    const COptionsSheet::AnalysisField& field = Options().Field();
    if (field.outputType != kFieldTypeSignal)
        return 0;
    if (field.outputOrigin & kOriginCommittee)
        return kModeCommittee;
    if (field.outputOrigin & kOriginEntryExit)
        return kModeEntryExit;
    if (field.outputOrigin & kOriginPrediction)
        return kModePrediction;
    return 0;
}

void COptionsStylePage::OnAllOverrides()
{
    // The widgets are read first so that the full sheet starts from the values shown on this page.
    ReadOverrides();
    if (Options().Services().EditTradingStyle(Options().TradingStyle(), TradePropertiesMode(), this)) {
        // Without this reload the widgets would keep the old values, and the next ReadOverrides
        // would write them over what the full sheet changed.
        LoadControls();
        m_styleChanged = true;
    }
}

void COptionsStylePage::OnDefinitionSettings()
{
    COptionsSheet& sheet = Options();
    CUDBDatabase* db = sheet.Database();
    if (!db)
        return;
    CUDBTradingStyleData& style = sheet.TradingStyle();
    CUDBDataTradingData settings;
    // The style's flag decides the direction, not the check box. Settings and flag change
    // together: (series, 0) fetches the series' settings and (0, field) the definition's. If the
    // read returns false both stay as they were, and UpdateDefinitionOption sets the tick from the
    // flag again.
    if (style.m_usageFlags & kUsesDefinitionTrading) {
        if (db->GetDataTrading(settings, sheet.SeriesId(), 0)) {
            style.m_dataTrading = settings;
            style.m_usageFlags &= ~kUsesDefinitionTrading;
        }
    } else if (db->GetDataTrading(settings, 0, sheet.FieldId())) {
        style.m_dataTrading = settings;
        style.m_usageFlags |= kUsesDefinitionTrading;
    }
    m_styleChanged = true;
    UpdateDefinitionOption();
}

bool COptionsStylePage::OnKillActive()
{
    // A page that was never opened has nothing loaded to read back, and its style is not checked
    // either.
    if (!m_visited)
        return true;
    // Comes before the check below, which must judge the style with the user's latest values in
    // it.
    ReadOverrides();
    COptionsSheet& sheet = Options();
    CUDBDatabase* db = sheet.Database();
    if (!db)
        return true;
    // Starts true, so the user is held on the page only by a definite answer that the fields do
    // not resolve.
    bool resolved = true;
    foundation::Guarded(
        [&] { resolved = db->TradingFieldsResolve(sheet.TradingStyle(), sheet.SeriesId(), sheet.GroupId()); });
    if (resolved)
        return true;
    sheet.Dialogs().Ask(this, "Trading Style Not Available",
                        sheet.IsSeriesWithoutField()
                            ? "The fields required for the selected trading style\nare not available for this data "
                              "series.\n\nPlease select a different trading style."
                            : "One or more of the fields required for the selected trading\nstyle are no longer "
                              "available in the portfolio.\n\nPlease select a different trading style.",
                        DialogServices::Icon::Error, DialogServices::Buttons::Ok);
    return false;
}

// The widgets are not read here, so OnKillActive must have run first for the latest edits to be in
// the working style.
bool COptionsStylePage::OnApply()
{
    return Options().CommitTradingStyle();
}

} // namespace dialogs
