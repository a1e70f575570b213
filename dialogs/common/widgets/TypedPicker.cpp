#include "dialogs/common/widgets/TypedPicker.h"

#include "dialogs/common/widgets/AfterClick.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <vector>

namespace dialogs {

namespace {

constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kHalfDayHours = 12;
constexpr int kFullYearDigits = 4;
constexpr int kPartDigits = 2;

enum class Part { Day, Month, Year, Hour, Hour12, Minute, Second, Millisecond, AmPm };

struct FormatPart {
    Part part;
    int width; // digits of the part in a run of digits typed without separators
};

// The parts of a display format in their order; quoted text and separators are left out.
std::vector<FormatPart> PartsOf(const QString& format)
{
    std::vector<FormatPart> parts;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
            i = close < 0 ? format.size() : close + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        switch (c.unicode()) {
        case 'd':
            if (run <= 2)
                parts.push_back({Part::Day, kPartDigits});
            break;
        case 'M':
            if (run <= 2)
                parts.push_back({Part::Month, kPartDigits});
            break;
        case 'y':
            parts.push_back({Part::Year, run >= kFullYearDigits ? kFullYearDigits : kPartDigits});
            break;
        case 'H':
            parts.push_back({Part::Hour, kPartDigits});
            break;
        case 'h':
            parts.push_back({Part::Hour12, kPartDigits});
            break;
        case 'm':
            parts.push_back({Part::Minute, kPartDigits});
            break;
        case 's':
            parts.push_back({Part::Second, kPartDigits});
            break;
        case 'z':
            parts.push_back({Part::Millisecond, 3});
            break;
        case 'A':
        case 'a':
            if (i + 1 < format.size() && (format[i + 1] == QLatin1Char('P') || format[i + 1] == QLatin1Char('p')))
                run = 2;
            parts.push_back({Part::AmPm, 0});
            break;
        default:
            break;
        }
        i += run;
    }
    // A 12-hour format without its AM/PM reads its hour as a 24-hour one.
    bool ampm = false;
    for (const FormatPart& p : parts)
        ampm = ampm || p.part == Part::AmPm;
    if (!ampm)
        for (FormatPart& p : parts)
            if (p.part == Part::Hour12)
                p.part = Part::Hour;
    return parts;
}

bool IsDatePart(Part part)
{
    return part == Part::Day || part == Part::Month || part == Part::Year;
}

QString Refusal(const QString& text, const QString& format, PickerKind kind)
{
    const QString form = PickerFormText(format);
    switch (kind) {
    case PickerKind::Date:
        return text + QStringLiteral(" is not a date. Type a date as ") + form + QStringLiteral(".");
    case PickerKind::Time:
        return text + QStringLiteral(" is not a time. Type a time as ") + form + QStringLiteral(".");
    case PickerKind::DateTime:
        break;
    }
    return text + QStringLiteral(" is not a date and time. Type them as ") + form + QStringLiteral(".");
}

// Which of AM and PM the word names; none when it names neither.
std::optional<bool> IsPm(const QString& word)
{
    const QLocale locale;
    const QString lower = word.toLower();
    for (const QString& am : {locale.amText().toLower(), QStringLiteral("am"), QStringLiteral("a")})
        if (!am.isEmpty() && lower == am)
            return false;
    for (const QString& pm : {locale.pmText().toLower(), QStringLiteral("pm"), QStringLiteral("p")})
        if (!pm.isEmpty() && lower == pm)
            return true;
    return std::nullopt;
}

} // namespace

QString PickerFormText(const QString& format)
{
    QString form;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
            form += format.mid(i + 1, (close < 0 ? format.size() : close) - i - 1);
            i = close < 0 ? format.size() : close + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        switch (c.unicode()) {
        case 'd':
            form += QStringLiteral("dd");
            break;
        case 'M':
        case 'm':
            form += QStringLiteral("mm");
            break;
        case 'y':
            form += run >= kFullYearDigits ? QStringLiteral("yyyy") : QStringLiteral("yy");
            break;
        case 'H':
        case 'h':
            form += QStringLiteral("hh");
            break;
        case 's':
            form += QStringLiteral("ss");
            break;
        case 'z':
            form += QStringLiteral("zzz");
            break;
        case 'A':
        case 'a':
            if (i + 1 < format.size() && (format[i + 1] == QLatin1Char('P') || format[i + 1] == QLatin1Char('p')))
                run = 2;
            form += QStringLiteral("AM/PM");
            break;
        default:
            form += QString(run, c);
            break;
        }
        i += run;
    }
    return form;
}

