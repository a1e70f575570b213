/*
 * Edits the trading settings and exchange of a series on a working copy, m_working and
 * m_exchangeId, beside the stored values they are compared with. A change in a control runs
 * ReadControls, which copies the controls into the working copy, sets the two change flags and
 * lets UpdateControls enable the groups and buttons. SaveChanges asks its questions, writes, and
 * then makes the working copy the stored one. OnRecalculateFields gives the settings to fields
 * that were calculated with others. m_filling keeps the page's own filling of the controls from
 * being read back as user input.
 */
#include "dialogs/data/series/DataTradingPage.h"

#include "database/common/ChangeFlags.h"
#include "database/common/IDList.h"
#include "database/common/MarketType.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/symboldb/TDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "dialogs/data/DataDialogHost.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace dialogs {

namespace {

constexpr std::int32_t kMyCurrencySecond = 0x01;
// The first two modes fill the separate lists behind the two questions of OnRecalculateFields; the
// third serves UpdateControls, which just needs to know whether there is any such field.
constexpr int kInvalidMode = 0;
constexpr int kOtherSettingsMode = 2;
constexpr int kAnyButAgreeMode = 3;

const char* const kRecalcStart = "You have requested to recalculate fields that have different settings.\n\n";
const char* const kRecalcTail = "\n\nWould you like to recalculate/reoptimize these fields with the new settings?\n\n"
                                "NOTE: Recalculating these fields will typically change their results.\n"
                                "            If you would like to keep their current results, select \"No\".";

// A missing value becomes an empty entry. Read turns that entry into 0, so a missing value that
// passes through the controls comes back as 0.
std::string Number(double value)
{
    return foundation::IsMissing(value) ? std::string() : foundation::FormatDoubleFull(value);
}

// A blank entry is an unset value, read as 0; the sheet lets no other refused text through.
double Read(const NumberEntry* edit)
{
    return edit->ValueOr(0);
}

bool IsMissingOrZero(double value)
{
    return value == 0.0 || foundation::IsMissing(value);
}

} // namespace

