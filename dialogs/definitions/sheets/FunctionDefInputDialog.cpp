/*
 * Lets the user edit one input of a definition and writes it back only when all values pass. The
 * constructor works out which types the input may take, fills the widgets and runs OnTypeChanged
 * once to bring them into a matching state. From then on the type combo drives OnTypeChanged,
 * which may refuse the change, and the optimisation box drives UpdateOptimisation. Both handlers
 * rely on m_currentType, the type that will be stored, which can differ from the combo's entry.
 * Pressing OK ends in Commit, which checks everything before the first write.
 */
#include "dialogs/definitions/sheets/FunctionDefInputDialog.h"

#include "definitions/FunctionDefInputEdit.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NameLength.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

constexpr short kSeriesOrConstant = 0;
constexpr short kSeries = 1;
constexpr short kInteger = 2;
constexpr short kNumber = 3;
// Not offered in the combo: it is kSeriesOrConstant with the numeric default box checked, so the
// two codes share one entry and m_currentType tells them apart.
constexpr short kConstantOrSeries = 4;

QString Number(double value)
{
    return QString::fromStdString(foundation::FormatDoubleFull(value));
}

// Commit runs only on accepted entries; a disabled one may hold "n/a".
double Read(const dialogs::NumberEntry* edit)
{
    return edit->ValueOr(0);
}

// The spin arrows: the number in the edit, cut to a whole number, one up or down.
void Step(dialogs::NumberEntry* edit, int delta)
{
    // Only the sign of delta counts, and the fraction is dropped toward zero first: 2.7 steps up
    // to 3 and down to 1, -2.7 steps up to -1. An entry without a number is left as it is.
    if (const std::optional<double> value = edit->Value())
        edit->SetText(QString::number(static_cast<long long>(std::trunc(*value)) + (delta > 0 ? 1 : -1)));
}

bool IsWhole(double value)
{
    // 3.0 counts as whole and 3.5 does not; the value stays a double, so nothing can overflow in a
    // conversion.
    return std::trunc(value) == value;
}

} // namespace

const char* CFunctionDefInputDialog::TypeName(int type)
{
    static const char* const kNames[] = {"Data Series or Constant", "Data Series", "Constant (integer only)",
                                         "Constant (any number)", "Constant or Data Series"};
    // The codes index the table directly, so its order must follow the constants above. A code
    // outside 0 to 4 takes the first name instead of reading past the end.
    return kNames[type >= 0 && type < 5 ? type : 0];
}

