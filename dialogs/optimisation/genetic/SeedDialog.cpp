#include "dialogs/optimisation/genetic/SeedDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "foundation/numeric/RandomSeed.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

const QString kRandomText = QStringLiteral("random");

QString seedText(std::int32_t seed)
{
    return QString::number(seed);
}

} // namespace

CSeedDialog::CSeedDialog(DialogServices* dialogs, QWidget* parent, foundation::HelpService* help)
    : QDialog(parent), m_drawSeed([] { return foundation::FreshRandomSeed(); }), m_dialogs(dialogs)
{
    setWindowTitle("Adjust Random Number Seed");
    auto* group = new QGroupBox("Set the random number seed for this operation.", this);
    auto* grid = new QGridLayout(group);
    m_controls.seed = new NumberEntry(NumberColumn::Integer, group, NumberEntry::Arrows::Hidden);
    m_controls.jog = new QPushButton("Jog", group);
    m_controls.random = new QCheckBox("Use a random seed every time.", group);
    grid->addWidget(new QLabel("Current Seed:", group), 0, 0);
    grid->addWidget(m_controls.seed, 0, 1);
    grid->addWidget(m_controls.jog, 0, 2);
    grid->addWidget(m_controls.random, 1, 0, 1, 3);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OfferHelpTopic(buttons->button(QDialogButtonBox::Help), help, DialogHelpTopic(527));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSeedDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSeedDialog::reject);
    connect(m_controls.random, &QCheckBox::clicked, this, [this] { OnRandomClicked(); });
    connect(m_controls.jog, &QPushButton::clicked, this, [this] { OnJog(); });
}

void CSeedDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

void CSeedDialog::Initialize()
{
    m_initialized = true;
    const bool random = m_seed == foundation::kRandomSeedEveryRun;
    m_controls.random->setChecked(random);
    m_controls.seed->SetText(random ? kRandomText : seedText(m_seed));
    m_controls.seed->setEnabled(!random);
    m_controls.jog->setEnabled(!random);
    if (m_readOnly) {
        m_controls.seed->setEnabled(false);
        m_controls.jog->setEnabled(false);
        m_controls.random->setEnabled(false);
    }
}

void CSeedDialog::OnRandomClicked()
{
    const bool random = m_controls.random->isChecked();
    m_controls.seed->SetText(random ? kRandomText : seedText(m_seed));
    m_controls.seed->setEnabled(!random);
    m_controls.jog->setEnabled(!random);
}

void CSeedDialog::OnJog()
{
    m_controls.seed->SetText(seedText(m_drawSeed()));
}

void CSeedDialog::accept()
{
    if (!m_initialized)
        Initialize();
    if (!CheckNumberEntries(this, m_dialogs, windowTitle().toStdString()))
        return;
    m_seed = m_controls.random->isChecked() ? foundation::kRandomSeedEveryRun
                                            : static_cast<int>(m_controls.seed->ValueOr(0));
    QDialog::accept();
}

} // namespace dialogs
