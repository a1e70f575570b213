#include "dialogs/optimisation/prediction/PredictionSettingsDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/common/UDBSettingsKeys.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/optimisation/genetic/OptimizationTrainingDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {

const std::string kTag = "PSD";
constexpr std::uint32_t kOriginExcludeDisabled = 0x100000;
constexpr std::uint32_t kOriginOptimised = 0x400000;

int intOf(const NumberEntry* edit)
{
    return static_cast<int>(edit->ValueOr(0));
}

} // namespace

CPredictionSettingsDialog::CPredictionSettingsDialog(CFieldEdit* edit, const OptimisationContext& context,
                                                     QWidget* parent)
    : QDialog(parent), m_runDialog([](QDialog& dialog) { return dialog.exec(); }), m_edit(edit), m_context(context),
      m_hold(std::make_unique<database::PortfolioHold>(context.pool, context.given, kTag))
{
    setWindowTitle("Modify Training Settings");
    if (m_edit) {
        const CFieldOutputEdit* output = m_edit->GetCurrentOutput();
        if (m_edit->m_geneticTrainingOn || (output && (output->m_originFlags & kOriginOptimised)))
            m_set = m_edit->m_trainingGenetic.IsSearchTooShort() ? kDefaultsBrief : kDefaultsFull;
    }
    Controls& c = m_controls;
    c.outer = new QGroupBox("Modify the settings for training this prediction.", this);
    c.ratio = new NumberEntry(NumberColumn::SmallInt, c.outer);
    c.setGroup = new QGroupBox("Modify the values for a default set.", c.outer);
    c.defaultSet = new QComboBox(c.setGroup);
    (new QVBoxLayout(c.setGroup))->addWidget(c.defaultSet);
    c.passes = new NumberEntry(NumberColumn::Integer, c.outer);
    c.epochs = new NumberEntry(NumberColumn::Integer, c.outer);
    c.improvementEpochs = new NumberEntry(NumberColumn::SmallInt, c.outer);
    c.includeDisabled = new QCheckBox("Include disabled inputs in neural network input allocation.", c.outer);
    c.optimization = new QPushButton("Optimization Settings...", c.outer);
    auto* grid = new QGridLayout(c.outer);
    grid->addWidget(new QLabel("Target Samples-to-Weights Ratio:", c.outer), 0, 0);
    grid->addWidget(c.ratio, 0, 1);
    grid->addWidget(new QLabel("-to-1", c.outer), 0, 2);
    grid->addWidget(c.setGroup, 1, 0, 1, 3);
    grid->addWidget(new QLabel("Number of Training Passes:", c.outer), 2, 0);
    grid->addWidget(c.passes, 2, 1);
    grid->addWidget(new QLabel("Number of Training Epochs:", c.outer), 3, 0);
    grid->addWidget(c.epochs, 3, 1);
    grid->addWidget(new QLabel("Maximum Epochs w/o Improvement:", c.outer), 4, 0);
    grid->addWidget(c.improvementEpochs, 4, 1);
    grid->addWidget(c.includeDisabled, 5, 0, 1, 3);
    grid->addWidget(c.optimization, 6, 0);
    c.restore = new QPushButton("Restore Defaults", this);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OfferHelpTopic(buttons->button(QDialogButtonBox::Help), m_context.help, DialogHelpTopic(651));
    buttons->addButton(c.restore, QDialogButtonBox::ResetRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(c.outer);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPredictionSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPredictionSettingsDialog::reject);
    connect(c.restore, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
    connect(c.optimization, &QPushButton::clicked, this, [this] { OnOptimizationSettings(); });
    connect(c.defaultSet, &QComboBox::activated, this, [this] { OnDefaultSetChanged(); });

    // Spins step by their own amounts and never go below 1; leaving an edit other than the ratio
    // turns a value below 1 into 1.
    const std::pair<NumberEntry*, int> steps[] = {
        {c.passes, 1}, {c.epochs, 100}, {c.improvementEpochs, 50}, {c.ratio, 1}};
    for (const auto& [edit, step] : steps) {
        edit->onStep = [edit = edit, step = step](int delta) {
            edit->SetText(QString::number(std::max(1, intOf(edit) + delta * step)));
        };
        if (edit != c.ratio)
            edit->onLeave = [edit = edit] {
                if (intOf(edit) < 1)
                    edit->SetText("1");
            };
    }
}

CPredictionSettingsDialog::~CPredictionSettingsDialog() = default;

bool CPredictionSettingsDialog::IsLocked() const
{
    return m_edit && m_edit->m_inUseBySolutionService;
}

void CPredictionSettingsDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

void CPredictionSettingsDialog::Initialize()
{
    m_initialized = true;
    Controls& c = m_controls;
    if (m_edit) {
        const CFieldOutputEdit* output = m_edit->GetCurrentOutput();
        const bool excluded = output && (output->m_originFlags & kOriginExcludeDisabled);
        if (m_edit->HasNestedInputEdit() && excluded) {
            c.includeDisabled->setChecked(false);
            c.includeDisabled->setEnabled(false);
        } else {
            c.includeDisabled->setChecked(!excluded);
            c.includeDisabled->setEnabled(!IsLocked());
        }
        c.setGroup->hide();
        c.optimization->hide();
    } else {
        c.includeDisabled->hide();
        c.outer->setTitle("Modify the defaults for training predictions.");
        c.defaultSet->addItems(
            {"Defaults for No Optimization", "Defaults for Brief Optimization", "Defaults for Full Optimization"});
        c.defaultSet->setCurrentIndex(kDefaultsNoOptimization);
    }
    LoadValues(false);
    if (IsLocked()) {
        for (QWidget* w : std::initializer_list<QWidget*>{c.ratio, c.passes, c.epochs, c.improvementEpochs,
                                                          c.includeDisabled, c.restore})
            w->setEnabled(false);
    } else if (m_edit) {
        const std::string library = m_edit->GetPredictionDllName();
        if (!library.empty() && library != CFieldEdit::kNoDll)
            c.ratio->setEnabled(false);
    }
}

CPredictionSettingsDialog::Values CPredictionSettingsDialog::ReadControls() const
{
    Values values;
    values.ratio = intOf(m_controls.ratio);
    values.passes = intOf(m_controls.passes);
    values.epochs = intOf(m_controls.epochs);
    values.improvementEpochs = intOf(m_controls.improvementEpochs);
    values.includeDisabled = m_controls.includeDisabled->isChecked();
    return values;
}

void CPredictionSettingsDialog::LoadValues(bool restore)
{
    Values values;
    if (m_edit && !restore) {
        values.passes = m_edit->m_passes;
        values.epochs = m_edit->m_epochs;
        values.improvementEpochs = m_edit->m_improvementEpochs;
        values.ratio = m_edit->m_targetRatio;
        const CFieldOutputEdit* output = m_edit->GetCurrentOutput();
        values.includeDisabled = !(output && (output->m_originFlags & kOriginExcludeDisabled));
    } else {
        values.passes = foundation::StringToInt(UDBSettingsKeys::TrainingPassesDefault(m_set));
        values.epochs = foundation::StringToInt(UDBSettingsKeys::TrainingEpochsDefault(m_set));
        values.improvementEpochs = foundation::StringToInt(UDBSettingsKeys::TrainingImprovementEpochsDefault(m_set));
        values.ratio = foundation::StringToInt(UDBSettingsKeys::kDefaultSamplesToWeightsRatio.defaultValue);
        CUDBDatabase* db = m_hold->get();
        if (db && !(restore && !m_edit)) {
            auto read = [db](const std::string& key, int fallback) {
                return foundation::StringToInt(db->GetSetting(key, std::to_string(fallback)));
            };
            values.passes = read(UDBSettingsKeys::TrainingPassesKey(m_set), values.passes);
            values.epochs = read(UDBSettingsKeys::TrainingEpochsKey(m_set), values.epochs);
            values.improvementEpochs =
                read(UDBSettingsKeys::TrainingImprovementEpochsKey(m_set), values.improvementEpochs);
            values.ratio = read(UDBSettingsKeys::kDefaultSamplesToWeightsRatio.key, values.ratio);
        }
    }
    Controls& c = m_controls;
    c.passes->SetText(QString::number(values.passes));
    c.epochs->SetText(QString::number(values.epochs));
    c.improvementEpochs->SetText(QString::number(values.improvementEpochs));
    c.ratio->SetText(QString::number(values.ratio));
    if (m_edit)
        c.includeDisabled->setChecked(values.includeDisabled);
    else
        c.optimization->setEnabled(m_set == kDefaultsBrief || m_set == kDefaultsFull);
}

void CPredictionSettingsDialog::StoreValues()
{
    const Values values = ReadControls();
    if (m_edit) {
        m_edit->SetSamplesToWeightsRatio(static_cast<short>(values.ratio));
        if (values.passes != m_edit->m_passes || values.epochs != m_edit->m_epochs) {
            m_edit->m_passes = values.passes;
            m_edit->m_epochs = values.epochs;
            m_edit->m_trainingSettingsChanged = true;
            m_edit->SetChangeLevel(kChangeDisplay);
            m_edit->m_settingsChanged = true;
        }
        if (values.improvementEpochs != m_edit->m_improvementEpochs) {
            m_edit->m_improvementEpochs = static_cast<short>(values.improvementEpochs);
            m_edit->m_trainingSettingsChanged = true;
            m_edit->MarkMinorChange(false);
        }
        m_edit->SetExcludeDisabledInputs(!values.includeDisabled);
    } else if (CUDBDatabase* db = m_hold->get()) {
        db->SetSetting(UDBSettingsKeys::TrainingPassesKey(m_set), std::to_string(values.passes));
        db->SetSetting(UDBSettingsKeys::TrainingEpochsKey(m_set), std::to_string(values.epochs));
        db->SetSetting(UDBSettingsKeys::TrainingImprovementEpochsKey(m_set), std::to_string(values.improvementEpochs));
        db->SetSetting(UDBSettingsKeys::kDefaultSamplesToWeightsRatio.key, std::to_string(values.ratio));
    }
}

void CPredictionSettingsDialog::OnDefaultSetChanged()
{
    // The set shown is stored before the next one is shown; a refused entry keeps the set.
    if (!CheckNumberEntries(this, m_context.dialogs, windowTitle().toStdString())) {
        const QSignalBlocker blocker(m_controls.defaultSet);
        m_controls.defaultSet->setCurrentIndex(m_set);
        return;
    }
    StoreValues();
    m_set = std::max(0, m_controls.defaultSet->currentIndex());
    LoadValues(false);
}

void CPredictionSettingsDialog::OnOptimizationSettings()
{
    if (m_set != kDefaultsBrief && m_set != kDefaultsFull)
        return;
    COptimizationTrainingDialog training(nullptr, m_context, this);
    training.m_briefSearch = m_set == kDefaultsBrief;
    m_runDialog(training);
}

void CPredictionSettingsDialog::accept()
{
    if (!CheckNumberEntries(this, m_context.dialogs, windowTitle().toStdString()))
        return;
    StoreValues();
    QDialog::accept();
}

void CPredictionSettingsDialog::reject()
{
    const Values values = ReadControls();
    bool same = true;
    if (m_edit) {
        const CFieldOutputEdit* output = m_edit->GetCurrentOutput();
        const bool included = !(output && (output->m_originFlags & kOriginExcludeDisabled));
        same = values.ratio == m_edit->m_targetRatio && values.passes == m_edit->m_passes &&
               values.epochs == m_edit->m_epochs && values.improvementEpochs == m_edit->m_improvementEpochs &&
               values.includeDisabled == included;
    } else if (CUDBDatabase* db = m_hold->get()) {
        // A setting never stored reads as empty text and so counts as a change.
        auto stored = [db](const std::string& key, int value) {
            return db->GetSetting(key, "") == std::to_string(value);
        };
        same = stored(UDBSettingsKeys::TrainingPassesKey(m_set), values.passes) &&
               stored(UDBSettingsKeys::TrainingEpochsKey(m_set), values.epochs) &&
               stored(UDBSettingsKeys::TrainingImprovementEpochsKey(m_set), values.improvementEpochs) &&
               stored(UDBSettingsKeys::kDefaultSamplesToWeightsRatio.key, values.ratio);
    }
    if (!same && !ConfirmDiscardChanges(*m_context.dialogs, this))
        return;
    QDialog::reject();
}

} // namespace dialogs
