/*
 * Builds the general page of the trading style sheet and moves values both ways between its
 * controls and the style record that Style() returns. OnSetActive fills the controls from the
 * record, OnKillActive writes them back, and OnApply then checks the record, not the controls,
 * before SaveStyle stores it. The combo texts and the enabled state of the fields depend on
 * m_marketType and on the chosen items, so changes go through UpdateControls. The flag m_loading
 * is shared by the loading code and the combo handlers: while it is set, index changes made by
 * code are not treated as choices of the user.
 */
#include "dialogs/trading/TradeSettingsPage.h"

#include "database/common/IDList.h"
#include "database/common/MarketType.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NameLength.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "engine/trading/TradingFitness.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/StringHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dialogs {

namespace {

// The values of these enums are combo indices, so they must stay in step with the order in which
// FillCombos adds the texts.
enum UnitsItem { kFractionalUnits = 0, kWholeUnits = 1, kWholeLots = 2 };
enum CommissionItem { kNoCommission = 0, kPerTrade = 1, kPerUnit = 2, kPercentOfTrade = 3 };
enum TradeTypesItem { kLongAndShort = 0, kLongOnly = 1, kShortOnly = 2 };
enum SizingItem { kPercentOfAccountItem = 0, kFixedAmountItem = 1, kFixedUnitsItem = 2, kFixedLotsItem = 3 };
constexpr double kDefaultLots = 100.0;
constexpr double kDefaultCommissionShown = 10.0;
constexpr double kMaxPercentPosition = 100.0;
// Indexed by SizingItem: the entry at position 2, for example, is the flag for kFixedUnitsItem.
// Reordering either one alone would store the wrong sizing.
constexpr std::int32_t kSizingBits[] = {kSizingPercentOfAccount, kSizingFixedAmount, kSizingFixedUnits,
                                        kSizingFixedLots};

// Puts label, field and an optional trailing widget into columns 0 to 2 of one row. The label is
// returned so that the caller can disable, hide or reword it together with its field. It is
// created without a parent and gets one from the widget that the grid is laid out on.
QLabel* AddRow(QGridLayout* grid, int row, const QString& text, QWidget* field, QWidget* after = nullptr)
{
    auto* label = new QLabel(text);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    if (after)
        grid->addWidget(after, row, 2);
    return label;
}

// An index that no longer fits, including the -1 of a combo that was empty before, falls back to
// item 0, so a filled combo has a selection.
void KeepOrFirst(QComboBox* combo, int previous)
{
    combo->setCurrentIndex(previous >= 0 && previous < combo->count() ? previous : 0);
}

} // namespace

