/*
 * Fills a set of controls from one or more inputs of a field edit and writes the user's choices
 * back to them. The constructor only builds and connects the widgets; the first show reads the
 * inputs through Initialize. After that each change runs down a chain of enabling steps, from
 * preprocessing to lag to split button, and each step applies stricter conditions than the one
 * before. OK and the split button both write through ApplyToInputs, and a split then adds one
 * input for each further lag. A partial check box or the multiple-settings entry means that each
 * input keeps its own setting.
 */
#include "dialogs/optimisation/prediction/PredictionInputDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>

namespace dialogs {

namespace {

const std::string kTag = "PAGCP:LGC";
// The low byte of the processing flags holds one preprocessing code, compared as a whole; the two
// constants below are separate switch bits above it.
constexpr std::uint32_t kCodeMask = 0xFF;
// Inverted against its check box: the bit is set when "Include in training." is unticked.
constexpr std::uint32_t kNotTrained = 0x1000000;
constexpr std::uint32_t kOptimisable = 0x2000000;
// The order must match the Preprocessing enum and the texts added in Initialize, since the list
// index is used directly here: item 0 stores 4, item 3 stores 8.
constexpr std::array<std::uint32_t, 4> kCodes = {4, 2, 0, 8}; // by list item
constexpr const char* kDiffer = "*";

// The reverse of kCodes. Any code without an entry of its own, 0 included, shows as None.
int itemOfCode(std::uint32_t flags)
{
    switch (flags & kCodeMask) {
    case 4:
        return CPredictionInputDialog::kPercentChange;
    case 2:
        return CPredictionInputDialog::kChange;
    case 8:
        return CPredictionInputDialog::kConditional;
    default:
        return CPredictionInputDialog::kNone;
    }
}

// Lags are stored as a negative lead plus a sample count. A lead of -2 with 4 samples covers lags
// 2 to 5: the first is 2, the last 2 + 4 - 1.
int firstLag(const CFieldInputEdit& input)
{
    return -input.m_lead;
}

int lastLag(const CFieldInputEdit& input)
{
    return -input.m_lead + input.m_samples - 1;
}

} // namespace

// The field edit is held by reference and must outlive the dialog, while the context is kept as a
// member of its own. The input that is current now is the default selection until
// SetSelectedInputs replaces it.
CPredictionInputDialog::CPredictionInputDialog(CFieldEdit& edit, const OptimisationContext& context, QWidget* parent)
    : QDialog(parent), m_edit(edit), m_context(context), m_inputs{edit.GetCurrentInputIndex()}
{
    setWindowTitle("Modify Prediction Input");
    Controls& c = m_controls;
    c.fieldName = new QLabel(this);
    c.seriesLabel = new QLabel("Data Series:", this);
    c.seriesName = new QLabel(this);
    // Field and series names may come from imported files: never read as markup.
    for (QLabel* label : {c.fieldName, c.seriesName})
        label->setTextFormat(Qt::PlainText);
    c.preprocessing = new QComboBox(this);
    c.lag = new QCheckBox("Lag Input:", this);
    c.from = new NumberEntry(NumberColumn::SmallInt, this);
    c.to = new NumberEntry(NumberColumn::SmallInt, this);
    c.from->SetField("Lag from");
    c.to->SetField("Lag to");
    c.split = new QPushButton("Split into separate inputs...", this);
    c.training = new QCheckBox("Include in training.", this);
    c.optimisation = new QCheckBox("Allow optimization to include/exclude this input.", this);
    auto* grid = new QGridLayout;
    grid->addWidget(c.fieldName, 0, 0, 1, 4);
    grid->addWidget(c.seriesLabel, 1, 0);
    grid->addWidget(c.seriesName, 1, 1, 1, 3);
    grid->addWidget(new QLabel("Preprocessing:", this), 2, 0);
    grid->addWidget(c.preprocessing, 2, 1, 1, 3);
    grid->addWidget(c.lag, 3, 0);
    grid->addWidget(new QLabel("From:", this), 3, 1);
    grid->addWidget(c.from, 3, 2);
    grid->addWidget(new QLabel("To:", this), 4, 1);
    grid->addWidget(c.to, 4, 2);
    grid->addWidget(c.split, 5, 0, 1, 4);
    grid->addWidget(c.training, 6, 0, 1, 4);
    grid->addWidget(c.optimisation, 7, 0, 1, 4);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OfferHelpTopic(buttons->button(QDialogButtonBox::Help), m_context.help, DialogHelpTopic(627));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPredictionInputDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPredictionInputDialog::reject);
    // These signals fire on user actions only, not when Initialize sets the index or the check
    // state. Initialize therefore has to update the enabled states itself, and the stored check
    // boxes are not overwritten while loading.
    connect(c.preprocessing, &QComboBox::activated, this, [this] { OnPreprocessingChanged(); });
    connect(c.lag, &QCheckBox::clicked, this, [this] { UpdateLagControls(); });
    connect(c.split, &QPushButton::clicked, this, [this] { OnSplitLaggedInput(); });
    // Inside this loop edit is the number entry and hides the constructor's field edit of the same
    // name. The handlers capture it by value, as they run long after the loop has ended.
    for (NumberEntry* edit : {c.from, c.to}) {
        const bool fromEdit = edit == c.from;
        edit->onStep = [this, edit, fromEdit](int delta) {
            // Stepping stops at 0, so one step down from 0 stays at 0. The other end is then
            // brought into line just as after typing.
            edit->SetText(QString::number(std::max(0, LagOf(edit) + (delta > 0 ? 1 : -1))));
            OnLagEditChanged(fromEdit);
        };
        edit->onLeave = [this, fromEdit] { OnLagEditChanged(fromEdit); };
    }
}