CDataTradingPage::CDataTradingPage(DataDialogHost& host) : CDataGroupPage(host, "Trading Settings")
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Trading Settings for this Data", this);
    auto* inner = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    m_marketType = new QComboBox(box);
    m_exchange = new QComboBox(box);
    form->addRow("Market Type:", m_marketType);
    form->addRow("Exchange:", m_exchange);
    inner->addLayout(form);
    // The names of the values in messages, in the order of Value.
    const char* const names[kValueCount] = {"Pip Size",   "Bid/Ask Spread", "Minimum Price Movement (Tick)",
                                            "Tick Value", "Initial Margin", "Maintenance Margin"};
    // The six entries are created in one loop and placed later by spun, which moves each into its
    // group box. Pip size and tick size are two entries for the same member, m_minPriceMovement;
    // the market type decides which of them is read.
    for (int value = 0; value < kValueCount; ++value) {
        m_edits[value] = new NumberEntry(NumberColumn::Double, box, NumberEntry::Arrows::Hidden);
        m_edits[value]->SetBlankAllowed(true);
        m_edits[value]->SetField(names[value]);
    }
    // An edit with its up and down arrows.
    auto spun = [this](Value value, QWidget* parent) {
        auto* row = new QHBoxLayout;
        row->setSpacing(1);
        m_edits[value]->setParent(parent);
        row->addWidget(m_edits[value]);
        for (bool up : {true, false}) {
            auto* arrow = new QToolButton(parent);
            arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            // Holding the arrow down repeats the click, and each repeat runs StepValue and with it
            // ReadControls.
            arrow->setAutoRepeat(true);
            connect(arrow, &QToolButton::clicked, this, [this, value, up] { StepValue(value, up); });
            row->addWidget(arrow);
        }
        return row;
    };
    m_forex = new QGroupBox("FOREX Settings", box);
    auto* forex = new QGridLayout(m_forex);
    forex->addWidget(new QLabel("Pip Size:", m_forex), 0, 0);
    forex->addLayout(spun(kPipSize, m_forex), 0, 1);
    m_pipText = new QLabel(m_forex);
    m_pipText->setTextFormat(Qt::PlainText);
    forex->addWidget(m_pipText, 1, 0, 1, 3);
    forex->addWidget(new QLabel("Bid/Ask Spread:", m_forex), 2, 0);
    forex->addLayout(spun(kSpread, m_forex), 2, 1);
    forex->addWidget(new QLabel("pips", m_forex), 2, 2);
    forex->addWidget(new QLabel("Localization:", m_forex), 3, 0);
    m_localization = new QComboBox(m_forex);
    forex->addWidget(m_localization, 3, 1, 1, 2);
    inner->addWidget(m_forex);
    m_futures = new QGroupBox("Futures Settings", box);
    auto* futures = new QGridLayout(m_futures);
    futures->addWidget(new QLabel("Minimum Price Movement (Tick):", m_futures), 0, 0);
    futures->addLayout(spun(kTickSize, m_futures), 0, 1);
    futures->addWidget(new QLabel("= $", m_futures), 0, 2);
    futures->addLayout(spun(kTickValue, m_futures), 0, 3);
    futures->addWidget(new QLabel("Initial Margin:", m_futures), 1, 0);
    futures->addLayout(spun(kInitialMargin, m_futures), 1, 1);
    futures->addWidget(new QLabel("Maintenance Margin:", m_futures), 2, 0);
    futures->addLayout(spun(kMaintenanceMargin, m_futures), 2, 1);
    inner->addWidget(m_futures);
    auto* buttons = new QHBoxLayout;
    m_recalculate = new QPushButton("Recalculate Fields With Other Settings...", box);
    m_apply = new QPushButton("Apply Changes", box);
    buttons->addWidget(m_recalculate);
    buttons->addStretch();
    buttons->addWidget(m_apply);
    inner->addLayout(buttons);
    layout->addWidget(box);
    layout->addStretch();
    m_apply->setEnabled(false);
    m_recalculate->setEnabled(false);

    // These connections exist before the lists are filled, so filling them raises the signals;
    // m_initialised and m_filling make the handlers return early then.
    connect(m_marketType, &QComboBox::currentIndexChanged, this, &CDataTradingPage::OnMarketTypeChanged);
    connect(m_exchange, &QComboBox::currentIndexChanged, this, &CDataTradingPage::ReadControls);
    connect(m_localization, &QComboBox::currentIndexChanged, this, &CDataTradingPage::ReadControls);
    for (NumberEntry* edit : m_edits)
        connect(edit->Edit(), &QLineEdit::editingFinished, this, &CDataTradingPage::ReadControls);
    connect(m_apply, &QPushButton::clicked, this, [this] { SaveChanges(); });
    connect(m_recalculate, &QPushButton::clicked, this, &CDataTradingPage::OnRecalculateFields);
}

// Runs on each activation and reads the stored settings again, so the working copy starts over
// from them. Without a database the values of the last read are shown. m_filling stays true until
// all controls are filled; otherwise the half-filled controls would be read into m_working.
bool CDataTradingPage::OnSetActive()
{
    m_filling = true;
    database::PortfolioHold held(m_host, "DTP:OSA");
    CUDBDatabase* database = held.get();
    if (database)
        foundation::GuardedAll([&] {
            if (const auto row = database->ReadSeriesRow(m_dataId)) {
                m_name = row->name;
                m_ticker = row->ticker;
                m_sourceId = row->dataSourceId;
                m_periodFlags = row->periodFlags;
                m_storedExchange = row->exchangeId;
            }
            (void)database->GetDataTrading(m_stored, m_dataId, 0);
        });
    m_working = m_stored;
    m_exchangeId = m_storedExchange;
    // "Unknown" only for a series that has no market type yet.
    m_marketType->clear();
    // The list starts at the first type offered, and ShowValues subtracts m_firstMarketType to get
    // the index. With "Unknown" left out, kMarketStockEtf sits at index 0.
    m_firstMarketType = m_working.m_marketType == kMarketUnknown ? kMarketUnknown : kMarketStockEtf;
    for (int type = m_firstMarketType; type <= kHighestMarketType; ++type)
        m_marketType->addItem(MarketTypeName(type), type);
    // The two entries are fixed, so they are added on the first activation only; a second round
    // would show them twice. They must be there before ShowValues picks one.
    if (!m_initialised) {
        m_localization->addItem("My Currency is First");
        m_localization->addItem("My Currency is Second");
    }
    ShowValues(database);
    m_settingsChanged = m_exchangeChanged = false;
    m_initialised = true;
    m_filling = false;
    UpdateControls();
    return true;
}