TypedPickerText ReadPickerText(const QString& typed, const QString& format, PickerKind kind)
{
    const QString text = typed.trimmed();
    TypedPickerText refused{std::nullopt, Refusal(text, format, kind)};
    std::vector<FormatPart> parts = PartsOf(format);
    std::vector<FormatPart> numeric;
    bool hasAmPm = false;
    for (const FormatPart& p : parts) {
        if (p.part == Part::AmPm)
            hasAmPm = true;
        else
            numeric.push_back(p);
    }
    if (text.isEmpty() || numeric.empty())
        return refused;

    // The runs of digits and of letters; anything else separates them.
    std::vector<QString> numbers;
    std::optional<bool> pm;
    bool separated = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        qsizetype end = i + 1;
        if (c.isDigit()) {
            while (end < text.size() && text[end].isDigit())
                ++end;
            numbers.push_back(text.mid(i, end - i));
        } else if (c.isLetter()) {
            while (end < text.size() && text[end].isLetter())
                ++end;
            // Only an AM or PM at the end of a 12-hour time is a word the picker reads.
            pm = hasAmPm && !pm ? IsPm(text.mid(i, end - i)) : std::nullopt;
            if (!pm || text.mid(end).trimmed().size() != 0)
                return refused;
        } else {
            separated = separated || !numbers.empty();
        }
        i = end;
    }
    if (numbers.empty())
        return refused;

    // One run of digits longer than a part: the parts by their widths, a time's trailing parts
    // left out and its hour typed with one digit where the count says so ("930" 9:30).
    if (numbers.size() == 1 && !separated && numbers[0].size() > numeric[0].width) {
        const QString digits = numbers[0];
        numbers.clear();
        size_t count = 0;
        int firstWidth = numeric[0].width;
        for (size_t n = numeric.size(); n >= 1 && count == 0; --n) {
            if (kind != PickerKind::Time && n < numeric.size())
                break;
            int total = 0;
            for (size_t k = 0; k < n; ++k)
                total += numeric[k].width;
            const bool hourFirst = numeric[0].part == Part::Hour || numeric[0].part == Part::Hour12;
            if (digits.size() == total) {
                count = n;
            } else if (hourFirst && digits.size() == total - 1) {
                count = n;
                firstWidth = numeric[0].width - 1;
            }
        }
        if (count == 0)
            return refused;
        qsizetype at = 0;
        for (size_t k = 0; k < count; ++k) {
            const int width = k == 0 ? firstWidth : numeric[k].width;
            numbers.push_back(digits.mid(at, width));
            at += width;
        }
    }

    size_t dateParts = 0;
    for (const FormatPart& p : numeric)
        dateParts += IsDatePart(p.part) ? 1 : 0;
    // A date needs all of its parts; a time's trailing parts may be left out.
    if (numbers.size() > numeric.size() || numbers.size() < std::max<size_t>(dateParts, 1))
        return refused;
    if (kind != PickerKind::Time && numbers.size() < dateParts)
        return refused;

    int day = 1, month = 1, year = 2000, hour = 0, minute = 0, second = 0, millisecond = 0;
    bool twelveHour = false;
    for (size_t k = 0; k < numbers.size(); ++k) {
        const QString& digits = numbers[k];
        const int value = digits.toInt();
        switch (numeric[k].part) {
        case Part::Year:
            // The year in full: two digits would be a guess at the century.
            if (digits.size() != kFullYearDigits)
                return refused;
            year = value;
            break;
        case Part::Millisecond:
            if (digits.size() > 3)
                return refused;
            millisecond = value;
            break;
        default:
            if (digits.size() > kPartDigits)
                return refused;
            if (numeric[k].part == Part::Day)
                day = value;
            else if (numeric[k].part == Part::Month)
                month = value;
            else if (numeric[k].part == Part::Minute)
                minute = value;
            else if (numeric[k].part == Part::Second)
                second = value;
            else {
                hour = value;
                twelveHour = numeric[k].part == Part::Hour12;
            }
            break;
        }
    }
    if (twelveHour && pm) {
        if (hour < 1 || hour > kHalfDayHours)
            return refused;
        hour = (hour % kHalfDayHours) + (*pm ? kHalfDayHours : 0);
    }
    if (hour > kLastHour || minute > kLastMinute || second > kLastMinute)
        return refused;
    QDate date(2000, 1, 1);
    if (dateParts > 0) {
        date = QDate(year, month, day);
        if (!date.isValid() || date.year() != year || date.month() != month || date.day() != day)
            return refused;
    }
    return {QDateTime(date, QTime(hour, minute, second, millisecond)), QString()};
}

template <class Base> TypedPicker<Base>::TypedPicker(QWidget* parent) : Base(parent) {}