// Creates and connects the controls but leaves the combos empty, since their texts need the market
// type of the style. OnSetActive fills them on the first activation.
CTradeSettingsPage::CTradeSettingsPage() : CTradePage("General Settings")
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Specify any general account settings."));
    // The step handlers below capture this and go through m_controls when they run, because the
    // edit they step has not been assigned yet at the moment its handler is created.
    Controls& c = m_controls;

    auto* general = new QGridLayout;
    c.name = new QLineEdit(this);
    dialogs::LimitToNameColumn(c.name);
    c.nameLabel = AddRow(general, 0, "Style Name:", c.name);
    c.marketType = new QComboBox(this);
    c.marketLabel = AddRow(general, 1, "Market Type:", c.marketType);
    layout->addLayout(general);

    auto* broker = new QGroupBox("Broker Settings", this);
    auto* bg = new QGridLayout(broker);
    c.tradingUnits = new QComboBox(broker);
    AddRow(bg, 0, "Trading Units:", c.tradingUnits);
    c.lotSize = MakeStepEdit(broker, NumberColumn::Double, 0, kNoBound,
                             [this](int d) { StepNumber(m_controls.lotSize, d, 1, false, 0); });
    c.lotUnit = new QLabel(broker);
    c.lotLabel = AddRow(bg, 1, "Lot Size:", c.lotSize, c.lotUnit);
    c.lotUnit->hide(); // set but never shown
    c.commissionType = new QComboBox(broker);
    AddRow(bg, 2, "Commission Type:", c.commissionType);
    c.commission = MakeStepEdit(broker, NumberColumn::Double, 0, kNoBound,
                                [this](int d) { StepNumber(m_controls.commission, d, 0, false, 0); });
    c.perTrade = new QLabel("per trade", broker);
    c.commissionLabel = AddRow(bg, 3, "Amount: $", c.commission, c.perTrade);
    c.perTrade->hide(); // set but never shown
    c.percentage = MakeStepEdit(broker, NumberColumn::Double, 0, kNoBound,
                                [this](int d) { StepNumber(m_controls.percentage, d, 0, false, 0); });
    c.percentSign = new QLabel("%", broker);
    c.percentageLabel = AddRow(bg, 4, "Percentage:", c.percentage, c.percentSign);
    c.leverage = MakeStepEdit(broker, NumberColumn::SmallInt, 1, kNoBound,
                              [this](int d) { StepNumber(m_controls.leverage, d, 1, true, 0); });
    c.toOne = new QLabel("-to-1", broker);
    c.leverageLabel = AddRow(bg, 5, "Maximum Leverage:", c.leverage, c.toOne);
    bg->setColumnStretch(3, 1);
    layout->addWidget(broker);

    auto* sizing = new QGroupBox("Position Types and Sizing", this);
    auto* sg = new QGridLayout(sizing);
    c.account = MakeStepEdit(sizing, NumberColumn::Double, 0, kNoBound,
                             [this](int d) { StepNumber(m_controls.account, d, 1, false, 0); });
    AddRow(sg, 0, "Initial Account Size:", c.account, new QLabel("$", sizing));
    c.tradeTypes = new QComboBox(sizing);
    AddRow(sg, 1, "Types of Trades:", c.tradeTypes);
    c.positionSizing = new QComboBox(sizing);
    AddRow(sg, 2, "Position Size:", c.positionSizing);
    // The upper limit depends on the sizing item, so it is worked out at each step and not fixed
    // here: 100 is passed while Percent of Account is chosen, 0 for the other three items.
    c.positionSize = MakeStepEdit(sizing, NumberColumn::Double, 0, kNoBound, [this](int d) {
        const bool percent = m_controls.positionSizing->currentIndex() == kPercentOfAccountItem;
        StepNumber(m_controls.positionSize, d, 1, false, percent ? kMaxPercentPosition : 0);
    });
    c.positionSize->SetField("Position Size");
    c.positionDollar = new QLabel("$", sizing);
    c.positionUnit = new QLabel(sizing);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(c.positionDollar);
    sizeRow->addWidget(c.positionSize);
    sizeRow->addWidget(c.positionUnit);
    sizeRow->addStretch(1);
    // The size row spans columns 1 and 2, because its dollar sign stands before the number and its
    // unit after it. UpdateControls shows one of the two at a time.
    sg->addLayout(sizeRow, 3, 1, 1, 2);
    sg->setColumnStretch(3, 1);
    layout->addWidget(sizing);
    layout->addStretch(1);

    // Qt emits currentIndexChanged for changes made by code as well. Without the m_loading test,
    // filling or loading the combos would run the market conversion and overwrite settings just
    // read from the record.
    connect(c.marketType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            OnSelChangeMarketType();
    });
    // Needs a refill, since the per-unit commission item reads "Per Lot" while Whole Lots is
    // chosen and names the unit otherwise.
    connect(c.tradingUnits, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            UpdateControls(true);
    });
    // These three choices affect visibility, enabling and labels but no combo text, so no refill
    // is needed.
    for (QComboBox* combo : {c.tradeTypes, c.commissionType, c.positionSizing})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_loading)
                UpdateControls(false);
        });
}

// The singular, capitalised form for combo items. FillCombos adds an "s" for the plural, so a new
// word here must form its plural that way.
std::string CTradeSettingsPage::UnitWord() const
{
    if (m_marketType == kMarketStockEtf || m_marketType == kMarketMutualFund)
        return "Share";
    return m_marketType == kMarketFutures ? "Contract" : "Unit";
}

// The lower-case plural shown behind a number. It must cover the same market types as UnitWord, or
// combos and labels would name different units.
std::string CTradeSettingsPage::UnitText() const
{
    if (m_marketType == kMarketStockEtf || m_marketType == kMarketMutualFund)
        return "shares";
    return m_marketType == kMarketFutures ? "contracts" : "units";
}