// Settles the restriction first, then the offered types, then the widgets, since each step reads
// the one before. The reference to the input is kept, so the input must outlive the dialog.
CFunctionDefInputDialog::CFunctionDefInputDialog(CFunctionDefInputEdit& input, short restriction, bool readOnly,
                                                 bool typeLocked, bool restrictionGiven,
                                                 const dialogs::DefinitionContext& context, QWidget* parent)
    : QDialog(parent), m_input(input), m_context(context), m_restriction(restriction), m_readOnly(readOnly),
      m_typeLocked(typeLocked)
{
    setWindowTitle("Modify Input");
    if (!restrictionGiven) {
        // The narrowest use wins: an input used in both an integer slot and a number slot becomes
        // an integer, because a whole number also fits the other slot.
        if (input.GetSlotUseCount(kInteger) > 0)
            m_restriction = kInteger;
        else if (input.GetSlotUseCount(kNumber) > 0)
            m_restriction = kNumber;
        else if (input.GetSlotUseCount(kSeries) > 0)
            m_restriction = kSeries;
    }
    // An input with no uses starts from the restriction and not from the type it holds.
    m_currentType = input.GetUseCount() > 0 ? input.GetType() : m_restriction;
    switch (m_restriction) {
    case kSeries:
        m_offered = {kSeries};
        break;
    case kInteger:
        m_offered = {kInteger};
        break;
    case kNumber:
        // An integer is also a number, so both are allowed here. The number type comes first
        // because entry 0 is the fallback selection.
        m_offered = {kNumber, kInteger};
        break;
    default:
        m_offered = {kSeriesOrConstant, kSeries, kInteger, kNumber};
    }

    auto* group = new QGroupBox("Modify this input to the function definition.", this);
    m_name = new QLineEdit(QString::fromStdString(input.GetName()), group);
    dialogs::LimitToNameColumn(m_name);
    m_name->setObjectName("name");
    m_type = new QComboBox(group);
    m_type->setObjectName("type");
    for (const short type : m_offered)
        m_type->addItem(TypeName(type));
    // The default and the range are stored as doubles; the integer type's own check stands.
    m_default = new dialogs::NumberEntry(dialogs::NumberColumn::Double, group);
    m_default->Edit()->setObjectName("default");
    m_numericDefault = new QCheckBox("Use numeric value by default.", group);
    m_optimise = new QCheckBox("Include this input during optimization.", group);
    m_optimise->setObjectName("optimise");
    m_rangeLabel = new QLabel("Optimization Range:", group);
    m_toLabel = new QLabel("to", group);
    m_minimum = new dialogs::NumberEntry(dialogs::NumberColumn::Double, group);
    m_minimum->Edit()->setObjectName("minimum");
    m_minimum->SetField("Optimization range from");
    m_maximum = new dialogs::NumberEntry(dialogs::NumberColumn::Double, group);
    m_maximum->Edit()->setObjectName("maximum");
    m_maximum->SetField("Optimization range to");
    // The lambda copies the pointer, so each entry steps itself after the loop variable is gone.
    for (dialogs::NumberEntry* entry : {m_default, m_minimum, m_maximum})
        entry->onStep = [entry](int delta) { Step(entry, delta); };
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel("Default Name:", group), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 3);
    grid->addWidget(new QLabel("Type of Values:", group), 1, 0);
    grid->addWidget(m_type, 1, 1, 1, 3);
    grid->addWidget(new QLabel("Default Numeric Value:", group), 2, 0);
    grid->addWidget(m_default, 2, 1);
    grid->addWidget(m_numericDefault, 2, 2, 1, 2);
    grid->addWidget(m_optimise, 3, 0, 1, 4);
    grid->addWidget(m_rangeLabel, 4, 0);
    grid->addWidget(m_minimum, 4, 1);
    grid->addWidget(m_toLabel, 4, 2);
    grid->addWidget(m_maximum, 4, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // QDialog::accept is virtual, so this connection reaches the override below and with it
    // Commit.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    // A type that is not offered falls back to entry 0. In the full list that is also right for
    // type 4, whose entry is kSeriesOrConstant; the checkbox set below keeps the difference.
    int selected = 0;
    for (std::size_t i = 0; i < m_offered.size(); ++i)
        if (m_offered[i] == m_currentType)
            selected = static_cast<int>(i);
    m_type->setCurrentIndex(selected);
    m_previousIndex = selected;
    // Must be set before OnTypeChanged, which reads this box to choose between types 0 and 4.
    m_numericDefault->setChecked(m_currentType == kConstantOrSeries);
    m_optimise->setChecked((input.GetFlags() & 0x1) != 0);
    OnTypeChanged();
    m_name->setEnabled(!m_readOnly);
    m_type->setEnabled(!m_readOnly && !m_typeLocked);

    // The signals are connected last, so filling the widgets above runs no handler.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { OnTypeChanged(); });
    connect(m_numericDefault, &QCheckBox::toggled, this, [this](bool on) {
        // OnTypeChanged also sets this box. Without the guard, choosing the integer type would
        // check it and this handler would turn m_currentType from 2 into 4.
        if (!m_changing)
            m_currentType = on ? kConstantOrSeries : kSeriesOrConstant;
    });
    connect(m_optimise, &QCheckBox::toggled, this, [this] { UpdateOptimisation(); });
}

// Without a dialog service nothing is shown, but the callers still refuse the change or the
// commit.
void CFunctionDefInputDialog::Warn(const char* title, const std::string& text)
{
    if (m_context.dialogs)
        m_context.dialogs->Warn(this, title, text);
}

