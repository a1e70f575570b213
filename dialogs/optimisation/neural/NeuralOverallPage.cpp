#include "dialogs/optimisation/neural/NeuralOverallPage.h"

#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/optimisation/genetic/SeedDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/text/StringHelpers.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {

constexpr std::uint32_t kOriginFixedOnSeries = 0x200000;

int intOf(const NumberEntry* edit)
{
    return static_cast<int>(edit->ValueOr(0));
}

} // namespace

CNeuralOverallPage::CNeuralOverallPage(CFieldEdit& edit, bool dynamic, const OptimisationContext& context,
                                       QWidget* parent)
    : PropertyPage("Overall", parent), m_runDialog([](QDialog& dialog) { return dialog.exec(); }), m_edit(edit),
      m_dynamic(dynamic), m_context(context)
{
    Controls& c = m_controls;
    c.bump = new NumberEntry(NumberColumn::Integer, this);
    c.plus = new QPushButton("+", this);
    c.minus = new QPushButton("-", this);
    c.seed = new QPushButton("Adjust Seed...", this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Bump Step Sizes:", this), 0, 0);
    grid->addWidget(c.bump, 0, 1);
    grid->addWidget(new QLabel("%", this), 0, 2);
    grid->addWidget(c.plus, 0, 3);
    grid->addWidget(c.minus, 0, 4);
    grid->addWidget(c.seed, 1, 0);
    if (m_dynamic) {
        c.samples = new NumberEntry(NumberColumn::SmallInt, this);
        grid->addWidget(new QLabel("Samples Per Exemplar:", this), 2, 0);
        grid->addWidget(c.samples, 2, 1);
        c.samples->onLeave = [this] {
            const int value = std::max(1, intOf(m_controls.samples));
            m_controls.samples->SetText(QString::number(value));
            StoreUpdateWord(value);
        };
        c.samples->onStep = [this](int delta) {
            const int value = std::max(1, intOf(m_controls.samples) + delta);
            m_controls.samples->SetText(QString::number(value));
            StoreUpdateWord(value);
        };
    } else {
        c.batch = new QRadioButton("Batch (once per epoch)", this);
        c.online = new QRadioButton("Online (once per exemplar)", this);
        grid->addWidget(c.batch, 2, 0);
        grid->addWidget(c.online, 3, 0);
        connect(c.batch, &QRadioButton::clicked, this, [this] { StoreUpdateWord(0); });
        connect(c.online, &QRadioButton::clicked, this, [this] { StoreUpdateWord(1); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    c.bump->onLeave = [this] {
        if (intOf(m_controls.bump) < 1)
            m_controls.bump->SetText("1");
    };
    c.bump->onStep = [this](int delta) {
        m_controls.bump->SetText(QString::number(std::max(1, intOf(m_controls.bump) + delta)));
    };
    connect(c.plus, &QPushButton::clicked, this, [this] { Bump(true); });
    connect(c.minus, &QPushButton::clicked, this, [this] { Bump(false); });
    connect(c.seed, &QPushButton::clicked, this, [this] { OnAdjustSeed(); });
}

void CNeuralOverallPage::StoreUpdateWord(int value)
{
    if (value == m_edit.m_weightUpdateSamples)
        return;
    m_edit.m_weightUpdateSamples = static_cast<short>(value);
    m_edit.m_trainingSettingsChanged = true;
    m_edit.m_settingsChanged = true;
    m_edit.SetChangeLevel(kChangeDisplay);
}

bool CNeuralOverallPage::OnSetActive()
{
    m_initialised = true;
    m_controls.bump->SetText("10");
    const CFieldOutputEdit* output = m_edit.GetCurrentOutput();
    const bool fixed = output && (output->m_originFlags & kOriginFixedOnSeries) && m_edit.m_dataID != 0;
    m_controls.seed->setEnabled(!m_edit.m_inUseBySolutionService && !fixed);
    // A static network updates in batch or online; any other stored word counts as batch.
    if (!m_dynamic && m_edit.m_weightUpdateSamples != 0 && m_edit.m_weightUpdateSamples != 1)
        StoreUpdateWord(0);
    RefreshControls(m_edit.m_autosetComponents != 0);
    if (onActivated)
        onActivated();
    return true;
}

void CNeuralOverallPage::RefreshControls(bool locked)
{
    if (!m_initialised)
        return;
    const bool editable = !locked && !m_edit.m_inUseBySolutionService;
    Controls& c = m_controls;
    for (QWidget* w : std::initializer_list<QWidget*>{c.bump, c.plus, c.minus})
        w->setEnabled(editable);
    if (m_dynamic) {
        c.samples->SetText(QString::number(m_edit.m_weightUpdateSamples));
        c.samples->setEnabled(editable);
    } else {
        c.online->setChecked(m_edit.m_weightUpdateSamples == 1);
        c.batch->setChecked(m_edit.m_weightUpdateSamples != 1);
        c.batch->setEnabled(editable);
        c.online->setEnabled(editable);
    }
}

void CNeuralOverallPage::Bump(bool up)
{
    const double factor = 1.0 + (up ? 1 : -1) * intOf(m_controls.bump) / 100.0;
    for (const auto& component : m_edit.GetComponents())
        if (component->IsLearningKind())
            component->m_stepSize *= factor;
}

void CNeuralOverallPage::OnAdjustSeed()
{
    CSeedDialog seed(m_context.dialogs, this, m_context.help);
    seed.m_seed = m_edit.m_seedTraining;
    seed.m_readOnly = m_edit.m_inUseBySolutionService;
    if (m_runDialog(seed) != QDialog::Accepted || !m_edit.ConfirmRetraining(true))
        return;
    if (seed.m_seed != m_edit.m_seedTraining) {
        m_edit.m_seedTraining = seed.m_seed;
        m_edit.SetChangeLevel(kChangeRetrain);
    }
}

} // namespace dialogs
