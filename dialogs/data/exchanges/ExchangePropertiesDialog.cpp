/*
 * Loads one exchange into the controls, keeps the days' boxes and times consistent while the user
 * edits, and stores the result on OK. The boundary between two trading days is held by two boxes,
 * the first day's closes box and the next day's opens box, which the handlers set together. In the
 * stored row an unchecked pair becomes a close at kLastSecond and an open at kMidnight, and
 * loading turns those times back into unchecked boxes. Edits change only widgets and flags;
 * SaveExchange writes the portfolio, and RemoveNonTradingBars follows it if the user agreed.
 */
#include "dialogs/data/exchanges/ExchangePropertiesDialog.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/symboldb/TDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NameLength.h"
#include "dialogs/common/widgets/ThemedButtons.h"
#include "dialogs/common/widgets/TypedPicker.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/TimeUnits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cstdlib>

namespace dialogs {

namespace {

constexpr const char* kCaption = "Specify Exchange Characteristics";
constexpr const char* kOwnerTag = "EPD";
constexpr const char* kSymbolsTag = "EPD:OID";
// Entry 0 of the symbol group list, with item data 0, which is also the group id of a new
// exchange.
constexpr const char* kNoGroup = "<None, Futures, or FOREX>";
constexpr const char* kNoZoneList = "Time Zone List Not Found";
constexpr const char* kTimeFormat = "HH:mm:ss";
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// kMidnight and kLastSecond double as the stored form of "does not open" and "does not close".
// LoadExchange and SaveExchange must use the same pair, or a session through midnight would not
// survive a save and reload.
const QTime kMidnight(0, 0, 0);
const QTime kLastSecond(foundation::kLastHour, foundation::kLastMinute, foundation::kLastSecond);
const QTime kStockOpen = QTime(0, 0).addSecs(foundation::kStockOpenSeconds);
const QTime kStockClose = QTime(0, 0).addSecs(foundation::kStockCloseSeconds);
// The latest close that OnCloseChecked leaves in place when a closes box is checked.
const QTime kLastMinute(23, 59, 0);

// Adds 6 instead of subtracting 1 because % gives a negative result for a negative operand in C++.
// Sunday (0) gives 6 % 7 = 6, Saturday; the result is always a usable array index for days 0 to 6.
int Previous(int day)
{
    return (day + 6) % 7;
}
// Wraps at the end of the week: Saturday (6) gives 7 % 7 = 0, Sunday.
int Next(int day)
{
    return (day + 1) % 7;
}

QTime ToTime(const foundation::DateTime& value)
{
    return QTime(value.GetHour(), value.GetMinute(), value.GetSecond());
}
// Gives the time a fixed date, 1899-12-30, which is day zero of OLE Automation dates. ToTime drops
// the date again when the row is read.
foundation::DateTime ToDateTime(const QTime& time)
{
    return foundation::DateTime(1899, 12, 30, time.hour(), time.minute(), time.second());
}

// "(GMT-05:00) *** NOT CURRENT *** (name)" for a stored zone that no installed zone matches.
std::string NotCurrentName(const CTimeZone& zone)
{
    const int bias = zone.m_rule.bias;
    // The bias is in minutes and counts positive west of GMT, so its sign is turned here. A bias
    // of 300 gives hours -5 and minutes 0, "(GMT-05:00)"; a bias of -330 gives hours 5 and minutes
    // 30, "(GMT+05:30)".
    const int hours = bias / -60;
    const int minutes = std::abs(bias % 60);
    std::string text = "(GMT";
    text += hours >= 0 ? "+" : "-";
    if (std::abs(hours) < 10)
        text += "0";
    text += std::to_string(std::abs(hours)) + ":";
    if (minutes < 10)
        text += "0";
    text += std::to_string(minutes) + ") *** NOT CURRENT *** (" + zone.m_standardName + ")";
    return text;
}

} // namespace

CExchangePropertiesDialog::CExchangePropertiesDialog(DataDialogHost& host, long exchangeId, QWidget* parent)
    : QDialog(parent), m_host(host), m_database(host, kOwnerTag), m_exchangeId(exchangeId)
{
    setWindowTitle(kCaption);
    // The order matters: LoadExchange writes into the controls, and FillSymbolGroups selects by
    // the m_symbolGroupId that LoadExchange has read.
    BuildControls();
    LoadExchange();
    FillSymbolGroups();
}

CExchangePropertiesDialog::~CExchangePropertiesDialog() = default;

void CExchangePropertiesDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGroupBox("Specify the name and characteristics for this exchange.", this);
    auto* form = new QGridLayout(top);
    m_nameEdit = new QLineEdit(top);
    dialogs::LimitToNameColumn(m_nameEdit);
    m_groupCombo = new QComboBox(top);
    m_zoneCombo = new QComboBox(top);
    form->addWidget(new QLabel("Exchange:", top), 0, 0);
    form->addWidget(m_nameEdit, 0, 1);
    form->addWidget(new QLabel("Symbol Group:", top), 1, 0);
    form->addWidget(m_groupCombo, 1, 1);
    form->addWidget(new QLabel("Time Zone:", top), 2, 0);
    form->addWidget(m_zoneCombo, 2, 1);
    layout->addWidget(top);