// Rebuilds the texts of four combos for the current m_marketType and keeps each selection by
// index. This works because the items keep their number and order in every market and only the
// wording changes.
void CTradeSettingsPage::FillCombos()
{
    Controls& c = m_controls;
    // The old value is restored at the end instead of false, because LoadControls calls this while
    // it is still loading and must stay guarded afterwards.
    const bool wasLoading = m_loading;
    m_loading = true;
    const QString w = QString::fromStdString(UnitWord());
    const QString ws = w + "s";
    auto refill = [](QComboBox* combo, const QStringList& items) {
        // Has to be read before clear(), which drops the selection.
        const int previous = combo->count() > 0 ? combo->currentIndex() : -1;
        combo->clear();
        combo->addItems(items);
        // The texts change with the market type: the list widens to its longest one.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        KeepOrFirst(combo, previous);
    };
    refill(c.tradingUnits, {"Fractional " + ws, "Whole " + ws, "Whole Lots"});
    // Read after the trading units were refilled and their selection restored, as the commission
    // text below depends on it.
    const bool lots = c.tradingUnits->currentIndex() == kWholeLots;
    refill(c.commissionType, {m_marketType == kMarketForexSpot ? "None (Pay Spread)" : "None", "Fixed Price Per Trade",
                              lots ? QString("Fixed Price Per Lot") : "Fixed Price Per " + w, "Percentage of Trade"});
    refill(c.tradeTypes, {"Long and Short Trades", "Long Trades Only", "Short Trades Only"});
    refill(c.positionSizing, {"Percent of Account", "Fixed Amount", "Fixed " + ws, "Fixed Lots"});
    m_loading = wasLoading;
}

// Brings labels, visibility and enabled state in line with the current selections without changing
// any number. Pass true when the market type or the trading units may have changed, so that the
// texts are rebuilt first.
void CTradeSettingsPage::UpdateControls(bool refill)
{
    Controls& c = m_controls;
    const bool forex = m_marketType == kMarketForexSpot;
    // Leverage can be edited for FOREX only. In other markets the field is greyed but keeps its
    // number, and SaveControls still stores it.
    c.leverage->setEnabled(forex);
    c.leverageLabel->setEnabled(forex);
    c.toOne->setEnabled(forex);
    if (refill) {
        FillCombos();
        c.lotUnit->setText(QString::fromStdString(UnitText()));
    }
    // Must follow the refill above, which clears the combo for a moment.
    const bool lots = c.tradingUnits->currentIndex() == kWholeLots;
    c.lotSize->setEnabled(lots);
    c.lotLabel->setEnabled(lots);
    c.lotUnit->setEnabled(lots);

    const int commission = c.commissionType->currentIndex();
    const bool percent = commission == kPercentOfTrade;
    // One edit serves two purposes: it is the charge itself for a fixed price, and the lowest
    // charge when the commission is a percentage.
    c.commissionLabel->setText(percent ? "Minimum: $" : "Amount: $");
    c.percentage->setVisible(percent);
    c.percentageLabel->setVisible(percent);
    c.percentSign->setVisible(percent);
    c.percentage->setEnabled(percent);
    // A percentage counts as charged too, so that its minimum stays editable.
    const bool charged = commission != kNoCommission;
    c.commission->setEnabled(charged);
    c.commissionLabel->setEnabled(charged);
    c.perTrade->setEnabled(charged);

    switch (c.positionSizing->currentIndex()) {
    case kFixedAmountItem:
        c.positionDollar->show();
        c.positionUnit->hide();
        break;
    case kFixedUnitsItem:
        c.positionDollar->hide();
        c.positionUnit->show();
        c.positionUnit->setText(QString::fromStdString(UnitText()));
        break;
    case kFixedLotsItem:
        c.positionDollar->hide();
        c.positionUnit->show();
        c.positionUnit->setText("lots");
        break;
    // Percent of Account, and also the case of no selection, which matches the fallback in
    // GetPositionSizing.
    default:
        c.positionDollar->hide();
        c.positionUnit->show();
        c.positionUnit->setText("%");
        break;
    }
}

// Packs the trading units and the lot size into the one number the record holds: 0 for fractional
// units, 1 for whole units, otherwise the size of a lot. SetTradingUnits unpacks it again.
double CTradeSettingsPage::GetLotSize() const
{
    switch (m_controls.tradingUnits->currentIndex()) {
    case kWholeUnits:
        return 1.0;
    case kWholeLots: {
        const double lots = m_controls.lotSize->ValueOr(0);
        // An empty or zero lot size would read as fractional units, so 100 is used instead.
        return lots == 0.0 ? kDefaultLots : lots;
    }
    default:
        return 0.0;
    }
}

// Takes the packed number apart: 250 selects Whole Lots with 250 in the field, 1 selects Whole
// Units, and 0 selects Fractional Units.
void CTradeSettingsPage::SetTradingUnits(double lotSize)
{
    const bool wasLoading = m_loading;
    m_loading = true;
    if (lotSize > 1.0) {
        m_controls.tradingUnits->setCurrentIndex(kWholeLots);
        m_controls.lotSize->SetText(TradeNumber(lotSize));
    } else {
        m_controls.tradingUnits->setCurrentIndex(lotSize == 1.0 ? kWholeUnits : kFractionalUnits);
        // The lot size is not in use here. 100 is put in the greyed field so that a sensible
        // number is there if the user switches to Whole Lots.
        m_controls.lotSize->SetText(TradeNumber(kDefaultLots));
    }
    m_loading = wasLoading;
}

