/*
 * Turns typed text into checked numbers, and numbers into text in the user's locale. Reading goes
 * through ReadTypedNumber, and RefusalOf then tests the result for blankness, range and wholeness;
 * the validator, Value, Refusal and Check rest on that one test, so they agree. Writing goes
 * through Shown, ShownSignificant or ShownNumberText, and a textChanged handler converts text that
 * the program puts straight into the edit. CheckNumberEntries applies Check across a page and
 * stops at the first refused entry.
 */
#include "dialogs/common/widgets/NumberEntry.h"

#include "dialogs/common/DialogServices.h"
#include "foundation/text/NumberText.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dialogs {

namespace {

constexpr int kArrowWidth = 16;
constexpr int kArrowHeight = 11;
constexpr int kShownDigits = 15;

double ColumnMinimum(NumberColumn column)
{
    switch (column) {
    case NumberColumn::SmallInt:
        return std::numeric_limits<std::int16_t>::min();
    case NumberColumn::Integer:
        return std::numeric_limits<std::int32_t>::min();
    case NumberColumn::Double:
        break;
    }
    // lowest(), because min() of a double is the smallest positive normal value, not the most
    // negative one.
    return std::numeric_limits<double>::lowest();
}

double ColumnMaximum(NumberColumn column)
{
    switch (column) {
    case NumberColumn::SmallInt:
        return std::numeric_limits<std::int16_t>::max();
    case NumberColumn::Integer:
        return std::numeric_limits<std::int32_t>::max();
    case NumberColumn::Double:
        break;
    }
    return std::numeric_limits<double>::max();
}

// The user's locale for what is shown: no thousands separators, which would read back ambiguously.
QLocale ShownLocale()
{
    QLocale locale;
    // Omit governs writing and Reject governs reading; both are needed for shown text to read
    // back.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

QString Shown(double value)
{
    const double magnitude = std::fabs(value);
    // Zero is named apart because it would fail the 1e-6 bound. Outside the bounds 'g' gives an
    // exponent instead of a long row of zeros.
    const bool fixed = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
    return ShownLocale().toString(value, fixed ? 'f' : 'g', QLocale::FloatingPointShortest);
}

// The value to kShownDigits significant digits, trailing zeros and a trailing decimal point
// dropped.
QString ShownSignificant(double value)
{
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || magnitude == 0 || magnitude < 1e-6 || magnitude >= 1e15)
        return Shown(value);
    // Digits before the point use up part of the 15: 44.116499999999995 has floor(log10) 1, so 13
    // decimals, which round to 44.1165000000000 and are trimmed to 44.1165. Just below 1e15 log10
    // can round up to 15, and the clamp then holds the count at 0.
    const int decimals =
        std::clamp(kShownDigits - 1 - static_cast<int>(std::floor(std::log10(magnitude))), 0, kShownDigits + 6);
    const QLocale locale = ShownLocale();
    QString text = locale.toString(value, 'f', decimals);
    const QString point = locale.decimalPoint();
    // Zeros are dropped only behind a decimal point; without this test "100" would become "1".
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

QString FieldText(QString text)
{
    text.remove('&');
    text = text.trimmed();
    // A loop, since the endings can be mixed: "Fee $:" loses the colon, the dollar sign and then
    // the space, leaving "Fee".
    while (!text.isEmpty() && (text.back() == ':' || text.back() == '$' || text.back().isSpace()))
        text.chop(1);
    return text;
}

// The text of a label or check box that stands before an entry and names it.
QString NamingText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return FieldText(label->text());
    if (const auto* box = qobject_cast<const QAbstractButton*>(widget))
        return FieldText(box->text());
    return {};
}

class NumberValidator : public QValidator {
public:
    // The edit owns the validator, so m_edit must be set before one is made. The range is read
    // through the reference at each validation, so a later SetRange takes effect without a new
    // validator.
    explicit NumberValidator(const NumberEntry& entry) : QValidator(entry.Edit()), m_entry(entry) {}

    // Nothing is Invalid: a refused text stays where the user can see and correct it, and the
    // page's check names the field; only an accepted text finishes the edit.
    State validate(QString& input, int&) const override
    {
        return m_entry.RefusalOf(input).isEmpty() ? Acceptable : Intermediate;
    }

private:
    const NumberEntry& m_entry;
};

} // namespace