    auto* times = new QGroupBox("Trading Times", this);
    auto* grid = new QGridLayout(times);
    grid->addWidget(new QLabel("Market Open", times), 0, 1, 1, 2);
    grid->addWidget(new QLabel("Market Close", times), 0, 3, 1, 2);
    // Day 0 is Sunday, as in kDayNames and the weekday bits. Row 0 holds the headings, so the days
    // take rows 1 to 7 and the note below them row 8.
    for (int day = 0; day < 7; ++day) {
        const int row = day + 1;
        m_dayBoxes[day] = new QCheckBox(kDayNames[day], times);
        m_opensBoxes[day] = new QCheckBox(times);
        m_openEdits[day] = new TimePicker(times);
        m_closesBoxes[day] = new QCheckBox(times);
        m_closeEdits[day] = new TimePicker(times);
        for (TimePicker* edit : {m_openEdits[day], m_closeEdits[day]}) {
            edit->setDisplayFormat(kTimeFormat);
            edit->setAlignment(Qt::AlignRight);
            // Leaving a time may ask to copy it to the other days: Return ends the entry and asks,
            // it does not press OK past the question.
            edit->SetReturnEndsEntry(true);
            edit->onRefused = [this](const QString& caption, const QString& text) {
                m_host.Dialogs().Warn(this, caption.toStdString(), text.toStdString());
            };
        }
        grid->addWidget(m_dayBoxes[day], row, 0);
        grid->addWidget(m_opensBoxes[day], row, 1);
        grid->addWidget(m_openEdits[day], row, 2);
        grid->addWidget(m_closesBoxes[day], row, 3);
        grid->addWidget(m_closeEdits[day], row, 4);
        // clicked reports only the user's clicks, while timeChanged also fires when code sets a
        // time. That is why the handlers and LoadExchange change times through SetTime, which
        // blocks the signal.
        connect(m_dayBoxes[day], &QCheckBox::clicked, this, [this, day] { OnDayChecked(day); });
        connect(m_opensBoxes[day], &QCheckBox::clicked, this, [this, day] { OnOpenChecked(day); });
        connect(m_closesBoxes[day], &QCheckBox::clicked, this, [this, day] { OnCloseChecked(day); });
        connect(m_openEdits[day], &QTimeEdit::timeChanged, this, [this, day] { OnOpenTimeChanged(day); });
        connect(m_closeEdits[day], &QTimeEdit::timeChanged, this, [this, day] { OnCloseTimeChanged(day); });
        connect(m_openEdits[day], &QTimeEdit::editingFinished, this, [this, day] { OnOpenTimeKillFocus(day); });
        connect(m_closeEdits[day], &QTimeEdit::editingFinished, this, [this, day] { OnCloseTimeKillFocus(day); });
    }
    grid->addWidget(new QLabel("(Times Local To Exchange)", times), 8, 3, 1, 2);
    layout->addWidget(times);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CExchangePropertiesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CExchangePropertiesDialog::reject);
    OfferHelpContext(buttons->button(QDialogButtonBox::Help), &m_host, kCaption);
    layout->addWidget(buttons);
    // activated fires only when the user picks an entry, so filling the list does not raise the
    // warning about an exchange in use.
    connect(m_zoneCombo, &QComboBox::activated, this, [this] { OnTimeZoneChanged(); });
}

