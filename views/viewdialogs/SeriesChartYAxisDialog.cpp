/*
 * Edits a chart's value range held in public members: Initialise copies them into the controls,
 * and later user actions change the members first and then call Fill to show them again. LeaveEdit
 * and Step keep the low bound from passing the high one by moving the other bound along. The
 * members change while the dialog is open and Cancel does not restore them, so they count only
 * after OK.
 */
#include "views/viewdialogs/SeriesChartYAxisDialog.h"

#include "dialogs/common/widgets/NumberEntry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

CSeriesChartYAxisDialog::CSeriesChartYAxisDialog(QWidget* parent, dialogs::DialogServices* dialogs)
    : QDialog(parent), m_dialogs(dialogs)
{
    setWindowTitle(tr("Specify Value Range"));
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(tr("Value Range (y-axis)"), this);
    auto* grid = new QGridLayout(box);
    m_auto = new QRadioButton(tr("Auto-adjust range to include all values."), box);
    m_zero = new QCheckBox(tr("Always include zero in adjusted range."), box);
    m_constant = new QRadioButton(tr("Maintain constant value range:"), box);
    m_fromLabel = new QLabel(tr("From:"), box);
    m_from = new dialogs::NumberEntry(dialogs::NumberColumn::Double, box, dialogs::NumberEntry::Arrows::Hidden);
    m_fromUp = new QToolButton(box);
    m_fromUp->setArrowType(Qt::UpArrow);
    m_fromDown = new QToolButton(box);
    m_fromDown->setArrowType(Qt::DownArrow);
    m_toLabel = new QLabel(tr("To:"), box);
    m_to = new dialogs::NumberEntry(dialogs::NumberColumn::Double, box, dialogs::NumberEntry::Arrows::Hidden);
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
    // The clicked signal comes from the user and not from setChecked, so Fill can set the radio
    // buttons without running ChooseAutoAdjust again.
    connect(m_auto, &QRadioButton::clicked, this, [this] { ChooseAutoAdjust(true); });
    connect(m_constant, &QRadioButton::clicked, this, [this] { ChooseAutoAdjust(false); });
    // Leaving an edit takes the number it holds; a text the entry refuses ("10.000" under a decimal
    // comma, "12 units") stays as typed, and OK refuses it by the field's name.
    m_from->onLeave = [this] { LeaveEdit(true); };
    m_to->onLeave = [this] { LeaveEdit(false); };
    connect(m_fromUp, &QToolButton::clicked, this, [this] { Step(true, 1); });
    connect(m_fromDown, &QToolButton::clicked, this, [this] { Step(true, -1); });
    connect(m_toUp, &QToolButton::clicked, this, [this] { Step(false, 1); });
    connect(m_toDown, &QToolButton::clicked, this, [this] { Step(false, -1); });
}

QLineEdit* CSeriesChartYAxisDialog::FromEdit() const
{
    return m_from->Edit();
}

QLineEdit* CSeriesChartYAxisDialog::ToEdit() const
{
    return m_to->Edit();
}

void CSeriesChartYAxisDialog::showEvent(QShowEvent* event)
{
    // The flag is also set when a caller ran Initialise beforehand, so showing the dialog again
    // does not refill the controls.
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

// Expects autoAdjust to be 0 or 1: 0 enables the two bounds with their arrows, 1 enables the zero
// box, and another value would leave both sets disabled.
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
    // The two radio buttons share a parent and exclude each other. Qt ignores unchecking the one
    // that is checked, so when the range becomes constant it is this call that clears the auto
    // button.
    m_constant->setChecked(constantRange != 0);
    m_zero->setChecked(includeZero != 0);
    m_from->SetComputedValue(lowValue);
    m_to->SetComputedValue(highValue);
}

void CSeriesChartYAxisDialog::ReadControls()
{
    includeZero = m_zero->isChecked() ? 1 : 0;
}

void CSeriesChartYAxisDialog::ChooseAutoAdjust(bool on)
{
    // Fill sets the zero box from includeZero, so the box has to be read first or the user's
    // latest tick would be lost.
    ReadControls();
    autoAdjust = on ? 1 : 0;
    constantRange = on ? 0 : 1;
    Fill();
    ApplyEnableState();
}

void CSeriesChartYAxisDialog::LeaveEdit(bool low)
{
    ReadControls();
    const std::optional<double> typed = (low ? m_from : m_to)->Value();
    // Returning before Fill leaves the refused text in its edit and both bounds unchanged.
    if (!typed)
        return;
    if (low) {
        // The bound just typed wins: with a range of 10 to 20, typing 25 as the low value makes
        // the range 25 to 25.
        lowValue = *typed;
        if (lowValue > highValue)
            highValue = lowValue;
    } else {
        highValue = *typed;
        if (highValue < lowValue)
            lowValue = highValue;
    }
    Fill();
}

void CSeriesChartYAxisDialog::Step(bool low, int delta)
{
    // The arrows step an accepted number only: a refused text stays for the user to correct.
    if (!(low ? m_from : m_to)->Value())
        return;
    // Takes in the number now in the edit, so the step starts from what the user sees and not from
    // an older member value.
    LeaveEdit(low);
    double& value = low ? lowValue : highValue;
    // Steps land on whole numbers: 2.3 goes up to floor(3.3) = 3 and down to ceil(1.3) = 2, while
    // 3 goes to 4 or 2.
    if (delta > 0)
        value = std::floor(value + 1);
    else if (delta < 0)
        value = std::ceil(value - 1);
    // LeaveEdit ordered the bounds before the step, so they are compared again: stepping the low
    // bound up from 20 in a range of 20 to 20 gives 21 to 21.
    if (low && highValue < lowValue)
        highValue = lowValue;
    if (!low && lowValue > highValue)
        lowValue = highValue;
    Fill();
}

// Closes the dialog only once the number entries pass their check. An edit the user has not typed
// in is skipped, so its bound is not read back from the displayed text.
void CSeriesChartYAxisDialog::accept()
{
    ReadControls();
    // A typed number is read or refused before the dialog closes, never dropped.
    if (!dialogs::CheckNumberEntries(this, m_dialogs, "Specify Value Range"))
        return;
    // An edit still being typed in (OK by Return) is read as leaving it reads it.
    for (const bool low : {true, false})
        if ((low ? m_from : m_to)->Edit()->isModified())
            LeaveEdit(low);
    QDialog::accept();
}
