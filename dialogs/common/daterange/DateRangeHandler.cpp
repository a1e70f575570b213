/*
 * Keeps a set of Qt widgets for choosing a date range in step with the range held by the
 * DateRangeModel base. CreateControls makes and connects the widgets and InitControls fills them.
 * After that a picker's change goes through ValidateControl to ApplyPickerValue, and
 * UpdateControls writes an accepted result back. m_updating and m_validating mark the handler's
 * own writes, so that the signals these cause are not taken for edits. A change in a focused
 * picker waits in m_pending until OnPickerFocus reports that the focus has left or
 * CommitPendingEdits runs. In preset mode a single combo box replaces the pickers.
 */
#include "dialogs/common/daterange/DateRangeHandler.h"

#include "dialogs/common/DialogServices.h"
#include "dialogs/common/daterange/DateRangeStorage.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/TimeUnits.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTime>
#include <QTimeEdit>
#include <QToolButton>

#include <cmath>
#include <optional>

using foundation::DateTime;

namespace dialogs {

namespace {

constexpr int kLastMonth = 12;
constexpr int kLastDay = 31;
// The earliest date a picker offers when the start may lie before the data.
constexpr int kEarliestPickerYear = 100;
constexpr int kLatestPickerYear = 9999;

// An invalid date becomes a null QDate. QDateEdit ignores such a date in setDate, so the picker
// goes on showing what it had.
QDate ToQDate(const DateTime& date)
{
    return date.IsValid() ? QDate(date.GetYear(), date.GetMonth(), date.GetDay()) : QDate();
}

// Falls back to midnight, not to a null QTime, so a time picker is still set when the date is
// invalid.
QTime ToQTime(const DateTime& date)
{
    return date.IsValid() ? QTime(date.GetHour(), date.GetMinute(), date.GetSecond()) : QTime(0, 0);
}

// The day decides validity. The time must be a real one, since an invalid QTime answers -1 for its
// parts.
DateTime FromQt(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return DateTime::Invalid();
    return DateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

// Null is accepted because controls the flags do not call for stay null; callers need not test
// each one.
void SetEnabled(QWidget* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

void SetShown(QWidget* widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

// The two radios of a pair exclude each other only.
void Pair(QWidget* host, QRadioButton* first, QRadioButton* second)
{
    // Without groups, Qt would treat all the radios under one host as a single exclusive set, and
    // choosing an end would clear the choice of the start. The host owns the group.
    auto* group = new QButtonGroup(host);
    group->addButton(first);
    group->addButton(second);
}

} // namespace

// Focus changes of the pickers reach the handler through this filter.
class CDateRangeHandler::Events : public QObject {
public:
    explicit Events(CDateRangeHandler& handler) : m_handler(handler) {}
    // The index is what OnPickerFocus later receives. A missing picker leaves its slot null, which
    // matches no watched object.
    void Watch(QWidget* picker, int index)
    {
        if (!picker)
            return;
        m_pickers[static_cast<size_t>(index)] = picker;
        picker->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter runs before the picker handles the event itself. A change the picker makes
        // while losing the focus thus finds m_focused already false and is validated at once.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            for (int i = 0; i < kPickerCount; ++i)
                if (m_pickers[static_cast<size_t>(i)] == watched)
                    m_handler.OnPickerFocus(i, event->type() == QEvent::FocusIn);
        // False passes the event on, so the picker still reacts to the focus as usual.
        return false;
    }

private:
    CDateRangeHandler& m_handler;
    std::array<QObject*, kPickerCount> m_pickers{};
};

CDateRangeHandler::CDateRangeHandler(unsigned flags) : DateRangeModel(flags), m_events(std::make_unique<Events>(*this))
{
}

// The pickers must still exist here, as PickerWidget hands out plain pointers. As a second base
// beside the widget class, the handler is destroyed before the widget base deletes its children.
CDateRangeHandler::~CDateRangeHandler()
{
    // The controls belong to the host; stop hearing from them first.
    for (int i = 0; i < kPickerCount; ++i)
        if (QWidget* picker = PickerWidget(i))
            picker->removeEventFilter(m_events.get());
}

// Call once, before InitControls. Each connection uses its own widget as context, so it ends when
// the host deletes that widget.
void CDateRangeHandler::CreateControls(QWidget* host)
{
    Controls& c = m_controls;
    // Preset mode returns before any picker is made, so the other members of Controls stay null
    // and no focus is watched.
    if (IsPresetMode()) {
        c.presetCombo = new QComboBox(host);
        QObject::connect(c.presetCombo, &QComboBox::currentIndexChanged, c.presetCombo,
                         [this](int) { OnPresetSelChange(); });
        return;
    }
    // A typed text that is no date is refused in a box; a typed date outside the pickers' limits
    // goes to the validation, which takes it with its own message.
    auto refused = [this](const QString& caption, const QString& text) {
        if (m_dialogs && m_parent)
            m_dialogs->Warn(m_parent, caption.toStdString(), text.toStdString());
    };
    auto makeDate = [this, host, refused](int picker) {
        auto* edit = new DatePicker(host);
        edit->setCalendarPopup(true);
        edit->setAlignment(Qt::AlignRight);
        edit->setObjectName(picker == kPickerStartDate ? "startDate" : "endDate");
        // Without limits of the data, every date the date type holds.
        edit->setDateRange(QDate(kEarliestPickerYear, 1, 1), QDate(kLatestPickerYear, kLastMonth, kLastDay));
        edit->onRefused = refused;
        // The picker cannot hold a date beyond its limits, so the date is kept aside at midnight
        // and ReadPicker adds the time. If the picker has the focus, ValidateControl just marks it
        // pending and the stored date waits with it.
        edit->onOutsideLimits = [this, picker](const QDateTime& typed) {
            m_typedOutside[static_cast<size_t>(picker)] = FromQt(typed.date(), QTime(0, 0));
            ValidateControl(picker);
        };
        return edit;
    };
    auto makeTime = [host, refused](int picker) {
        auto* edit = new TimePicker(host);
        edit->setObjectName(picker == kPickerStartTime ? "startTime" : "endTime");
        edit->onRefused = refused;
        // Stays hidden until EnableControls finds intraday data.
        edit->hide();
        return edit;
    };
    const bool start = !HasFlag(kDateRangeNoStart);
    if (start) {
        c.startDate = makeDate(kPickerStartDate);
        QObject::connect(c.startDate, &QDateEdit::dateChanged, c.startDate,
                         [this] { ValidateControl(kPickerStartDate); });
        if (HasFlag(kDateRangeTimePickers)) {
            c.startTime = makeTime(kPickerStartTime);
            QObject::connect(c.startTime, &QTimeEdit::timeChanged, c.startTime,
                             [this] { ValidateControl(kPickerStartTime); });
        }
        if (HasFlag(kDateRangeArrowButtons)) {
            c.firstButton = new QPushButton("<", host);
            QObject::connect(c.firstButton, &QPushButton::clicked, c.firstButton, [this] { OnFirstButton(); });
        }
        if (HasFlag(kDateRangeRadioPairs)) {
            c.startBeginningRadio = new QRadioButton("Start from Beginning of Data", host);
            c.startDateRadio = new QRadioButton("Start from Data on:", host);
            Pair(host, c.startBeginningRadio, c.startDateRadio);
            // The pair is exclusive, so this radio toggles whichever of the two is clicked, and
            // one connection covers both choices.
            QObject::connect(c.startDateRadio, &QRadioButton::toggled, c.startDateRadio, [this] {
                if (m_updating)
                    return;
                // Must come before the validation: it copies the radio into m_startFromDate, so
                // the validation runs with the new choice already in the model.
                EnableControls();
                ValidateControl(kPickerStartDate);
            });
        }
    }
    // The end date has no flag of its own; outside preset mode it is made for every host.
    c.endDate = makeDate(kPickerEndDate);
    QObject::connect(c.endDate, &QDateEdit::dateChanged, c.endDate, [this] { ValidateControl(kPickerEndDate); });
    if (HasFlag(kDateRangeTimePickers)) {
        c.endTime = makeTime(kPickerEndTime);
        QObject::connect(c.endTime, &QTimeEdit::timeChanged, c.endTime, [this] { ValidateControl(kPickerEndTime); });
    }
    if (HasFlag(kDateRangeArrowButtons)) {
        c.lastButton = new QPushButton(">", host);
        QObject::connect(c.lastButton, &QPushButton::clicked, c.lastButton, [this] { OnLastButton(); });
    }
    if (HasFlag(kDateRangeRadioPairs)) {
        c.endLastRadio = new QRadioButton("End with Last Available Data", host);
        c.endDateRadio = new QRadioButton("End with Data on:", host);
        Pair(host, c.endLastRadio, c.endDateRadio);
        QObject::connect(c.endDateRadio, &QRadioButton::toggled, c.endDateRadio, [this] {
            if (m_updating)
                return;
            EnableControls();
            ValidateControl(kPickerEndDate);
        });
    }
    if (HasFlag(kDateRangeIntradayCheck)) {
        c.intradayCheck = new QCheckBox("View intraday data at:", host);
        c.intradayCheck->hide();
        QObject::connect(c.intradayCheck, &QCheckBox::toggled, c.intradayCheck, [this] {
            if (!m_updating)
                OnIntradayCheck();
        });
    }
    if (HasFlag(kDateRangeSizeControls)) {
        c.sizeEdit = new QLineEdit(host);
        c.sizeEdit->setObjectName("size");
        // Only a size the user typed is read on leaving: the size the handler wrote (rounded, as
        // "1.33" quarters) read back would move the range, and drop a date still being typed.
        QObject::connect(c.sizeEdit, &QLineEdit::editingFinished, c.sizeEdit, [this] {
            if (m_controls.sizeEdit->isModified())
                HandleSizeControlChange();
        });
        c.sizeUp = new QToolButton(host);
        c.sizeUp->setArrowType(Qt::UpArrow);
        QObject::connect(c.sizeUp, &QToolButton::clicked, c.sizeUp, [this] { OnSizeSpin(1); });
        c.sizeDown = new QToolButton(host);
        c.sizeDown->setArrowType(Qt::DownArrow);
        QObject::connect(c.sizeDown, &QToolButton::clicked, c.sizeDown, [this] { OnSizeSpin(-1); });
        c.unitCombo = new QComboBox(host);
        // Filling the combo in InitControls also changes its index, hence the test of m_updating.
        QObject::connect(c.unitCombo, &QComboBox::currentIndexChanged, c.unitCombo, [this] {
            if (!m_updating)
                OnUnitChange();
        });
    }
    if (HasFlag(kDateRangeCopyButton)) {
        c.copyButton = new QPushButton("Copy Optimization Range from Field...", host);
        QObject::connect(c.copyButton, &QPushButton::clicked, c.copyButton, [this] { OnCopyOptimizationRange(); });
    }
    for (int i = 0; i < kPickerCount; ++i)
        m_events->Watch(PickerWidget(i), i);
}

// Null means either an unknown index or a picker this host does not have; callers must test for
// it.
QWidget* CDateRangeHandler::PickerWidget(int picker) const
{
    switch (picker) {
    case kPickerStartDate:
        return m_controls.startDate;
    case kPickerEndDate:
        return m_controls.endDate;
    case kPickerStartTime:
        return m_controls.startTime;
    case kPickerEndTime:
        return m_controls.endTime;
    default:
        return nullptr;
    }
}

// The order matters: the dates are validated first, then units, formats and radios are set, then
// the enabled state and the limits, and the range is written into the widgets last.
void CDateRangeHandler::InitControls(QWidget* parent, long seriesId, long groupId)
{
    m_parent = parent;
    m_seriesId = seriesId;
    m_groupId = groupId;
    ValidateInitialDates();
    const Controls& c = m_controls;
    if (IsPresetMode()) {
        FillPresetCombo();
    } else {
        // Clearing and filling the combo and setting the check box emit signals that would
        // otherwise start OnUnitChange and OnIntradayCheck before the setup is complete.
        m_updating = true;
        if (c.unitCombo) {
            c.unitCombo->clear();
            for (const std::string& text : UnitTexts())
                c.unitCombo->addItem(QString::fromStdString(text));
            m_sizeUnit = m_seriesId > 0 ? kSizeBars : kSizeDays;
            // With series id 5 the unit is bars and item 0 is chosen. With id 0 the unit is days;
            // intraday then looks up the item for days, and otherwise item 0 is taken.
            c.unitCombo->setCurrentIndex(IsIntraday() && m_seriesId <= 0 ? ItemOfUnit(kSizeDays) : 0);
        }
        const DateRangeTexts& texts = m_texts ? *m_texts : UserDateRangeTexts();
        for (DatePicker* edit : {c.startDate, c.endDate})
            if (edit)
                edit->setDisplayFormat(QString::fromStdString(texts.DatePickerFormat()));
        if (IsIntraday())
            for (TimePicker* edit : {c.startTime, c.endTime})
                if (edit)
                    edit->setDisplayFormat(QString::fromStdString(texts.TimePickerFormat()));
        // Decides whether the end's time of day counts. It does not for daily data and does for
        // intraday data without a check box. With a check box, an end at 15:30 turns it on, while
        // an end at 00:00 leaves the flag as it was; seconds are not looked at.
        if (!IsIntraday())
            m_intradayTime = 0;
        else if (!HasFlag(kDateRangeIntradayCheck))
            m_intradayTime = 1;
        else if (m_endAtDate && (m_selectedEnd.GetHour() != 0 || m_selectedEnd.GetMinute() != 0))
            m_intradayTime = 1;
        if (c.intradayCheck)
            c.intradayCheck->setChecked(m_intradayTime != 0);
        // Must precede EnableControls, which reads the radios back into m_startFromDate and
        // m_endAtDate. With radios not yet set, it would overwrite the model's choice.
        SetRadios();
        m_updating = false;
        EnableControls();
        // Narrowing the limits can move the date a picker shows, so this comes before
        // UpdateControls writes the selected dates.
        SetPickerLimits();
    }
    UpdateControls();
    // UpdateControls leaves the end time alone while the check is off, so the current time is
    // offered for when the user ticks it. At 14:37:52 the picker shows 14:37:00. The blocked
    // signal keeps this from counting as an edit.
    if (IsIntraday() && HasFlag(kDateRangeIntradayCheck) && m_intradayTime == 0 && c.endTime) {
        const QSignalBlocker block(c.endTime);
        const QTime now = QTime::currentTime();
        c.endTime->setTime(QTime(now.hour(), now.minute(), 0));
    }
    // UpdateControls has just set the flag; clearing it here means that filling the controls does
    // not count as a change of the range.
    m_rangeChanged = false;
}

// Limits are whole calendar years. Data from 12 May 2003 to 8 March 2024 allow 1 January 2003 to
// 31 December 2024, so a date can lie within the limits yet outside the data. If either available
// date is unset, the wide range from CreateControls stays.
void CDateRangeHandler::SetPickerLimits()
{
    if (!IsSet(m_firstAvailable) || !IsSet(m_lastAvailable))
        return;
    const QDate lowest =
        HasFlag(kDateRangeStartBeforeData) ? QDate(kEarliestPickerYear, 1, 1) : QDate(m_firstAvailable.GetYear(), 1, 1);
    const QDate highest(m_lastAvailable.GetYear(), kLastMonth, kLastDay);
    const bool updating = m_updating;
    m_updating = true;
    for (DatePicker* edit : {m_controls.startDate, m_controls.endDate})
        if (edit) {
            const QSignalBlocker block(edit);
            edit->setDateTimeRange(
                QDateTime(lowest, QTime(0, 0)),
                QDateTime(highest, QTime(foundation::kLastHour, foundation::kLastMinute, foundation::kLastSecond)));
        }
    m_updating = updating;
}

// Copies the model into the widgets, never the other way for dates and times, and marks the range
// as changed. Typing in progress is lost, so edits worth keeping must be committed first.
void CDateRangeHandler::UpdateControls()
{
    if (IsPresetMode())
        return;
    const Controls& c = m_controls;
    const bool updating = m_updating;
    m_updating = true;
    // What the program shows replaces what was typed.
    m_typedOutside = {};
    for (int i = 0; i < kPickerCount; ++i)
        DiscardTyping(i);
    {
        // QSignalBlocker accepts null, so missing pickers need no test. Blocking also silences
        // listeners other than this handler, which m_updating cannot do.
        const QSignalBlocker b1(c.startDate), b2(c.startTime), b3(c.endDate), b4(c.endTime);
        if (c.startDate) {
            c.startDate->setDate(ToQDate(m_selectedStart));
            if (IsIntraday() && c.startTime)
                c.startTime->setTime(ToQTime(m_selectedStart));
        }
        if (c.endDate)
            c.endDate->setDate(ToQDate(m_selectedEnd));
        // While the end's time does not count, the picker keeps its own time and is not reset to
        // midnight.
        if (IsIntraday() && m_intradayTime && c.endTime)
            c.endTime->setTime(ToQTime(m_selectedEnd));
    }
    if (HasFlag(kDateRangeSizeControls))
        UpdateSizeControls();
    m_rangeChanged = true;
    // The radios are set from the model before EnableControls below reads them back; the other
    // order would undo a choice made in the model, such as one by ApplyCopiedRange.
    SetRadios();
    m_updating = updating;
    if (HasFlag(kDateRangeRadioPairs))
        EnableControls();
}

void CDateRangeHandler::SetRadios()
{
    if (!HasFlag(kDateRangeRadioPairs))
        return;
    const Controls& c = m_controls;
    // Saved and restored, not simply cleared: InitControls and UpdateControls call this during
    // their own updates, and clearing the flag would end their guard too early.
    const bool updating = m_updating;
    m_updating = true;
    if (c.startDateRadio) {
        // Qt ignores unchecking the checked button of an exclusive group. With m_startFromDate at
        // 0 it is therefore the next line, checking the other radio, that moves the mark.
        c.startDateRadio->setChecked(m_startFromDate != 0);
        c.startBeginningRadio->setChecked(m_startFromDate == 0);
    }
    if (c.endDateRadio) {
        c.endDateRadio->setChecked(m_endAtDate != 0);
        c.endLastRadio->setChecked(m_endAtDate == 0);
    }
    m_updating = updating;
}

// setText also resets the edit's modified flag. That is how a size written here is told apart from
// one the user typed.
void CDateRangeHandler::UpdateSizeControls()
{
    if (m_controls.sizeEdit)
        m_controls.sizeEdit->setText(ShownNumberText(QString::fromStdString(SizeText(ComputeSize()))));
}

// Besides enabling and showing widgets, this writes m_startFromDate and m_endAtDate from the
// radios. In preset mode it rebuilds the combo instead.
void CDateRangeHandler::EnableControls()
{
    if (IsPresetMode()) {
        FillPresetCombo();
        return;
    }
    const Controls& c = m_controls;
    const bool intraday = IsIntraday();
    const bool radios = HasFlag(kDateRangeRadioPairs);
    if (!HasFlag(kDateRangeNoStart)) {
        if (radios && c.startDateRadio) {
            SetEnabled(c.startBeginningRadio, m_enabled);
            SetEnabled(c.startDateRadio, m_enabled);
            m_startFromDate = c.startDateRadio->isChecked() ? 1 : 0;
        } else {
            // Without radios there is no way to choose the beginning of the data, so the start
            // date is in force. With kDateRangeNoStart the flag becomes 0 below.
            m_startFromDate = 1;
        }
        const bool on = m_startFromDate && m_enabled;
        SetEnabled(c.startDate, on);
        if (HasFlag(kDateRangeArrowButtons))
            SetEnabled(c.firstButton, on);
        SetShown(c.startTime, intraday);
        if (intraday)
            SetEnabled(c.startTime, on);
    } else {
        m_startFromDate = 0;
    }
    if (radios && c.endDateRadio) {
        SetEnabled(c.endLastRadio, m_enabled);
        SetEnabled(c.endDateRadio, m_enabled);
        m_endAtDate = c.endDateRadio->isChecked() ? 1 : 0;
    } else {
        m_endAtDate = 1;
    }
    const bool endOn = m_endAtDate && m_enabled;
    SetEnabled(c.endDate, endOn);
    if (HasFlag(kDateRangeArrowButtons))
        SetEnabled(c.lastButton, endOn);
    SetShown(c.endTime, intraday);
    if (intraday) {
        if (HasFlag(kDateRangeIntradayCheck)) {
            SetShown(c.intradayCheck, true);
            SetEnabled(c.intradayCheck, endOn);
            // The end time needs three things at once: the handler enabled, an end date in force,
            // and the intraday check ticked.
            SetEnabled(c.endTime, endOn && m_intradayTime);
        } else {
            SetEnabled(c.endTime, endOn);
        }
    } else {
        SetShown(c.intradayCheck, false);
    }
    if (HasFlag(kDateRangeSizeControls))
        for (QWidget* w : std::initializer_list<QWidget*>{c.sizeEdit, c.sizeUp, c.sizeDown, c.unitCombo})
            SetEnabled(w, m_enabled);
    if (HasFlag(kDateRangeCopyButton))
        SetEnabled(c.copyButton, m_enabled);
}

// Both pickers of a side give the same combined value. For an end date of 8 March 2024 and a time
// of 15:30, either end picker yields 8 March 15:30 if m_intradayTime is set, and 8 March 00:00 if
// not. Without a date picker the result is invalid.
DateTime CDateRangeHandler::ReadPicker(int picker) const
{
    const Controls& c = m_controls;
    const bool end = picker == kPickerEndDate || picker == kPickerEndTime;
    DatePicker* date = end ? c.endDate : c.startDate;
    TimePicker* time = end ? c.endTime : c.startTime;
    if (!date)
        return DateTime::Invalid();
    const bool withTime = IsIntraday() && time && (!end || m_intradayTime);
    // A date typed beyond the limits wins over the picker's own. With limits ending in 2024 and 1
    // June 2031 typed, the validation gets 2031, not the date still shown.
    const std::optional<DateTime>& outside =
        m_typedOutside[static_cast<size_t>(end ? kPickerEndDate : kPickerStartDate)];
    const QDate day = outside ? ToQDate(*outside) : date->date();
    return FromQt(day, withTime ? time->time() : QTime(0, 0));
}

// Does nothing while another validation or an update runs, because writing the widgets can bring
// control back here.
void CDateRangeHandler::ValidateControl(int picker)
{
    if (m_validating || m_updating || IsPresetMode())
        return;
    m_validating = true;
    const size_t at = static_cast<size_t>(picker);
    const bool isDate = picker == kPickerStartDate || picker == kPickerEndDate;
    DatePicker* dateEdit = picker == kPickerStartDate ? m_controls.startDate
                           : picker == kPickerEndDate ? m_controls.endDate
                                                      : nullptr;
    // Opening the calendar can take the focus from the picker while the user is still choosing, so
    // an open calendar counts as being in use.
    const bool calendarOpen =
        isDate && dateEdit && dateEdit->calendarWidget() && dateEdit->calendarWidget()->isVisible();
    if (m_focused[at] || calendarOpen) {
        // Returns before m_typedOutside is cleared, so a date typed beyond the limits is still
        // there when the validation is tried again.
        m_pending[at] = true;
        m_validating = false;
        return;
    }
    std::optional<Warning> warning;
    const DateTime value = ReadPicker(picker);
    // The typed date is read once, by whichever of its side's pickers validates.
    const bool end = picker == kPickerEndDate || picker == kPickerEndTime;
    m_typedOutside[static_cast<size_t>(end ? kPickerEndDate : kPickerStartDate)] = std::nullopt;
    // The value was read before the stored date was cleared, and UpdateControls runs with
    // m_validating still set. When the value is not applied, the widgets are left as they are.
    if (ApplyPickerValue(picker, value, warning)) {
        UpdateControls();
        if (warning && m_parent)
            m_boxAfterClick.Raise(PickerWidget(picker), [this, picker, told = *warning] {
                if (m_dialogs)
                    m_dialogs->Warn(m_parent, told.caption, told.text);
                FocusPicker(picker);
            });
    }
    m_validating = false;
}

// A picker the host does not have reports Nothing, so the loop in CommitPendingEdits can ask for
// each index without a test.
TypingOutcome CDateRangeHandler::CommitTyping(int picker)
{
    if (picker == kPickerStartDate || picker == kPickerEndDate) {
        DatePicker* edit = picker == kPickerStartDate ? m_controls.startDate : m_controls.endDate;
        return edit ? edit->CommitTyping() : TypingOutcome::Nothing;
    }
    TimePicker* edit = picker == kPickerStartTime ? m_controls.startTime : m_controls.endTime;
    return edit ? edit->CommitTyping() : TypingOutcome::Nothing;
}

void CDateRangeHandler::DiscardTyping(int picker)
{
    if (picker == kPickerStartDate || picker == kPickerEndDate) {
        if (DatePicker* edit = picker == kPickerStartDate ? m_controls.startDate : m_controls.endDate)
            edit->DiscardTyping();
    } else if (TimePicker* edit = picker == kPickerStartTime ? m_controls.startTime : m_controls.endTime) {
        edit->DiscardTyping();
    }
}

void CDateRangeHandler::FocusPicker(int picker)
{
    if (QWidget* widget = PickerWidget(picker))
        widget->setFocus();
}

void CDateRangeHandler::OnPickerFocus(int picker, bool focused)
{
    const size_t at = static_cast<size_t>(picker);
    // Set before the validation, which would otherwise see the picker as focused and postpone the
    // change again.
    m_focused[at] = focused;
    if (!focused && m_pending[at]) {
        // Cleared first because ValidateControl may set it again, as it does while the calendar is
        // open.
        m_pending[at] = false;
        ValidateControl(picker);
    }
}

// Call before reading the range. A refusal returns at once, leaving later steps undone; a size is
// taken before the pickers, so typing left in them is dropped when that size is applied.
bool CDateRangeHandler::CommitPendingEdits()
{
    // A date the click on OK or Next moved is told first, and the host goes on with it.
    m_boxAfterClick.Flush();
    // An amount typed but not yet confirmed counts as well: OK or Next pressed through a shortcut
    // leaves the focus in the edit. A refused amount keeps the host open.
    if (m_controls.sizeEdit && m_controls.sizeEdit->isModified() && !HandleSizeControlChange(true))
        return false;
    // So does a date or time still being typed: read whole, or refused with the host kept open.
    for (int i = 0; i < kPickerCount; ++i)
        if (CommitTyping(i) == TypingOutcome::Refused)
            return false;
    bool focusedClean = false;
    for (size_t i = 0; i < kPickerCount; ++i)
        focusedClean = focusedClean || (m_focused[i] && !m_pending[i]);
    // Moving the focus makes a picker without a noted change go through its own focus-out handling
    // before the host reads the range.
    if (focusedClean && m_parent)
        m_parent->setFocus();
    for (int i = 0; i < kPickerCount; ++i) {
        const size_t at = static_cast<size_t>(i);
        // Treats the picker as left, although it may still have the focus. Both flags are cleared
        // first, or ValidateControl would just mark the change pending again. A date moved by this
        // validation does not stop the host; the result is still true.
        if (m_focused[at] && m_pending[at]) {
            m_focused[at] = false;
            m_pending[at] = false;
            ValidateControl(i);
        }
    }
    return true;
}

void CDateRangeHandler::OnFirstButton()
{
    // The available date goes straight into the model without ApplyPickerValue. Without one the
    // range stays, but the picker still gets the focus.
    if (IsSet(m_firstAvailable)) {
        m_selectedStart = m_firstAvailable;
        UpdateControls();
    }
    FocusPicker(kPickerStartDate);
}

void CDateRangeHandler::OnLastButton()
{
    if (IsSet(m_lastAvailable)) {
        m_selectedEnd = m_lastAvailable;
        UpdateControls();
    }
    FocusPicker(kPickerEndDate);
}

void CDateRangeHandler::OnIntradayCheck()
{
    // Set first, since both EnableControls and ReadPicker depend on it. Unticking turns an end of
    // 8 March 15:30 into 8 March 00:00 for the validation that follows.
    m_intradayTime = m_controls.intradayCheck && m_controls.intradayCheck->isChecked() ? 1 : 0;
    EnableControls();
    ValidateControl(kPickerEndTime);
}

// True means that nothing stands in the way of closing, which includes having no size field and a
// size ApplySize did not take.
bool CDateRangeHandler::HandleSizeControlChange(bool committing)
{
    QLineEdit* edit = m_controls.sizeEdit;
    if (!edit)
        return true;
    // The size is read as the number entries read a typed number: a text that is no number in
    // the user's locale, not whole where the unit counts bars, or not above 0, stays as typed
    // (never giving way silently to the size in force), and OK refuses it by the field's name.
    const QString text = edit->text();
    const bool bars = m_sizeUnit == kSizeBars;
    // Bars start at 1. Other units start at the smallest size the field can show: with two
    // decimals that would be 0.01.
    const QString refusal = bars ? TypedNumberRefusal(text, QStringLiteral("Size"), NumberColumn::Integer, 1, kNoBound)
                                 : TypedNumberRefusal(text, QStringLiteral("Size"), NumberColumn::Double,
                                                      std::pow(10.0, -kSizeEditDecimals), kNoBound);
    if (!refusal.isEmpty()) {
        if (committing) {
            if (m_dialogs && m_parent)
                m_dialogs->Warn(m_parent, "Size", refusal.toStdString());
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        }
        return false;
    }
    // The dereference relies on TypedNumberRefusal having accepted the same text just above.
    const double size = *ReadTypedNumber(text);
    if (!ApplySize(size)) {
        // Puts back the size of the range in force, so the field does not show a size that was not
        // applied.
        UpdateSizeControls();
        return true;
    }
    UpdateControls();
    // More bars than the data hold: the range covers all of them, and the user is told so.
    const double held = bars ? ComputeSize() : -1.0;
    if (held >= 0 && held < size && m_dialogs && m_parent) {
        const std::string heldText = foundation::FormatInteger(static_cast<long long>(held));
        const std::string told = "The data hold " + heldText + " bars, not " +
                                 foundation::FormatInteger(static_cast<long long>(size)) + ": the range shows all " +
                                 heldText + ".";
        m_dialogs->Tell(m_parent, "Size", told);
    }
    return true;
}

void CDateRangeHandler::OnSizeSpin(int delta)
{
    if (!m_controls.sizeEdit)
        return;
    // The arrows step an accepted size only: a refused text stays for the user to correct.
    const std::optional<double> typed = ReadTypedNumber(m_controls.sizeEdit->text());
    if (!typed)
        return;
    const double value = *typed;
    // setText does not emit editingFinished, so the new size is applied by the direct call that
    // follows.
    m_controls.sizeEdit->setText(
        ShownNumberText(QString::fromStdString(foundation::FormatDoubleFull(SpinStep(value, delta)))));
    HandleSizeControlChange();
}

void CDateRangeHandler::OnUnitChange()
{
    QComboBox* combo = m_controls.unitCombo;
    if (!combo)
        return;
    if (combo->currentIndex() < 0) {
        // Blocked because choosing the first item would otherwise call this method again from
        // within itself.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(0);
    }
    m_sizeUnit = UnitOfItem(combo->currentIndex());
    // The size the dialog showed itself is read in the new unit where the new unit takes it;
    // only a size the user typed is refused by its message.
    QLineEdit* edit = m_controls.sizeEdit;
    // Suppose the dialog shows "1.33" quarters and the user switches to bars. That is no whole
    // number, so the field is rewritten with the current range counted in bars and the range
    // stays. The bound 1e-300 just asks for a size above 0.
    if (edit && !edit->isModified() &&
        !TypedNumberRefusal(edit->text(), QStringLiteral("Size"),
                            m_sizeUnit == kSizeBars ? NumberColumn::Integer : NumberColumn::Double, 1e-300, kNoBound)
             .isEmpty()) {
        UpdateSizeControls();
        return;
    }
    HandleSizeControlChange();
}

// m_sizeUnit is set before each ApplySize, which takes no unit of its own. A limitSize of 0 means
// no limit.
void CDateRangeHandler::SetRangeFromSpec(double size, int unit, double limitSize, int limitUnit)
{
    if (limitSize != 0.0) {
        m_sizeUnit = limitUnit;
        ApplySize(limitSize);
        // The limit is applied as if it were the wanted size, and the start it leaves becomes the
        // first available date. This has to happen before the wanted size is applied.
        m_firstAvailable = m_selectedStart;
    }
    m_sizeUnit = unit;
    if (!m_controls.sizeEdit) {
        // Formatting and reading back rounds the size to kSizeEditDecimals places, so a host
        // without a size field works with the size a field would have shown.
        ApplySize(foundation::StringToDouble(foundation::FormatDouble(size, kSizeEditDecimals, true)));
        UpdateControls();
        return;
    }
    if (m_controls.unitCombo) {
        // Otherwise the new index would start OnUnitChange, which would read the old text in the
        // new unit.
        const QSignalBlocker block(m_controls.unitCombo);
        m_controls.unitCombo->setCurrentIndex(ItemOfUnit(unit));
    }
    m_controls.sizeEdit->setText(
        ShownNumberText(QString::fromStdString(foundation::FormatDouble(size, kSizeEditDecimals, true))));
    HandleSizeControlChange();
}

void CDateRangeHandler::ClampStartToAvailable()
{
    if (ClampStart())
        UpdateControls();
}

// BuildPresets also reports the item to select; -1 selects none, and ChosenPreset then returns
// nothing. Signals are blocked because refilling would look like a choice by the user and reach
// OnPresetSelChange.
void CDateRangeHandler::FillPresetCombo()
{
    QComboBox* combo = m_controls.presetCombo;
    if (!combo)
        return;
    int current = -1;
    const std::vector<Preset> presets = BuildPresets(current);
    const QSignalBlocker block(combo);
    combo->clear();
    for (const Preset& preset : presets)
        combo->addItem(QString::fromStdString(preset.text), preset.data);
    combo->setCurrentIndex(current);
}

void CDateRangeHandler::OnPresetSelChange()
{
    if (const std::optional<int> data = ChosenPreset())
        ChoosePreset(*data);
}

std::optional<int> CDateRangeHandler::ChosenPreset() const
{
    const QComboBox* combo = m_controls.presetCombo;
    if (!combo || combo->currentIndex() < 0)
        return std::nullopt;
    return combo->currentData().toInt();
}

void CDateRangeHandler::OnCopyOptimizationRange()
{
    if (!m_copyRangeChooser)
        return;
    // An empty answer, as after a cancel, leaves the range as it is.
    if (const std::optional<CopiedRange> range = m_copyRangeChooser(*this))
        ApplyCopiedRange(range->start, range->end);
}

// A valid date with value 0 stands for an open side. With an open start and an end of 8 March
// 2024, m_startFromDate becomes 0 and the selected start takes 8 March, so its picker has a real
// date to show. An open end borrows the start in the same way.
void CDateRangeHandler::ApplyCopiedRange(const DateTime& start, const DateTime& end)
{
    auto isZero = [](const DateTime& d) { return d.IsValid() && d.Value() == 0.0; };
    // With kDateRangeNoStart the copied start is not selected, but it can still fill in for an
    // open end below.
    if (!HasFlag(kDateRangeNoStart)) {
        m_selectedStart = start;
        m_startFromDate = 1;
        if (isZero(start)) {
            m_startFromDate = 0;
            m_selectedStart = end;
        }
    }
    m_selectedEnd = end;
    m_endAtDate = 1;
    if (isZero(end)) {
        m_endAtDate = 0;
        m_selectedEnd = start;
    }
    UpdateControls();
}

} // namespace dialogs