void CDataTradingPage::ShowValues(CUDBDatabase* database)
{
    // The old value is put back at the end instead of false, because OnSetActive calls this with
    // m_filling already true and still needs it afterwards.
    const bool filling = m_filling;
    m_filling = true;
    m_marketType->setCurrentIndex(m_working.m_marketType - m_firstMarketType);
    // Without a database the exchange list keeps its entries and its choice, which is what
    // OnMarketTypeChanged relies on when it passes null.
    if (database)
        FillExchangeList(m_exchange, m_exchangeId, database);
    m_edits[kPipSize]->SetText(QString::fromStdString(Number(m_working.m_minPriceMovement)));
    m_edits[kTickSize]->SetText(QString::fromStdString(Number(m_working.m_minPriceMovement)));
    m_edits[kSpread]->SetText(QString::fromStdString(Number(m_working.m_bidAskSpread)));
    m_edits[kTickValue]->SetText(QString::fromStdString(Number(m_working.m_minPriceEquivalent)));
    m_edits[kInitialMargin]->SetText(QString::fromStdString(Number(m_working.m_marginInitial)));
    m_edits[kMaintenanceMargin]->SetText(QString::fromStdString(Number(m_working.m_marginMaint)));
    m_localization->setCurrentIndex((m_working.m_flags & kMyCurrencySecond) ? 1 : 0);
    m_filling = filling;
}

// Only the entries that belong to the chosen market type are read; the others keep their values in
// m_working. For forex the size comes from the pip entry, for futures from the tick entry.
void CDataTradingPage::ReadControls()
{
    if (!m_initialised || m_filling)
        return;
    m_working.m_marketType = static_cast<std::int16_t>(CurrentItemId(m_marketType, m_working.m_marketType));
    m_exchangeId = CurrentItemId(m_exchange, m_exchangeId);
    if (m_working.m_marketType == kMarketForexSpot) {
        m_working.m_minPriceMovement = Read(m_edits[kPipSize]);
        m_working.m_bidAskSpread = Read(m_edits[kSpread]);
        // The second entry of the list sets the bit and any other choice clears it; the remaining
        // bits of m_flags are kept.
        m_working.m_flags = m_localization->currentIndex() == 1 ? (m_working.m_flags | kMyCurrencySecond)
                                                                : (m_working.m_flags & ~kMyCurrencySecond);
        m_settingsChanged = !m_working.IsEqual(m_stored);
    } else if (m_working.m_marketType == kMarketFutures) {
        m_working.m_minPriceMovement = Read(m_edits[kTickSize]);
        m_working.m_minPriceEquivalent = Read(m_edits[kTickValue]);
        m_working.m_marginInitial = Read(m_edits[kInitialMargin]);
        m_working.m_marginMaint = Read(m_edits[kMaintenanceMargin]);
        m_settingsChanged = !m_working.IsEqual(m_stored);
    } else {
        // Other market types use none of the entries, so only the type itself is compared. Values
        // left over from an earlier choice of forex or futures do not count as a change.
        m_settingsChanged = m_working.m_marketType != m_stored.m_marketType;
    }
    m_exchangeChanged = m_exchangeId != m_storedExchange;
    UpdateControls();
}

void CDataTradingPage::UpdateControls()
{
    m_forex->setEnabled(m_working.m_marketType == kMarketForexSpot);
    m_futures->setEnabled(m_working.m_marketType == kMarketFutures);
    m_apply->setEnabled(HasPendingChanges());
    bool recalculable = false;
    // Fields are searched only when nothing is waiting to be saved: recalculation hands them
    // m_working, which then stands for the stored settings. It also spares the search after each
    // edit. With incomplete settings the button stays disabled as well.
    if (!HasPendingChanges() && m_working.IsComplete()) {
        WaitCursor wait;
        database::PortfolioHold held(m_host, "DTP:UC");
        if (CUDBDatabase* database = held.get())
            foundation::GuardedAll([&] {
                CIDList ids;
                FindFieldsToRecalculateForTrading(*database, m_dataId, ids, kAnyButAgreeMode);
                recalculable = !ids.empty();
            });
    }
    m_recalculate->setEnabled(recalculable);
    UpdatePipText();
}

