/*
 * Builds the entry, step buttons and unit label of one trading-style setting, and carries out a
 * step button's press on the entry's value.
 */
#include "dialogs/common/options/StyleValueControls.h"

#include "dialogs/common/widgets/NumberEntry.h"
#include "foundation/text/StringHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace dialogs {

StyleValueControls MakeStyleValueControls(QWidget* parent, bool wholeBars, const char* unit)
{
    // The check box pointer stays null for the caller to fill. The widgets belong to parent, but
    // are not put in a layout or connected here.
    StyleValueControls value;
    value.entry =
        new NumberEntry(wholeBars ? NumberColumn::SmallInt : NumberColumn::Double, parent, NumberEntry::Arrows::Hidden);
    value.edit = value.entry->Edit();
    value.up = new QToolButton(parent);
    value.up->setArrowType(Qt::UpArrow);
    value.down = new QToolButton(parent);
    value.down->setArrowType(Qt::DownArrow);
    value.unit = new QLabel(unit, parent);
    return value;
}

void StepStyleValue(const StyleValueControls& value, double delta, double floor, bool wholeBars)
{
    const std::optional<double> typed = value.entry->Value();
    if (!typed)
        return;
    // Whole bars drop their fraction before the step: 2.7 with delta 1 becomes 2 + 1 = 3. The
    // floor is applied last: with floor 1, stepping 1 down by 1 gives 0 and is raised back to 1.
    const double number = std::max(floor, (wholeBars ? std::trunc(*typed) : *typed) + delta);
    value.entry->SetText(wholeBars ? QString::number(static_cast<long>(number))
                                   : QString::fromStdString(foundation::FormatDoubleFull(number)));
}

} // namespace dialogs
