#pragma once

#include "dialogs/common/widgets/NumberEntry.h"

#include <QString>

#include <functional>

class QWidget;

namespace dialogs {

// A number entry with arrows as the trading pages use them: the arrows only report a direction
// (+1 or -1) and the page steps and bounds the number itself. The entry accepts what the column
// holds inside minimum to maximum.
NumberEntry* MakeStepEdit(QWidget* parent, NumberColumn column, double minimum, double maximum,
                          const std::function<void(int)>& step);
// One arrow click on the edit's number: one up or down, cut to a whole number when asked, kept at
// floor or above and (a ceiling above 0) at the ceiling or below. A refused text is left as it is.
void StepNumber(NumberEntry* edit, int delta, double floor, bool integer, double ceiling = 0);

// Decimals as the trading pages show them: 15 decimals, trailing zeros removed.
QString TradeNumber(double value);

} // namespace dialogs
