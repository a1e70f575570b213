/*
 * Builds number entries with arrows and steps their values: an entry hands each arrow click to the
 * step callback, and StepNumber reads the typed number, moves it and writes the text back.
 */
#include "dialogs/trading/TradeControls.h"

#include "foundation/text/StringHelpers.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <optional>

namespace dialogs {

namespace {
constexpr int kEditWidth = 110;
} // namespace

NumberEntry* MakeStepEdit(QWidget* parent, NumberColumn column, double minimum, double maximum,
                          const std::function<void(int)>& step)
{
    auto* entry = new NumberEntry(column, parent);
    entry->SetRange(minimum, maximum);
    entry->Edit()->setMaximumWidth(kEditWidth);
    entry->onStep = step;
    if (auto* row = qobject_cast<QHBoxLayout*>(entry->layout()))
        row->addStretch(1);
    return entry;
}

void StepNumber(NumberEntry* edit, int delta, double floor, bool integer, double ceiling)
{
    const std::optional<double> typed = edit->Value();
    if (delta == 0 || !typed)
        return;
    double value = *typed + (delta > 0 ? 1 : -1);
    if (integer)
        value = std::trunc(value);
    // Bounds come after the cut to a whole number: with floor 1, 1.5 stepped down gives 0.5, is
    // cut to 0 and raised to 1. The ceiling is applied last, so it wins over a higher floor.
    value = std::max(value, floor);
    if (ceiling > 0)
        value = std::min(value, ceiling);
    edit->SetText(integer ? QString::number(static_cast<int>(value)) : TradeNumber(value));
}

QString TradeNumber(double value)
{
    return QString::fromStdString(foundation::FormatDoubleFull(value));
}

} // namespace dialogs
