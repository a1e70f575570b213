/*
 * Edits the date range, the fitness choice and the kinds of values used for signal optimisation,
 * for one field edit or, without one, for a stored row of flags. The constructor copies the edit's
 * settings into m_opened, the first show fills the controls through Initialize and LoadControls,
 * and accept() writes them out. The nested range and genetic dialogs work on the edit directly,
 * before OK, so reject() has to put the m_opened copy back. The date range itself lives in the
 * CDateRangeHandler base, whose selected dates SaveRange turns into the edit's dates.
 */
#include "dialogs/optimisation/genetic/OptimizationSignalDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/DefaultOptimizationRanges.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/optimisation/OptimisationContext.h"
#include "dialogs/optimisation/OptimizationDefaultRangeDialog.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"
#include "dialogs/optimisation/genetic/StoredGeneticRows.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

using foundation::DateTime;

const std::string kTag = "OSigD";
constexpr short kType = CUDBFieldGeneticData::kTypeSignal;
constexpr std::uint32_t kOriginCommittee = 0x400;
constexpr std::uint32_t kOriginFixedOnSeries = 0x200000;

} // namespace

COptimizationSignalDialog::COptimizationSignalDialog(CFieldEdit* edit, const OptimisationContext& context,
                                                     QWidget* parent)
    : QDialog(parent), CDateRangeHandler(kDateRangePresetMode),
      m_runDialog([](QDialog& dialog) { return dialog.exec(); }), m_edit(edit), m_context(context),
      m_hold(std::make_unique<database::PortfolioHold>(context.pool, context.given, kTag))
{
    setWindowTitle("Signal Optimization Settings");
    SetDialogServices(context.dialogs);
    // Has to run before the layouts are built, because it creates the preset combo box that
    // rangeLayout takes over below.
    CreateControls(this);
    Widgets& c = m_widgets;
    auto* outer = new QGroupBox("Modify the settings used for entry/exit systems and committees.", this);
    auto* range = new QGroupBox("Date range to use for optimization and validation.", outer);
    c.adjustRange = new QPushButton("Adjust Range...", range);
    c.adjustDefaults = new QPushButton("Adjust Default Date Ranges...", range);
    auto* rangeLayout = new QVBoxLayout(range);
    rangeLayout->addWidget(GetControls().presetCombo);
    rangeLayout->addWidget(c.adjustRange);
    rangeLayout->addWidget(c.adjustDefaults);
    auto* fitness = new QGroupBox("Optimization ranges to use for fitness evaluation.", outer);
    c.fitness = new QComboBox(fitness);
    (new QVBoxLayout(fitness))->addWidget(c.fitness);
    c.values = new QGroupBox("Values to optimize.", outer);
    c.inputValues = new QCheckBox("Input Values / Committee Votes", c.values);
    c.styleSettings = new QCheckBox("Trading Style Settings", c.values);
    auto* valuesLayout = new QVBoxLayout(c.values);
    valuesLayout->addWidget(c.inputValues);
    valuesLayout->addWidget(c.styleSettings);
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->addWidget(range);
    outerLayout->addWidget(fitness);
    outerLayout->addWidget(c.values);
    auto* buttons = MakeGeneticButtonRow(
        *this, c.genetic, c.restore, [this] { OnGeneticSettings(); }, [this] { OnRestoreDefaults(); }, m_context.help,
        DialogHelpTopic(635));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);
    layout->addWidget(buttons);
    connect(c.adjustDefaults, &QPushButton::clicked, this, [this] { OnAdjustDefaultRanges(); });
    connect(c.adjustRange, &QPushButton::clicked, this, [this] { OnAdjustRange(); });
    // Connected to clicked, which Qt emits for the user's clicks but not for setChecked, so
    // LoadControls can set the box without raising the question in OnTradingStyleCheck.
    connect(c.styleSettings, &QCheckBox::clicked, this, [this] { OnTradingStyleCheck(); });
    // The copy is taken here, before a nested dialog can write to the edit. The change marks are
    // part of it, so that a cancelled dialog leaves no trace of a change. The last two entries,
    // hasOutput and the genetic settings, are filled below when there is a current output.
    if (m_edit)
        m_opened = {m_edit->m_optimizationStart,
                    m_edit->m_optimizationEnd,
                    m_edit->m_crossValidationPercent,
                    m_edit->m_testingPercent,
                    m_edit->m_optimizationFlags,
                    m_edit->m_changeLevel,
                    m_edit->m_settingsChanged,
                    m_edit->m_trainingSettingsChanged,
                    false,
                    {}};
    if (m_edit)
        if (const CFieldOutputEdit* output = m_edit->GetCurrentOutput()) {
            m_opened.hasOutput = true;
            m_opened.genetic.CopyFrom(output->m_genetic);
        }
}