bool CPredictionInputDialog::IsLocked() const
{
    return m_edit.m_inUseBySolutionService;
}

int CPredictionInputDialog::LagOf(const NumberEntry* edit) const
{
    // A lag beyond the 16-bit range is held at its end rather than wrapped.
    const long value = static_cast<long>(edit->ValueOr(0));
    return static_cast<int>(std::clamp<long>(value, SHRT_MIN, SHRT_MAX));
}

// Loading waits for the first show so that a selection set after construction counts. A later show
// must not load again: it would discard the user's edits and add the list entries twice.
void CPredictionInputDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

void CPredictionInputDialog::Initialize()
{
    m_initialized = true;
    Controls& c = m_controls;
    const auto& inputs = m_edit.GetInputs();
    // Positions outside the input list are dropped first, because front() and the indexing below
    // rely on valid ones. If none remain, the controls stay unfilled.
    m_inputs.erase(std::remove_if(m_inputs.begin(), m_inputs.end(),
                                  [&](int i) { return i < 0 || i >= static_cast<int>(inputs.size()); }),
                   m_inputs.end());
    if (m_inputs.empty())
        return;
    const CFieldInputEdit& first = *inputs[static_cast<std::size_t>(m_inputs.front())];

    database::PortfolioHold db(m_context.pool, m_context.given, kTag);
    if (db) {
        // The edit's own ids are the fallback. The ids found for a single input replace both
        // together, so a data id is never paired with a group id from elsewhere.
        long dataId = m_edit.m_dataID;
        long groupId = m_edit.m_groupID;
        if (m_inputs.size() == 1) {
            long fieldData = 0, fieldGroup = 0;
            foundation::Guarded([&] {
                c.fieldName->setText(
                    QString::fromStdString(db.get()->GetFieldName(first.m_sourceFieldId, &fieldData, &fieldGroup)));
            });
            if (fieldData != 0 || fieldGroup != 0) {
                dataId = fieldData;
                groupId = fieldGroup;
            }
        } else {
            c.fieldName->setText("(selected inputs)");
        }
        foundation::Guarded([&] {
            c.seriesName->setText(QString::fromStdString(db.get()->GetSeriesOrGroupName(dataId, groupId, false, true)));
        });
        if (dataId == 0)
            c.seriesLabel->setText("Group:");
    }

    bool multiple = false;
    bool trainingDiffers = false;
    bool anyOptimisable = false;
    // The first input supplies the values shown, and each selected input is compared with it. The
    // walk also moves the edit's current input, leaving the last selected one current.
    for (int index : m_inputs) {
        m_edit.SetCurrentInput(index);
        const CFieldInputEdit& input = *inputs[static_cast<std::size_t>(index)];
        multiple = multiple || input.m_processingFlags != first.m_processingFlags;
        m_lagsDiffer = m_lagsDiffer || firstLag(input) != firstLag(first) || lastLag(input) != lastLag(first);
        trainingDiffers = trainingDiffers || ((input.m_processingFlags ^ first.m_processingFlags) & kNotTrained);
        anyOptimisable = anyOptimisable || (input.m_processingFlags & kOptimisable);
    }
    // These texts must stay in enum order. The extra entry then lands at index 4, which is
    // kMultiple, and exists only when the inputs disagree.
    c.preprocessing->addItems({"Percent Change", "Change", "None", "Conditional"});
    if (multiple)
        c.preprocessing->addItem("(Multiple Settings)");
    c.preprocessing->setCurrentIndex(multiple ? kMultiple : itemOfCode(first.m_processingFlags));
    if (m_lagsDiffer) {
        c.from->SetText(kDiffer);
        c.to->SetText(kDiffer);
    } else {
        c.from->SetText(QString::number(firstLag(first)));
        // An input without lag ends at 0, but the entry shows 1, so ticking the lag box offers a
        // real range such as 0 to 1.
        c.to->SetText(QString::number(lastLag(first) != 0 ? lastLag(first) : 1));
    }
    c.lag->setChecked(lastLag(first) != 0);
    // The third state is offered only when the inputs disagree; left partial, it makes
    // ApplyToInputs keep each input's own bit.
    c.training->setTristate(trainingDiffers);
    c.training->setCheckState(trainingDiffers                                ? Qt::PartiallyChecked
                              : (first.m_processingFlags & kNotTrained) != 0 ? Qt::Unchecked
                                                                             : Qt::Checked);
    // With several inputs, one that allows optimisation is enough for the partial state.
    const bool optimisationMixed = m_inputs.size() > 1 && anyOptimisable;
    c.optimisation->setTristate(optimisationMixed);
    c.optimisation->setCheckState(optimisationMixed                               ? Qt::PartiallyChecked
                                  : (first.m_processingFlags & kOptimisable) != 0 ? Qt::Checked
                                                                                  : Qt::Unchecked);
    // Must come last, since the enabled states depend on the list index, the lag box and
    // m_lagsDiffer set above.
    UpdatePreprocessingControls();
}

