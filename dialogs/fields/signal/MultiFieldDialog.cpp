/*
 * Applies one set of optimisation settings to many fields in a single run. The constructor filters
 * the selection and loads the first accepted field as a template, whose values fill the controls;
 * the range dialog edits that template too. On OK, accept validates the choices, and ApplyToFields
 * loads, changes and saves the fields one after another, reusing the template object as its work
 * space. Fields that fail to load or save are reported and do not stop the others. Run it through
 * DoModal, since OnInitDialog fills the lists and refuses to go on without a template.
 */
#include "dialogs/fields/signal/MultiFieldDialog.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/daterange/PortfolioDateRangeStorage.h"
#include "dialogs/common/widgets/StyleComboList.h"
#include "dialogs/fields/signal/SignalContexts.h"
#include "dialogs/optimisation/OptimisationContext.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"
#include "dialogs/trading/TradeSelectionDialog.h"
#include "engine/functions/OptimizableFunction.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr const char* kTag = "MFD";
// Genetic flags outside these bits are dropped before they are written to the fields.
constexpr std::uint32_t kDistributionMask = 0x1FFF;
// At least one of these bits has to be set in the flags that are applied; GetDistributionFlags
// adds kGeneticConstants if none is.
constexpr std::uint32_t kSetBits = 0xF00;
// The low four bits of m_optimizationFlags hold the order of the training, validation and test
// sets; the other bits have to survive a change of order.
constexpr std::int32_t kOrderMask = 0xF;

// A field needs inputs and at least one of the three listed origins; inputs alone do not qualify
// it.
bool Qualifies(std::uint32_t origin)
{
    return (origin & kOriginHasInputs) && (origin & (kOriginPrediction | kOriginEntryExit | kOriginCommittee));
}

} // namespace

CMultiFieldDialog::CMultiFieldDialog(const CIDList& selected, const FieldContext& context, QWidget* parent)
    : QDialog(parent), CDateRangeHandler(kDateRangePresetMode), m_context(context),
      m_hold(std::make_unique<database::PortfolioHold>(context.pool, context.given, kTag)),
      m_storage(std::make_unique<PortfolioDateRangeStorage>(context.pool, context.given))
{
    setWindowTitle("Modify Multiple Fields");
    SetDialogServices(context.dialogs);
    // The handler gets a plain pointer, while the dialog keeps ownership of the storage.
    SetStorage(m_storage.get());
    CreateControls(this);
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Select the settings to modify for the selected fields.", this);
    auto* grid = new QGridLayout(frame);
    m_styleBox = new QCheckBox("Modify trading style to use for optimization.", frame);
    m_style = new QComboBox(frame);
    m_editStyles = new QPushButton("Edit Styles...", frame);
    m_rangeBox = new QCheckBox("Modify date range to use for optimization and validation.", frame);
    m_adjust = new QPushButton("Adjust Range...", frame);
    m_distributionBox = new QCheckBox("Modify date range distribution for optimization and validation.", frame);
    m_distribution = new QLineEdit(frame);
    m_distribution->setReadOnly(true);
    m_fitnessBox = new QCheckBox("Modify optimization ranges to use for fitness evaluation.", frame);
    m_fitness = new QComboBox(frame);
    auto* actionGroup = new QGroupBox("Action to take after optimization settings are modified.", frame);
    auto* actionLayout = new QVBoxLayout(actionGroup);
    m_action = new QComboBox(actionGroup);
    m_resize = new QCheckBox("Update prediction weights if number of samples changes.", actionGroup);
    actionLayout->addWidget(m_action);
    actionLayout->addWidget(m_resize);
    grid->addWidget(m_styleBox, 0, 0, 1, 2);
    grid->addWidget(m_style, 1, 0);
    grid->addWidget(m_editStyles, 1, 1);
    grid->addWidget(m_rangeBox, 2, 0, 1, 2);
    grid->addWidget(GetControls().presetCombo, 3, 0);
    grid->addWidget(m_adjust, 3, 1);
    grid->addWidget(m_distributionBox, 4, 0, 1, 2);
    grid->addWidget(m_distribution, 5, 0, 1, 2);
    grid->addWidget(m_fitnessBox, 6, 0, 1, 2);
    grid->addWidget(m_fitness, 7, 0, 1, 2);
    grid->addWidget(actionGroup, 8, 0, 1, 2);
    layout->addWidget(frame);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_editStyles, &QPushButton::clicked, this, [this] { OnEditStyles(); });
    connect(m_adjust, &QPushButton::clicked, this, [this] { OnAdjustRange(); });
    // Uses clicked, which Qt emits for user actions but not for setChecked; code that ticks a box
    // itself has to call UpdateControlStates.
    for (QCheckBox* box : {m_styleBox, m_rangeBox, m_fitnessBox, m_distributionBox})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateControlStates(); });

    // Without a database the id list and the template stay empty, and OnInitDialog then refuses to
    // open the dialog.
    CUDBDatabase* db = m_hold->get();
    if (!db)
        return;
    foundation::GuardedAll([&] {
        for (const long id : selected) {
            CUDBFieldTypeInfo info;
            long dataId = 0, groupId = 0;
            const std::string name = db->GetFieldNameAndTypeInfo(id, info, &dataId, &groupId);
            if (name.empty() || !Qualifies(info.originFlags))
                continue;
            // Leaves out fields with this origin bit whose series is a service series. The series
            // flags are read only if the field has a series id.
            if ((info.originFlags & kOriginBit1000000) && dataId != 0 &&
                (db->GetSeriesFlags(dataId) & database::SeriesRow::kFlagServiceSeries))
                continue;
            // The first accepted field decides the series or group that later selects the style
            // list and labels the save task.
            if (m_ids.empty()) {
                m_dataId = dataId;
                m_groupId = groupId;
            }
            // Ids and names are filled in step, because ApplyToFields uses one index for both when
            // it reports a skipped field.
            m_ids.push_back(id);
            m_names.push_back(name);
        }
    });
    if (!m_ids.empty()) {
        m_template = std::make_unique<CFieldEdit>();
        // A template that did not load is discarded, so a null m_template is the single sign that
        // there is nothing to edit.
        if (!m_template->Load(db, m_ids.front(), 0, 0, 0))
            m_template.reset();
    }
}