// The range starts as everything the column holds, -32768 to 32767 for SmallInt, until SetRange
// narrows it.
NumberEntry::NumberEntry(NumberColumn column, QWidget* parent, Arrows arrows)
    : QWidget(parent), m_column(column), m_minimum(ColumnMinimum(column)), m_maximum(ColumnMaximum(column)),
      m_edit(new QLineEdit(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(m_edit);
    m_edit->setValidator(new NumberValidator(*this));
    setFocusProxy(m_edit);
    if (arrows == Arrows::Shown) {
        m_up = new QToolButton(this);
        m_down = new QToolButton(this);
        m_up->setArrowType(Qt::UpArrow);
        m_down->setArrowType(Qt::DownArrow);
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        for (QToolButton* arrow : {m_up, m_down}) {
            arrow->setFixedSize(kArrowWidth, kArrowHeight);
            column->addWidget(arrow);
        }
        row->addLayout(column);
        connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
        connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    }
    // Whatever writes a number into the edit other than the user's typing (the pages' own texts,
    // set through this entry or straight into its edit) writes the program's "." text: it is shown
    // in the user's locale, where the typed text's reading takes it back as the same number.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // setText clears the modified flag and typing sets it, so an unmodified edit means the
        // program wrote the text. The member flag keeps the rewrite below from being converted
        // again.
        if (m_showingOwnText || m_edit->isModified())
            return;
        const QString shown = ShownNumberText(text);
        if (shown == text)
            return;
        m_showingOwnText = true;
        m_edit->setText(shown);
        m_showingOwnText = false;
    });
    // QLineEdit holds this signal back while the validator answers Intermediate, so onLeave runs
    // only for accepted text. It is looked up at each signal and may be set after construction.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (onLeave)
            onLeave();
    });
}

void NumberEntry::SetField(const QString& name)
{
    m_field = FieldText(name);
    m_edit->setAccessibleName(m_field);
}

QString NumberEntry::Field() const
{
    if (!m_field.isEmpty())
        return m_field;
    const QWidget* holder = parentWidget();
    if (holder == nullptr)
        return {};
    // findChildren also returns nested layouts, while indexOf knows only a layout's direct items;
    // the negative index skips those that don't hold this entry.
    for (const QLayout* layout : holder->findChildren<QLayout*>()) {
        const int index = layout->indexOf(this);
        if (index < 0)
            continue;
        if (const auto* grid = qobject_cast<const QGridLayout*>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            // Walks left along the entry's own row, so the nearest naming text wins. Empty cells
            // give no item, and an item without a widget gives no text.
            for (int left = column - 1; left >= 0; --left)
                if (const QLayoutItem* item = grid->itemAtPosition(row, left))
                    if (const QString text = NamingText(item->widget()); !text.isEmpty())
                        return text;
        } else {
            for (int before = index - 1; before >= 0; --before)
                if (const QString text = NamingText(layout->itemAt(before)->widget()); !text.isEmpty())
                    return text;
        }
    }
    return {};
}

void NumberEntry::SetRange(double minimum, double maximum)
{
    // The minimum is settled first because it is the lower bound for the maximum. An Integer entry
    // given 1 and kNoBound gets 1 to 2147483647; given 10 and 5 it gets 10 to 10. The text in the
    // edit is not touched.
    m_minimum = std::clamp(minimum, ColumnMinimum(m_column), ColumnMaximum(m_column));
    m_maximum = std::clamp(maximum, m_minimum, ColumnMaximum(m_column));
}

QString NumberEntry::Text() const
{
    return m_edit->text();
}

void NumberEntry::SetText(const QString& text)
{
    m_edit->setText(ShownNumberText(text));
}

QString ShownNumberText(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString point = ShownLocale().decimalPoint();
    // Only a number with a "." needs rewriting: under a decimal comma "0.5" becomes "0,5", while
    // "12" or "n/a" comes back unchanged, outer spaces included.
    if (point == QStringLiteral(".") || !trimmed.contains('.') || !foundation::ParseNumber(trimmed.toStdString()))
        return text;
    QString shown = trimmed;
    shown.replace('.', point);
    return shown;
}

void NumberEntry::SetValue(double value)
{
    // Whole-number columns cut toward zero, so -2.7 shows as -2. The cast needs a value that long
    // long can hold.
    m_edit->setText(m_column == NumberColumn::Double ? Shown(value)
                                                     : QString::number(static_cast<long long>(std::trunc(value))));
}

void NumberEntry::SetComputedValue(double value)
{
    if (m_column != NumberColumn::Double)
        return SetValue(value);
    m_edit->setText(ShownSignificant(value));
}

std::optional<double> ReadTypedNumber(const QString& text)
{
    // The user's locale only: under a decimal comma "10.000" is ten thousand to the user, and a
    // "." read as the decimal point took it for 10. What could be a thousands separator is
    // refused; the program's own texts are shown in the same locale (ShownNumberText).
    bool ok = false;
    const double value = ShownLocale().toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(value))
        return value;
    return std::nullopt;
}

