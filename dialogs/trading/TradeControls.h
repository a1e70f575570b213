#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QToolButton;
class QWidget;

namespace dialogs {

// A number edit with up and down arrows, as the trading pages use them: the arrows only report a
// direction (+1 or -1) and the page steps and bounds the number itself.
struct StepEdit {
    QWidget* box = nullptr; // holds the three, for layouts
    QLineEdit* edit = nullptr;
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;

    void SetEnabled(bool enabled) const;
};

StepEdit MakeStepEdit(QWidget* parent, const std::function<void(int)>& step);
// One arrow click on the edit's number: one up or down, cut to a whole number when asked, kept at
// floor or above and (a ceiling above 0) at the ceiling or below.
void StepNumber(const StepEdit& edit, int delta, double floor, bool integer, double ceiling = 0);

// Decimals as the trading pages show them: 15 decimals, trailing zeros removed.
QString TradeNumber(double value);
double ReadTradeNumber(const QLineEdit* edit);

} // namespace dialogs