// Returns what the chosen type means, not what the fields contain: a number left in a field that
// the type does not use comes back as 0. With None chosen and 10 still in the field, the amount is
// 0.
CTradeSettingsPage::Commission CTradeSettingsPage::GetCommission() const
{
    const int type = m_controls.commissionType->currentIndex();
    Commission result;
    result.amount = type == kNoCommission ? 0.0 : m_controls.commission->ValueOr(0);
    result.percent = type == kPercentOfTrade ? m_controls.percentage->ValueOr(0) : 0.0;
    // The same item stands for a price per share, contract, unit or lot. Which of these it is
    // follows from the trading units, not from this flag.
    result.perLot = type == kPerUnit;
    return result;
}

// The record has no commission type, so it is derived from the numbers, and the percentage decides
// first. A percentage of 0.5 with a minimum of 5 selects Percentage of Trade. A percentage of 0
// with an amount of 5 selects a fixed price, per unit or per trade by the flag. If both are 0, the
// type is None.
void CTradeSettingsPage::SetCommission(const CUDBTradingStyleData& style)
{
    const bool wasLoading = m_loading;
    m_loading = true;
    Controls& c = m_controls;
    c.commission->SetText(TradeNumber(style.m_commissionMinimum));
    c.percentage->SetText(TradeNumber(style.m_commissionPercent));
    if (style.m_commissionPercent != 0.0) {
        c.commissionType->setCurrentIndex(kPercentOfTrade);
    } else if (style.m_commissionMinimum != 0.0) {
        c.commissionType->setCurrentIndex((style.m_flags & kCommissionPerLot) ? kPerUnit : kPerTrade);
    } else {
        c.commissionType->setCurrentIndex(kNoCommission);
        // Shows 10 as a starting value in case the user picks a commission type. It is not stored
        // while None is chosen, because GetCommission then returns 0.
        c.commission->SetText(TradeNumber(kDefaultCommissionShown));
    }
    m_loading = wasLoading;
}

std::int32_t CTradeSettingsPage::GetTradeTypes() const
{
    switch (m_controls.tradeTypes->currentIndex()) {
    case kLongOnly:
        return kTradeLong;
    case kShortOnly:
        return kTradeShort;
    default:
        return kTradeLong | kTradeShort;
    }
}

// Only an exact single direction selects one of the one-sided items. Both bits, or neither, select
// Long and Short, so a record without direction bits gets both when it is saved.
void CTradeSettingsPage::SetTradeTypes(std::int32_t flags)
{
    const bool wasLoading = m_loading;
    m_loading = true;
    const std::int32_t types = flags & kTradeDirectionMask;
    m_controls.tradeTypes->setCurrentIndex(types == kTradeLong    ? kLongOnly
                                           : types == kTradeShort ? kShortOnly
                                                                  : kLongAndShort);
    m_loading = wasLoading;
}

// Returns the sizing flag and hands the number back through size, whose meaning (percent, dollars,
// units or lots) depends on that flag.
std::int32_t CTradeSettingsPage::GetPositionSizing(double& size) const
{
    size = m_controls.positionSize->ValueOr(0);
    // Without a selection the index is -1, which the clamp turns into 0, Percent of Account, so
    // the table is not read out of range.
    const int item = std::clamp(m_controls.positionSizing->currentIndex(), 0, 3);
    return kSizingBits[item];
}

// Sizing bits that match none of the three fixed kinds select Percent of Account.
void CTradeSettingsPage::SetPositionSizing(std::int32_t flags, double size)
{
    const bool wasLoading = m_loading;
    m_loading = true;
    int item = kPercentOfAccountItem;
    switch (flags & kSizingMask) {
    case kSizingFixedAmount:
        item = kFixedAmountItem;
        break;
    case kSizingFixedUnits:
        item = kFixedUnitsItem;
        break;
    case kSizingFixedLots:
        item = kFixedLotsItem;
        break;
    default:
        break;
    }
    m_controls.positionSizing->setCurrentIndex(item);
    m_controls.positionSize->SetText(TradeNumber(size));
    m_loading = wasLoading;
}

