/*
 * Edits the genetic algorithm settings of a field edit or, without one, the portfolio's default
 * rows. Initialize loads a record into the widgets and reads it straight back as the snapshot;
 * from then on the widgets and m_seed are the working state. OK collects them into a record and
 * saves it, and both OK and Cancel compare with the snapshot to detect changes. m_brief selects
 * the brief or the normal defaults, so it has to be set before the dialog is shown or
 * ResetToDefaults is called, as GeneticSettingsLink does.
 */
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/optimisation/genetic/SeedDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {

const std::string kTag = "GSD";
// Item 1 of the algorithm combo is stored as this bit being set, item 0 as it being clear.
constexpr std::uint32_t kSteadyState = CUDBFieldGeneticData::kFlagLargeSearch;
// RestoreDefaults compares flags under this mask to see whether the chosen algorithm differs from
// that of the defaults.
constexpr std::uint32_t kAlgorithmBits = 0xF0;
constexpr int kMinPopulation = 2;
constexpr double kCrossoverStep = 0.1;
constexpr double kMutationStep = 0.5;

QString number(double value)
{
    return QString::fromStdString(foundation::FormatDoubleFull(value));
}

// The dialog's checks run only on accepted texts: OK refuses any other before anything is read.
double valueOf(const NumberEntry* edit)
{
    return edit->ValueOr(0);
}

// Cuts off a fraction; an entry without a value gives 0, which the leave handlers below replace by
// their minimum.
int intOf(const NumberEntry* edit)
{
    return static_cast<int>(edit->ValueOr(0));
}

// A type that is neither training nor postprocessing is worded as signal optimization.
const char* purposeText(short type)
{
    if (type == CUDBFieldGeneticData::kTypeTraining)
        return "training optimization.";
    if (type == CUDBFieldGeneticData::kTypePostprocessing)
        return "postprocessing.";
    return "signal optimization.";
}

} // namespace

// Builds the widgets but loads nothing: the caller still sets m_brief after construction, and
// restoreOnOpen is acted on in Initialize.
CGeneticSettingsDialog::CGeneticSettingsDialog(short type, CFieldEdit* edit, const OptimisationContext& context,
                                               QWidget* parent, bool restoreOnOpen)
    : QDialog(parent), m_type(type), m_edit(edit), m_context(context),
      m_hold(std::make_unique<database::PortfolioHold>(context.pool, context.given, kTag)),
      m_restoreOnOpen(restoreOnOpen)
{
    setWindowTitle("Modify Genetic Algorithm Settings");
    Build();
}

CGeneticSettingsDialog::~CGeneticSettingsDialog() = default;

