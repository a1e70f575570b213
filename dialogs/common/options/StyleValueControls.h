#pragma once

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace dialogs {

class NumberEntry;

// A setting of a trading-style page: its check box (or none), number entry, step buttons and
// unit label.
struct StyleValueControls {
    QCheckBox* check = nullptr;
    NumberEntry* entry = nullptr;
    QLineEdit* edit = nullptr; // the entry's
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    QLabel* unit = nullptr;
};

// The controls of a setting but its check box: an entry of whole bars (a 16-bit count) or of
// amounts and percentages, whose own arrows give way to the step buttons, and the unit label.
StyleValueControls MakeStyleValueControls(QWidget* parent, bool wholeBars, const char* unit);

// One step button's press: the accepted value moved by delta (whole bars stay whole), never below
// floor; a refused value is left for the page's check.
void StepStyleValue(const StyleValueControls& value, double delta, double floor, bool wholeBars);

} // namespace dialogs