// Copies the record into the controls. The order matters: m_marketType has to be set before
// FillCombos, which takes its wording from it, and the combos need their items before an index can
// be selected.
void CTradeSettingsPage::LoadControls()
{
    const CUDBTradingStyleData& s = Style();
    Controls& c = m_controls;
    m_loading = true;
    m_marketType = s.m_marketType;
    FillCombos();
    c.name->setText(QString::fromStdString(s.m_name));
    // The items were added for consecutive codes starting at m_firstMarketCode, so a code two
    // above the first selects item 2. A code below the first selects item 0.
    c.marketType->setCurrentIndex(std::max(0, s.m_marketType - m_firstMarketCode));
    SetTradingUnits(s.m_lotSize);
    FillCombos(); // the per-lot commission item follows the trading units
    SetCommission(s);
    c.leverage->SetText(QString::number(s.m_maximumLeverage));
    c.account->SetText(TradeNumber(s.m_investment));
    SetTradeTypes(s.m_flags);
    SetPositionSizing(s.m_flags, s.m_positionSize);
    m_loading = false;
    // The handlers were silenced during loading, so the dependent labels and enabled states are
    // brought up to date here in one go.
    UpdateControls(true);
}

// Writes every control back, including disabled ones. In m_flags each group of bits is cleared
// before its new value is set, so flags that this page does not handle survive.
void CTradeSettingsPage::SaveControls()
{
    CUDBTradingStyleData& s = Style();
    s.m_name = m_controls.name->text().toStdString();
    s.m_marketType = m_marketType;
    // Both market fields are set together, so the record does not leave this page with two
    // different market types.
    s.m_storedMarketType = m_marketType;
    s.m_lotSize = GetLotSize();
    const Commission commission = GetCommission();
    s.m_commissionMinimum = commission.amount;
    s.m_commissionPercent = commission.percent;
    if (commission.perLot)
        s.m_flags |= kCommissionPerLot;
    else
        s.m_flags &= ~kCommissionPerLot;
    s.m_maximumLeverage = static_cast<short>(m_controls.leverage->ValueOr(0));
    s.m_investment = m_controls.account->ValueOr(0);
    s.m_flags = (s.m_flags & ~kTradeDirectionMask) | GetTradeTypes();
    double size = 0;
    const std::int32_t sizing = GetPositionSizing(size);
    s.m_flags = (s.m_flags & ~kSizingMask) | sizing;
    s.m_positionSize = size;
}

// Moves the style to another market while keeping what the user has set. A setting is replaced
// only if the defaults of the two markets differ and the current value still equals the old
// default. If the old default amount is 10 and the new one 5, a 10 becomes 5 but a 12 stays.
void CTradeSettingsPage::OnSelChangeMarketType()
{
    Controls& c = m_controls;
    const short target = static_cast<short>(c.marketType->currentData().toInt());
    const short old = m_marketType;
    if (target == old)
        return;

    // Where the style name contains the name of the old market, the new one takes its place. The
    // other words of the name are kept.
    QString name = c.name->text();
    name.replace(QString(MarketTypeName(old)), QString(MarketTypeName(target)));
    c.name->setText(name);

    CUDBTradingStyleData oldDefaults;
    oldDefaults.SetDefaultsForMarketType(old);
    CUDBTradingStyleData newDefaults;
    newDefaults.SetDefaultsForMarketType(target);

    // Settings that still hold the old market's defaults take the new market's.
    if (oldDefaults.m_lotSize != newDefaults.m_lotSize && GetLotSize() == oldDefaults.m_lotSize)
        SetTradingUnits(newDefaults.m_lotSize);
    const bool oldPerLot = (oldDefaults.m_flags & kCommissionPerLot) != 0;
    const bool newPerLot = (newDefaults.m_flags & kCommissionPerLot) != 0;
    if (oldDefaults.m_commissionMinimum != newDefaults.m_commissionMinimum ||
        oldDefaults.m_commissionPercent != newDefaults.m_commissionPercent || oldPerLot != newPerLot) {
        // Amount, percentage and per-lot flag are compared and replaced as one setting. If the
        // user changed any of them, all three stay.
        const Commission now = GetCommission();
        if (now.amount == oldDefaults.m_commissionMinimum && now.percent == oldDefaults.m_commissionPercent &&
            now.perLot == oldPerLot)
            SetCommission(newDefaults);
    }
    const std::int32_t oldTypes = oldDefaults.m_flags & kTradeDirectionMask;
    const std::int32_t newTypes = newDefaults.m_flags & kTradeDirectionMask;
    if (oldTypes != newTypes && GetTradeTypes() == oldTypes)
        SetTradeTypes(newTypes);
    const std::int32_t oldSizing = oldDefaults.m_flags & kSizingMask;
    const std::int32_t newSizing = newDefaults.m_flags & kSizingMask;
    // The sizing kind and its number belong together, since the same number means something else
    // under another kind. Both must still be the old defaults to be replaced.
    if (oldSizing != newSizing || oldDefaults.m_positionSize != newDefaults.m_positionSize) {
        double size = 0;
        if (GetPositionSizing(size) == oldSizing && size == oldDefaults.m_positionSize)
            SetPositionSizing(newSizing, newDefaults.m_positionSize);
    }
    // Two lists count as the same when they have equal length and the same first field name. Two
    // empty lists are the same, and the size test keeps front() away from an empty one.
    auto sameList = [](const CUDBTradingFieldsList& a, const CUDBTradingFieldsList& b) {
        return a.size() == b.size() && (a.empty() || a.front().m_fieldName == b.front().m_fieldName);
    };
    // The trading field lists have no controls on this page, so they are changed directly in the
    // record, not at the next SaveControls.
    CUDBTradingStyleData& s = Style();
    for (int kind = 0; kind < kTradingFieldKindCount; ++kind) {
        const auto& before = oldDefaults.m_tradingFields[kind];
        const auto& after = newDefaults.m_tradingFields[kind];
        if (!sameList(before, after) && sameList(s.m_tradingFields[kind], before))
            s.m_tradingFields[kind].CopyFrom(after);
    }
    // Set before UpdateControls, which takes the unit words and the FOREX test from it.
    m_marketType = target;
    UpdateControls(true);
}