CMultiFieldDialog::~CMultiFieldDialog() = default;

// The initialisation can refuse; the caller then gets Rejected and the dialog is not shown.
int CMultiFieldDialog::DoModal()
{
    if (!OnInitDialog())
        return QDialog::Rejected;
    return m_context.RunModal(*this);
}

bool CMultiFieldDialog::OnInitDialog()
{
    if (!m_template) {
        m_context.Dialogs().Warn(parentWidget(), "No Selected Fields Can Be Modified",
                                 "None of the selected fields contain settings that can be modified across multiple "
                                 "fields.");
        return false;
    }
    m_action->clear();
    // The item order has to match the action constants, since ApplyToFields compares the combo
    // index with them.
    m_action->addItems({"Reoptimize predictions, reoptimize signals", "Retrain predictions, reoptimize signals",
                        "Reoptimize predicted signal postprocessing", "Do not retrain or reoptimize at this time."});
    m_action->setCurrentIndex(kReoptimizeAll);
    m_resize->setChecked(true);
    m_fitness->clear();
    // The item index is the key that FitnessRangeBits later turns back into flags, so the items
    // have to stay in this order.
    for (int item = 0; item < kFitnessRangeItems; ++item)
        m_fitness->addItem(FitnessRangeText(item));
    // Runs before InitSettings, which selects the template's fitness entry and fills the style
    // list; both need the items and check boxes to be ready.
    UpdateControlStates();
    InitSettings();
    return true;
}

// Copies the template's settings into the controls. The available range, the selected range and
// the periodicity are all set before InitControls is called.
void CMultiFieldDialog::InitSettings()
{
    CUDBDatabase* db = m_hold->get();
    if (m_template) {
        SetAvailableRange(m_template->GetFirstCommonInputDate(db), m_template->GetDataLastDate(db));
        // For a field that belongs to a group and has no series of its own, the last date merged
        // over the group is compared with the template's; if they differ, the ending date is
        // shown.
        if (m_template->m_dataID == 0 && m_template->m_groupID != 0 && db) {
            foundation::DateTime first(0.0), last(0.0);
            std::int32_t period = 0;
            foundation::Guarded([&] {
                db->MergeGroupDateRange(m_template->m_groupID, first, last, period, CUDBDatabase::kMergeLatestLast);
            });
            if (!(last == m_template->GetDataLastDate(db)))
                m_showEndingDate = true;
        }
        SetSelectedRange(m_template->m_optimizationStart, m_template->m_optimizationEnd);
        m_dataPeriodicity = m_template->GetDataPeriodicity();
        InitControls(this, m_template->m_dataID, m_template->m_groupID);
        UpdateDistributionText();
    }
    const CUDBTradingStyleData* style = m_template ? m_template->GetTradingStyle() : nullptr;
    // An id of 0 stands for no style to preselect.
    FillStyleList(style ? style->m_tradingStyleId : 0);
    m_fitness->setCurrentIndex(FitnessRangeItem(GetTemplateGeneticFlags()));
}