bool CExchangePropertiesDialog::Trades(int day) const
{
    return m_dayBoxes[day]->isChecked();
}

// Programmatic changes do not count as the user's acts.
void CExchangePropertiesDialog::SetTime(QTimeEdit* edit, const QTime& time)
{
    // Without the block, loading or copying a time would run the time handlers, which set
    // m_timeChanged and may show the warning. The blocker restores the previous state when it goes
    // out of scope.
    const QSignalBlocker block(edit);
    edit->setTime(time);
}

void CExchangePropertiesDialog::SetChecked(QCheckBox* box, bool checked)
{
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

void CExchangePropertiesDialog::LoadExchange()
{
    // Defaults come first and a stored row replaces them. They remain for a new exchange (id 0),
    // without a database, and when no row with the id is found.
    m_name = "New Exchange";
    m_symbolGroupId = 0;
    m_weekdays = CExchangeInfo::kMondayToFriday;
    for (int day = 0; day < foundation::kDaysPerWeek; ++day) {
        // Monday to Friday get the stock hours; Saturday and Sunday get the whole day, the same
        // times SaveExchange stores for a day whose boxes are unchecked.
        const bool weekday = (CExchangeInfo::kMondayToFriday & (CExchangeInfo::kWeekdayBit0 << day)) != 0;
        m_openTimes[day] = weekday ? kStockOpen : kMidnight;
        m_closeTimes[day] = weekday ? kStockClose : kLastSecond;
    }
    m_zone.Reset();
    m_zone.ReadCurrent();

    CUDBDatabase* database = m_database.get();
    if (m_exchangeId != 0 && database) {
        foundation::GuardedAll([&] {
            if (const auto row = database->ReadExchangeRow(m_exchangeId)) {
                m_name = row->name;
                m_symbolGroupId = row->symbolSourceGroupId;
                m_weekdays = row->flags;
                for (int day = 0; day < 7; ++day) {
                    m_openTimes[day] = ToTime(row->openTimes[day]);
                    m_closeTimes[day] = ToTime(row->closeTimes[day]);
                }
                m_zone = row->zone;
            }
        });
        // Asked in a guard of its own, apart from reading the row. For a new exchange both flags
        // stay false, which keeps WarnExchangeInUse silent.
        foundation::GuardedAll([&] {
            m_usedBySeries = database->IsExchangeUsed(m_exchangeId, false);
            m_usedByIntraday = database->IsExchangeUsed(m_exchangeId, true);
        });
    }

    m_nameEdit->setText(QString::fromStdString(m_name));
    // Needs m_zone in its final state, because the selected entry is found by comparing with it.
    FillTimeZoneCombo();
    for (int day = 0; day < 7; ++day) {
        SetChecked(m_dayBoxes[day], (m_weekdays & (CExchangeInfo::kWeekdayBit0 << day)) != 0);
        SetTime(m_openEdits[day], m_openTimes[day]);
        SetTime(m_closeEdits[day], m_closeTimes[day]);
    }
    // A second loop, because each day looks at both neighbours: Sunday asks about Saturday, whose
    // day box must already be set.
    for (int day = 0; day < 7; ++day) {
        const int p = Previous(day);
        const int n = Next(day);
        // If Monday and Tuesday trade, Monday closes at kLastSecond and Tuesday opens at
        // kMidnight, Tuesday's opens box and Monday's closes box both end up unchecked: one
        // session runs through the night. If either time differs or one of the days does not
        // trade, the trading day keeps its box checked.
        SetChecked(m_opensBoxes[day],
                   Trades(day) && !(Trades(p) && m_openTimes[day] == kMidnight && m_closeTimes[p] == kLastSecond));
        SetChecked(m_closesBoxes[day],
                   Trades(day) && !(Trades(n) && m_closeTimes[day] == kLastSecond && m_openTimes[n] == kMidnight));
    }
    UpdateTimeControls();
}

void CExchangePropertiesDialog::FillSymbolGroups()
{
    m_groupCombo->clear();
    m_groupCombo->addItem(kNoGroup, QVariant::fromValue<qlonglong>(0));
    int select = 0;
    // A successful acquire is paired with the release below under the same tag. The release stands
    // after the guarded block, so it must not be skipped by a return added in between.
    CTDBDatabase* symbols = m_host.AcquireSymbols(kSymbolsTag);
    if (symbols) {
        foundation::GuardedAll([&] {
            for (const CTDBDatabase::SymbolSourceGroup& group : symbols->ReadSymbolSourceGroups()) {
                m_groupCombo->addItem(QString::fromStdString(group.name), QVariant::fromValue<qlonglong>(group.id));
                // Entry 0 already stands for "no group", so only a nonzero id is looked for. The
                // new item is the last one, hence count() - 1.
                if (group.id == m_symbolGroupId && m_symbolGroupId != 0)
                    select = m_groupCombo->count() - 1;
            }
        });
        m_host.ReleaseSymbols(kSymbolsTag, symbols);
    } else {
        m_groupCombo->setEnabled(false);
    }
    m_groupCombo->setCurrentIndex(select);
}

void CExchangePropertiesDialog::FillTimeZoneCombo()
{
    const QSignalBlocker block(m_zoneCombo);
    // Runs at most a few passes: it returns once an entry is selected or the list stays empty. If
    // no entry matches the exchange's zone, a copy of that zone joins m_zones and the next pass
    // refills the list and finds it.
    for (;;) {
        if (m_zones.empty()) {
            std::string error;
            if (!m_host.LoadTimeZones(m_zones, error)) {
                m_zoneCombo->clear();
                // The data -1 is no index into m_zones, and the disabled list tells SaveExchange
                // to keep the exchange's own zone.
                m_zoneCombo->addItem(kNoZoneList, QVariant::fromValue<qlonglong>(-1));
                m_zoneCombo->setCurrentIndex(0);
                m_zoneCombo->setEnabled(false);
                m_host.Dialogs().Ask(this, kNoZoneList,
                                     "A list of available time zones could not be found on this system.\n\n"
                                     "Please contact Brelwick for assistance with this problem,\n"
                                     "providing the following information:\n\n" +
                                         error,
                                     DialogServices::Icon::Error, DialogServices::Buttons::Ok);
            }
            if (m_zones.empty())
                return;
        }
        m_zoneCombo->clear();
        int fullMatch = -1;
        int ruleMatch = -1;
        int index = 0;
        for (const auto& zone : m_zones) {
            // The item data is the zone's position in m_zones, which SaveExchange uses to look the
            // zone up. The list box must therefore be refilled whenever m_zones changes, as the
            // next pass does after an insertion.
            m_zoneCombo->addItem(QString::fromStdString(zone->m_displayName), QVariant::fromValue<qlonglong>(index));
            if (zone->HasSameRule(m_zone)) {
                ruleMatch = index;
                if (zone->m_standardName == m_zone.m_standardName)
                    fullMatch = index;
            }
            ++index;
        }
        // A zone with the same rule and standard name wins over one with the same rule alone.
        // Among several matches of one kind the last is taken.
        const int select = fullMatch >= 0 ? fullMatch : ruleMatch;
        if (select >= 0) {
            m_zoneCombo->setCurrentIndex(select);
            return;
        }
        auto copy = std::make_unique<CTimeZone>(m_zone);
        copy->m_displayName = NotCurrentName(m_zone);
        m_zones.InsertSorted(std::move(copy));
    }
}

void CExchangePropertiesDialog::UpdateTimeControls()
{
    for (int day = 0; day < 7; ++day) {
        const bool trades = Trades(day);
        // A boundary can be opened or closed only between two trading days. With Monday to Friday
        // trading, Monday's opens box is disabled but stays checked, so its open time can still be
        // edited.
        m_opensBoxes[day]->setEnabled(trades && Trades(Previous(day)));
        m_openEdits[day]->setEnabled(trades && m_opensBoxes[day]->isChecked());
        m_closesBoxes[day]->setEnabled(trades && Trades(Next(day)));
        m_closeEdits[day]->setEnabled(trades && m_closesBoxes[day]->isChecked());
    }
}

void CExchangePropertiesDialog::OnDayChecked(int day)
{
    WarnExchangeInUse(false);
    if (Trades(day)) {
        // Both boxes start checked, so a newly added day has its own open and close. The
        // neighbours need no change: their boxes facing this day were already checked while it did
        // not trade.
        SetChecked(m_opensBoxes[day], true);
        SetChecked(m_closesBoxes[day], true);
    } else {
        // Taking out a day ends sessions that ran through it. If Wednesday is unchecked, Tuesday
        // must close and Thursday must open, because neither has a trading neighbour on that side
        // any more.
        if (Trades(Previous(day)))
            SetChecked(m_closesBoxes[Previous(day)], true);
        SetChecked(m_opensBoxes[day], false);
        SetChecked(m_closesBoxes[day], false);
        if (Trades(Next(day)))
            SetChecked(m_opensBoxes[Next(day)], true);
    }
    UpdateTimeControls();
}

void CExchangePropertiesDialog::OnOpenChecked(int day)
{
    WarnExchangeInUse(true);
    const int p = Previous(day);
    const bool opens = m_opensBoxes[day]->isChecked();
    // The previous day's closes box is the other half of the same boundary, so it takes the same
    // state.
    SetChecked(m_closesBoxes[p], opens);
    if (!opens) {
        // With no break between the days, both times return to the pair that stands for a session
        // through midnight. Checking the box again starts from those times, not from the earlier
        // ones.
        SetTime(m_openEdits[day], kMidnight);
        SetTime(m_closeEdits[p], kLastSecond);
    }
    UpdateTimeControls();
}

void CExchangePropertiesDialog::OnCloseChecked(int day)
{
    WarnExchangeInUse(true);
    const int n = Next(day);
    const bool closes = m_closesBoxes[day]->isChecked();
    SetChecked(m_opensBoxes[n], closes);
    // A close at kLastSecond followed by an open at midnight would be loaded as no close at all,
    // so a checked box starts at 23:59:00 at the latest.
    if (closes && m_closeEdits[day]->time() > kLastMinute)
        SetTime(m_closeEdits[day], kLastMinute);
    if (!closes) {
        SetTime(m_closeEdits[day], kLastSecond);
        SetTime(m_openEdits[n], kMidnight);
    }
    UpdateTimeControls();
}

void CExchangePropertiesDialog::OnOpenTimeChanged(int day)
{
    m_timeChanged = true;
    WarnExchangeInUse(true);
    // Keeps open <= close within a day by moving the other time along: with a close at 09:00, an
    // open set to 10:00 moves the close to 10:00. SetTime blocks the signal, so OnCloseTimeChanged
    // does not run in return.
    if (m_openEdits[day]->time() > m_closeEdits[day]->time())
        SetTime(m_closeEdits[day], m_openEdits[day]->time());
}

void CExchangePropertiesDialog::OnCloseTimeChanged(int day)
{
    m_timeChanged = true;
    WarnExchangeInUse(true);
    if (m_closeEdits[day]->time() < m_openEdits[day]->time())
        SetTime(m_openEdits[day], m_closeEdits[day]->time());
}

void CExchangePropertiesDialog::OnOpenTimeKillFocus(int day)
{
    // editingFinished also comes when a field is left unchanged; only a real change since the last
    // question leads to a new one. The flag is shared by all open and close fields.
    if (!m_timeChanged)
        return;
    // Cleared first: the question takes the focus, which ends the picker's editing once more.
    m_timeChanged = false;
    bool others = false;
    for (int e = 0; e < 7; ++e)
        others = others || (e != day && m_opensBoxes[e]->isChecked());
    if (m_dontAskCopy || !others)
        return;
    // The question is handed to m_askAfterClick, so it may run later than this handler. It
    // therefore checks m_dontAskCopy again and reads the time only after the answer.
    m_askAfterClick.Raise(this, [this, day] {
        if (m_dontAskCopy)
            return;
        if (m_host.Dialogs().AskYesNo(this, "Copy Open Time?",
                                      "Would you like to use this open time for all days the market opens?")) {
            const QTime time = m_openEdits[day]->time();
            for (int e = 0; e < 7; ++e) {
                if (e == day)
                    continue;
                // Days with an unchecked opens box get the time too, but SaveExchange stores
                // kMidnight for them. Closes earlier than the copied open move up to it, since
                // SetTime bypasses the handler that would do this.
                SetTime(m_openEdits[e], time);
                if (m_closeEdits[e]->time() < time)
                    SetTime(m_closeEdits[e], time);
            }
        } else {
            // One "No" ends the copy questions for open and close times alike, until the dialog is
            // closed.
            m_dontAskCopy = true;
        }
    });
}

void CExchangePropertiesDialog::OnCloseTimeKillFocus(int day)
{
    if (!m_timeChanged)
        return;
    // Cleared first: the question takes the focus, which ends the picker's editing once more.
    m_timeChanged = false;
    bool others = false;
    for (int e = 0; e < 7; ++e)
        others = others || (e != day && m_closesBoxes[e]->isChecked());
    if (m_dontAskCopy || !others)
        return;
    m_askAfterClick.Raise(this, [this, day] {
        if (m_dontAskCopy)
            return;
        if (m_host.Dialogs().AskYesNo(this, "Copy Close Time?",
                                      "Would you like to use this close time for all days the market closes?")) {
            const QTime time = m_closeEdits[day]->time();
            for (int e = 0; e < 7; ++e) {
                if (e == day)
                    continue;
                SetTime(m_closeEdits[e], time);
                // An open later than the copied close moves back to it: copying a close of 12:00
                // to a day that opens at 13:00 makes that day open at 12:00.
                if (m_openEdits[e]->time() > time)
                    SetTime(m_openEdits[e], time);
            }
        } else {
            m_dontAskCopy = true;
        }
    });
}

void CExchangePropertiesDialog::OnTimeZoneChanged()
{
    WarnExchangeInUse(true);
}

void CExchangePropertiesDialog::WarnExchangeInUse(bool timesOrZone)
{
    // Weekday changes concern every series that uses the exchange; changes of time or zone count
    // only when an intraday series does. A change skipped for this reason leaves m_warned false,
    // so a later weekday change can still warn.
    if (!m_usedBySeries || m_warned || (timesOrZone && !m_usedByIntraday))
        return;
    std::string text = m_usedByIntraday ? "You are changing an exchange used by one or more intraday data series\n"
                                          "to trade with different days, open/close times, or time zone.\n\n"
                                        : "You are changing the days of the week this exchange trades on while\n"
                                          "this exchange is in use by one or more data series.\n\n";
    text += "Orvanta can remove any data which would not be in the new settings.\n"
            "However, if these settings support additional times, you will probably\n"
            "want to re-import your data to ensure there are no gaps in the data.\n\n"
            "Note: If you have previously trained or optimized models based on incomplete\n"
            "or extraneous data, you will want to redo those operations, as well.\n\n"
            "Would you like to remove any data not supported by the new settings\n"
            "when these updated settings are saved?";
    // Set before the question is shown, so a change reported while the box is open does not ask
    // again. The answer stands for all later changes in this dialog.
    m_warned = true;
    if (m_host.Dialogs().Ask(this, "Exchange In Use", text, DialogServices::Icon::Warning,
                             DialogServices::Buttons::YesNo) == DialogServices::Answer::Yes)
        m_removeBarsOnOk = true;
}

bool CExchangePropertiesDialog::SaveExchange()
{
    DialogServices& boxes = m_host.Dialogs();
    const std::string name = m_nameEdit->text().toStdString();
    long weekdays = 0;
    std::array<QTime, 7> opens{};
    std::array<QTime, 7> closes{};
    for (int day = 0; day < 7; ++day) {
        if (Trades(day))
            weekdays |= CExchangeInfo::kWeekdayBit0 << day;
        // The boxes decide, not the fields: a disabled field may still show some time, but an
        // unchecked box stores the kMidnight or kLastSecond that LoadExchange recognises. A day
        // that does not trade gets both.
        opens[day] = m_opensBoxes[day]->isChecked() ? m_openEdits[day]->time() : kMidnight;
        closes[day] = m_closesBoxes[day]->isChecked() ? m_closeEdits[day]->time() : kLastSecond;
    }
    // Starts from the loaded zone, so that zone is kept when the list is disabled or has no valid
    // entry.
    CTimeZone zone = m_zone;
    if (m_zoneCombo->isEnabled() && m_zoneCombo->currentIndex() >= 0) {
        const qlonglong entry = m_zoneCombo->currentData().toLongLong();
        if (entry >= 0 && static_cast<std::size_t>(entry) < m_zones.size())
            zone = m_zones[static_cast<std::size_t>(entry)];
    }
    const long groupId =
        m_groupCombo->currentIndex() >= 0 ? static_cast<long>(m_groupCombo->currentData().toLongLong()) : 0;

    if (name.empty()) {
        boxes.Warn(this, "Exchange Name Required", "Please enter a name for this exchange.");
        m_nameEdit->setFocus();
        return false;
    }
    // Without a database the name check is skipped, the other checks still run, and the save then
    // ends in "Exchange Not Saved".
    CUDBDatabase* database = m_database.get();
    if (database && database->CheckExchangeName(m_exchangeId, name) == database::ExchangeCheck::kNameTaken) {
        boxes.Warn(this, "Exchange Name In Use", "That exchange name is already being used. Please enter another.");
        m_nameEdit->setFocus();
        return false;
    }
    if (weekdays == 0) {
        boxes.Warn(this, "Enter Days of Week", "Please indicate the days of the week that the exchange trades.");
        return false;
    }
    for (int day = 0; day < 7; ++day) {
        if (m_closesBoxes[day]->isChecked() && closes[day] >= kLastMinute && opens[Next(day)] == kMidnight) {
            boxes.Warn(this, "Market Closed for One Minute",
                       "You have indicated that the market closes just before\n"
                       "midnight and re-opens at midnight the next day.\n\n"
                       "If the market does not close between two days, remove\n"
                       "the checkmark indicating the market closes on that day.\n\n"
                       "Otherwise, correct the open and/or close time.");
            return false;
        }
    }

    database::ExchangeSettings row{
        .name = name, .symbolSourceGroupId = groupId, .weekdays = static_cast<std::int32_t>(weekdays), .zone = zone};
    for (int day = 0; day < 7; ++day) {
        row.openTimes[day] = ToDateTime(opens[day]);
        row.closeTimes[day] = ToDateTime(closes[day]);
    }
    // A copy goes to StoreExchange, which can put a new exchange's id into it. m_exchangeId
    // changes only after success, so a failed attempt can be repeated with the original id.
    long savedId = m_exchangeId;
    const bool written = database && database->StoreExchange(savedId, row) == database::ExchangeCheck::kAccepted;
    if (!written) {
        // The user's entries stay in the dialog for another try.
        boxes.Warn(this, "Exchange Not Saved",
                   "The exchange could not be saved.\n\nPlease check the messages for the reason and try again.");
        return false;
    }
    // RemoveNonTradingBars and the caller's ExchangeId() rely on this id, which for a new exchange
    // is no longer 0.
    m_exchangeId = savedId;
    m_name = name;
    m_zone = zone;
    m_weekdays = weekdays;
    m_symbolGroupId = groupId;
    m_openTimes = opens;
    m_closeTimes = closes;
    return true;
}

void CExchangePropertiesDialog::RemoveNonTradingBars()
{
    CUDBDatabase* database = m_database.get();
    if (!database)
        return;
    std::vector<long> series;
    // If the ids cannot be read, the list stays empty and nothing is removed.
    foundation::GuardedAll([&] { series = database->ReadExchangeSeriesIds(m_exchangeId); });
    if (series.empty())
        return;
    // The task is sized by the number of series and lives until the function returns, covering the
    // whole loop.
    const foundation::TaskScope task(
        foundation::App().AddTask(0, kTaskDeletingBars, "Non-Trading Bars", static_cast<int>(series.size())));
    for (long dataId : series)
        foundation::GuardedAll([&] { database->RemoveBarsOutsideExchangeHours(dataId, m_exchangeId, task); });
}

void CExchangePropertiesDialog::accept()
{
    // The question the click on OK raised by leaving a time is answered first, and OK goes on.
    m_askAfterClick.Flush();
    // A time still being typed (OK by its shortcut) is read whole first, or refused.
    for (int day = 0; day < 7; ++day)
        for (TimePicker* edit : {m_openEdits[day], m_closeEdits[day]})
            if (edit->CommitTyping() == TypingOutcome::Refused)
                return;
    // A refused or failed save leaves the dialog open, and no bars are removed.
    if (!SaveExchange())
        return;
    // Must follow the save: the removal gets only the exchange's id, not the new hours, so those
    // have to be stored by then.
    if (m_removeBarsOnOk)
        RemoveNonTradingBars();
    QDialog::accept();
}

} // namespace dialogs
