/*
 * Edits one default range per periodicity: its dates, the held-out shares and the order of the
 * data sets. m_shown is the working copy for the periodicity in m_code; StoreShownRange files it
 * in m_list, and LoadPeriodicityRange fills it again from the list, the database or the computed
 * defaults. The share handlers change m_shown first and then redraw the controls from it. The
 * database is written in accept alone, while reject compares the list with what is stored to
 * decide whether to ask.
 */
#include "dialogs/optimisation/OptimizationDefaultRangeDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/pool/PortfolioHold.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {

using Ranges = database::DefaultOptimizationRanges;
using foundation::DateTime;

const std::string kTag = "ODRD";

// The values are the combo positions, so they must follow the order of the addItems call in
// Initialize.
enum PeriodicityItem { kItemIntraday = 0, kItemDaily = 1, kItemWeekly = 2, kItemMonthly = 3 };

bool sameRange(const database::DefaultOptimizationRange& a, const database::DefaultOptimizationRange& b)
{
    return a.start == b.start && a.end == b.end && a.crossValPercent == b.crossValPercent &&
           a.testingPercent == b.testingPercent && a.flags == b.flags;
}

// An entry without a value counts as 0, which the callers then clamp up to 1 or take as no share.
int intOf(const NumberEntry* edit)
{
    return static_cast<int>(edit->ValueOr(0));
}

} // namespace

// Gives six texts in every case, because the index is the order code kept in the flags. With one
// set missing, each text is the full order with that set struck out, so texts repeat but a code
// keeps its meaning. Code 3 is Validation, Testing, Training; without testing it reads Validation,
// Training.
std::vector<std::string> DataSetOrderTexts(bool crossValidation, bool testing)
{
    if (crossValidation && testing)
        return {"Training    |  Validation  |  Testing",    "Testing     |  Validation  |  Training",
                "Validation  |  Training    |  Testing",    "Validation  |  Testing     |  Training",
                "Training    |  Testing     |  Validation", "Testing     |  Training    |  Validation"};
    if (crossValidation) {
        const std::string first = "Training    |  Validation";
        const std::string second = "Validation  |  Training";
        return {first, second, second, second, first, first};
    }
    if (testing) {
        const std::string first = "Training  |  Testing";
        const std::string second = "Testing   |  Training";
        return {first, second, first, second, first, second};
    }
    return std::vector<std::string>(6, "Training");
}

// Ticking has to yield at least 1 percent. If the other share already takes the whole allowance,
// it gives up one percent; otherwise the typed value is clamped to what is left. The early return
// also keeps the upper bound of the clamp at 1 or more, as std::clamp requires. Unticking gives 0
// and leaves the other share alone.
HeldOutShares TickedShares(bool ticked, int typed, int other)
{
    if (!ticked)
        return {0, other};
    if (other >= kMaxHeldOutPercent)
        return {1, other - 1};
    return {std::clamp(typed, 1, kMaxHeldOutPercent - other), other};
}

// Zero or a negative number gives 0, which unticks the box at the next redraw; a larger number is
// cut to what the other share leaves.
int LeftShare(int typed, int other)
{
    return typed > 0 ? std::min(typed, kMaxHeldOutPercent - other) : 0;
}

int SteppedShare(int typed, int other, int delta)
{
    // Kept at 1 or more so that the clamp below has valid bounds even when the other share uses
    // the whole allowance.
    const int maximum = std::max(1, kMaxHeldOutPercent - other);
    // The typed value is clamped before the step, so a typed 0 stepped up becomes 2 where the
    // maximum allows it. The result stays at 1 or more, so stepping can't untick the box. Just the
    // sign of delta counts, not its size.
    int value = std::clamp(typed, 1, maximum);
    if (delta > 0 && value < maximum)
        ++value;
    else if (delta < 0 && value > 1)
        --value;
    return value;
}