void CPredictionInputDialog::UpdatePreprocessingControls()
{
    Controls& c = m_controls;
    const bool locked = IsLocked();
    // The split button is enabled here only provisionally; UpdateLagControls at the end applies
    // its full condition, so that call has to stay after this loop.
    for (QWidget* w : std::initializer_list<QWidget*>{c.split, c.preprocessing, c.lag})
        w->setEnabled(!locked);
    const bool conditional = c.preprocessing->currentIndex() == kConditional;
    c.training->setEnabled(!locked && !conditional);
    c.optimisation->setEnabled(!locked && !conditional);
    UpdateLagControls();
}

void CPredictionInputDialog::UpdateLagControls()
{
    // Differing lag ranges show "*" in both entries and cannot be edited together, so the entries
    // stay disabled even with the box ticked.
    const bool on = m_controls.lag->isChecked() && !IsLocked() && !m_lagsDiffer;
    m_controls.from->setEnabled(on);
    m_controls.to->setEnabled(on);
    UpdateSplitButton();
}

void CPredictionInputDialog::UpdateSplitButton()
{
    const Controls& c = m_controls;
    // Splitting needs exactly one input and a range of more than one lag; equal texts mean a
    // single lag.
    c.split->setEnabled(c.lag->isChecked() && !IsLocked() && !m_lagsDiffer && m_inputs.size() == 1 &&
                        c.from->Text() != c.to->Text());
}

void CPredictionInputDialog::OnPreprocessingChanged()
{
    UpdatePreprocessingControls();
    // Conditional inputs have fixed switches: trained and not open to optimisation. The boxes are
    // already disabled at this point, and choosing another entry later enables them without
    // restoring their earlier states.
    if (m_controls.preprocessing->currentIndex() == kConditional) {
        m_controls.optimisation->setCheckState(Qt::Unchecked);
        m_controls.training->setCheckState(Qt::Checked);
    }
}

void CPredictionInputDialog::OnLagEditChanged(bool fromEdit)
{
    Controls& c = m_controls;
    const int from = LagOf(c.from);
    const int to = LagOf(c.to);
    // The end just edited wins and pulls the other along. With 5 to 3, editing the start gives 5
    // to 5, editing the end gives 3 to 3.
    if (from > to) {
        if (fromEdit)
            c.to->SetText(QString::number(from));
        else
            c.from->SetText(QString::number(to));
    }
    UpdateSplitButton();
}