// Replaces flags marked kUseDefaults with the actual default flags, so that callers can change
// single bits of the result.
std::uint32_t CMultiFieldDialog::GetTemplateGeneticFlags()
{
    if (!m_template)
        return kGeneticDefaultFlags;
    const std::uint32_t flags = m_template->GetOutputGeneticFlags(false);
    return (flags & CGeneticSettingsDialog::kUseDefaults) ? kGeneticDefaultFlags : flags;
}

// Starts from the template's flags and swaps in the fitness bits of the chosen item, or leaves
// them clear if nothing is chosen. If that gives 0x2300, the mask leaves 0x0300, which has a set
// bit, and nothing is added; 0x2005 becomes 0x0005, has none, and gets kGeneticConstants.
std::uint32_t CMultiFieldDialog::GetDistributionFlags()
{
    std::uint32_t flags = GetTemplateGeneticFlags() & ~kFitnessRangeBits;
    if (m_fitness->currentIndex() >= 0)
        flags |= FitnessRangeBits(m_fitness->currentIndex()) & kFitnessRangeBits;
    flags &= kDistributionMask;
    if (!(flags & kSetBits))
        flags |= kGeneticConstants;
    return flags;
}

// Refills the combo for the market type of the first field. The group id is passed only if there
// is no series id, so the series takes precedence.
void CMultiFieldDialog::FillStyleList(long styleId)
{
    CUDBDatabase* db = m_hold->get();
    if (!db)
        return;
    StyleComboList list(m_style);
    foundation::GuardedAll([&] {
        (void)db->FillTradingStyleList(list, db->GetMarketType(m_dataId, m_dataId != 0 ? 0 : m_groupId), styleId,
                                       !m_styleBox->isChecked(), false);
    });
    m_style->setEnabled(m_styleBox->isChecked());
}

void CMultiFieldDialog::UpdateControlStates()
{
    m_fitness->setEnabled(m_fitnessBox->isChecked());
    m_style->setEnabled(m_styleBox->isChecked());
    // Either box is enough, because the range dialog edits the dates as well as the split into
    // sets.
    m_adjust->setEnabled(m_rangeBox->isChecked() || m_distributionBox->isChecked());
    if (QComboBox* presets = GetControls().presetCombo)
        presets->setEnabled(m_rangeBox->isChecked());
    m_distribution->setEnabled(m_distributionBox->isChecked());
    if (!m_template)
        for (QCheckBox* box : {m_fitnessBox, m_styleBox, m_rangeBox})
            box->setEnabled(false);
}

// Training has no stored value of its own; it is what the other two leave of 100. With validation
// 20, testing 10 and order 1 the text reads Testing (10%), Validation (20%), Training (70%).
void CMultiFieldDialog::UpdateDistributionText()
{
    if (!m_template)
        return;
    const int validation = m_template->m_crossValidationPercent;
    const int testing = m_template->m_testingPercent;
    const int training = 100 - validation - testing;
    const std::string parts[3] = {training ? "Training (" + std::to_string(training) + "%)" : std::string(),
                                  validation ? "Validation (" + std::to_string(validation) + "%)" : std::string(),
                                  testing ? "Testing (" + std::to_string(testing) + "%)" : std::string()};
    // The order of the sets by the template's test-set order: 0 training, 1 validation, 2 testing.
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}};
    const int order = m_template->m_optimizationFlags & kOrderMask;
    std::string text;
    // Four bits can hold 0 to 15 but there are six orders, so 6 and above fall back to the first
    // row instead of reading past the table.
    for (const int part : kOrders[order < 6 ? order : 0]) {
        // A set with a share of 0 has an empty text and is left out together with its separator.
        if (parts[part].empty())
            continue;
        if (!text.empty())
            text += "  |  ";
        text += parts[part];
    }
    m_distribution->setText(QString::fromStdString(text));
}

