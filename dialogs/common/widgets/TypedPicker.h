#pragma once

#include <QDateEdit>
#include <QDateTime>
#include <QString>
#include <QTimeEdit>

#include <functional>
#include <optional>

class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QWheelEvent;

namespace dialogs {

// What a picker holds: a date, a time of day, or both.
enum class PickerKind { Date, Time, DateTime };

// A text the user typed into a picker, read whole in the order of the picker's display format.
struct TypedPickerText {
    std::optional<QDateTime> value; // none: refused
    QString refusal;                // why it is refused ("31/02/2023 is not a date. Type ...")
};

// How a typing in a picker ended.
enum class TypingOutcome {
    Nothing, // no typing was waiting
    Taken,   // the typed value is the picker's value now
    Outside, // handed to onOutsideLimits
    Refused  // told through onRefused
};

// Reads a typed date or time in the order of the format ("dd/MM/yyyy", "HH:mm:ss", "h:mm AP"):
// its numbers apart by any separator ("15/03/2023", "15.3.2023", "10:05:07") or as one run of
// digits of the format's widths ("15032023", "100507"). A time may leave out its trailing parts
// (they are 0); a date needs all three, the year in full. Nothing is clamped: a day the month
// has not, an hour past 23 or a stray word is refused with a sentence that shows the form.
TypedPickerText ReadPickerText(const QString& text, const QString& format, PickerKind kind);
// The form of the format as messages show it ("dd/mm/yyyy", "hh:mm:ss", "hh:mm AM/PM").
QString PickerFormText(const QString& format);

// The date, time and date-time pickers of every page. The toolkit's picker types into one section
// at a time and clamps each section as it goes (a ":" after a full hour skipped the minutes; a year
// before the lower limit or 31 in February came out as another date). Here the first key that
// types, deletes or pastes turns the picker into a plain text edit until the typing ends (focus
// out, Return, Tab, an arrow step, the calendar): the text is then read whole and either taken as
// typed or refused with a word. The arrows, the wheel and the calendar step and pick as before.
// A refused text is never put back, whichever way the picker is left: it stays, selected, with the
// focus, after one box, and the host's OK, Next, Finish or Back refuses to go on (CommitTyping).
// Only Escape (which goes on to the window, as Cancel) or the host setting a value lets it go.
//
// A typed value outside the picker's limits is refused naming them, unless the host takes such
// values itself (onOutsideLimits), as the date-range controls do with their own message.
template <class Base> class TypedPicker : public Base {
public:
    explicit TypedPicker(QWidget* parent = nullptr);

    using Outcome = TypingOutcome;
    // Ends the typing as OK does: the text read whole. A refused text is told, stays, and gets
    // the focus with its text selected.
    Outcome CommitTyping();
    // Drops what is being typed: the picker shows its value again (the host set a value).
    void DiscardTyping();
    bool IsTyping() const { return m_typing; }
    // Return ends the entry only, as leaving the picker does (editingFinished), and does not go
    // on to the window's default button: for fields whose leaving asks something of its own.
    void SetReturnEndsEntry(bool ends) { m_returnEndsEntry = ends; }

    // Tells the user why a typed text is refused (caption, text); hosts route it to their boxes.
    std::function<void(const QString& caption, const QString& text)> onRefused;
    // Takes a typed value outside the picker's limits (the value as typed, not clamped).
    std::function<void(const QDateTime& typed)> onOutsideLimits;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    // How a typing ends: a refusal is told at once (Keep) or left to what the leaving click does
    // (Leave: the button's own commit tells it, or CheckLeft does once the click is over).
    enum class End { Keep, Leave };
    Outcome Finish(End end);
    void StartTyping();
    void StopTyping();
    // After a click that took the focus from a refused text: told, and the focus back, unless the
    // click's own command has told it or let it go (Cancel closed the window).
    void CheckLeft();
    void CheckLeftAfterRelease();
    PickerKind Kind() const;

    bool m_typing = false;
    bool m_leftRefused = false; // left by a click with a refused text, not yet told
    bool m_returnEndsEntry = false;
};

// Every picker of the page tells its refusals through the function (a page's boxes).
void RouteTypedPickers(QWidget* page, const std::function<void(const QString& caption, const QString& text)>& refused);
// Ends the typing in every picker of the page, as OK or leaving the page does: false (the refusal
// told, the focus on the picker) when one typed text is refused.
bool CommitTypedPickers(QWidget* page);

using DatePicker = TypedPicker<QDateEdit>;
using TimePicker = TypedPicker<QTimeEdit>;
using DateTimePicker = TypedPicker<QDateTimeEdit>;

extern template class TypedPicker<QDateEdit>;
extern template class TypedPicker<QTimeEdit>;
extern template class TypedPicker<QDateTimeEdit>;

} // namespace dialogs