// Says what one pip of a 100000 lot is worth in the user's currency. If that currency comes
// second, the pip value is already in it; if it comes first, the value is divided by the last
// close.
void CDataTradingPage::UpdatePipText()
{
    const double pip = m_working.m_minPriceMovement;
    if (m_working.m_marketType != kMarketForexSpot || IsMissingOrZero(pip)) {
        m_pipText->clear();
        return;
    }
    // These words stay in the text when the symbol database is not available.
    std::string base = "Base";
    std::string counter = "Counter";
    if (CTDBDatabase* symbols = m_host.AcquireSymbols("DTP:UPT")) {
        foundation::GuardedAll([&] {
            base = symbols->GetForexCurrency(m_ticker, m_name, m_sourceId, true);
            counter = symbols->GetForexCurrency(m_ticker, m_name, m_sourceId, false);
        });
        m_host.ReleaseSymbols("DTP:UPT", symbols);
    }
    std::string amount;
    std::string currency;
    double rate = foundation::kMissingValue;
    if (m_working.m_flags & kMyCurrencySecond) {
        // A pip of 0.0001 gives 0.0001 * 100000 = 10. The rate stays missing on this path, so the
        // text ends without the part about the current rate.
        amount = foundation::FormatDouble(pip * 100000, 0, false);
        currency = counter;
    } else {
        database::PortfolioHold held(m_host, "DTP:UPSC");
        if (CUDBDatabase* database = held.get())
            foundation::GuardedAll([&] {
                // The last bar's close only.
                CUDBSeriesSet series(database, m_dataId, 0);
                series.SelectColumn("Close");
                const foundation::DateTime last = series.GetLastDate();
                series.SetDateFilter(last, last);
                series.Open(kScan);
                if (!series.IsEOF())
                    rate = series.GetValueByName("Close");
                series.Close();
            });
        // A series without bars leaves the rate missing, and a close of 0 cannot be divided by; in
        // both cases no text is shown.
        if (IsMissingOrZero(rate)) {
            m_pipText->clear();
            return;
        }
        // With a pip of 0.0001 and a close of 1.25 this is 10 / 1.25 = 8.00.
        amount = foundation::FormatDouble(pip * 100000 / rate, 2, false);
        currency = base;
    }
    // A line for the user: its numbers in the user's locale.
    std::string text = "= $" + InUserLocale(amount) + " " + currency + " for 100000 " + base + " lot";
    if (!IsMissingOrZero(rate)) {
        // The rate gets as many decimals as the pip: "0.0001" has 6 characters, less the 2 of "0."
        // gives 4. A pip written as "1" would give -1 and is raised to 1. The size is cast to int
        // first, since an unsigned subtraction would wrap around.
        const int decimals = std::max(1, static_cast<int>(Number(pip).size()) - 2);
        text += " at current rate of " + InUserLocale(foundation::FormatDouble(rate, decimals, false));
    }
    m_pipText->setText(QString::fromStdString(text));
}

void CDataTradingPage::StepValue(Value value, bool up)
{
    if (!m_initialised)
        return;
    NumberEntry* edit = m_edits[value];
    // Text that is not blank but has no readable value is left as typed. A blank entry goes on and
    // counts as 0.
    if (!edit->Text().trimmed().isEmpty() && !edit->Value())
        return;
    double number = Read(edit);
    switch (value) {
    case kPipSize:
    case kTickSize:
        // Times or a tenth of the size; nothing to scale counts as 1.
        if (number == 0)
            number = 1;
        // From a blank entry, up gives 10 and down gives 0.1, as the 0 was replaced by 1. From
        // 0.01, up gives 0.1.
        number = up ? number * 10 : number * 0.1;
        break;
    default: {
        const double step = value == kSpread ? 1.0 : value == kTickValue ? 0.25 : 10.0;
        // Stepping down stops at 0: a spread of 0.5 less 1 becomes 0, not -0.5.
        number = std::max(0.0, up ? number + step : number - step);
        break;
    }
    }
    edit->SetText(QString::fromStdString(foundation::FormatDoubleFull(number)));
    // Text set by code does not raise editingFinished, so the new value has to be read in here.
    ReadControls();
}