// Hands the current dates to the template, lets the range dialog work on it, then reads the dates
// back. The split and order stay in the template, from which ApplyToFields takes them. How the
// dialog was closed is not examined; the template's state alone counts.
void CMultiFieldDialog::OnAdjustRange()
{
    if (!m_template)
        return;
    m_template->SetOptimizationStartDate(ResultStart());
    m_template->SetOptimizationEndDate(ResultEnd());
    COptimizationRangeDialog dialog(*m_template, OptimisationOf(m_context), this);
    dialog.SkipModelUpdateQuestion = true;
    // If runRangeDialog is set, it takes the place of the modal run and receives the prepared
    // dialog.
    if (runRangeDialog)
        runRangeDialog(dialog);
    else
        m_context.RunModal(dialog);
    SetSelectedRange(m_template->m_optimizationStart, m_template->m_optimizationEnd);
    UpdateControls();
    EnableControls();
    UpdateDistributionText();
}

void CMultiFieldDialog::OnEditStyles()
{
    TradingContext trading = TradingOf(m_context);
    CTradeSelectionDialog chooser(trading, this, 0, 0);
    chooser.DoModal();
    // The chooser may have changed the styles, so the list is read again and the former choice is
    // passed by id, not by position.
    FillStyleList(m_style->currentIndex() >= 0 ? m_style->currentData().toInt() : 0);
}

void CMultiFieldDialog::accept()
{
    // An unfinished date edit that is refused keeps the dialog open before anything is saved.
    if (!CommitPendingEdits())
        return;
    if (m_styleBox->isChecked()) {
        if (m_style->currentIndex() < 0) {
            m_context.Dialogs().Warn(this, "No Trading Style Selected", "No trading style is selected.");
            return;
        }
        // Loads the chosen style to find its parent field. A style owned by one field cannot be
        // shared, so a non-zero parent ends the attempt with a warning.
        CUDBTradingStyleData style;
        style.m_tradingStyleId = m_style->currentData().toInt();
        if (CUDBDatabase* db = m_hold->get())
            foundation::GuardedAll([&] { (void)db->LoadTradingStyle(style, 0, 0, false); });
        if (style.m_parentFieldId != 0) {
            m_context.Dialogs().Warn(this, "Field-Specific Trading Style Selected",
                                     "A field-specific override of a trading style cannot be applied to multiple "
                                     "fields.");
            return;
        }
    }
    // The action combo has no effect by itself: with none of the four boxes ticked, the dialog
    // closes as accepted and saves no field.
    if (m_fitnessBox->isChecked() || m_styleBox->isChecked() || m_rangeBox->isChecked() ||
        m_distributionBox->isChecked())
        m_outcome = ApplyToFields();
    QDialog::accept();
}