void CGeneticSettingsDialog::Build()
{
    Controls& c = m_controls;
    c.outer = new QGroupBox(this);
    auto* evolution = new QGroupBox("Evolution Characteristics", c.outer);
    auto* termination = new QGroupBox("Termination Criteria", c.outer);
    c.algorithm = new QComboBox(evolution);
    c.population = new NumberEntry(NumberColumn::SmallInt, evolution);
    c.crossover = new NumberEntry(NumberColumn::Double, evolution);
    c.mutation = new NumberEntry(NumberColumn::Double, evolution);
    auto* evolutionGrid = new QGridLayout(evolution);
    evolutionGrid->addWidget(c.algorithm, 0, 0, 1, 2);
    evolutionGrid->addWidget(new QLabel("Population Size:", evolution), 1, 0);
    evolutionGrid->addWidget(c.population, 1, 1);
    evolutionGrid->addWidget(new QLabel("Probability of Crossover:", evolution), 2, 0);
    evolutionGrid->addWidget(c.crossover, 2, 1);
    evolutionGrid->addWidget(new QLabel("Avg. Genes to Mutate:", evolution), 3, 0);
    evolutionGrid->addWidget(c.mutation, 3, 1);

    c.timeCheck = new QCheckBox("Maximum Time (minutes):", termination);
    c.time = new NumberEntry(NumberColumn::Integer, termination);
    c.generationsCheck = new QCheckBox("Maximum Generations:", termination);
    c.generations = new NumberEntry(NumberColumn::Integer, termination);
    c.improvementCheck = new QCheckBox("Max. Generations w/o Improvement:", termination);
    c.improvement = new NumberEntry(NumberColumn::Integer, termination);
    auto* terminationGrid = new QGridLayout(termination);
    terminationGrid->addWidget(c.timeCheck, 0, 0);
    terminationGrid->addWidget(c.time, 0, 1);
    terminationGrid->addWidget(c.generationsCheck, 1, 0);
    terminationGrid->addWidget(c.generations, 1, 1);
    terminationGrid->addWidget(c.improvementCheck, 2, 0);
    terminationGrid->addWidget(c.improvement, 2, 1);

    auto* outerLayout = new QVBoxLayout(c.outer);
    outerLayout->addWidget(evolution);
    outerLayout->addWidget(termination);

    c.adjustSeed = new QPushButton("Adjust Seed...", this);
    c.restore = new QPushButton("Restore Defaults", this);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OfferHelpTopic(buttons->button(QDialogButtonBox::Help), m_context.help, DialogHelpTopic(633));
    buttons->addButton(c.adjustSeed, QDialogButtonBox::ActionRole);
    buttons->addButton(c.restore, QDialogButtonBox::ResetRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(c.outer);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CGeneticSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGeneticSettingsDialog::reject);
    connect(c.adjustSeed, &QPushButton::clicked, this, [this] { OnAdjustSeed(); });
    connect(c.restore, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
    // Only a choice by the user emits activated, so setting the index in ShowSettings does not
    // trigger a partial restore.
    connect(c.algorithm, &QComboBox::activated, this, [this] { OnAlgorithmChange(); });
    // The three optional limits share their handlers. The lambdas copy the widget pointers,
    // because the loop's pair is gone by the time they run.
    for (auto [check, edit] : {std::pair{c.timeCheck, c.time}, std::pair{c.generationsCheck, c.generations},
                               std::pair{c.improvementCheck, c.improvement}}) {
        connect(check, &QCheckBox::clicked, this, [this, check = check, edit = edit] { UpdateCriterion(check, edit); });
        // A limit of 0 in the record means that it is switched off, which is the check box's job;
        // an entry left at 0 or less therefore goes back to 1.
        edit->onLeave = [edit = edit] {
            if (intOf(edit) <= 0)
                edit->SetText("1");
        };
        edit->onStep = [edit = edit](int delta) { edit->SetText(QString::number(std::max(1, intOf(edit) + delta))); };
    }
    c.population->onLeave = [p = c.population] {
        if (valueOf(p) < kMinPopulation)
            p->SetText(QString::number(kMinPopulation));
    };
    c.population->onStep = [p = c.population](int delta) {
        p->SetText(QString::number(std::max(kMinPopulation, intOf(p) + delta)));
    };
    // The negated comparison also catches a NaN, which a plain test for less than 0 would let
    // through. A typed 1.4 becomes 1 and -0.2 becomes 0.
    c.crossover->onLeave = [e = c.crossover] {
        const double value = valueOf(e);
        if (!(value >= 0.0))
            e->SetText("0");
        else if (value > 1.0)
            e->SetText("1");
    };
    // A step up from 0.95 would give 1.05 and is held at 1.
    c.crossover->onStep = [e = c.crossover](int delta) {
        e->SetText(number(std::clamp(valueOf(e) + delta * kCrossoverStep, 0.0, 1.0)));
    };
    // This is an average number of genes and not a probability, so it has a lower bound but no
    // upper one.
    c.mutation->onLeave = [e = c.mutation] {
        if (!(valueOf(e) >= 0.0))
            e->SetText("0");
    };
    // A step down from 0.3 would give -0.2 and is held at 0.
    c.mutation->onStep = [e = c.mutation](int delta) {
        e->SetText(number(std::max(0.0, valueOf(e) + delta * kMutationStep)));
    };
}

void CGeneticSettingsDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

// Portfolio defaults are not locked, since there is no field that could be in use.
bool CGeneticSettingsDialog::IsLocked() const
{
    return m_edit && m_edit->m_inUseBySolutionService;
}

// Runs once, on the first show. The snapshot has to be taken between loading and the restore on
// open.
void CGeneticSettingsDialog::Initialize()
{
    m_initialized = true;
    Controls& c = m_controls;
    c.outer->setTitle(QString("Modify the ") + (m_edit ? "" : "default ") + "settings used for " + purposeText(m_type));
    c.algorithm->clear();
    c.algorithm->addItems({"Generational", "Steady State"});
    if (m_edit)
        LoadFieldSettings();
    else
        LoadStoredDefaults();
    // Taken from the widgets and not from the loaded record, so that what showing a value as text
    // does to it is not counted as a change. A restore on open comes afterwards and therefore does
    // count as one.
    m_snapshot = CollectSettings();
    if (m_restoreOnOpen)
        RestoreDefaults(true, 0);
    // The seed button stays enabled, since OnAdjustSeed opens its dialog read-only for a locked
    // field.
    if (IsLocked()) {
        for (QWidget* w : std::initializer_list<QWidget*>{c.algorithm, c.population, c.crossover, c.mutation, c.time,
                                                          c.generations, c.improvement, c.timeCheck, c.generationsCheck,
                                                          c.improvementCheck, c.restore})
            w->setEnabled(false);
    }
}

// Training settings belong to the field itself, the other types to its current output. Returns
// null without a field edit or a current output, so callers test the result.
CUDBFieldGeneticData* CGeneticSettingsDialog::FieldRecord() const
{
    if (!m_edit)
        return nullptr;
    if (m_type == CUDBFieldGeneticData::kTypeTraining)
        return &m_edit->m_trainingGenetic;
    CFieldOutputEdit* output = m_edit->GetCurrentOutput();
    return output ? &output->m_genetic : nullptr;
}

// Needs a field edit: m_edit is used without a test here.
std::uint32_t CGeneticSettingsDialog::FieldFlags() const
{
    return m_type == CUDBFieldGeneticData::kTypeTraining ? m_edit->GetTrainingGeneticFlags(false)
                                                         : m_edit->GetOutputGeneticFlags(false);
}

void CGeneticSettingsDialog::LoadFieldSettings()
{
    // A field that follows the defaults shows the stored defaults instead of its own record.
    if (FieldFlags() & kUseDefaults) {
        LoadStoredDefaults();
        return;
    }
    // Without a record of its own, the field is shown as a newly constructed one.
    CUDBFieldGeneticData record;
    if (const CUDBFieldGeneticData* own = FieldRecord())
        record.CopyFrom(*own);
    ShowSettings(record, true);
    m_seed = record.m_seed;
}

// The brief defaults are read under the key -1 and the normal ones under 0. The result is empty
// without an open portfolio or when no row was read.
std::optional<CUDBFieldGeneticData> CGeneticSettingsDialog::ReadDefaultsRow()
{
    CUDBDatabase* db = m_hold->get();
    if (!db)
        return std::nullopt;
    std::optional<CUDBFieldGeneticData> found;
    foundation::Guarded([&] { found = db->ReadGeneticRow(m_brief ? -1 : 0, m_type); });
    return found;
}

// Needs no portfolio: the values follow from the type and m_brief alone.
CUDBFieldGeneticData CGeneticSettingsDialog::ComputedDefaults() const
{
    CUDBFieldGeneticData data;
    data.SetDefaultsFor(m_type, m_brief, false);
    return data;
}

// Without a stored row the form is filled by RestoreDefaults, which also sets the seed.
void CGeneticSettingsDialog::LoadStoredDefaults()
{
    if (const auto row = ReadDefaultsRow()) {
        ShowSettings(*row, true);
        m_seed = row->m_seed;
    } else {
        RestoreDefaults(true, 0);
    }
}

// Fills the whole form, or with wholeForm false just the two generation limits, leaving the other
// entries as the user has them.
void CGeneticSettingsDialog::ShowSettings(const CUDBFieldGeneticData& record, bool wholeForm)
{
    const CUDBFieldGeneticData placeholder = ComputedDefaults();
    Controls& c = m_controls;
    // A limit of 0 clears the box and shows the computed default, ready for when it is ticked; a
    // limit of 30 ticks the box and shows 30.
    auto showCriterion = [this](QCheckBox* check, NumberEntry* edit, std::int32_t value, std::int32_t fallback) {
        check->setChecked(value != 0);
        edit->SetText(QString::number(value != 0 ? value : fallback));
        UpdateCriterion(check, edit);
    };
    if (wholeForm) {
        c.algorithm->setCurrentIndex((record.m_flags & kSteadyState) ? 1 : 0);
        c.population->SetText(QString::number(record.m_populationSize));
        c.mutation->SetText(number(record.m_mutation));
        c.crossover->SetText(number(record.m_crossover));
        showCriterion(c.timeCheck, c.time, record.m_maximumTime, placeholder.m_maximumTime);
    }
    showCriterion(c.generationsCheck, c.generations, record.m_maximumGenerations, placeholder.m_maximumGenerations);
    showCriterion(c.improvementCheck, c.improvement, record.m_improvementGenerations,
                  placeholder.m_improvementGenerations);
    // For a field's training settings the record itself decides which defaults later calls use;
    // otherwise m_brief stays as it was set.
    if (wholeForm && m_edit && m_type == CUDBFieldGeneticData::kTypeTraining)
        m_brief = record.IsSearchTooShort();
}

// A limit can be typed only while it is ticked and the field is not locked.
void CGeneticSettingsDialog::UpdateCriterion(QCheckBox* check, NumberEntry* edit)
{
    edit->setEnabled(check->isChecked() && !IsLocked());
}

// Shows default values without saving them; they are stored only when the dialog is accepted.
void CGeneticSettingsDialog::RestoreDefaults(bool wholeForm, std::uint32_t algorithmBit)
{
    CUDBFieldGeneticData defaults = ComputedDefaults();
    // A field is restored to the portfolio's defaults. When those defaults are themselves being
    // edited, the computed values are used, as reading the stored row would only bring back what
    // is being replaced.
    if (m_edit) {
        if (CUDBDatabase* db = m_hold->get())
            db->LoadGeneticSettings(defaults, 0, m_type, m_brief);
    }
    // A full restore also replaces the seed. After a change of algorithm the seed stays; if the
    // chosen bits differ from those of the defaults, the record takes the chosen flag alone and is
    // computed again.
    if (wholeForm) {
        m_seed = defaults.m_seed;
    } else if ((algorithmBit & kAlgorithmBits) != (defaults.m_flags & kAlgorithmBits)) {
        defaults.m_flags = algorithmBit;
        defaults.SetDefaultsFor(m_type, m_brief, true);
    }
    ShowSettings(defaults, wholeForm);
}

void CGeneticSettingsDialog::OnRestoreDefaults()
{
    // Only a field's training settings ask which defaults to load; other cases keep the present
    // m_brief. Cancel returns before m_brief or the form is touched.
    if (m_edit && m_type == CUDBFieldGeneticData::kTypeTraining) {
        const DialogServices::Answer answer =
            m_context.dialogs->Ask(this, "Load Brief Defaults?",
                                   "You have selected to set these settings to their default values.\n\n"
                                   "Would you like to set them to the defaults for brief optimization?",
                                   DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
        if (answer == DialogServices::Answer::Cancel)
            return;
        m_brief = answer == DialogServices::Answer::Yes;
    }
    RestoreDefaults(true, 0);
}

// Changing the algorithm adjusts the two generation limits alone; population, crossover, mutation,
// time and seed keep their values.
void CGeneticSettingsDialog::OnAlgorithmChange()
{
    RestoreDefaults(false, m_controls.algorithm->currentIndex() == 1 ? kSteadyState : 0);
}

// Overwrites just what the dialog can edit, so the record must already hold the rest, including
// the other flags.
void CGeneticSettingsDialog::ReadControls(CUDBFieldGeneticData& record) const
{
    const Controls& c = m_controls;
    if (c.algorithm->currentIndex() > 0)
        record.m_flags |= kSteadyState;
    else
        record.m_flags &= ~kSteadyState;
    record.m_populationSize = static_cast<short>(intOf(c.population));
    record.m_mutation = valueOf(c.mutation);
    record.m_crossover = valueOf(c.crossover);
    // An unticked limit is stored as 0 whatever its entry shows: 30 minutes with the box cleared
    // gives 0.
    record.m_maximumTime = c.timeCheck->isChecked() ? intOf(c.time) : 0;
    record.m_maximumGenerations = c.generationsCheck->isChecked() ? intOf(c.generations) : 0;
    record.m_improvementGenerations = c.improvementCheck->isChecked() ? intOf(c.improvement) : 0;
    record.m_seed = m_seed;
}

// Starts from the existing record, so that values without a widget survive, and then lays the
// widgets over it. Defaults start from the stored row or, without one, from the computed values.
CUDBFieldGeneticData CGeneticSettingsDialog::CollectSettings()
{
    CUDBFieldGeneticData record;
    if (m_edit) {
        if (const CUDBFieldGeneticData* own = FieldRecord())
            record.CopyFrom(*own);
        // Settings stored from the dialog are the field's own: it no longer follows the defaults.
        record.m_flags &= ~kUseDefaults;
    } else if (const auto row = ReadDefaultsRow()) {
        record = *row;
    } else {
        record = ComputedDefaults();
    }
    ReadControls(record);
    return record;
}

// A field's training record is copied and marked as changed in any case, an output's record only
// if it differs. The result has another meaning: it tells whether the settings differ from the
// snapshot.
bool CGeneticSettingsDialog::SaveSettings(const CUDBFieldGeneticData& record)
{
    if (m_edit && m_type == CUDBFieldGeneticData::kTypeTraining) {
        m_edit->m_trainingGenetic.CopyFrom(record);
        m_edit->MarkMinorChange(false);
    } else if (m_edit) {
        CUDBFieldGeneticData* own = FieldRecord();
        if (own && own->AssignIfChanged(record))
            m_edit->MarkMinorChange(false);
    } else if (CUDBDatabase* db = m_hold->get()) {
        // Uses the same keys as ReadDefaultsRow, so the next opening finds this row.
        db->StoreGeneticDefaults(m_brief ? -1 : 0, m_type, record);
    }
    m_settingsChanged = !record.IsEqual(m_snapshot);
    return m_settingsChanged;
}

// Restores and saves without the form being shown. It therefore takes its snapshot from the stored
// records, as the widgets have not been filled.
bool CGeneticSettingsDialog::ResetToDefaults()
{
    m_snapshot.Clear();
    if (m_edit && !(FieldFlags() & kUseDefaults)) {
        if (const CUDBFieldGeneticData* own = FieldRecord())
            m_snapshot.CopyFrom(*own);
    } else {
        const auto row = ReadDefaultsRow();
        // Without a stored row there is nothing to replace or compare with, so nothing is saved
        // and no change is reported.
        if (!row)
            return false;
        m_snapshot = *row;
    }
    CUDBFieldGeneticData defaults = ComputedDefaults();
    // As in RestoreDefaults, a field takes the portfolio's defaults and the portfolio itself the
    // computed ones.
    if (m_edit)
        if (CUDBDatabase* db = m_hold->get())
            db->LoadGeneticSettings(defaults, 0, m_type, m_brief);
    return SaveSettings(defaults);
}

// An accepted seed goes into m_seed only; it reaches the record when this dialog is accepted, and
// differs from the snapshot until then.
void CGeneticSettingsDialog::OnAdjustSeed()
{
    CSeedDialog seed(m_context.dialogs, this, m_context.help);
    seed.m_seed = m_seed;
    seed.m_readOnly = IsLocked();
    if (seed.exec() == QDialog::Accepted)
        m_seed = seed.m_seed;
}

void CGeneticSettingsDialog::accept()
{
    // Must come first, because an entry without a value would be read below as 0.
    if (!CheckNumberEntries(this, m_context.dialogs, windowTitle().toStdString()))
        return;
    const CUDBFieldGeneticData record = CollectSettings();
    // A limit on generations without improvement is not enough by itself: limits of 0 generations,
    // 0 minutes and 50 without improvement are refused, with the text that mentions cross
    // validation.
    if (record.m_maximumGenerations == 0 && record.m_maximumTime == 0) {
        std::string text = "You have not selected any absolute termination criteria.\n\n"
                           "Currently, there are no conditions under which optimization\n";
        text += record.m_improvementGenerations != 0 ? "will stop if cross validation is not actively checked.\n"
                                                     : "will stop. ";
        text += "Please select either Maximum Generations or Maximum Time.";
        m_context.dialogs->Warn(this, "Termination Criteria Required", text);
        return;
    }
    SaveSettings(record);
    QDialog::accept();
}

// Asks only if the form differs from the snapshot; declining to discard keeps the dialog open with
// its entries.
void CGeneticSettingsDialog::reject()
{
    if (!CollectSettings().IsEqual(m_snapshot) && !ConfirmDiscardChanges(*m_context.dialogs, this))
        return;
    QDialog::reject();
}

bool GeneticSettingsLink::Open(CFieldEdit* edit, const OptimisationContext& context, QWidget* parent,
                               const std::function<int(QDialog&)>& run)
{
    CGeneticSettingsDialog genetic(type, edit, context, parent, restorePending);
    // Has to be set before the dialog runs, since its first show already loads the defaults that
    // m_brief selects.
    genetic.m_brief = brief;
    run(genetic);
    // Opening uses up the pending restore, even if the dialog is then cancelled.
    restorePending = false;
    return genetic.SettingsChanged();
}

// Only records the answer; the restore is done later by Open or ApplyPendingRestore. Cancel leaves
// an earlier pending restore as it was, while an answer without the genetic settings clears it.
bool GeneticSettingsLink::AskRestore(const OptimisationContext& context, QWidget* parent)
{
    const RestoreGeneticAnswer answer = AskRestoreGeneticDefaults(*context.dialogs, parent);
    if (answer == RestoreGeneticAnswer::Cancel)
        return false;
    restorePending = answer == RestoreGeneticAnswer::WithGenetic;
    return true;
}

// Carries out a pending restore when the dialog was not opened in the meantime. The temporary
// dialog is never shown, and restorePending stays set.
bool GeneticSettingsLink::ApplyPendingRestore(CFieldEdit* edit, const OptimisationContext& context,
                                              QWidget* parent) const
{
    if (!restorePending)
        return false;
    CGeneticSettingsDialog genetic(type, edit, context, parent, false);
    genetic.m_brief = brief;
    return genetic.ResetToDefaults();
}

} // namespace dialogs
