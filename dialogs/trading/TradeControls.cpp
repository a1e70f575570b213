#include "dialogs/trading/TradeControls.h"

#include "foundation/text/StringHelpers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dialogs {

namespace {
constexpr int kShownDecimals = 15;
} // namespace

void StepEdit::SetEnabled(bool enabled) const
{
    edit->setEnabled(enabled);
    up->setEnabled(enabled);
    down->setEnabled(enabled);
}

StepEdit MakeStepEdit(QWidget* parent, const std::function<void(int)>& step)
{
    StepEdit s;
    s.box = new QWidget(parent);
    auto* row = new QHBoxLayout(s.box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    s.edit = new QLineEdit(s.box);
    s.edit->setMaximumWidth(110);
    row->addWidget(s.edit);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    s.up = new QToolButton(s.box);
    s.up->setArrowType(Qt::UpArrow);
    s.up->setFixedSize(16, 11);
    s.down = new QToolButton(s.box);
    s.down->setArrowType(Qt::DownArrow);
    s.down->setFixedSize(16, 11);
    arrows->addWidget(s.up);
    arrows->addWidget(s.down);
    row->addLayout(arrows);
    row->addStretch(1);
    QObject::connect(s.up, &QToolButton::clicked, s.box, [step] { step(1); });
    QObject::connect(s.down, &QToolButton::clicked, s.box, [step] { step(-1); });
    return s;
}

void StepNumber(const StepEdit& edit, int delta, double floor, bool integer, double ceiling)
{
    if (delta == 0)
        return;
    double value = ReadTradeNumber(edit.edit) + (delta > 0 ? 1 : -1);
    if (integer)
        value = std::trunc(value);
    value = std::max(value, floor);
    if (ceiling > 0)
        value = std::min(value, ceiling);
    edit.edit->setText(integer ? QString::number(static_cast<int>(value)) : TradeNumber(value));
}

QString TradeNumber(double value)
{
    return QString::fromStdString(foundation::FormatDouble(value, kShownDecimals, true));
}

double ReadTradeNumber(const QLineEdit* edit)
{
    return foundation::StringToDouble(edit->text().trimmed().toStdString());
}

} // namespace dialogs