// The first activation does the one-time setup: market list, first texts and locked fields. Every
// activation then reloads the controls from the record.
bool CTradeSettingsPage::OnSetActive()
{
    const CUDBTradingStyleData& s = Style();
    Controls& c = m_controls;
    if (!m_initialised) {
        // Kept from before any edit. CheckProtectedAndInUse compares it with the current name to
        // see whether the user has renamed a default style.
        m_initialName = s.m_name;
        // The unknown market is offered only if the style arrives with it. Otherwise the list
        // starts at the stock type, so the user cannot go back to unknown.
        m_firstMarketCode = s.m_marketType == kMarketUnknown ? kMarketUnknown : kMarketStockEtf;
        m_loading = true;
        for (short code = m_firstMarketCode; code <= kHighestMarketType; ++code)
            c.marketType->addItem(MarketTypeName(code), code);
        m_loading = false;
        m_marketType = s.m_marketType;
        FillCombos();
        // A style that belongs to a field has its name and market type fixed here. A stored shared
        // style loses only the choice of market type, and only while fields use it.
        if (s.m_parentFieldId != 0) {
            for (QWidget* w : std::initializer_list<QWidget*>{c.name, c.nameLabel, c.marketType, c.marketLabel})
                w->setEnabled(false);
        } else if (s.m_tradingStyleId != 0) {
            CUDBDatabase* db = GetDatabase();
            std::vector<long> users;
            if (db)
                foundation::Guarded([&] { db->CollectFieldsUsingTradingStyle(s.m_tradingStyleId, users, true); });
            if (!users.empty()) {
                c.marketType->setEnabled(false);
                c.marketLabel->setEnabled(false);
            }
        }
        m_initialised = true;
    }
    LoadControls();
    UpdateControls(false);
    return true;
}

// SaveControls comes first, so the record already holds the edited name when the caption is
// updated.
bool CTradeSettingsPage::OnKillActive()
{
    SaveControls();
    TradeSheet()->UpdateCaption();
    return true;
}

