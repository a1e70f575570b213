/*
 * Edits one field's date range and its split into three shares, with the field edit as the single
 * state from which the widgets are redrawn. Date changes come in through UpdateControls, which
 * stores both dates and then calls RefreshDivisionControls. Share changes go from a tick, a leave
 * or an arrow step through SetPercent to the same refresh. The data limits and the selection are
 * loaded on the first show, because openers set RangeReadOnly between construction and running.
 * Closing with accept still has to commit a pending date edit and settle whether the model is
 * resized.
 */
#include "dialogs/optimisation/OptimizationRangeDialog.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/daterange/PortfolioDateRangeStorage.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/common/widgets/ThemedButtons.h"
#include "dialogs/optimisation/OptimizationDefaultRangeDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/HelpService.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {

using foundation::DateTime;

const std::string kTag = "ORD";

// An entry that yields no value counts as 0, which LeftShare takes as clearing the share; a
// fraction is cut off.
int intOf(const NumberEntry* edit)
{
    return static_cast<int>(edit->ValueOr(0));
}

} // namespace

// Only builds and connects the widgets; no date or share is read from the field edit until the
// first show.
COptimizationRangeDialog::COptimizationRangeDialog(CFieldEdit& edit, const OptimisationContext& context,
                                                   QWidget* parent)
    : QDialog(parent), CDateRangeHandler(kDateRangeTimePickers | kDateRangeArrowButtons | kDateRangeSizeControls),
      m_edit(edit), m_context(context),
      m_storage(std::make_unique<PortfolioDateRangeStorage>(context.pool, context.given))
{
    setWindowTitle("Modify Optimization Range");
    // The handler gets a plain pointer, while m_storage keeps the ownership.
    SetStorage(m_storage.get());
    SetDialogServices(context.dialogs);
    // The handler creates its date, time, size and arrow widgets here, so this has to come before
    // the layout below places them.
    CreateControls(this);
    const Controls& h = GetControls();
    Widgets& c = m_widgets;
    c.training = new QLineEdit(this);
    // Training is what the other two shares leave of 100%, so it is shown but cannot be typed.
    c.training->setReadOnly(true);
    c.crossValCheck = new QCheckBox("Cross Validation:", this);
    c.crossVal = new NumberEntry(NumberColumn::SmallInt, this);
    c.testingCheck = new QCheckBox("Accuracy Testing:", this);
    c.testing = new NumberEntry(NumberColumn::SmallInt, this);
    c.trainingSize = new QLabel(this);
    c.crossValSize = new QLabel(this);
    c.testingSize = new QLabel(this);
    c.ordering = new QComboBox(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Start of Range:", this), 0, 0);
    grid->addWidget(h.startDate, 0, 1);
    grid->addWidget(h.startTime, 0, 2);
    grid->addWidget(h.firstButton, 0, 3);
    grid->addWidget(new QLabel("End of Range:", this), 1, 0);
    grid->addWidget(h.endDate, 1, 1);
    grid->addWidget(h.endTime, 1, 2);
    grid->addWidget(h.lastButton, 1, 3);
    auto* size = new QHBoxLayout;
    size->addWidget(h.sizeEdit);
    size->addWidget(h.sizeUp);
    size->addWidget(h.sizeDown);
    size->addWidget(h.unitCombo);
    grid->addWidget(new QLabel("Overall Size:", this), 2, 0);
    grid->addLayout(size, 2, 1, 1, 3);
    grid->addWidget(new QLabel("Approximate Size", this), 3, 2);
    grid->addWidget(new QLabel("Training:", this), 4, 0);
    grid->addWidget(c.training, 4, 1);
    grid->addWidget(c.trainingSize, 4, 2);
    grid->addWidget(c.crossValCheck, 5, 0);
    grid->addWidget(c.crossVal, 5, 1);
    grid->addWidget(c.crossValSize, 5, 2);
    grid->addWidget(c.testingCheck, 6, 0);
    grid->addWidget(c.testing, 6, 1);
    grid->addWidget(c.testingSize, 6, 2);
    grid->addWidget(new QLabel("Ordering:", this), 7, 0);
    grid->addWidget(c.ordering, 7, 1, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Help, this);
    QPushButton* done = buttons->addButton("Done", QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    c.help = buttons->button(QDialogButtonBox::Help);
    c.video = MakeVideoHelpButton(this);
    buttons->addButton(c.video, QDialogButtonBox::HelpRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptimizationRangeDialog::accept);
    // Both help buttons of the dialog work while the field is locked or the range read-only,
    // where their help is installed.
    OfferHelpTopic(c.help, m_context.help, kHelpTopic);
    OfferHelpContext(c.video, m_context.help, kVideoContext);
    // A date stepped in a picker counts only once the picker is left; the sizes show it at once.
    connect(h.startDate, &QDateEdit::dateChanged, this, [this] { RefreshSizes(); });
    connect(h.endDate, &QDateEdit::dateChanged, this, [this] { RefreshSizes(); });
    // The signals clicked and activated report user actions only, so the ticks and the index set
    // by RefreshDivisionControls do not come back here as edits.
    connect(c.crossValCheck, &QCheckBox::clicked, this, [this] { OnPercentCheck(true); });
    connect(c.testingCheck, &QCheckBox::clicked, this, [this] { OnPercentCheck(false); });
    connect(c.ordering, &QComboBox::activated, this, [this](int item) { OnOrderingChange(item); });
    c.crossVal->onLeave = [this] { OnPercentLeave(true); };
    c.testing->onLeave = [this] { OnPercentLeave(false); };
    c.crossVal->onStep = [this](int delta) { OnPercentStep(true, delta); };
    c.testing->onStep = [this](int delta) { OnPercentStep(false, delta); };
}

COptimizationRangeDialog::~COptimizationRangeDialog() = default;

void COptimizationRangeDialog::showEvent(QShowEvent* event)
{
    // Loading happens once; showing the dialog again keeps its present state.
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

// The limits and the selection must be with the handler before InitControls and UpdateControls use
// them. UpdateControls also writes the selection back, so just opening the dialog already calls
// both date setters of the field edit.
void COptimizationRangeDialog::Initialize()
{
    m_initialized = true;
    database::PortfolioHold db(m_context.pool, m_context.given, kTag);
    const DateTime first = m_edit.GetFirstCommonInputDate(db.get());
    const DateTime last = m_edit.GetDataLastDate(db.get());
    const DateTime start = m_edit.m_optimizationStart;
    const DateTime end = m_edit.m_optimizationEnd;
    // A comparison is skipped when either of its dates is unset, so an open range or an unknown
    // data limit gives no warning. Data starting on 1 March and a stored range starting on 1
    // February do give one.
    if ((IsSet(start) && IsSet(first) && start < first) || (IsSet(end) && IsSet(last) && end > last))
        m_context.dialogs->Warn(this, "Training Range Adjusted",
                                "The previous training range of " + DisplayDate(start, false) + " to " +
                                    DisplayDate(end, false) + "\n" +
                                    "is larger than the available range of the underlying data.\n\n"
                                    "The training range is being truncated to fit the data.\n\n"
                                    "To keep the previous training range, cancel your changes\n"
                                    "and adjust the underlying data so that it fits this range.");
    SetAvailableRange(first, last);
    // Only a field with a group and no data item of its own gets here, and only with an open
    // portfolio. The end date is shown when the group's merged last date differs from the last
    // date the field edit reported.
    if (m_edit.m_dataID == 0 && m_edit.m_groupID != 0 && db) {
        DateTime groupFirst(0.0), groupLast(0.0);
        std::int32_t period = 0;
        foundation::Guarded([&] {
            db.get()->MergeGroupDateRange(m_edit.m_groupID, groupFirst, groupLast, period,
                                          CUDBDatabase::kMergeLatestLast);
        });
        m_showEndingDate = groupLast != last;
    }
    SetSelectedRange(start, end);
    m_dataPeriodicity = m_edit.GetDataPeriodicity();
    InitControls(this, m_edit.m_dataID, m_edit.m_groupID);
    UpdateControls();
    // The share controls are disabled directly; the handler's own controls are locked by clearing
    // m_enabled first and then calling EnableControls.
    if (m_edit.m_inUseBySolutionService || RangeReadOnly) {
        const Widgets& c = m_widgets;
        for (QWidget* w :
             std::initializer_list<QWidget*>{c.crossValCheck, c.testingCheck, c.crossVal, c.testing, c.ordering})
            w->setEnabled(false);
        m_enabled = false;
        EnableControls();
    }
}

// Stores the handler's selection in the field edit. The base class runs first, so that the dates
// are copied after its own update, and the division is redrawn last because the bar counts depend
// on the stored dates.
void COptimizationRangeDialog::UpdateControls()
{
    CDateRangeHandler::UpdateControls();
    // An end of the range that is not tied to a date is stored as a zero date, even if a selected
    // date is still held.
    m_edit.SetOptimizationStartDate(m_startFromDate ? m_selectedStart : DateTime(0.0));
    m_edit.SetOptimizationEndDate(m_endAtDate ? m_selectedEnd : DateTime(0.0));
    RefreshDivisionControls();
}

void COptimizationRangeDialog::RefreshDivisionControls()
{
    Widgets& c = m_widgets;
    const bool locked = m_edit.m_inUseBySolutionService || RangeReadOnly;
    const short crossVal = m_edit.m_crossValidationPercent;
    const short testing = m_edit.m_testingPercent;
    ShowHeldOutShare(c.crossValCheck, c.crossVal, crossVal, !locked);
    ShowHeldOutShare(c.testingCheck, c.testing, testing, !locked);
    {
        // Refilling moves the current index several times; the blocker keeps the combo silent
        // until the stored order is selected again.
        const QSignalBlocker block(c.ordering);
        c.ordering->clear();
        for (const std::string& text : DataSetOrderTexts(crossVal != 0, testing != 0))
            c.ordering->addItem(QString::fromStdString(text));
        // With both held-out shares at 0 all bars are training, so there is no order to choose.
        c.ordering->setEnabled(!locked && (crossVal != 0 || testing != 0));
        // The low four bits of the flags are the item index: flags of 0x23 select item 3.
        c.ordering->setCurrentIndex(m_edit.m_optimizationFlags & kDataSetOrderMask);
    }
    // With 20% cross-validation and 10% testing this shows 70.
    c.training->setText(QString::number(100 - crossVal - testing));
    RefreshSizes();
}

void COptimizationRangeDialog::RefreshSizes()
{
    Widgets& c = m_widgets;
    // Without the size labels there is nothing to fill in yet.
    if (!c.trainingSize)
        return;
    long bars = 0;
    // While a picker is being changed, the field edit still holds the old dates. The bars are then
    // counted from the picker dates, cut to the data limits; otherwise the field edit's counts for
    // sets 0, 1 and 2 are added up.
    if (IsPickerPending(kPickerStartDate) || IsPickerPending(kPickerEndDate)) {
        DateTime start = ReadPicker(kPickerStartDate);
        DateTime end = ReadPicker(kPickerEndDate);
        if (IsSet(m_firstAvailable) && start < m_firstAvailable)
            start = m_firstAvailable;
        if (IsSet(m_lastAvailable) && end > m_lastAvailable)
            end = m_lastAvailable;
        // A start later than the end counts as 0 bars.
        bars = start <= end ? m_edit.CountBarsInRange(start, end) : 0;
    } else {
        bars = m_edit.CountOptimizationRangeSamples(0) + m_edit.CountOptimizationRangeSamples(1) +
               m_edit.CountOptimizationRangeSamples(2);
    }
    // With no bars to divide, the count itself goes into all three labels.
    if (bars <= 0) {
        for (QLabel* label : {c.trainingSize, c.crossValSize, c.testingSize})
            label->setText(QString::number(bars));
        return;
    }
    // Both held-out sizes are rounded down and training takes the remainder, so the three add up
    // to the total: 1003 bars at 20% and 10% give 200, 100 and 703.
    const long crossVal = bars * m_edit.m_crossValidationPercent / 100;
    const long testing = bars * m_edit.m_testingPercent / 100;
    c.trainingSize->setText(QString::number(bars - crossVal - testing));
    c.crossValSize->setText(QString::number(crossVal));
    c.testingSize->setText(QString::number(testing));
}

// Stores one share and redraws the whole division, since training, the order texts and the sizes
// depend on both shares.
void COptimizationRangeDialog::SetPercent(bool crossValidation, int percent)
{
    if (crossValidation)
        m_edit.SetCrossValidationPercent(percent);
    else
        m_edit.SetTestingPercent(percent);
    RefreshDivisionControls();
}

// Ticking may lower the other share as well, unlike leaving or stepping an entry, which changes
// the edited share alone.
void COptimizationRangeDialog::OnPercentCheck(bool crossValidation)
{
    const QCheckBox* check = crossValidation ? m_widgets.crossValCheck : m_widgets.testingCheck;
    const int other = crossValidation ? m_edit.m_testingPercent : m_edit.m_crossValidationPercent;
    const HeldOutShares shares =
        TickedShares(check->isChecked(), intOf(crossValidation ? m_widgets.crossVal : m_widgets.testing), other);
    // The other share is stored before the edited one, so that room is made first; SetPercent
    // comes last because it redraws from both.
    if (shares.other != other) {
        if (crossValidation)
            m_edit.SetTestingPercent(shares.other);
        else
            m_edit.SetCrossValidationPercent(shares.other);
    }
    SetPercent(crossValidation, shares.edited);
}

// The typed value is limited by what the other share leaves, and the redraw then replaces the
// typed text with the stored result.
void COptimizationRangeDialog::OnPercentLeave(bool crossValidation)
{
    const int other = crossValidation ? m_edit.m_testingPercent : m_edit.m_crossValidationPercent;
    const int value = intOf(crossValidation ? m_widgets.crossVal : m_widgets.testing);
    SetPercent(crossValidation, LeftShare(value, other));
}

// Steps from the text in the entry and not from the stored share, so a number just typed is the
// starting point.
void COptimizationRangeDialog::OnPercentStep(bool crossValidation, int delta)
{
    const int other = crossValidation ? m_edit.m_testingPercent : m_edit.m_crossValidationPercent;
    SetPercent(crossValidation,
               SteppedShare(intOf(crossValidation ? m_widgets.crossVal : m_widgets.testing), other, delta));
}

void COptimizationRangeDialog::OnOrderingChange(int item)
{
    // A negative index means that no item is chosen.
    if (item < 0)
        return;
    // Replaces the low four bits and keeps the rest: flags of 0x25 with item 3 become 0x23.
    const std::int32_t flags = (m_edit.m_optimizationFlags & ~kDataSetOrderMask) | item;
    // Choosing the order already in force leaves the field edit unmarked.
    if (flags != m_edit.m_optimizationFlags) {
        m_edit.m_optimizationFlags = flags;
        m_edit.m_hasOptimizationSettings = true;
        m_edit.m_trainingSettingsChanged = true;
        m_edit.MarkMinorChange(false);
        if (m_edit.IsPrediction())
            m_edit.AdjustHiddenLayerSizes(true);
    }
}

// The changes are already in the field edit, so this only decides whether the dialog may close.
// Closing it in another way does not undo them here.
void COptimizationRangeDialog::accept()
{
    if (!CheckNumberEntries(this, m_context.dialogs, windowTitle().toStdString()))
        return;
    // A pending date edit must be committed before the sizing flag is read, since it can still
    // change the range.
    if (!CommitPendingEdits())
        return;
    // Yes resizes the hidden layers; No keeps the model as it is and clears the flag.
    if (m_edit.m_sizingIncomplete && !SkipModelUpdateQuestion) {
        if (m_context.dialogs->AskYesNo(this, "Update Model?",
                                        "Would you like the model to be updated to reflect\n"
                                        "changes in the training data?\n\n"
                                        "Updating the model will cause this prediction to\n"
                                        "be retrained after the OK button is pressed,\n"
                                        "causing any previous training to be lost."))
            m_edit.AdjustHiddenLayerSizes(false);
        else
            m_edit.m_sizingIncomplete = false;
    }
    QDialog::accept();
}

} // namespace dialogs