COptimizationSignalDialog::~COptimizationSignalDialog() = default;

void COptimizationSignalDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

// Needs a field edit; Initialize calls it only when there is one. Postprocessing must be on and
// the edit not in use by the solution service.
bool COptimizationSignalDialog::FieldControlsEnabled() const
{
    if (!m_edit->m_postProcessingOn || m_edit->m_inUseBySolutionService)
        return false;
    const CFieldOutputEdit* output = m_edit->GetCurrentOutput();
    // The origin flag locks the controls only together with a nonzero data ID; an edit without a
    // current output is not locked by this test.
    return !(output && (output->m_originFlags & kOriginFixedOnSeries) && m_edit->m_dataID != 0);
}

void COptimizationSignalDialog::Initialize()
{
    m_initialized = true;
    Widgets& c = m_widgets;
    for (int item = 0; item < kFitnessRangeItems; ++item)
        c.fitness->addItem(FitnessRangeText(item));
    if (m_edit) {
        c.adjustDefaults->hide();
        const bool enabled = FieldControlsEnabled();
        // The "Adjust Range..." button is left out on purpose of this list's effect: it stays
        // usable, and OnAdjustRange opens its dialog read-only when postprocessing is off.
        for (QWidget* w :
             std::initializer_list<QWidget*>{GetControls().presetCombo, c.restore, c.genetic, c.fitness, c.inputValues})
            w->setEnabled(enabled);
        // The style box needs a custom trading style as well, since it is enabled only when both
        // conditions hold.
        c.styleSettings->setEnabled(enabled && m_edit->HasCustomTradingStyle());
        const CFieldOutputEdit* output = m_edit->GetCurrentOutput();
        c.inputValues->setText(output && (output->m_originFlags & kOriginCommittee) ? "Committee Votes"
                                                                                    : "Input Values");
    } else {
        GetControls().presetCombo->hide();
        c.adjustRange->hide();
        c.values->hide();
    }
    LoadControls(false);
}

// Fills the controls and writes nothing to the edit, so a restore can still be cancelled. With an
// edit, the range comes from the edit itself or, on restore, from the stored default range.
// Without an edit the range controls are hidden, and only the fitness choice is set.
void COptimizationSignalDialog::LoadControls(bool restore)
{
    CUDBDatabase* db = m_hold->get();
    if (m_edit && !restore) {
        SetAvailableRange(m_edit->GetFirstCommonInputDate(db), m_edit->GetDataLastDate(db));
        // An edit with no data ID but a group ID takes its dates from a group. Only the merged
        // last date is used: when it differs from the edit's own last data date, the ending date
        // is shown.
        if (m_edit->m_dataID == 0 && m_edit->m_groupID != 0 && db) {
            DateTime first = DateTime(0.0), last = DateTime(0.0);
            std::int32_t period = 0;
            foundation::Guarded([&] { db->MergeGroupDateRange(m_edit->m_groupID, first, last, period, 0x20); });
            if (last != m_edit->GetDataLastDate(db))
                m_showEndingDate = true;
        }
        SetSelectedRange(m_edit->m_optimizationStart, m_edit->m_optimizationEnd);
        m_dataPeriodicity = m_edit->GetDataPeriodicity();
        InitControls(this, m_edit->m_dataID, m_edit->m_groupID);
    } else if (m_edit) {
        // The stored default range is moved to end at the field's last data date, as a new field
        // receives it.
        const DateTime first = m_edit->GetFirstCommonInputDate(db);
        const DateTime last = m_edit->GetDataLastDate(db);
        // Stays false without a database or without a row for this periodicity, and the edit's own
        // default start is then used instead.
        bool found = false;
        if (db)
            foundation::Guarded([&] {
                using Ranges = database::DefaultOptimizationRanges;
                if (const auto row = Ranges::Load(*db, database::kDefaultRangeSignal, m_edit->GetDataPeriodicity())) {
                    SetSelectedRange(Ranges::MovedStart(*row, first, last), last);
                    found = true;
                }
            });
        // The restore path does not call SetAvailableRange again; it goes on with the range that
        // the first load, from Initialize, gave the handler.
        if (!found)
            SetSelectedRange(m_edit->GetDefaultOptimizationStart(db), m_lastAvailable);
        EnableControls();
    }
    const std::uint32_t flags = GetSignalGeneticFlags(restore);
    m_widgets.fitness->setCurrentIndex(FitnessRangeItem(flags));
    if (m_edit) {
        m_widgets.inputValues->setChecked((flags & kOptimiseValues) != 0);
        m_widgets.styleSettings->setChecked((flags & kOptimiseStyle) != 0);
    }
}

