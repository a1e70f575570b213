#include "views/viewdialogs/SeriesChartYAxisDialog.h"

#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

CSeriesChartYAxisDialog::CSeriesChartYAxisDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Specify Value Range"));
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(tr("Value Range (y-axis)"), this);
    auto* grid = new QGridLayout(box);
    m_auto = new QRadioButton(tr("Auto-adjust range to include all values."), box);
    m_zero = new QCheckBox(tr("Always include zero in adjusted range."), box);
    m_constant = new QRadioButton(tr("Maintain constant value range:"), box);
    m_fromLabel = new QLabel(tr("From:"), box);
    m_from = new QLineEdit(box);
    m_fromUp = new QToolButton(box);
    m_fromUp->setArrowType(Qt::UpArrow);
    m_fromDown = new QToolButton(box);
    m_fromDown->setArrowType(Qt::DownArrow);
    m_toLabel = new QLabel(tr("To:"), box);
    m_to = new QLineEdit(box);
    m_toUp = new QToolButton(box);
    m_toUp->setArrowType(Qt::UpArrow);
    m_toDown = new QToolButton(box);
    m_toDown->setArrowType(Qt::DownArrow);
    grid->addWidget(m_auto, 0, 0, 1, 4);
    grid->addWidget(m_zero, 1, 0, 1, 4);
    grid->addWidget(m_constant, 2, 0, 1, 4);
    grid->addWidget(m_fromLabel, 3, 0);
    grid->addWidget(m_from, 3, 1);
    grid->addWidget(m_fromUp, 3, 2);
    grid->addWidget(m_fromDown, 3, 3);
    grid->addWidget(m_toLabel, 4, 0);
    grid->addWidget(m_to, 4, 1);
    grid->addWidget(m_toUp, 4, 2);
    grid->addWidget(m_toDown, 4, 3);
    top->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSeriesChartYAxisDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSeriesChartYAxisDialog::reject);
    connect(m_auto, &QRadioButton::clicked, this, [this] { ChooseAutoAdjust(true); });
    connect(m_constant, &QRadioButton::clicked, this, [this] { ChooseAutoAdjust(false); });
    connect(m_from, &QLineEdit::editingFinished, this, [this] { LeaveEdit(true); });
    connect(m_to, &QLineEdit::editingFinished, this, [this] { LeaveEdit(false); });
    connect(m_fromUp, &QToolButton::clicked, this, [this] { Step(true, 1); });
    connect(m_fromDown, &QToolButton::clicked, this, [this] { Step(true, -1); });
    connect(m_toUp, &QToolButton::clicked, this, [this] { Step(false, 1); });
    connect(m_toDown, &QToolButton::clicked, this, [this] { Step(false, -1); });
}

std::string CSeriesChartYAxisDialog::FormatValue(double value)
{
    return foundation::FormatDoubleFull(value);
}

double CSeriesChartYAxisDialog::LeadingNumber(const std::string& text)
{
    // Read without the user's locale: a decimal point, whatever the desktop uses.
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error != std::errc() || stop == begin || !std::isfinite(value) ? 0.0 : value;
}

void CSeriesChartYAxisDialog::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        Initialise();
    QDialog::showEvent(event);
}

void CSeriesChartYAxisDialog::Initialise()
{
    m_initialised = true;
    Fill();
    ApplyEnableState();
}

void CSeriesChartYAxisDialog::ApplyEnableState()
{
    const bool manual = autoAdjust == 0;
    for (QWidget* w :
         {static_cast<QWidget*>(m_fromLabel), static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_fromUp),
          static_cast<QWidget*>(m_fromDown), static_cast<QWidget*>(m_toLabel), static_cast<QWidget*>(m_to),
          static_cast<QWidget*>(m_toUp), static_cast<QWidget*>(m_toDown)})
        w->setEnabled(manual);
    m_zero->setEnabled(autoAdjust == 1);
}

void CSeriesChartYAxisDialog::Fill()
{
    m_auto->setChecked(autoAdjust != 0);
    m_constant->setChecked(constantRange != 0);
    m_zero->setChecked(includeZero != 0);
    m_from->setText(QString::fromStdString(FormatValue(lowValue)));
    m_to->setText(QString::fromStdString(FormatValue(highValue)));
}

void CSeriesChartYAxisDialog::ReadControls()
{
    includeZero = m_zero->isChecked() ? 1 : 0;
}

void CSeriesChartYAxisDialog::ChooseAutoAdjust(bool on)
{
    ReadControls();
    autoAdjust = on ? 1 : 0;
    constantRange = on ? 0 : 1;
    Fill();
    ApplyEnableState();
}

void CSeriesChartYAxisDialog::LeaveEdit(bool low)
{
    ReadControls();
    if (low) {
        lowValue = LeadingNumber(m_from->text().toStdString());
        if (lowValue > highValue)
            highValue = lowValue;
    } else {
        highValue = LeadingNumber(m_to->text().toStdString());
        if (highValue < lowValue)
            lowValue = highValue;
    }
    Fill();
}

void CSeriesChartYAxisDialog::Step(bool low, int delta)
{
    LeaveEdit(low);
    double& value = low ? lowValue : highValue;
    if (delta > 0)
        value = std::floor(value + 1);
    else if (delta < 0)
        value = std::ceil(value - 1);
    if (low && highValue < lowValue)
        highValue = lowValue;
    if (!low && lowValue > highValue)
        lowValue = highValue;
    Fill();
}

void CSeriesChartYAxisDialog::accept()
{
    ReadControls();
    QDialog::accept();
}