// Tests the new type against the functions that call this one, then adapts the widgets. A refusal
// returns before any state is changed, so m_currentType and m_previousIndex still describe the
// last accepted type.
void CFunctionDefInputDialog::OnTypeChanged()
{
    const int index = m_type->currentIndex();
    const short type = m_offered[index >= 0 && index < static_cast<int>(m_offered.size()) ? index : 0];
    // Adds up the callers of several kinds and joins their names for the message; two of one kind
    // and one of another give a count of 3.
    auto callers = [&](std::initializer_list<int> kinds) {
        int count = 0;
        std::string names;
        for (const int kind : kinds) {
            count += m_input.GetCallerCount(kind);
            names += m_input.GetCallerNames(kind);
        }
        return std::make_pair(count, names);
    };
    auto refuse = [&](const std::string& text) {
        Warn("Invalid Type Change", text);
        // Putting the old entry back would otherwise signal a change and enter this method again.
        const QSignalBlocker block(m_type);
        m_type->setCurrentIndex(m_previousIndex);
    };
    if (type == kSeries) {
        // Kinds 0 and 4 stand in this list and in the one for constants, so such a caller blocks
        // narrowing in both directions. Type 0 accepts series and constants alike and needs no
        // test.
        if (const auto [count, names] = callers({kInteger, kNumber, kSeriesOrConstant, kConstantOrSeries}); count > 0)
            return refuse("The type cannot currently be changed to only be a data series.\n\nThis function is "
                          "currently called by functions which set this input to a constant:" +
                          names);
    }
    if (type == kInteger || type == kNumber) {
        if (const auto [count, names] = callers({kSeries, kSeriesOrConstant, kConstantOrSeries}); count > 0)
            return refuse("The type cannot currently be changed to only be a constant.\n\nThis function is currently "
                          "called by functions which set this input to a data series:" +
                          names);
    }
    m_previousIndex = index;
    m_changing = true;
    m_currentType = type;
    if (type == kSeriesOrConstant) {
        if (m_numericDefault->isChecked())
            m_currentType = kConstantOrSeries;
        // The user has a choice only while both kinds of value are allowed. For the other types
        // the box is locked and merely shows the outcome: checked for constants, clear for a
        // series.
        m_numericDefault->setEnabled(!m_readOnly);
    } else {
        m_numericDefault->setEnabled(false);
        m_numericDefault->setChecked(type != kSeries);
    }
    // A series has no number to default to or to optimise, so the box is cleared and the entry
    // shows a text in place of a value.
    if (type == kSeries) {
        m_optimise->setEnabled(false);
        m_optimise->setChecked(false);
        m_default->setEnabled(false);
        m_default->SetText("n/a");
    } else {
        m_optimise->setEnabled(!m_readOnly);
        m_default->setEnabled(!m_readOnly);
        m_default->SetText(Number(m_input.GetDefaultValue()));
    }
    m_changing = false;
    // Called directly because clearing or keeping the box signals nothing when its state does not
    // change, while the range texts also depend on the type.
    UpdateOptimisation();
}

void CFunctionDefInputDialog::UpdateOptimisation()
{
    const bool on = m_optimise->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(m_rangeLabel), static_cast<QWidget*>(m_toLabel),
                            static_cast<QWidget*>(m_minimum), static_cast<QWidget*>(m_maximum)})
        widget->setEnabled(on && !m_readOnly);
    const bool series = m_currentType == kSeries;
    // The numbers come from the input, which Commit alone changes, so they show the stored range.
    m_minimum->SetText(!on && series ? "n/a" : Number(m_input.GetOptMin()));
    m_maximum->SetText(!on && series ? "n/a" : Number(m_input.GetOptMax()));
}

QLineEdit* CFunctionDefInputDialog::DefaultEdit() const
{
    return m_default->Edit();
}

QLineEdit* CFunctionDefInputDialog::MinimumEdit() const
{
    return m_minimum->Edit();
}

QLineEdit* CFunctionDefInputDialog::MaximumEdit() const
{
    return m_maximum->Edit();
}

bool CFunctionDefInputDialog::Commit()
{
    // Runs first because Read turns an entry without a number into 0, which must not pass for a
    // typed value.
    if (!dialogs::CheckNumberEntries(this, m_context.dialogs, windowTitle().toStdString()))
        return false;
    std::string name = m_name->text().toStdString();
    if (name.empty()) {
        Warn("Input Field Error",
             "Input fields require a default name.\n\nPlease select a common input name or specify a custom one.");
        return false;
    }
    if (!foundation::IsValidObjectName(name, true)) {
        const auto error = foundation::ObjectNameError(name, "input", true);
        Warn(error.caption.c_str(), error.text);
        return false;
    }
    const double value = Read(m_default);
    // With the integer type 2.5 is refused and 2 passes; the other types take either.
    if (m_currentType == kInteger && !IsWhole(value)) {
        Warn("Default Value Error", "The default value needs to be an integer.\n\nPlease change the default value to "
                                    "an integer\nor change the type to accept any numbers.");
        return false;
    }
    const double minimum = Read(m_minimum);
    const double maximum = Read(m_maximum);
    // The range is tested only when it will be used. Equal ends are allowed, so 5 to 5 passes and
    // 6 to 5 does not.
    if (m_optimise->isChecked()) {
        if (m_currentType == kInteger && (!IsWhole(minimum) || !IsWhole(maximum))) {
            Warn("Optimization Range Error", "The optimization range values need to be integer.\n\nPlease change the "
                                             "optimization range to integers\nor change the type to accept any "
                                             "numbers.");
            return false;
        }
        if (minimum > maximum) {
            Warn("Optimization Range Error", "The minimum optimization range value is larger than the maximum.\n\n"
                                             "Please check these values and adjust them as necessary.");
            return false;
        }
    }
    // All writes come after the last check, so a refused commit leaves the input untouched.
    m_input.SetName(name);
    m_input.SetType(m_currentType);
    m_input.SetDefaultValue(value);
    m_input.SetFlags(m_optimise->isChecked() ? 1 : 0);
    m_input.SetOptRange(minimum, maximum);
    return true;
}

void CFunctionDefInputDialog::accept()
{
    if (Commit())
        QDialog::accept();
}