bool CPredictionInputDialog::ApplyToInputs()
{
    const Controls& c = m_controls;
    const auto& inputs = m_edit.GetInputs();
    int from = 0;
    int to = 0;
    if (c.lag->isChecked() && !m_lagsDiffer) {
        from = LagOf(c.from);
        to = LagOf(c.to);
        // Checked before the loop, so a refused range leaves all inputs unchanged. With the lag
        // box unticked both ends are 0, which stores one sample without lag.
        if (from < 0 || to < from) {
            m_context.dialogs->Warn(this, "Lag Range Not Valid", "The range of lag values is not valid.");
            return false;
        }
    }
    const int item = c.preprocessing->currentIndex();
    for (int index : m_inputs) {
        if (index < 0 || index >= static_cast<int>(inputs.size()))
            continue;
        m_edit.SetCurrentInput(index);
        CFieldInputEdit& input = *inputs[static_cast<std::size_t>(index)];
        const bool nested = input.HasNestedField();
        // The range test keeps the kCodes index within 0 to 3. The multiple-settings entry, an
        // empty list (-1) and nested inputs keep the code already stored.
        std::uint32_t flags = (item >= 0 && item < kMultiple && !nested) ? kCodes[static_cast<std::size_t>(item)]
                                                                         : (input.m_processingFlags & kCodeMask);
        // A partial box copies the input's own bit. A nested input never gains the not-trained bit
        // from an unticked box, and it gets the optimisable bit unless that box is partial.
        if (c.training->checkState() == Qt::PartiallyChecked)
            flags |= input.m_processingFlags & kNotTrained;
        else if (c.training->checkState() == Qt::Unchecked && !nested)
            flags |= kNotTrained;
        if (c.optimisation->checkState() == Qt::PartiallyChecked)
            flags |= input.m_processingFlags & kOptimisable;
        else if (c.optimisation->checkState() == Qt::Checked || nested)
            flags |= kOptimisable;
        // The owner is notified only of real changes, so pressing OK on unchanged settings stays
        // silent.
        if (flags != input.m_processingFlags) {
            input.m_processingFlags = flags;
            input.NotifyOwnerChanged(true, false);
        }
        // Inputs with differing ranges and nested inputs keep their own lags.
        if (m_lagsDiffer || nested)
            continue;
        // Lags 2 to 5 become 4 samples here and a lead of -2 below.
        const short samples = static_cast<short>(to - from + 1);
        if (samples != input.m_samples) {
            input.m_samples = samples;
            input.NotifyOwnerChanged(true, true);
        }
        if (static_cast<short>(-from) != input.m_lead) {
            input.m_lead = static_cast<short>(-from);
            input.NotifyOwnerChanged(true, false);
        }
    }
    return true;
}

void CPredictionInputDialog::SplitLaggedInput()
{
    const int from = LagOf(m_controls.from);
    const int to = LagOf(m_controls.to);
    // ApplyToInputs runs first because the copies below take their flags from the updated input,
    // and because it stores the lead for the first lag, which the original keeps.
    if (from < 0 || from >= to || !ApplyToInputs())
        return;
    const int index = m_edit.GetCurrentInputIndex();
    CFieldInputEdit* current = m_edit.GetCurrentInput();
    if (!current)
        return;
    const long source = current->m_sourceFieldId;
    const std::string name = current->m_parameterName;
    const std::uint32_t flags = current->m_processingFlags;
    // Lags 1 to 3 add two inputs, with leads -2 and -3; the original stands for lag 1.
    for (int lag = from + 1; lag <= to; ++lag)
        m_edit.AddInput(source, name, flags, 0, 1, static_cast<short>(-lag));
    // The position was saved before the loop, so the cut to one sample reaches the original
    // whatever AddInput leaves current.
    m_edit.SetCurrentInput(index);
    if (CFieldInputEdit* split = m_edit.GetCurrentInput(); split && split->m_samples != 1) {
        split->m_samples = 1;
        split->NotifyOwnerChanged(true, true);
    }
}

void CPredictionInputDialog::OnSplitLaggedInput()
{
    if (!CheckNumberEntries(this, m_context.dialogs, windowTitle().toStdString()))
        return;
    const int from = LagOf(m_controls.from);
    const int to = LagOf(m_controls.to);
    if (from < 0 || from >= to)
        return;
    const std::string text = "Would you like to split this lagged input into " + std::to_string(to - from + 1) +
                             " individual inputs lagged from " + std::to_string(from) + " to " + std::to_string(to) +
                             "?";
    if (m_context.dialogs->AskYesNo(this, "Split Lagged Input", text)) {
        SplitLaggedInput();
        // Calls the base class directly. This dialog's own accept would apply the entries again
        // and give the original its full lag range back.
        QDialog::accept();
    }
}

void CPredictionInputDialog::accept()
{
    if (!CheckNumberEntries(this, m_context.dialogs, windowTitle().toStdString()))
        return;
    const int from = LagOf(m_controls.from);
    const int to = LagOf(m_controls.to);
    // A conditional input may carry only one lag, so a longer range is either split or not stored
    // at all.
    if (m_controls.preprocessing->currentIndex() == kConditional && m_controls.lag->isChecked() && from >= 0 &&
        from < to) {
        if (m_context.dialogs->AskYesNo(this, "Split Conditional Lags?",
                                        "Conditional inputs cannot have multiple lags.\n\nSplit into individual "
                                        "inputs?")) {
            SplitLaggedInput();
            QDialog::accept();
        }
        // After a "no" the dialog stays open with nothing written, so the range or the
        // preprocessing can be changed.
        return;
    }
    if (ApplyToInputs())
        QDialog::accept();
}

} // namespace dialogs