// Writes the ticked settings to each accepted field and returns how many were saved and the names
// of those that were not.
CMultiFieldDialog::Outcome CMultiFieldDialog::ApplyToFields()
{
    Outcome outcome;
    CUDBDatabase* db = m_hold->get();
    if (!m_template || !db)
        return outcome;
    const long style = m_style->currentIndex() >= 0 ? m_style->currentData().toInt() : 0;
    auto& app = foundation::App();
    // Counts the fields that passed the filter in the constructor, which can be fewer than the
    // user selected.
    const int count = static_cast<int>(m_ids.size());
    foundation::TaskScope task(m_dataId != 0 ? app.AddSeriesTask(0, kTaskSaving, m_dataId, count, "Saving Fields For")
                                             : app.AddGroupTask(0, kTaskSaving, m_groupId, count, "Saving Fields For"));
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // These values have to be read before the loop, because each Load overwrites the template.
    // Read inside it, the first field's split of 20 and 10 would be replaced by that of the field
    // just loaded.
    const std::uint32_t genetic = GetDistributionFlags();
    const short validation = m_template->m_crossValidationPercent;
    const short testing = m_template->m_testingPercent;
    const std::int32_t order = m_template->m_optimizationFlags & kOrderMask;
    const int action = m_action->currentIndex();
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        CFieldEdit& edit = *m_template;
        // Clears what the previous field left in the shared object before the next one is loaded
        // into it.
        edit.ResetToDefaults();
        // A field that no longer loads (deleted or damaged since the dialog opened) is left
        // untouched: saving an edit that did not load would write defaults over it.
        bool loaded = edit.Load(db, m_ids[i], 0, 0, 0) && edit.GetCurrentOutput();
        if (loaded) {
            // A successful load is not enough: the field also has to be among the outputs of the
            // loaded edit, otherwise it is skipped.
            CIDList outputs;
            edit.CollectOutputFieldIDs(outputs);
            loaded = ContainsId(outputs, m_ids[i]);
        }
        if (!loaded) {
            outcome.skipped.push_back(m_names[i]);
            // A skipped field does not reach Save, so its step of the task's progress is counted
            // here.
            app.AdvanceTaskProgress(task, 1);
            continue;
        }
        CFieldOutputEdit& output = *edit.GetCurrentOutput();
        // Equal flags are left alone, so the field is not marked as changed for nothing.
        if (m_fitnessBox->isChecked() && output.m_genetic.m_flags != genetic) {
            output.m_genetic.m_flags = genetic;
            edit.MarkMinorChange(false);
        }
        if (m_styleBox->isChecked() && style > 0)
            edit.SetTradingStyleID(style);
        if (m_rangeBox->isChecked()) {
            edit.SetOptimizationStartDate(ResultStart());
            edit.SetOptimizationEndDate(ResultEnd());
        }
        if (m_distributionBox->isChecked()) {
            edit.SetCrossValidationPercent(validation);
            edit.SetTestingPercent(testing);
            // The order is written straight into the flags, so the change markers have to be set
            // here by hand. Only the low four bits are replaced: 0x35 with order 2 becomes 0x32.
            if ((edit.m_optimizationFlags & kOrderMask) != order) {
                edit.m_optimizationFlags = (edit.m_optimizationFlags & ~kOrderMask) | order;
                edit.m_hasOptimizationSettings = true;
                edit.m_trainingSettingsChanged = true;
                edit.MarkMinorChange(false);
                edit.AdjustHiddenLayerSizes(true);
            }
        }
        const bool supplied = (output.m_originFlags & kOriginSuppliedWeights) != 0;
        if (output.m_originFlags & kOriginPrediction) {
            // Incomplete sizing is settled before the action is applied: the resize box decides
            // whether the layer sizes are adjusted or the mark is just cleared.
            if (edit.m_sizingIncomplete) {
                if (m_resize->isChecked())
                    edit.AdjustHiddenLayerSizes(false);
                else
                    edit.m_sizingIncomplete = false;
            }
            // The first two actions both request a retrain; the first also turns on genetic
            // training for outputs with supplied weights. The third turns on post-processing and
            // raises only the display level, and the last requests none of this.
            if (action == kReoptimizeAll) {
                if (supplied)
                    edit.m_geneticTrainingOn = true;
                edit.SetChangeLevel(kChangeRetrain);
            } else if (action == kRetrainReoptimizeSignals) {
                edit.SetChangeLevel(kChangeRetrain);
            } else if (action == kReoptimizePostprocessing && !edit.m_postProcessingOn) {
                edit.m_postProcessingOn = true;
                edit.SetChangeLevel(kChangeDisplay);
                edit.m_settingsChanged = true;
            }
        } else if ((action == kReoptimizeAll || action == kRetrainReoptimizeSignals) && supplied &&
                   !edit.m_postProcessingOn) {
            // Reached by outputs that are not predictions, such as entry/exit or committee ones.
            // They have nothing to retrain, so the first two actions turn on post-processing if
            // the weights are supplied.
            edit.m_postProcessingOn = true;
            edit.SetChangeLevel(kChangeDisplay);
            edit.m_settingsChanged = true;
        }
        edit.m_saveRequested = true;
        // A failed save is listed with the fields that did not load, and the loop goes on with the
        // next one.
        if (edit.Save(task, 0, db))
            ++outcome.saved;
        else
            outcome.skipped.push_back(m_names[i]);
    }
    // Restored before the warning below, so the message box does not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    task.Complete(!outcome.skipped.empty());
    if (!outcome.skipped.empty()) {
        std::string list;
        for (const std::string& name : outcome.skipped)
            list += "\n" + name;
        m_context.Dialogs().Warn(this, "Fields Not Modified",
                                 std::to_string(outcome.skipped.size()) + " of the " + std::to_string(count) +
                                     " selected fields could not be loaded or saved and were not modified:" + list);
    }
    return outcome;
}

} // namespace dialogs