// Decides whether the stored style may be overwritten. False stops the save and leaves the dialog
// open. True means go on, but possibly with a style id of 0 and a new name, in which case the
// stored style stays as it is.
bool CTradeSettingsPage::CheckProtectedAndInUse()
{
    CUDBTradingStyleData& s = Style();
    CTradePropertiesDialog& sheet = *TradeSheet();
    CUDBDatabase* db = GetDatabase();

    // 1. Whether there is anything to protect the stored style from. A renamed style counts as
    // changed: a new name alone must not reach a built-in default.
    bool changed = true;
    // A style with id 0 has nothing stored to compare with, so it stays marked as changed.
    if (s.m_tradingStyleId != 0 && db) {
        CUDBTradingStyleData stored;
        stored.m_tradingStyleId = s.m_tradingStyleId;
        bool found = false;
        foundation::Guarded([&] { found = db->LoadTradingStyle(stored, 0, 0, true); });
        // A stored style that could not be loaded counts as changed, so the questions below are
        // still asked.
        changed = !found || !stored.IsSameAs(s) || !stored.IsSameFitness(s) || stored.m_name != s.m_name ||
                  stored.m_benchmarkId != s.m_benchmarkId;
    }
    if (!changed)
        return true;

    // Turns the record into a new style by clearing its id and the bookkeeping flags. An empty
    // name keeps the one the user typed. A given name also goes into the edit, otherwise the next
    // SaveControls would put the old name back.
    auto makeNew = [&](const std::string& name) {
        s.m_tradingStyleId = 0;
        s.m_flags &= ~kBookkeepingMask;
        if (!name.empty()) {
            s.m_name = name;
            m_controls.name->setText(QString::fromStdString(name));
        }
    };

    // 2. Built-in default styles are never changed: the changes become a new style.
    if (s.m_flags & kBuiltInDefaultStyle) {
        const std::string start = "You are changing a default trading style.\n\n";
        if (s.m_name != m_initialName) {
            const auto answer = Dialogs().Ask(this, "Keeping Original Default",
                                              start + "Orvanta will save your changes under the new name\n"
                                                      "and keep the current default trading style.",
                                              DialogServices::Icon::Information, DialogServices::Buttons::OkCancel);
            if (answer != DialogServices::Answer::Ok)
                return false;
            makeNew({});
        } else {
            const std::string proposal = sheet.NewStyleName();
            if (!Dialogs().AskYesNo(this, "Save Changes As Something Else?",
                                    start +
                                        "The default trading styles cannot be modified.\n\n"
                                        "Would you like to save these changes as " +
                                        foundation::QuoteText(proposal) + " instead?"))
                return false;
            makeNew(proposal);
        }
    }

    // 3. A shared style that fields use: recalculation, or a new style instead.
    if (s.m_tradingStyleId != 0 && s.m_parentFieldId == 0 && db) {
        // A default that was turned into a new style above has id 0 by now and does not get here,
        // so the user is not asked about fields that keep using the original.
        std::vector<long> users;
        foundation::Guarded([&] { db->CollectFieldsUsingTradingStyle(s.m_tradingStyleId, users, false); });
        if (!users.empty()) {
            std::string described;
            foundation::Guarded([&] { described = db->DescribeFieldList(users, true, true); });
            const bool go =
                Dialogs().AskYesNo(this, "Trading Style In Use",
                                   "This trading style is currently being used by" + described + "\n\n" +
                                       "Modifying the trading style will cause these fields to be recalculated\n"
                                       "and any signals optimized using this trading style to be reoptimized.\n\n"
                                       "Continue saving these changes?\n\n"
                                       "(Indicating \"No\" here will not cause you to lose your changes.)");
            if (!go) {
                // Declining to overwrite leads to a second offer. Yes saves under the proposed
                // name and leaves the fields on the old style; No returns to the dialog with the
                // edits intact.
                const std::string proposal = sheet.NewStyleName();
                if (!Dialogs().AskYesNo(this, "Save Changes As Something Else?",
                                        "You have made changes, but have selected not to save them\n"
                                        "over a trading style which is currently in use.\n\n"
                                        "Would you still like to exit, but save these changes\n"
                                        "as a new trading style named " +
                                            foundation::QuoteText(proposal) + "?"))
                    return false;
                makeNew(proposal);
            }
        }
    }
    return true;
}