template <class Base> PickerKind TypedPicker<Base>::Kind() const
{
    const auto sections = this->displayedSections();
    const bool date = (sections & QDateTimeEdit::DateSections_Mask) != 0;
    const bool time = (sections & QDateTimeEdit::TimeSections_Mask) != 0;
    return date && time ? PickerKind::DateTime : date ? PickerKind::Date : PickerKind::Time;
}

template <class Base> void TypedPicker<Base>::StartTyping()
{
    if (m_typing)
        return;
    m_typing = true;
    // While the user types, the toolkit's section logic hears nothing of the text.
    this->lineEdit()->blockSignals(true);
}

template <class Base> void TypedPicker<Base>::StopTyping()
{
    m_leftRefused = false;
    if (!m_typing)
        return;
    m_typing = false;
    QLineEdit* line = this->lineEdit();
    line->blockSignals(false);
    const QSignalBlocker block(line);
    line->setText(this->textFromDateTime(this->dateTime()));
}

template <class Base> void TypedPicker<Base>::DiscardTyping()
{
    StopTyping();
}

template <class Base> TypingOutcome TypedPicker<Base>::CommitTyping()
{
    return Finish(End::Keep);
}

template <class Base> TypingOutcome TypedPicker<Base>::Finish(End end)
{
    if (!m_typing)
        return Outcome::Nothing;
    const PickerKind kind = Kind();
    const QString text = this->lineEdit()->text().trimmed();
    TypedPickerText read = ReadPickerText(text, this->displayFormat(), kind);
    const QString caption = kind == PickerKind::Time ? QStringLiteral("Invalid Time") : QStringLiteral("Invalid Date");
    if (read.value) {
        const QDateTime value = *read.value;
        bool inside = true;
        switch (kind) {
        case PickerKind::Date:
            inside = value.date() >= this->minimumDate() && value.date() <= this->maximumDate();
            break;
        case PickerKind::Time:
            inside = value.time() >= this->minimumTime() && value.time() <= this->maximumTime();
            break;
        case PickerKind::DateTime:
            inside = value >= this->minimumDateTime() && value <= this->maximumDateTime();
            break;
        }
        if (inside) {
            StopTyping();
            if (kind == PickerKind::Date)
                this->setDate(value.date());
            else if (kind == PickerKind::Time)
                this->setTime(value.time());
            else
                this->setDateTime(value);
            return Outcome::Taken;
        }
        if (onOutsideLimits) {
            StopTyping();
            onOutsideLimits(value);
            return Outcome::Outside;
        }
        const QString lowest = kind == PickerKind::Time ? this->minimumTime().toString(this->displayFormat())
                                                        : this->textFromDateTime(this->minimumDateTime());
        const QString highest = kind == PickerKind::Time ? this->maximumTime().toString(this->displayFormat())
                                                         : this->textFromDateTime(this->maximumDateTime());
        read.refusal = text + QStringLiteral(" is outside what this field takes, ") + lowest + QStringLiteral(" to ") +
                       highest + QStringLiteral(".");
    }
    if (end == End::Leave) {
        m_leftRefused = true;
        return Outcome::Refused;
    }
    m_leftRefused = false;
    if (onRefused)
        onRefused(caption, read.refusal);
    this->setFocus(Qt::OtherFocusReason);
    this->lineEdit()->selectAll();
    return Outcome::Refused;
}

template <class Base> void TypedPicker<Base>::CheckLeftAfterRelease()
{
    // The click's command (OK, Next, Cancel) runs on the release, and only after it is the
    // refusal told.
    QPointer<QWidget> self(this);
    AfterMouseRelease(this, [this, self] {
        if (self)
            CheckLeft();
    });
}

template <class Base> void TypedPicker<Base>::CheckLeft()
{
    if (!m_leftRefused || !m_typing)
        return;
    // The click closed the window (Cancel) or turned the picker off: the text goes with it.
    if (!this->isVisible() || !this->isEnabled()) {
        DiscardTyping();
        return;
    }
    // A window the click opened over this one is answered first; the host's OK tells it later.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this->window())
        return;
    Finish(End::Keep);
}