// Returns the row's word as stored, so kUseDefaults can still be set in it; GetSignalGeneticFlags
// resolves that bit for its callers.
std::uint32_t COptimizationSignalDialog::ReadStoredFlags(std::uint32_t fallback)
{
    std::uint32_t flags = fallback;
    if (const auto row = ReadStoredGeneticRow(m_hold->get(), 0, kType))
        flags = row->flags;
    return flags;
}

// An edit's own flags are used unless restoring. The stored row serves an edit being restored and
// the stored defaults being shown, and kDefaultFlags serves the stored defaults being restored.
// Whatever the source, a word with kUseDefaults becomes kDefaultFlags, so an edit with that bit
// gets kDefaultFlags without a look at the stored row.
std::uint32_t COptimizationSignalDialog::GetSignalGeneticFlags(bool restore)
{
    std::uint32_t flags = kDefaultFlags;
    if (m_edit && !restore)
        flags = m_edit->GetOutputGeneticFlags(false);
    else if (m_edit || !restore)
        flags = ReadStoredFlags(kDefaultFlags);
    return (flags & CGeneticSettingsDialog::kUseDefaults) ? kDefaultFlags : flags;
}

std::uint32_t COptimizationSignalDialog::CollectGeneticFlags()
{
    // Bits without a control here are carried over from the word in force. Without an edit that
    // includes the two value bits, because their boxes are hidden and were never loaded.
    std::uint32_t flags = GetSignalGeneticFlags(false) & ~kFitnessRangeBits;
    flags |= FitnessRangeBits(m_widgets.fitness->currentIndex());
    if (m_edit) {
        flags = m_widgets.inputValues->isChecked() ? (flags | kOptimiseValues) : (flags & ~kOptimiseValues);
        flags = m_widgets.styleSettings->isChecked() ? (flags | kOptimiseStyle) : (flags & ~kOptimiseStyle);
    }
    return flags;
}

// Needs a field edit. A side of the range that is not tied to a date is written as DateTime(0.0),
// and reject() builds its dates by the same rule so that the two can be compared.
void COptimizationSignalDialog::SaveRange()
{
    m_edit->SetOptimizationStartDate(m_startFromDate ? m_selectedStart : DateTime(0.0));
    m_edit->SetOptimizationEndDate(m_endAtDate ? m_selectedEnd : DateTime(0.0));
}

void COptimizationSignalDialog::accept()
{
    Widgets& c = m_widgets;
    // Checked before the first write, so a refused OK leaves the edit as it was and the dialog
    // open. The stored defaults skip the check because their value boxes are hidden.
    if (m_edit && !c.inputValues->isChecked() && !c.styleSettings->isChecked()) {
        m_context.dialogs->Warn(this, "Select Values To Optimize",
                                "At least one type of value must be selected for optimization.");
        return;
    }
    const std::uint32_t flags = CollectGeneticFlags();
    if (m_edit) {
        SaveRange();
        CFieldOutputEdit* output = m_edit->GetCurrentOutput();
        if (output && output->m_genetic.m_flags != flags) {
            output->m_genetic.m_flags = flags;
            m_edit->MarkMinorChange(false);
        }
        // The user may have cleared the box after agreeing to optimise the positions, so the
        // pending request counts only while the box is still ticked.
        if (m_stylePositionsPending && c.styleSettings->isChecked())
            OptimisePositionTypes(*m_edit);
    } else {
        StoreGeneticRowFlags(m_hold->get(), 0, kType, flags);
    }
    m_genetic.ApplyPendingRestore(m_edit, m_context, this);
    QDialog::accept();
}

