/*
 * Edits one word of postprocessing flags through a combo box and a check box, for a field edit's
 * current output or for a stored row. GetPostprocessingFlags works out the word in force,
 * ShowFlags puts it on the controls at the first show, and CollectFlags builds the new word from
 * them. accept() and reject() compare the two to detect a change. The nested genetic settings go
 * through m_genetic, which can also carry a restore that waits for OK.
 */
#include "dialogs/optimisation/genetic/OptimizationPostprocDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/optimisation/OptimisationContext.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"
#include "dialogs/optimisation/genetic/StoredGeneticRows.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

const std::string kTag = "OPostD";
constexpr std::uint32_t kAllData = 0x1000;
// Collecting drops all bits above these 13, kUseDefaults (0x10000000) among them, so a word saved
// from here is always explicit.
constexpr std::uint32_t kStoredBits = 0x1FFF;
constexpr std::uint32_t kKindBits = 0xF00;
constexpr std::uint32_t kDefaultKind = 0x800;
constexpr short kType = CUDBFieldGeneticData::kTypePostprocessing;

} // namespace

COptimizationPostprocDialog::COptimizationPostprocDialog(CFieldEdit* edit, const OptimisationContext& context,
                                                         QWidget* parent)
    : QDialog(parent), m_runDialog([](QDialog& dialog) { return dialog.exec(); }), m_edit(edit), m_context(context),
      m_hold(std::make_unique<database::PortfolioHold>(context.pool, context.given, kTag))
{
    setWindowTitle("Postprocessing Optimization Settings");
    Controls& c = m_controls;
    auto* fitnessGroup = new QGroupBox("Optimization ranges to use for fitness evaluation.", this);
    c.fitness = new QComboBox(fitnessGroup);
    (new QVBoxLayout(fitnessGroup))->addWidget(c.fitness);
    auto* compatibility = new QGroupBox("Compatability with previous versions.", this);
    c.allData = new QCheckBox("Initialize starting values based on all available data.", compatibility);
    (new QVBoxLayout(compatibility))->addWidget(c.allData);
    auto* buttons = MakeGeneticButtonRow(
        *this, c.genetic, c.restore, [this] { OnGeneticSettings(); }, [this] { OnRestoreDefaults(); }, m_context.help,
        DialogHelpTopic(636));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fitnessGroup);
    layout->addWidget(compatibility);
    layout->addWidget(buttons);
}

// Defined here because the header only forward-declares PortfolioHold, and unique_ptr needs the
// complete type to delete it.
COptimizationPostprocDialog::~COptimizationPostprocDialog() = default;

void COptimizationPostprocDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized) {
        m_initialized = true;
        // The items must exist before ShowFlags runs, since setCurrentIndex on an empty combo box
        // selects nothing.
        for (int item = 0; item < kFitnessRangeItems; ++item)
            m_controls.fitness->addItem(FitnessRangeText(item));
        ShowFlags(false);
        if (m_edit && m_edit->m_inUseBySolutionService)
            for (QWidget* w :
                 std::initializer_list<QWidget*>{m_controls.fitness, m_controls.allData, m_controls.restore})
                w->setEnabled(false);
    }
    QDialog::showEvent(event);
}

// The edit's flags win unless they carry kUseDefaults; then the stored row decides, and
// kDefaultFlags steps in when there is no row or the row carries that bit too. Restoring skips the
// edit's flags: an edit goes back to the stored row, the stored defaults go back to kDefaultFlags.
std::uint32_t COptimizationPostprocDialog::GetPostprocessingFlags(bool restoring)
{
    std::uint32_t flags = CGeneticSettingsDialog::kUseDefaults;
    if (m_edit && !restoring)
        flags = m_edit->GetOutputGeneticFlags(false);
    if (!(flags & CGeneticSettingsDialog::kUseDefaults))
        return flags;
    CUDBDatabase* db = m_hold->get();
    if (!(restoring && !m_edit))
        if (const auto row = ReadStoredGeneticRow(db, 0, kType))
            flags = row->flags;
    return (flags & CGeneticSettingsDialog::kUseDefaults) ? kDefaultFlags : flags;
}

void COptimizationPostprocDialog::ShowFlags(bool restoring)
{
    const std::uint32_t flags = GetPostprocessingFlags(restoring);
    m_controls.fitness->setCurrentIndex(FitnessRangeItem(flags));
    m_controls.allData->setChecked((flags & kAllData) != 0);
}

// Starts from the word in force so that bits without a control survive, within kStoredBits. From
// 0x80B, ticking the box with the fitness bits unchanged gives 0x180B.
std::uint32_t COptimizationPostprocDialog::CollectFlags()
{
    std::uint32_t flags = GetPostprocessingFlags(false) & ~(kFitnessRangeBits | kAllData);
    flags |= FitnessRangeBits(m_controls.fitness->currentIndex());
    if (m_controls.allData->isChecked())
        flags |= kAllData;
    flags &= kStoredBits;
    if (!(flags & kKindBits))
        flags |= kDefaultKind;
    return flags;
}

void COptimizationPostprocDialog::OnGeneticSettings()
{
    if (m_genetic.Open(m_edit, m_context, this, m_runDialog))
        m_settingsChanged = true;
}

void COptimizationPostprocDialog::OnRestoreDefaults()
{
    if (!m_genetic.AskRestore(m_context, this))
        return;
    ShowFlags(true);
}

void COptimizationPostprocDialog::accept()
{
    // Collected and compared before anything is written, because GetPostprocessingFlags(false)
    // reads back what is stored below.
    const std::uint32_t flags = CollectFlags();
    if (flags != GetPostprocessingFlags(false))
        m_settingsChanged = true;
    if (m_edit) {
        CFieldOutputEdit* output = m_edit->GetCurrentOutput();
        // This tests the raw word, not the one in force: a word with kUseDefaults always differs
        // from the collected flags, so OK makes it explicit even when the user touched nothing.
        if (output && output->m_genetic.m_flags != flags) {
            output->m_genetic.m_flags = flags;
            m_edit->MarkMinorChange(false);
        }
    } else {
        StoreGeneticRowFlags(m_hold->get(), 0, kType, flags);
    }
    if (m_genetic.ApplyPendingRestore(m_edit, m_context, this))
        m_settingsChanged = true;
    QDialog::accept();
}

void COptimizationPostprocDialog::reject()
{
    const bool changed = CollectFlags() != GetPostprocessingFlags(false) || m_genetic.restorePending;
    if (changed && !ConfirmDiscardChanges(*m_context.dialogs, this))
        return;
    QDialog::reject();
}

} // namespace dialogs