template <class Base> void TypedPicker<Base>::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool returns = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool ends =
        returns || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (returns && m_returnEndsEntry) {
        // The toolkit's Return ends the editing (editingFinished) and passes the key on to the
        // window; here it stops at the picker.
        if (!m_typing || Finish(End::Keep) != Outcome::Refused)
            Base::keyPressEvent(event);
        event->accept();
        return;
    }
    if (m_typing) {
        if (ends) {
            if (Finish(End::Keep) == Outcome::Refused) {
                event->accept();
                return;
            }
            Base::keyPressEvent(event);
            return;
        }
        if (key == Qt::Key_Escape) {
            // The typed text goes, and the Escape on to the window, which cancels as everywhere.
            DiscardTyping();
            event->ignore();
            return;
        }
        static_cast<QObject*>(this->lineEdit())->event(event);
        return;
    }
    const QString text = event->text();
    const bool types = mods == Qt::NoModifier && !text.isEmpty() && text[0].isPrint();
    const bool deletes = mods == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete);
    const bool pastes = event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
    if (!this->isReadOnly() && (types || deletes || pastes)) {
        StartTyping();
        static_cast<QObject*>(this->lineEdit())->event(event);
        return;
    }
    Base::keyPressEvent(event);
}

template <class Base> void TypedPicker<Base>::focusInEvent(QFocusEvent* event)
{
    if (m_typing) {
        // Back to a text still typed (a refused one): the toolkit's own focus-in would show the
        // value again.
        static_cast<QObject*>(this->lineEdit())->event(event);
        QWidget::focusInEvent(event);
        return;
    }
    Base::focusInEvent(event);
    // Tabbed into, the whole text is selected, as a date is typed whole.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        this->selectAll();
}

template <class Base> void TypedPicker<Base>::focusOutEvent(QFocusEvent* event)
{
    // A popup (a menu) or another window taking the focus leaves the typing as it is.
    // Otherwise the text is read; a refused one stays as typed, and is told once the focus has
    // come where the user sent it (never from inside this change of focus).
    // The check is the user's leaving only: the program moving the focus on (another picker's
    // refusal taking it back) leaves the text for OK to refuse, and two refusals never take turns.
    const Qt::FocusReason reason = event->reason();
    const bool userLeft = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                          reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (m_typing && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
        Finish(End::Leave) == Outcome::Refused && userLeft)
        CheckLeftAfterRelease();
    if (m_typing) {
        // Keep the typed text: the toolkit's own focus-out would put the value back.
        static_cast<QObject*>(this->lineEdit())->event(event);
        QWidget::focusOutEvent(event);
        return;
    }
    Base::focusOutEvent(event);
}

template <class Base> void TypedPicker<Base>::mousePressEvent(QMouseEvent* event)
{
    // The arrows and the calendar step or pick from the typed value.
    if (m_typing && Finish(End::Keep) == Outcome::Refused) {
        event->accept();
        return;
    }
    Base::mousePressEvent(event);
}

template <class Base> void TypedPicker<Base>::wheelEvent(QWheelEvent* event)
{
    if (m_typing && Finish(End::Keep) == Outcome::Refused) {
        event->accept();
        return;
    }
    Base::wheelEvent(event);
}

template <class Base> bool TypedPicker<Base>::focusNextPrevChild(bool next)
{
    // Tab after typing leaves the picker; it does not walk its sections.
    if (m_typing)
        return QWidget::focusNextPrevChild(next);
    return Base::focusNextPrevChild(next);
}

template <class Base> void TypedPicker<Base>::stepBy(int steps)
{
    if (m_typing && Finish(End::Keep) == Outcome::Refused)
        return;
    Base::stepBy(steps);
}

template <class Base> QValidator::State TypedPicker<Base>::validate(QString& input, int& pos) const
{
    if (m_typing)
        return QValidator::Intermediate;
    return Base::validate(input, pos);
}

template <class Base> void TypedPicker<Base>::fixup(QString& input) const
{
    if (!m_typing)
        Base::fixup(input);
}

namespace {

template <class Visit> void ForEachPicker(QWidget* page, const Visit& visit)
{
    for (QDateTimeEdit* edit : page->findChildren<QDateTimeEdit*>()) {
        if (auto* date = dynamic_cast<TypedPicker<QDateEdit>*>(edit))
            visit(*date);
        else if (auto* time = dynamic_cast<TypedPicker<QTimeEdit>*>(edit))
            visit(*time);
        else if (auto* both = dynamic_cast<TypedPicker<QDateTimeEdit>*>(edit))
            visit(*both);
    }
}

} // namespace

void RouteTypedPickers(QWidget* page, const std::function<void(const QString& caption, const QString& text)>& refused)
{
    ForEachPicker(page, [&](auto& picker) { picker.onRefused = refused; });
}

bool CommitTypedPickers(QWidget* page)
{
    bool taken = true;
    ForEachPicker(page, [&](auto& picker) {
        if (taken && picker.isEnabled() && picker.CommitTyping() == TypingOutcome::Refused)
            taken = false;
    });
    return taken;
}

template class TypedPicker<QDateEdit>;
template class TypedPicker<QTimeEdit>;
template class TypedPicker<QDateTimeEdit>;

} // namespace dialogs