void COptimizationSignalDialog::reject()
{
    bool changed = m_genetic.restorePending || m_stylePositionsPending;
    if (m_edit) {
        const DateTime start = m_startFromDate ? m_selectedStart : DateTime(0.0);
        const DateTime end = m_endAtDate ? m_selectedEnd : DateTime(0.0);
        changed = changed || start != m_edit->m_optimizationStart || end != m_edit->m_optimizationEnd ||
                  CollectGeneticFlags() != m_edit->GetOutputGeneticFlags(false);
        // Finds what the nested genetic dialog has written into the output since the constructor
        // made its copy.
        if (const CFieldOutputEdit* output = m_edit->GetCurrentOutput(); output && m_opened.hasOutput)
            changed = changed || !output->m_genetic.IsEqual(m_opened.genetic);
    } else {
        // Without a stored row the dialog showed the flags it falls back to.
        changed = changed || CollectGeneticFlags() != ReadStoredFlags(kDefaultFlags);
    }
    // When the user chooses to stay, nothing has been undone yet and editing goes on.
    if (changed && !ConfirmDiscardChanges(*m_context.dialogs, this))
        return;
    if (m_edit) {
        // What "Adjust Range..." wrote into the field edit is taken back.
        m_edit->m_optimizationStart = m_opened.start;
        m_edit->m_optimizationEnd = m_opened.end;
        m_edit->m_crossValidationPercent = m_opened.crossValidation;
        m_edit->m_testingPercent = m_opened.testing;
        m_edit->m_optimizationFlags = m_opened.optimizationFlags;
        // The copy holds no sample count, so this is reset to 0 rather than put back.
        m_edit->m_rangeSampleCount = 0;
        m_edit->m_changeLevel = m_opened.changeLevel;
        m_edit->m_settingsChanged = m_opened.settingsChanged;
        m_edit->m_trainingSettingsChanged = m_opened.trainingSettingsChanged;
        // What the nested genetic dialog wrote goes back with the change marks.
        if (CFieldOutputEdit* output = m_edit->GetCurrentOutput(); output && m_opened.hasOutput)
            output->m_genetic.CopyFrom(m_opened.genetic);
    }
    QDialog::reject();
}

// The result is ignored and nothing is reloaded, since this dialog shows no date range while it
// edits the stored defaults.
void COptimizationSignalDialog::OnAdjustDefaultRanges()
{
    if (m_edit)
        return;
    COptimizationDefaultRangeDialog ranges(database::kDefaultRangeSignal, m_context, this);
    m_runDialog(ranges);
}

void COptimizationSignalDialog::OnAdjustRange()
{
    if (!m_edit)
        return;
    // The range dialog works on the edit, so the dates picked here must be in it first. The edit
    // therefore changes before OK, which is why reject() restores it.
    SaveRange();
    COptimizationRangeDialog range(*m_edit, m_context, this);
    range.RangeReadOnly = !m_edit->m_postProcessingOn;
    m_runDialog(range);
    // Read back however the range dialog ended, to keep this dialog's selection equal to the
    // edit's dates.
    SetSelectedRange(m_edit->m_optimizationStart, m_edit->m_optimizationEnd);
    EnableControls();
}

void COptimizationSignalDialog::OnGeneticSettings()
{
    m_genetic.Open(m_edit, m_context, this, m_runDialog);
}

void COptimizationSignalDialog::OnRestoreDefaults()
{
    if (!m_genetic.AskRestore(m_context, this))
        return;
    LoadControls(true);
}

// The question is asked only when the box has just been ticked. Once set, the request is not
// withdrawn by clearing the box: accept() tests the box again, and reject() counts the request as
// a change.
void COptimizationSignalDialog::OnTradingStyleCheck()
{
    if (m_edit && m_widgets.styleSettings->isChecked() &&
        StyleNeedsPositionOptimisation(*m_edit, *m_context.dialogs, this))
        m_stylePositionsPending = true;
}

} // namespace dialogs