// Runs its checks in a fixed order and stops at the first refusal, so nothing is stored unless all
// pass. It reads the record, so SaveControls must have run before it, as OnKillActive does.
bool CTradeSettingsPage::OnApply()
{
    CUDBTradingStyleData& s = Style();
    CUDBDatabase* db = GetDatabase();
    const bool wasVisited = m_initialised;
    // Before the first activation this page reports success without checking or storing anything.
    if (!wasVisited)
        return true;

    // A shared style is found by its name: an empty one could never be stored.
    if (s.m_parentFieldId == 0 && !TradeSheet()->WorksOnCallerRecord() &&
        QString::fromStdString(s.m_name).trimmed().isEmpty()) {
        Dialogs().Warn(this, "Trading Style Name Needed", "Please enter a name for this trading style.");
        return false;
    }
    // Must come before the check for a unique name and before the store, because it can change
    // both name and id.
    if (!CheckProtectedAndInUse())
        return false;

    // 4. Unique names among the shared styles (the name is a bound value of the look-up).
    if (s.m_parentFieldId == 0 && db) {
        // The style's own id is skipped, so saving again under the same name is allowed. A style
        // just made new has id 0, so any stored style with its name counts as a conflict.
        bool taken = false;
        foundation::Guarded([&] {
            for (long id : db->ReadTradingStyleIdsNamed(s.m_name))
                if (id != s.m_tradingStyleId)
                    taken = true;
        });
        if (taken) {
            Dialogs().Warn(this, "Trading Style Name In Use",
                           "This name is being used by another trading style.\n\nPlease select a different name.");
            return false;
        }
    }

    // 5. The account size.
    const bool margin = s.m_marketType == kMarketForexSpot || s.m_marketType == kMarketFutures;
    const std::int32_t sizing = s.m_flags & kSizingMask;
    // A size of 0 means unset and is accepted only where nothing is calculated from it: a stock
    // style with fixed units passes, while the same style with Percent of Account, or a futures
    // style, is refused. A negative size is refused in each case.
    const bool accountOk =
        s.m_investment > 0.0 || (s.m_investment == 0.0 && !margin && sizing != kSizingPercentOfAccount);
    if (!accountOk) {
        Dialogs().Warn(this, "Account Size Needed",
                       "The initial account size must be set for this trading style.\n\n"
                       "The initial account size can only be left unset to emulate\n"
                       "Orvanta 3.0 (and earlier) fixed trade sizes in\n"
                       "markets which are not traded on margin.");
        return false;
    }
    // 6. The whole account on FOREX margin.
    if (s.m_marketType == kMarketForexSpot && sizing == kSizingPercentOfAccount && s.m_positionSize == 100.0 &&
        !Dialogs().AskYesNo(this, "Invest Entire Account On Margin?",
                            "Your position size is set to 100% of your account.\n\n"
                            "When trading in the FOREX markets, this will result\n"
                            "in frequent margin calls since no money is set aside\n"
                            "to cover declines in equity.\n\n"
                            "Continue with these values?"))
        return false;
    // 7. Fixed amounts within the account.
    if (s.m_investment != 0.0 && (sizing & kSizingFixedAmount) && s.m_investment < s.m_positionSize) {
        // An account of 4000 with a fixed position of 5000 ends up here. An unset account of 0 is
        // not compared.
        Dialogs().Warn(this, "Account Size Too Small",
                       "The initial account size must be larger than the fixed position size.");
        return false;
    }
    // 8. The criteria table needs criteria.
    if (s.GetFitnessMode() == engine::kFitnessWeighted && s.m_fitnessList.empty()) {
        Dialogs().Warn(this, "No Fitness Settings Selected",
                       "Orvanta v2.1 fitness settings have been selected.\n\n"
                       "The fitness settings table must contain at least one selection\n"
                       "for this selection to be used.");
        return false;
    }
    // 9. Intraday times in order.
    if (CUDBTradingStyleData::IsTimeSet(s.m_enterStart)) {
        // Equal times pass; a start of 10:00 with an end of 9:30 is refused.
        if (s.m_enterStart.Value() > s.m_enterEnd.Value()) {
            Dialogs().Warn(this, "Intraday Times Incorrect",
                           "The intraday enter start time cannot be after the end time.");
            return false;
        }
        if (CUDBTradingStyleData::IsTimeSet(s.m_exitTime) && s.m_enterEnd.Value() > s.m_exitTime.Value()) {
            Dialogs().Warn(this, "Intraday Times Incorrect",
                           "The intraday enter end time cannot be after the intraday exit time.");
            return false;
        }
    }
    // 10. Trading fields by name among the top group's fields.
    std::vector<std::string> missing;
    // Taken by reference, because the ids found here are written into the record that is stored
    // below.
    for (CUDBTradingFieldsList& list : s.m_tradingFields) {
        for (CUDBTradingFieldData& entry : list) {
            // Only entries without an id are looked up by name; an id already present is kept.
            if (entry.m_fieldId == 0 && db)
                foundation::Guarded([&] {
                    entry.m_fieldId =
                        static_cast<std::int32_t>(db->FindGroupFieldId(database::GroupRow::kTopGroupId, entry.m_fieldName));
                });
            // A name used in several lists is reported once.
            if (entry.m_fieldId == 0 && std::find(missing.begin(), missing.end(), entry.m_fieldName) == missing.end())
                missing.push_back(entry.m_fieldName);
        }
    }
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing)
            names += "\n\t" + name;
        // Missing fields do not block the save. On Yes their entries are stored with id 0 and
        // their name, and a later OnApply on such entries looks the names up again.
        if (!Dialogs().AskYesNo(this, "Trading Value Fields Not Defined",
                                "The following trading value fields do not currently exist:" + names +
                                    "\n\nThey will need to be defined before this trading style can be used." +
                                    "\n\nContinue with save?",
                                DialogServices::Icon::Warning))
            return false;
    }
    // 11. Store.
    return TradeSheet()->SaveStyle();
}

} // namespace dialogs