// Offers default settings when the new type is forex or futures and its size entry is blank or 0.
// A size that is already there, say a tick of 0.25, is kept without a question.
void CDataTradingPage::OnMarketTypeChanged()
{
    if (!m_initialised || m_filling)
        return;
    // Must come first: it puts the new type and the size entry of that type into m_working, and
    // both are tested next.
    ReadControls();
    const short type = m_working.m_marketType;
    if ((type != kMarketForexSpot && type != kMarketFutures) || !IsMissingOrZero(m_working.m_minPriceMovement))
        return;
    // The lookups work on a copy, so a "No" to the question leaves m_working untouched. Values the
    // lookups do not set keep what the page has.
    CUDBDataTradingData defaults = m_working;
    bool found = false;
    database::PortfolioHold held(m_host, "DTP:OMTSC");
    CTDBDatabase* symbols = m_host.AcquireSymbols("DTP:OMTSC");
    foundation::GuardedAll([&] {
        if (symbols)
            found = symbols->LookupTradingSettings(type, m_ticker, m_sourceId, defaults);
        // The pip size detected from the series' own prices replaces the one from the symbol
        // database, and is enough by itself to make the offer.
        if (type == kMarketForexSpot && held) {
            double pip = 0;
            bool halfPips = false;
            held.get()->DetectPriceDecimals(m_dataId, pip, halfPips);
            if (!IsMissingOrZero(pip)) {
                defaults.m_minPriceMovement = pip;
                defaults.m_halfPips = halfPips;
                found = true;
            }
        }
    });
    if (symbols)
        m_host.ReleaseSymbols("DTP:OMTSC", symbols);
    if (!found)
        return;
    if (m_host.Dialogs().Ask(
            this, "Load Default Settings?",
            std::string("Would you like to load the default settings for ") + MarketTypeName(type) + "?",
            DialogServices::Icon::Question, DialogServices::Buttons::YesNo) != DialogServices::Answer::Yes)
        return;
    // Keeps the type the user chose, whatever the lookup left in the copy.
    defaults.m_marketType = type;
    m_working = defaults;
    ShowValues(nullptr);
    // ShowValues holds back the control signals, so the change flags and buttons are brought up to
    // date by this call.
    ReadControls();
}

QLineEdit* CDataTradingPage::Edit(Value value) const
{
    return m_edits[value]->Edit();
}

// Returns true when the settings are stored or nothing had changed, and false when an entry is
// refused, the user backs out, or the write fails. On false the stored copy and the change flags
// stay as they were, so the save can be tried again.
bool CDataTradingPage::SaveChanges()
{
    if (!CheckNumberEntries(this, &m_host.Dialogs(), "Trading Settings"))
        return false;
    if (!HasPendingChanges())
        return true;
    // Every question comes first; nothing is written until all of them let the save go ahead.
    bool removeBars = false;
    // removeBars is settled here together with the question, but acted on only after the new
    // exchange is stored.
    if (m_exchangeChanged &&
        !ConfirmExchangeChange(m_exchangeId, m_storedExchange, m_exchange, m_periodFlags, true, removeBars))
        return false;
    // Carries the outcome of the confirmation to StoreDataTradingChange, so the write itself needs
    // no further question.
    TradingRecalculation recalculation;
    if (m_settingsChanged) {
        if (!m_working.IsComplete() &&
            m_host.Dialogs().Ask(this, "Trading Settings Not Valid",
                                 "The current trading settings are not valid for trading the selected market type.\n\n"
                                 "Would you like to continue saving these settings?",
                                 DialogServices::Icon::Warning,
                                 DialogServices::Buttons::YesNo) != DialogServices::Answer::Yes)
            return false;
        if (!ConfirmDataTradingChange(m_working, recalculation))
            return false;
    }
    // Taken after the questions, so this hold is not kept while a dialog waits for the user.
    database::PortfolioHold held(m_host, "DTP:SC");
    CUDBDatabase* database = held.get();
    // The series may have gone while the questions were open, so this is checked just before the
    // write.
    if (database && DeletedElsewhere(*database))
        return false;
    // A refused write keeps the page's edits (nothing is announced as saved).
    const bool stored =
        database && StoreAsOne(*database, "DTP:SC", [&] {
            // Both announce kChangeSettings: one notice after the commit.
            if (m_settingsChanged)
                StoreDataTradingChange(*database, m_working, true, recalculation, database::NoticeOrigin{});
            // The lambda returns nothing, so a refused exchange has to leave it as an exception to
            // be noticed.
            if (m_exchangeChanged && database->StoreSeriesSettings(m_dataId, {.exchangeId = m_exchangeId}) !=
                                         database::SeriesSettingsCheck::kStored)
                throw std::runtime_error("The series' exchange could not be stored.");
        });
    if (!stored) {
        m_host.Dialogs().Ask(this, "Data Series Not Saved",
                             "The trading settings of this data series could not be saved.",
                             DialogServices::Icon::Warning, DialogServices::Buttons::Ok);
        return false;
    }
    // The bars go once the new exchange is stored (the removal is all-or-nothing itself): inside the
    // save's transaction its series message, written through another connection, would wait on it.
    if (removeBars)
        RemoveBarsOutsideExchange(*database, m_exchangeId);
    // From here on the saved values are what edits are compared with. The flags are cleared before
    // UpdateControls, which would otherwise keep Apply enabled and skip the search for fields to
    // recalculate.
    m_stored = m_working;
    m_storedExchange = m_exchangeId;
    m_settingsChanged = m_exchangeChanged = false;
    UpdateControls();
    return true;
}

