#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>
#include <string>

class QLineEdit;
class QToolButton;

namespace dialogs {

class DialogServices;

// A range end that leaves the value bounded only by what its column holds.
inline constexpr double kNoBound = std::numeric_limits<double>::max();

// The type of the column a typed number is stored in: a value it cannot hold is never accepted.
enum class NumberColumn {
    SmallInt, // 16-bit integer
    Integer,  // 32-bit integer
    Double    // finite double
};

// The one entry for a number that a user types into a page: a line edit with a validator that
// reads the text in the user's locale, optionally with the two
// arrows of a spin. It accepts only a finite number that fits the stored column, is whole where
// the column is an integer, and lies inside the field's own range; anything else (text, NaN,
// infinity, a fraction, a value out of range) stays in the edit and is refused by Check with a
// message that names the field and its range.
class NumberEntry : public QWidget {
    Q_OBJECT
public:
    enum class Arrows { Shown, Hidden };

    explicit NumberEntry(NumberColumn column, QWidget* parent = nullptr, Arrows arrows = Arrows::Shown);

    // The field's name as messages say it (a label's trailing ":" and "&" are dropped). Without
    // one, the label or check box beside the entry in its layout names it.
    void SetField(const QString& name);
    QString Field() const;
    // The field's own range (inclusive), inside what the column holds.
    void SetRange(double minimum, double maximum);
    double Minimum() const { return m_minimum; }
    double Maximum() const { return m_maximum; }
    NumberColumn Column() const { return m_column; }
    // A blank text is accepted as "no value" (Value is then empty), for fields that may be unset.
    void SetBlankAllowed(bool allowed) { m_blankAllowed = allowed; }
    // The page checks this entry itself, with a message of its own (CheckNumberEntries passes it).
    void SetOwnCheck(bool own) { m_ownCheck = own; }
    bool OwnCheck() const { return m_ownCheck; }

    QLineEdit* Edit() const { return m_edit; }
    // The arrows; null when hidden.
    QToolButton* Up() const { return m_up; }
    QToolButton* Down() const { return m_down; }
    QString Text() const;
    // A text the program writes: a number with "." as its decimal point is shown in the user's
    // locale (see ShownNumberText); words ("n/a") stand as they are.
    void SetText(const QString& text);
    // Shows the value in the user's locale.
    void SetValue(double value);
    // Shows a computed value in the user's locale to the digits a double holds reliably (15), so
    // that the noise of its last bits (44.116499999999995) does not show: 44.1165.
    void SetComputedValue(double value);

    // The typed number when it is accepted.
    std::optional<double> Value() const;
    // The accepted number, else the fallback: for an entry that is disabled or hidden, which the
    // page's check passes over whatever it holds.
    double ValueOr(double fallback) const { return Value().value_or(fallback); }
    // Why the typed text is refused ("Population size must be a whole number from 1 to 32767.");
    // empty when it is accepted.
    QString Refusal() const;
    // When the text is refused: the box through the dialog services (none without them), the
    // focus and the selection on the edit, and false.
    bool Check(DialogServices* dialogs, const std::string& caption);

    // Called with +1 for the up arrow and -1 for the down arrow while the text is accepted; without
    // it an arrow steps the accepted value by one inside the range.
    std::function<void(int delta)> onStep;
    // Called when the edit loses the focus or Return is pressed with an accepted text.
    std::function<void()> onLeave;

    // The text read as this entry reads it, and why it is refused (empty when accepted).
    std::optional<double> Read(const QString& text) const;
    QString RefusalOf(const QString& text) const;

private:
    void Step(int delta);
    QString RangeText() const;

    NumberColumn m_column;
    double m_minimum;
    double m_maximum;
    QString m_field;
    bool m_blankAllowed = false;
    bool m_ownCheck = false;
    bool m_showingOwnText = false; // the edit's text is being rewritten in the user's locale
    QLineEdit* m_edit;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};

// A number as a user types it: the user's locale only, without thousands separators; finite
// only. For the few fields whose own check and message stand.
std::optional<double> ReadTypedNumber(const QString& text);
// Why an entry of the column and range (inclusive), named field, refuses the text, in the words
// NumberEntry uses; empty when it is accepted. For edits that are not a NumberEntry of their own.
QString TypedNumberRefusal(const QString& text, const QString& field, NumberColumn column, double minimum,
                           double maximum);
// A number the program wrote with "." as its decimal point ("0.5", "1e-05"), written in the user's
// locale so that a typed number's reading takes it back as the same number; any other text as it
// stands.
QString ShownNumberText(const QString& text);

// Checks every number entry of the page that is enabled and shown: the first refused one gets its
// message and the focus, and the answer is false. Pages call it before they may be left or stored.
bool CheckNumberEntries(QWidget* page, DialogServices* dialogs, const std::string& caption);

} // namespace dialogs