// A share of 0 shows an unticked box and a disabled entry that still holds the default percent.
// Ticking the box later reads that text as the typed value, so the share starts from the default.
// setChecked doesn't emit clicked, so a redraw doesn't call the check handlers again.
void ShowHeldOutShare(QCheckBox* check, NumberEntry* edit, short percent, bool editable)
{
    check->setChecked(percent != 0);
    edit->SetText(QString::number(percent != 0 ? percent : CFieldEdit::kDefaultPercent));
    edit->setEnabled(percent != 0 && editable);
}

COptimizationDefaultRangeDialog::COptimizationDefaultRangeDialog(std::int32_t mode, const OptimisationContext& context,
                                                                 QWidget* parent)
    : QDialog(parent), CDateRangeHandler(kDateRangePresetMode), m_mode(mode), m_context(context),
      m_hold(std::make_unique<database::PortfolioHold>(context.pool, context.given, kTag))
{
    setWindowTitle("Modify Default Range");
    SetDialogServices(context.dialogs);
    Build();
}

COptimizationDefaultRangeDialog::~COptimizationDefaultRangeDialog() = default;

// Creates and connects the widgets; the periodicity items and the first range come later, in
// Initialize.
void COptimizationDefaultRangeDialog::Build()
{
    Widgets& c = m_widgets;
    // Has to come before the grid is filled, which takes the preset combo from GetControls().
    CreateControls(this);
    c.periodicity = new QComboBox(this);
    c.barSizeLabel = new QLabel("Bar Size:", this);
    c.barSize = new NumberEntry(NumberColumn::Integer, this);
    c.minutesLabel = new QLabel("minutes", this);
    c.training = new QLineEdit(this);
    c.training->setReadOnly(true);
    c.crossValCheck = new QCheckBox("Cross Validation:", this);
    c.crossVal = new NumberEntry(NumberColumn::SmallInt, this);
    c.testingCheck = new QCheckBox("Accuracy Testing:", this);
    c.testing = new NumberEntry(NumberColumn::SmallInt, this);
    c.ordering = new QComboBox(this);
    c.restore = new QPushButton("Restore Defaults", this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Periodicity:", this), 0, 0);
    grid->addWidget(c.periodicity, 0, 1);
    grid->addWidget(c.barSizeLabel, 0, 2);
    grid->addWidget(c.barSize, 0, 3);
    grid->addWidget(c.minutesLabel, 0, 4);
    grid->addWidget(new QLabel("Default Range:", this), 1, 0);
    grid->addWidget(GetControls().presetCombo, 1, 1, 1, 4);
    grid->addWidget(new QLabel("Training:", this), 2, 0);
    grid->addWidget(c.training, 2, 1);
    grid->addWidget(c.crossValCheck, 3, 0);
    grid->addWidget(c.crossVal, 3, 1);
    grid->addWidget(c.testingCheck, 4, 0);
    grid->addWidget(c.testing, 4, 1);
    grid->addWidget(new QLabel("Ordering:", this), 5, 0);
    grid->addWidget(c.ordering, 5, 1, 1, 4);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OfferHelpTopic(buttons->button(QDialogButtonBox::Help), m_context.help, DialogHelpTopic(639));
    buttons->addButton(c.restore, QDialogButtonBox::ResetRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &COptimizationDefaultRangeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptimizationDefaultRangeDialog::reject);
    connect(c.restore, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
    // activated fires for a choice by the user and not for setCurrentIndex, so setting the combo
    // in code doesn't store or reload a range.
    connect(c.periodicity, &QComboBox::activated, this, [this] { OnPeriodicityChange(); });
    connect(c.crossValCheck, &QCheckBox::clicked, this, [this] { OnPercentCheck(true); });
    connect(c.testingCheck, &QCheckBox::clicked, this, [this] { OnPercentCheck(false); });
    connect(c.ordering, &QComboBox::activated, this, [this](int item) {
        // Replaces the order code alone and keeps the other flag bits. No redraw is needed, since
        // the combo already shows the choice.
        if (item >= 0)
            m_shown.flags = (m_shown.flags & ~kDataSetOrderMask) | item;
    });
    c.crossVal->onLeave = [this] { OnPercentLeave(true); };
    c.testing->onLeave = [this] { OnPercentLeave(false); };
    c.crossVal->onStep = [this](int delta) { OnPercentStep(true, delta); };
    c.testing->onStep = [this](int delta) { OnPercentStep(false, delta); };
    c.barSize->onLeave = [this] { OnBarSizeLeave(); };
    c.barSize->onStep = [this](int delta) { OnBarSizeStep(delta); };
}

// The first show fills the dialog; showing it again keeps the edits made so far.
void COptimizationDefaultRangeDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

void COptimizationDefaultRangeDialog::Initialize()
{
    m_initialized = true;
    Widgets& c = m_widgets;
    c.barSize->SetText("1");
    c.periodicity->addItems({"Intraday", "End-of-day", "Weekly", "Monthly"});
    // The combo is set to End-of-day while the load below goes by m_code, so m_code has to start
    // out as the daily code for the two to agree. The bar size row is hidden because it applies to
    // intraday bars alone.
    c.periodicity->setCurrentIndex(kItemDaily);
    for (QWidget* w : std::initializer_list<QWidget*>{c.barSizeLabel, c.barSize, c.minutesLabel})
        w->setVisible(false);
    LoadPeriodicityRange(false);
    RefreshPercentControls();
}

// The result points into m_list, so use it before elements are added or cleared.
CDefaultRangeForPeriodicity* COptimizationDefaultRangeDialog::FindElement(foundation::PeriodicityCode code)
{
    const auto found = std::find_if(m_list.begin(), m_list.end(), [code](const auto& e) { return e.code == code; });
    return found == m_list.end() ? nullptr : &*found;
}

// Looks first in m_list, for edits made since the dialog opened, then in the database, then falls
// back to the computed defaults. With restore set, both lookups are skipped. Once all defaults
// have been restored, m_deleteStoredOnOk hides the stored rows as well, since OK is going to
// delete them.
void COptimizationDefaultRangeDialog::LoadPeriodicityRange(bool restore)
{
    bool found = false;
    if (!restore) {
        if (const CDefaultRangeForPeriodicity* element = FindElement(m_code)) {
            m_shown = element->range;
            found = true;
        } else if (!m_deleteStoredOnOk && m_hold->get()) {
            foundation::Guarded([&] {
                // found is set after the row has been copied, so a missing row leads to the
                // computed range.
                if (const auto row = Ranges::Load(*m_hold->get(), m_mode, m_code)) {
                    m_shown = *row;
                    found = true;
                }
            });
        }
    }
    if (!found)
        m_shown = Ranges::Computed(m_code);
    // A range without an end date still needs an upper limit for the available dates, and the
    // anchor date supplies it.
    const DateTime end = IsSet(m_shown.end) ? m_shown.end : Ranges::Anchor();
    SetAvailableRange(DateTime(0.0), end);
    SetSelectedRange(m_shown.start, m_shown.end);
    m_dataPeriodicity = m_code;
    InitControls(this, 0, 0);
}

// Keeps one element per code, overwriting an earlier one or adding a new one.
void COptimizationDefaultRangeDialog::StoreShownRange()
{
    CDefaultRangeForPeriodicity* element = FindElement(m_code);
    if (!element) {
        m_list.push_back({m_code, {}});
        element = &m_list.back();
    }
    element->range = m_shown;
    // The dates come from the date range members rather than from m_shown, which isn't updated
    // when the user picks other dates. A side that isn't tied to a date is stored as 0.0, the
    // unset value.
    element->range.start = m_startFromDate ? m_selectedStart : DateTime(0.0);
    element->range.end = m_endAtDate ? m_selectedEnd : DateTime(0.0);
}

void COptimizationDefaultRangeDialog::OnPeriodicityChange()
{
    // Must run before m_code changes, or the edits would be filed under the new periodicity.
    StoreShownRange();
    Widgets& c = m_widgets;
    switch (c.periodicity->currentIndex()) {
    case kItemIntraday:
        // Each bar length has a code of its own: the intraday bit combined with the minutes. Going
        // from 5 to 15 minutes therefore files the range for 5 and loads the one for 15. An empty
        // entry counts as 1 minute.
        m_code = foundation::kPeriodIntradayBit | std::clamp(intOf(c.barSize), 1, foundation::kLongestBarMinutes);
        break;
    case kItemWeekly:
        m_code = foundation::kPeriodWeekly;
        break;
    case kItemMonthly:
        m_code = foundation::kPeriodMonthly;
        break;
    default:
        m_code = foundation::kPeriodDaily;
        break;
    }
    const bool intraday = c.periodicity->currentIndex() == kItemIntraday;
    for (QWidget* w : std::initializer_list<QWidget*>{c.barSizeLabel, c.barSize, c.minutesLabel})
        w->setVisible(intraday);
    LoadPeriodicityRange(false);
    RefreshPercentControls();
}

void COptimizationDefaultRangeDialog::OnBarSizeLeave()
{
    // The clamped number is written back first because OnPeriodicityChange reads the entry again;
    // a typed 0 becomes 1, and both the text and the code use it.
    m_widgets.barSize->SetText(
        QString::number(std::clamp(intOf(m_widgets.barSize), 1, foundation::kLongestBarMinutes)));
    OnPeriodicityChange();
}

void COptimizationDefaultRangeDialog::OnBarSizeStep(int delta)
{
    // Here the whole delta is added, unlike the percent steps, and the sum is kept within the same
    // limits as a typed size.
    m_widgets.barSize->SetText(
        QString::number(std::clamp(intOf(m_widgets.barSize) + delta, 1, foundation::kLongestBarMinutes)));
    OnPeriodicityChange();
}

// Redraws the shares and the ordering from m_shown, so handlers must update m_shown before they
// call it.
void COptimizationDefaultRangeDialog::RefreshPercentControls()
{
    Widgets& c = m_widgets;
    ShowHeldOutShare(c.crossValCheck, c.crossVal, m_shown.crossValPercent, true);
    ShowHeldOutShare(c.testingCheck, c.testing, m_shown.testingPercent, true);
    const bool any = m_shown.crossValPercent != 0 || m_shown.testingPercent != 0;
    // Clearing and refilling the combo changes its current item, so its signals are held back
    // until the stored order is selected again.
    const QSignalBlocker block(c.ordering);
    c.ordering->clear();
    for (const std::string& text : DataSetOrderTexts(m_shown.crossValPercent != 0, m_shown.testingPercent != 0))
        c.ordering->addItem(QString::fromStdString(text));
    // With nothing held out, all six texts read the same and there is no order to choose.
    c.ordering->setEnabled(any);
    c.ordering->setCurrentIndex(m_shown.flags & kDataSetOrderMask);
    // Training gets the remainder: shares of 20 and 10 leave 70.
    c.training->setText(QString::number(100 - m_shown.crossValPercent - m_shown.testingPercent));
}

void COptimizationDefaultRangeDialog::OnPercentCheck(bool crossValidation)
{
    short& edited = crossValidation ? m_shown.crossValPercent : m_shown.testingPercent;
    short& other = crossValidation ? m_shown.testingPercent : m_shown.crossValPercent;
    const QCheckBox* check = crossValidation ? m_widgets.crossValCheck : m_widgets.testingCheck;
    const NumberEntry* edit = crossValidation ? m_widgets.crossVal : m_widgets.testing;
    const HeldOutShares shares = TickedShares(check->isChecked(), intOf(edit), other);
    // Both shares are written back, because ticking one box can take a percent from the other.
    other = static_cast<short>(shares.other);
    edited = static_cast<short>(shares.edited);
    RefreshPercentControls();
}

void COptimizationDefaultRangeDialog::OnPercentLeave(bool crossValidation)
{
    short& edited = crossValidation ? m_shown.crossValPercent : m_shown.testingPercent;
    const short other = crossValidation ? m_shown.testingPercent : m_shown.crossValPercent;
    const int value = intOf(crossValidation ? m_widgets.crossVal : m_widgets.testing);
    // The entry is redrawn with the adjusted share, so the user sees at once when a number was cut
    // or when 0 removed the set.
    edited = static_cast<short>(LeftShare(value, other));
    RefreshPercentControls();
}

void COptimizationDefaultRangeDialog::OnPercentStep(bool crossValidation, int delta)
{
    short& edited = crossValidation ? m_shown.crossValPercent : m_shown.testingPercent;
    const short other = crossValidation ? m_shown.testingPercent : m_shown.crossValPercent;
    // Steps from the number in the entry and not from the stored share, so typing 20 and stepping
    // up gives 21 without leaving the entry first.
    edited =
        static_cast<short>(SteppedShare(intOf(crossValidation ? m_widgets.crossVal : m_widgets.testing), other, delta));
    RefreshPercentControls();
}

void COptimizationDefaultRangeDialog::OnRestoreDefaults()
{
    const DialogServices::Answer answer =
        m_context.dialogs->Ask(this, "Restore Defaults For All Periodicities",
                               "Would you like to restore the defaults for all periodicities?\n\n"
                               "(Selecting \"No\" will restore only this periodicity.)",
                               DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
    if (answer == DialogServices::Answer::Cancel)
        return;
    if (answer == DialogServices::Answer::Yes) {
        // With the list empty and the flag set, the load below finds neither an edit nor a stored
        // row and ends at the computed defaults. The stored rows stay in place until OK, so Cancel
        // can still keep them.
        m_list.clear();
        m_deleteStoredOnOk = true;
        LoadPeriodicityRange(false);
    } else {
        // Restores the shown periodicity alone. The list keeps its older element until
        // StoreShownRange overwrites it with the restored range.
        LoadPeriodicityRange(true);
    }
    RefreshPercentControls();
}

void COptimizationDefaultRangeDialog::accept()
{
    // A failed check leaves the dialog open with nothing stored.
    if (!CheckNumberEntries(this, m_context.dialogs, windowTitle().toStdString()))
        return;
    // The visible periodicity may not be in the list yet, so it is filed before the list is
    // written.
    StoreShownRange();
    if (CUDBDatabase* db = m_hold->get()) {
        // The old rows go first; deleting after the loop would remove the ranges just stored.
        // Periodicities that were merely visited are in the list too and are written with the
        // rest.
        if (m_deleteStoredOnOk)
            foundation::Guarded([&] { Ranges::DeleteMode(*db, m_mode); });
        for (const CDefaultRangeForPeriodicity& element : m_list)
            foundation::Guarded([&] { Ranges::Store(*db, m_mode, element.code, element.range); });
    }
    QDialog::accept();
}

void COptimizationDefaultRangeDialog::reject()
{
    StoreShownRange();
    // A restore of all periodicities counts as a change by itself, without a comparison.
    bool changed = m_deleteStoredOnOk;
    for (const CDefaultRangeForPeriodicity& element : m_list) {
        if (changed)
            break;
        // Each element is compared with what a fresh load would give: the stored row if there is
        // one, else the computed range. A periodicity without a row that still shows its defaults
        // is thus no change.
        database::DefaultOptimizationRange stored = Ranges::Computed(element.code);
        if (CUDBDatabase* db = m_hold->get())
            foundation::Guarded([&] {
                if (const auto row = Ranges::Load(*db, m_mode, element.code))
                    stored = *row;
            });
        changed = !sameRange(stored, element.range);
    }
    // Declining the question keeps the dialog open with the edits still in the list.
    if (changed && !ConfirmDiscardChanges(*m_context.dialogs, this))
        return;
    QDialog::reject();
}

} // namespace dialogs
