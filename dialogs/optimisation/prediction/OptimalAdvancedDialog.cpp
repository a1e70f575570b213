#include "dialogs/optimisation/prediction/OptimalAdvancedDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "engine/functions/OptimalSignalFunction.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace dialogs {

namespace {

struct SignalKind {
    const char* text;
    short type;
};
// The combo's items; the first is the default.
constexpr std::array<SignalKind, 5> kKinds = {{{"Analog Value Signal", kOptimalGraded},
                                               {"Thresholded Analog Signal", kOptimalThresholded},
                                               {"Maximum Profit Signal", kOptimalMaximumProfit},
                                               {"(Version 3.0 Analog Signal)", kOptimalGradedNet},
                                               {"(Version 1.0/1.1 Analog Signal)", kOptimalPriceMove}}};
constexpr double kShownNoise = 10.0;

QString number(double value)
{
    return QString::fromStdString(foundation::FormatDoubleFull(value));
}

} // namespace

int COptimalAdvancedDialog::ItemOfType(short type)
{
    for (std::size_t item = 0; item < kKinds.size(); ++item)
        if (kKinds[item].type == (type & kOptimalTypeMask))
            return static_cast<int>(item);
    return 0;
}

short COptimalAdvancedDialog::TypeOfItem(int item)
{
    if (item < 0 || item >= static_cast<int>(kKinds.size()))
        return kKinds[0].type;
    return kKinds[static_cast<std::size_t>(item)].type;
}

COptimalAdvancedDialog::COptimalAdvancedDialog(CFieldEdit& edit, DialogServices& dialogs, QWidget* parent,
                                               foundation::HelpService* help)
    : QDialog(parent), m_edit(edit), m_dialogs(dialogs)
{
    setWindowTitle("Optimal Signal Advanced Settings");
    Controls& c = m_controls;
    c.type = new QComboBox(this);
    c.noiseCheck = new QCheckBox("Add random noise to signal:", this);
    c.noise = new NumberEntry(NumberColumn::Double, this);
    // The noise has its own check and message: anything but a percentage above 0 is out of range.
    c.noise->SetOwnCheck(true);
    c.percent = new QLabel("%", this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Optimal Signal Type:", this), 0, 0);
    grid->addWidget(c.type, 0, 1, 1, 2);
    grid->addWidget(c.noiseCheck, 1, 0);
    grid->addWidget(c.noise, 1, 1);
    grid->addWidget(c.percent, 1, 2);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OfferHelpTopic(buttons->button(QDialogButtonBox::Help), help, DialogHelpTopic(631));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptimalAdvancedDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptimalAdvancedDialog::reject);
    connect(c.noiseCheck, &QCheckBox::clicked, this, [this] { UpdateNoiseControls(); });
    // Up goes to the next whole percent; down to the previous one, and below 1 it halves.
    c.noise->onStep = [noise = c.noise](int delta) {
        const double value = noise->ValueOr(0);
        double next = 0.0;
        if (delta > 0)
            next = std::floor(value) + 1.0;
        else
            next = value > 1.0 ? std::ceil(value) - 1.0 : value / 2.0;
        noise->SetText(number(next));
    };
}

void COptimalAdvancedDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

void COptimalAdvancedDialog::Initialize()
{
    m_initialized = true;
    Controls& c = m_controls;
    for (const SignalKind& kind : kKinds)
        c.type->addItem(kind.text);
    const CFieldOutputEdit* output = m_edit.GetCurrentOutput();
    c.type->setCurrentIndex(ItemOfType(output ? output->m_optimalType : 0));
    const bool noisy = output && output->m_optimalNoise != 0.0;
    c.noiseCheck->setChecked(noisy);
    c.noise->SetText(number(noisy ? output->m_optimalNoise : kShownNoise));
    UpdateNoiseControls();
    if (m_edit.m_inUseBySolutionService)
        for (QWidget* w : std::initializer_list<QWidget*>{c.type, c.percent, c.noise, c.noiseCheck})
            w->setEnabled(false);
}

void COptimalAdvancedDialog::UpdateNoiseControls()
{
    const bool on = m_controls.noiseCheck->isChecked() && !m_edit.m_inUseBySolutionService;
    m_controls.noise->setEnabled(on);
    m_controls.percent->setEnabled(on);
}

void COptimalAdvancedDialog::accept()
{
    if (!CheckNumberEntries(this, &m_dialogs, windowTitle().toStdString()))
        return;
    const short type = TypeOfItem(m_controls.type->currentIndex());
    double noise = 0.0;
    if (m_controls.noiseCheck->isChecked()) {
        noise = m_controls.noise->ValueOr(0);
        if (!(noise > 0.0)) {
            m_dialogs.Warn(this, "Noise Percentage Out Of Range",
                           "The noise percentage must be above 0%.\n\nIt is typically set to 10% or less when it is "
                           "used.");
            return;
        }
    }
    if (CFieldOutputEdit* output = m_edit.GetCurrentOutput()) {
        if (output->SetOptimalSignalType(type))
            m_edit.SetChangeLevel(kChangeReprocess);
        if (output->SetOptimalSignalNoise(noise))
            m_edit.SetChangeLevel(kChangeReprocess);
    }
    QDialog::accept();
}

} // namespace dialogs