// Collects the fields with invalid settings and those with other settings, asks about each list
// that is not empty, and writes only after the last answer.
void CDataTradingPage::OnRecalculateFields()
{
    database::PortfolioHold held(m_host, "DTP:OR");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    if (!m_working.IsComplete()) {
        m_host.Dialogs().Ask(this, "Settings Are Invalid",
                             std::string(kRecalcStart) + "The current settings for this data are invalid.\n\n" +
                                 "Please correct the settings first.",
                             DialogServices::Icon::Warning, DialogServices::Buttons::Ok);
        return;
    }
    CIDList invalid, other;
    {
        WaitCursor wait;
        foundation::GuardedAll([&] {
            FindFieldsToRecalculateForTrading(*database, m_dataId, invalid, kInvalidMode);
            FindFieldsToRecalculateForTrading(*database, m_dataId, other, kOtherSettingsMode);
        });
    }
    // This can happen although the button was enabled, because the lists are read afresh here;
    // UpdateControls then brings the button up to date.
    if (invalid.empty() && other.empty()) {
        m_host.Dialogs().Ask(this, "No Fields To Recalculate",
                             std::string(kRecalcStart) +
                                 "There are currently no fields for this data series calculated with other settings.",
                             DialogServices::Icon::Information, DialogServices::Buttons::Ok);
        UpdateControls();
        return;
    }
    bool cancelled = false;
    bool recalcInvalid = false;
    bool recalcOther = false;
    if (!invalid.empty()) {
        const auto answer =
            m_host.Dialogs().Ask(this, "Recalculate Fields That Have Invalid Settings?",
                                 std::string(kRecalcStart) + "The following fields have invalid settings:" +
                                     database->DescribeFieldList(invalid, false, false) +
                                     "\n\nThese fields were probably created before the settings were\n"
                                     "completely set for a market type requiring additional information." +
                                     kRecalcTail,
                                 DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
        // "No" skips just this list and goes on to the next question, while "Cancel" ends the
        // whole run.
        cancelled = answer == DialogServices::Answer::Cancel;
        recalcInvalid = answer == DialogServices::Answer::Yes;
    }
    if (!other.empty() && !cancelled) {
        const auto answer = m_host.Dialogs().Ask(
            this, "Recalculate Fields That Used Other Settings?",
            std::string(kRecalcStart) + "The following fields were calculated based on other settings:" +
                database->DescribeFieldList(other, false, false) +
                "\n\nThese fields were probably created with a quantiset or prior to\n"
                "a previous change to the settings." +
                kRecalcTail,
            DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
        cancelled = answer == DialogServices::Answer::Cancel;
        recalcOther = answer == DialogServices::Answer::Yes;
    }
    // Yes to the first question followed by Cancel on the second changes no field at all, since
    // both writes wait for this point.
    if (!cancelled) {
        WaitCursor wait;
        foundation::GuardedAll([&] {
            if (recalcInvalid)
                database->SetFieldsDataTrading(invalid, m_working);
            if (recalcOther)
                database->SetFieldsDataTrading(other, m_working);
        });
    }
    // Searches again, so the button is disabled once no field differs any more and stays enabled
    // if some were declined.
    UpdateControls();
}

} // namespace dialogs