std::optional<double> NumberEntry::Read(const QString& text) const
{
    return ReadTypedNumber(text);
}

QString NumberEntry::RefusalOf(const QString& text) const
{
    // Tested before reading, since a blank text has no number and would be refused below.
    if (m_blankAllowed && text.trimmed().isEmpty())
        return {};
    const std::optional<double> value = Read(text);
    const bool whole = m_column != NumberColumn::Double;
    // Both ends are inclusive. In a whole-number column 2.0 passes, while 2.5 fails because trunc
    // gives 2.
    if (value && *value >= m_minimum && *value <= m_maximum && (!whole || std::trunc(*value) == *value))
        return {};
    const QString name = Field();
    const QString field = name.isEmpty() ? QStringLiteral("The value") : name;
    const QString kind = whole ? QStringLiteral("a whole number") : QStringLiteral("a number");
    // One arg call fills all three places, so a "%2" inside a field name is not replaced in turn.
    // RangeText brings its own leading space.
    return QStringLiteral("%1 must be %2%3.").arg(field, kind, RangeText());
}

QString TypedNumberRefusal(const QString& text, const QString& field, NumberColumn column, double minimum,
                           double maximum)
{
    // A temporary entry that is never shown supplies the rules and the wording. Being a widget, it
    // needs the application object and the GUI thread. Blank text is refused here, and an empty
    // field name becomes "The value".
    NumberEntry entry(column);
    entry.SetField(field);
    entry.SetRange(minimum, maximum);
    return entry.RefusalOf(text);
}

QString NumberEntry::RangeText() const
{
    // Compared with the limits of a double, not of the entry's column, so a whole-number entry
    // states its range even when none was set. A Double entry from 0 with no upper bound says " of
    // 0 or more".
    const bool low = m_minimum > ColumnMinimum(NumberColumn::Double);
    const bool high = m_maximum < ColumnMaximum(NumberColumn::Double);
    const QString minimum = ShownLocale().toString(m_minimum, 'g', kShownDigits);
    const QString maximum = ShownLocale().toString(m_maximum, 'g', kShownDigits);
    if (low && high)
        return QStringLiteral(" from %1 to %2").arg(minimum, maximum);
    if (low)
        return QStringLiteral(" of %1 or more").arg(minimum);
    if (high)
        return QStringLiteral(" of %1 or less").arg(maximum);
    return {};
}

std::optional<double> NumberEntry::Value() const
{
    // An allowed blank also gives no value, so an empty result does not prove a refusal; Refusal
    // tells the two apart.
    return RefusalOf(m_edit->text()).isEmpty() ? Read(m_edit->text()) : std::nullopt;
}

QString NumberEntry::Refusal() const
{
    return RefusalOf(m_edit->text());
}

bool NumberEntry::Check(DialogServices* dialogs, const std::string& caption)
{
    const QString refusal = Refusal();
    if (refusal.isEmpty())
        return true;
    if (dialogs != nullptr)
        dialogs->Warn(window(), caption, refusal.toStdString());
    // Set after Warn, so the edit is the last to be given the focus, with its text selected for
    // retyping.
    m_edit->setFocus(Qt::OtherFocusReason);
    m_edit->selectAll();
    return false;
}

void NumberEntry::Step(int delta)
{
    // The arrows step an accepted number only: a refused text stays for the user to correct (and
    // the page's step handler never reads it as 0).
    const std::optional<double> value = Value();
    if (!value)
        return;
    // A handler replaces the built-in step entirely; the entry then leaves its text alone.
    if (onStep) {
        onStep(delta);
        return;
    }
    // The clamp shortens the last step: 9.5 stepped up under a maximum of 10 gives 10, and another
    // step stays there.
    SetValue(std::clamp(*value + (delta > 0 ? 1 : -1), m_minimum, m_maximum));
}

bool CheckNumberEntries(QWidget* page, DialogServices* dialogs, const std::string& caption)
{
    for (NumberEntry* entry : page->findChildren<NumberEntry*>()) {
        const QLineEdit* edit = entry->Edit();
        // isVisibleTo asks whether the edit would show if the page did, so a page that is itself
        // hidden is still checked. Entries hidden within the page are passed over.
        const bool typed = !entry->OwnCheck() && edit->isEnabled() && !edit->isReadOnly() && edit->isVisibleTo(page);
        if (typed && !entry->Check(dialogs, caption))
            return false;
    }
    return true;
}

} // namespace dialogs
