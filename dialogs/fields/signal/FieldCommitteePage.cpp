/*
 * Lets the user assemble a committee: fields picked in a tree become inputs of the shared
 * CFieldEdit, each with a number of votes. Activating the page loads its controls from that edit.
 * Adding, removing and modifying change the edit at once and then rebuild the member list from it,
 * with the source field id stored in each row as the link back to the input. The optimization
 * check box works differently: its state stays pending, marked by m_optimizeTouched, until
 * CommitOptimizeCheck writes it when the page is left or the options dialog is about to open.
 */
#include "dialogs/fields/signal/FieldCommitteePage.h"

#include "database/common/FieldTypes.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/selection/SelectionTreeModel.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/fields/FieldSheet.h"
#include "dialogs/fields/signal/ModifyCommitteeDialog.h"
#include "dialogs/fields/signal/SignalContexts.h"
#include "dialogs/optimisation/genetic/OptimizationSignalDialog.h"
#include "dialogs/sheet/PropertySheet.h"
#include "engine/functions/CommitteeFunction.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>

namespace dialogs {

namespace {

constexpr int kNoMember = 0;

} // namespace

// Only builds and connects the controls; OnSetActive gives them their contents. The radio buttons
// and the check box are connected through clicked, which setChecked does not emit, so code that
// changes them has to do any follow-up work itself.
CFieldCommitteePage::CFieldCommitteePage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::Committee, "Committee Fields", context, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Select the fields for this committee.", this);
    auto* grid = new QGridLayout(frame);
    auto* available = new QGroupBox("Fields available for use:", frame);
    auto* availableGrid = new QGridLayout(available);
    m_fromLabel = new QLabel("Select from fields for:", available);
    m_seriesRadio = new QRadioButton("Series", available);
    m_portfolioRadio = new QRadioButton("Entire Portfolio", available);
    m_tree = new CSelectionTreeCtrl(context.pool, context.given, available);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_votesLabel = new QLabel("Number of Votes:", available);
    m_votes = new NumberEntry(NumberColumn::SmallInt, available, NumberEntry::Arrows::Hidden);
    m_votes->SetText("1");
    m_votesUp = new QToolButton(available);
    m_votesUp->setArrowType(Qt::UpArrow);
    m_votesDown = new QToolButton(available);
    m_votesDown->setArrowType(Qt::DownArrow);
    m_add = new QPushButton("Add Selected Field", available);
    availableGrid->addWidget(m_fromLabel, 0, 0);
    availableGrid->addWidget(m_seriesRadio, 0, 1);
    availableGrid->addWidget(m_portfolioRadio, 0, 2);
    availableGrid->addWidget(m_tree, 1, 0, 1, 5);
    availableGrid->addWidget(m_votesLabel, 2, 0);
    availableGrid->addWidget(m_votes, 2, 1);
    availableGrid->addWidget(m_votesUp, 2, 2);
    availableGrid->addWidget(m_votesDown, 2, 3);
    availableGrid->addWidget(m_add, 2, 4);
    auto* chosen = new QGroupBox("Fields currently selected for committee:", frame);
    auto* chosenGrid = new QGridLayout(chosen);
    m_members = new QListWidget(chosen);
    m_members->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_modify = new QPushButton("Modify Selection...", chosen);
    m_remove = new QPushButton("Remove Selection", chosen);
    chosenGrid->addWidget(m_members, 0, 0, 1, 2);
    chosenGrid->addWidget(m_modify, 1, 0);
    chosenGrid->addWidget(m_remove, 1, 1);
    auto* optimisation = new QGroupBox("Committee Signal Optimization", frame);
    auto* optimisationGrid = new QGridLayout(optimisation);
    m_optimize = new QCheckBox("Optimize Settings Now", optimisation);
    m_options = new QPushButton("Optimization Options...", optimisation);
    optimisationGrid->addWidget(m_optimize, 0, 0);
    optimisationGrid->addWidget(m_options, 0, 1);
    grid->addWidget(available, 0, 0);
    grid->addWidget(chosen, 0, 1);
    grid->addWidget(optimisation, 1, 0, 1, 2);
    layout->addWidget(frame);

    connect(m_add, &QPushButton::clicked, this, [this] { OnAddSelected(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnTreeDoubleClick(); });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateAddButton(); });
    connect(m_seriesRadio, &QRadioButton::clicked, this, [this] { OnSeries(); });
    connect(m_portfolioRadio, &QRadioButton::clicked, this, [this] { OnEntirePortfolio(); });
    connect(m_votes->Edit(), &QLineEdit::editingFinished, this, [this] { OnVotesTyped(); });
    connect(m_votesUp, &QToolButton::clicked, this, [this] { OnVotesStep(1); });
    connect(m_votesDown, &QToolButton::clicked, this, [this] { OnVotesStep(-1); });
    connect(m_members, &QListWidget::itemSelectionChanged, this, [this] { OnMemberSelectionChange(); });
    // Brings the buttons up to date for the clicked row before the modify dialog opens.
    connect(m_members, &QListWidget::itemDoubleClicked, this, [this] {
        OnMemberSelectionChange();
        OnModifySelection();
    });
    connect(m_modify, &QPushButton::clicked, this, [this] { OnModifySelection(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveSelection(); });
    connect(m_optimize, &QCheckBox::clicked, this, [this] { OnOptimizeCheck(); });
    connect(m_options, &QPushButton::clicked, this, [this] { OnOptimizationOptions(); });
}

void CFieldCommitteePage::SetWizardTitle()
{
    SetTitleText(QString::fromStdString("Create a Committee for " +
                                        (Edit() ? Edit()->GetParentName(true) : std::string()) + ": Select Fields"));
}

// Needs both the kOriginOwnInputs flag and a nonzero m_dataID. With m_dataID 0 the same flag leads
// to the re-optimization handling in UpdateOptimizeCheck and CommitOptimizeCheck instead, so the
// two cases never overlap.
bool CFieldCommitteePage::IsPerSeriesOptimised() const
{
    const CFieldOutputEdit* output = Edit() ? Edit()->GetCurrentOutput() : nullptr;
    return output && (output->m_originFlags & kOriginOwnInputs) && Edit()->m_dataID != 0;
}

// A page without an edit counts as locked, so callers that test this need no null check of their
// own.
bool CFieldCommitteePage::IsLocked() const
{
    return !Edit() || Edit()->m_inUseBySolutionService || IsPerSeriesOptimised();
}

// Converts the edit to a committee before anything is read from it, then loads the tree, the votes
// and the check box. The lock is applied to whole groups of controls first; the update methods at
// the end then refine single controls by selection and input types, so they have to come after it.
bool CFieldCommitteePage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    edit->ConvertToCommittee();
    FillMemberList(kNoMember);
    m_seriesRadio->setChecked(true);
    m_tree->SetSource(edit->m_dataID, edit->m_groupID);
    // The committee's own output fields are kept out of the tree, so it cannot be given itself as
    // an input. Outputs with id 0 have no field to exclude. The list is filled before Reload.
    auto& excluded = m_tree->Model().Exclusions();
    excluded.clear();
    for (const auto& output : edit->GetOutputs())
        if (output->m_fieldId != 0)
            excluded.push_back(output->m_fieldId);
    m_tree->SetContentFlags(kSelectOneSource | kSelectSignals, false);
    m_tree->Reload(false);
    m_votes->SetText("1");
    // Reset before UpdateOptimizeCheck runs below, because that call may change the box and set
    // the flag again.
    m_optimizeTouched = false;
    const bool locked = IsLocked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_fromLabel, m_seriesRadio, m_portfolioRadio, m_votesUp, m_votesDown, m_votes,
                                         m_votesLabel, m_remove, m_add, m_tree, m_optimize})
        control->setEnabled(!locked);
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (edit->m_dataID == 0)
        m_optimize->setText(output && (output->m_originFlags & kOriginOwnInputs) ? "Re-optimize Values"
                                                                                 : "Optimize For Data");
    m_optimize->setChecked(edit->m_postProcessingOn);
    // The loop above enabled the remove button whatever is selected; refilling ends in
    // OnMemberSelectionChange, which works out its state again.
    FillMemberList(kNoMember);
    UpdateAddButton();
    UpdateOptimizeCheck();
    return CFieldPage::OnSetActive();
}

std::vector<int> CFieldCommitteePage::SelectedMemberRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < m_members->count(); ++row)
        if (m_members->item(row)->isSelected())
            rows.push_back(row);
    return rows;
}

// Rebuilds the list from the edit's inputs and restores a selection. It looks for the id in
// keepSelected, or for the id of the current row if that is kNoMember. An empty committee gets a
// disabled placeholder row with id 0, which the other methods treat as no member. The wizard can
// go on only with at least one input and all of them valid. Requires an edit.
void CFieldCommitteePage::FillMemberList(long keepSelected)
{
    CFieldEdit* edit = Edit();
    // The id and row are read before clear, which deletes the items.
    if (keepSelected == kNoMember && m_members->currentItem())
        keepSelected = m_members->currentItem()->data(Qt::UserRole).toInt();
    const int previousRow = m_members->currentRow();
    m_members->setUpdatesEnabled(false);
    m_members->clear();
    const auto& inputs = edit->GetInputs();
    for (const auto& input : inputs) {
        auto* item = new QListWidgetItem(QString::fromStdString(input->GetDisplayText()));
        item->setData(Qt::UserRole, static_cast<int>(input->m_sourceFieldId));
        m_members->addItem(item);
    }
    if (inputs.empty()) {
        auto* item = new QListWidgetItem("No inputs specified.");
        item->setData(Qt::UserRole, 0);
        m_members->addItem(item);
    }
    m_members->setEnabled(!inputs.empty());
    m_members->setUpdatesEnabled(true);
    EnableWizardNext(edit->AreInputsValid() && !inputs.empty());
    int select = -1;
    for (int row = 0; row < m_members->count() && !inputs.empty(); ++row)
        if (keepSelected != kNoMember && m_members->item(row)->data(Qt::UserRole).toInt() == keepSelected)
            select = row;
    // The member is gone, so the same row is taken, limited to the new end: after removing row 4
    // of five rows, min(4, 3) selects row 3.
    if (select < 0 && previousRow >= 0 && !inputs.empty())
        select = std::min(previousRow, m_members->count() - 1);
    if (select >= 0) {
        m_members->setCurrentRow(select);
        m_members->scrollToItem(m_members->item(select));
    }
    // Called directly so that the buttons are also right when no row was selected above.
    OnMemberSelectionChange();
}

void CFieldCommitteePage::UpdateAddButton()
{
    m_add->setEnabled(m_tree->GetSelectionKind() > 0 && !IsLocked());
}

// Offers optimization only while all inputs are signals and the edit is not in use by the service.
// For an edit with m_dataID 0 and kOriginOwnInputs, a change level of at least kChangeReprocess
// forces the tick and locks the box. Otherwise a tick is dropped once a non-signal input is
// present. Each forced change sets m_optimizeTouched, since setChecked emits no clicked signal and
// CommitOptimizeCheck would skip it.
void CFieldCommitteePage::UpdateOptimizeCheck()
{
    CFieldEdit* edit = Edit();
    const bool allSignals = edit->HasOnlySignalInputs();
    m_optimize->setEnabled(!edit->m_inUseBySolutionService && allSignals);
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (edit->m_dataID == 0 && output && (output->m_originFlags & kOriginOwnInputs)) {
        if (edit->m_changeLevel >= kChangeReprocess) {
            m_optimize->setChecked(true);
            m_optimize->setEnabled(false);
            m_optimizeTouched = true;
        }
    } else if (!allSignals && m_optimize->isChecked()) {
        m_optimize->setChecked(false);
        m_optimizeTouched = true;
    }
}

// Adds each selected field as a new input, or raises the votes if it is already a member: 3 votes
// plus 2 more make 5. All checks on the votes come before the loop, so a refusal leaves the edit
// unchanged.
void CFieldCommitteePage::OnAddSelected()
{
    CFieldEdit* edit = Edit();
    if (m_tree->GetSelectionKind() <= 0)
        return;
    if (!m_votes->Check(&Dialogs(), "Committee"))
        return;
    // Both states are taken before AddInput can alter them; the comparison after the loop needs
    // the old values.
    const bool allSignalsBefore = edit->HasOnlySignalInputs();
    const bool optimiseBefore = edit->m_postProcessingOn;
    const int votes = std::max(1, static_cast<int>(m_votes->ValueOr(0)));
    const std::vector<long> ids = m_tree->CollectSelection();
    if (ids.empty())
        return;
    if (!VotesFitChosenMembers(ids, votes))
        return;
    CheckInputsDefined(ids, true, false);
    bool changedExisting = false;
    bool signalAdded = false;
    long last = kNoMember;
    for (const long id : ids) {
        const int index = edit->FindInputIndexBySourceID(id);
        if (index != -1) {
            edit->SetCurrentInput(index);
            if (CFieldInputEdit* input = edit->GetCurrentInput()) {
                input->m_samples = static_cast<short>(input->m_samples + votes);
                input->NotifyOwnerChanged(true, false);
            }
            changedExisting = true;
        } else {
            CUDBFieldTypeInfo info;
            const std::string name = GetFieldInfo(id, info);
            if (info.originFlags & kOriginOptimalSignal) {
                // A yes is kept in m_optimalConsent, so further optimal signals are added without
                // asking. A no skips just this field, and the next optimal signal asks again.
                if (!m_optimalConsent)
                    m_optimalConsent = Dialogs().AskYesNo(
                        this, "Use Optimal Signal in Committee?",
                        "You have selected to use an optimal signal in a committee.\n\nOptimal signals use future "
                        "knowledge for their values.\nTherefore, this committee will not be usable for current "
                        "data.\n\nContinue to add an optimal signal to this committee?",
                        DialogServices::Icon::Warning);
                if (!m_optimalConsent)
                    continue;
            }
            edit->AddInput(id, name, kInputHold, 0, static_cast<short>(votes), 0);
            signalAdded = signalAdded || info.type == kFieldTypeSignal;
        }
        last = id;
    }
    FillMemberList(last);
    if (changedExisting)
        return;
    if (signalAdded) {
        UpdateOptimizeCheck();
        // Ticks the box if this addition left only signal inputs where that was not so before, or
        // if the edit's post-processing came on meanwhile.
        if ((!allSignalsBefore && edit->HasOnlySignalInputs()) || (!optimiseBefore && edit->m_postProcessingOn)) {
            m_optimize->setChecked(true);
            m_optimizeTouched = true;
        }
    } else if (allSignalsBefore && !edit->GetInputs().empty()) {
        UpdateOptimizeCheck();
        m_optimize->setChecked(false);
        m_optimizeTouched = true;
    }
}

// Checks the sum for the member with the most votes among the chosen fields; if it fits there, it
// fits the others. For a 16-bit column the limit is 32767, so a member with 32760 votes leaves
// room for 7, and adding 10 is refused with a message. Fields that are not members yet have the
// whole range.
bool CFieldCommitteePage::VotesFitChosenMembers(const std::vector<long>& ids, int votes)
{
    // A member chosen again gains the votes; its column must hold the sum.
    using Votes = decltype(CFieldInputEdit::m_samples);
    constexpr int kMostVotes = std::numeric_limits<Votes>::max();
    const CFieldEdit* edit = Edit();
    const CFieldInputEdit* fullest = nullptr;
    for (const long id : ids) {
        const int index = edit->FindInputIndexBySourceID(id);
        const CFieldInputEdit* member =
            index != -1 ? edit->GetInputs()[static_cast<std::size_t>(index)].get() : nullptr;
        if (member && (!fullest || member->m_samples > fullest->m_samples))
            fullest = member;
    }
    const int room = fullest ? kMostVotes - fullest->m_samples : kMostVotes;
    if (votes <= room)
        return true;
    // Room below 1 can only come from an existing member, so fullest is not null here.
    if (room < 1) {
        Dialogs().Warn(this, "Committee",
                       fullest->m_sourceText + " holds " + std::to_string(kMostVotes) +
                           " votes, the most a committee member can hold.");
        return false;
    }
    // The entry's own refusal, over the votes that are left.
    m_votes->SetRange(1, room);
    m_votes->Check(&Dialogs(), "Committee");
    // Puts the range back to the whole type; otherwise the limit worked out for this selection
    // would also apply to later checks.
    m_votes->SetRange(std::numeric_limits<Votes>::lowest(), kMostVotes);
    return false;
}

void CFieldCommitteePage::OnTreeDoubleClick()
{
    if (m_tree->GetSelectionKind() <= 0)
        return;
    // A selection kind above 1 stands for several fields, which are added only after a
    // confirmation.
    if (m_tree->GetSelectionKind() > 1 &&
        !Dialogs().AskYesNo(this, "Add Multiple Fields", "Add all of the selected fields?"))
        return;
    OnAddSelected();
}

void CFieldCommitteePage::OnSeries()
{
    // The same flags as in OnSetActive, which starts with Series ticked, so the radio button and
    // the tree agree.
    m_tree->SetContentFlags(kSelectOneSource | kSelectSignals, false);
}

void CFieldCommitteePage::OnEntirePortfolio()
{
    m_tree->SetContentFlags(kSelectPortfolio, true);
}

// Zero, a negative number and an entry without a value all become 1, the fewest votes a new member
// can get.
void CFieldCommitteePage::OnVotesTyped()
{
    if (static_cast<int>(m_votes->ValueOr(0)) <= 0)
        m_votes->SetText("1");
}

// Stepping down stops at 1: from 1, max(1, 1 - 1) is 1 again. There is no upper stop here; the
// limit is tested when the field is added.
void CFieldCommitteePage::OnVotesStep(int delta)
{
    // A refused text stays for the user to correct rather than stepping from nothing.
    if (const std::optional<double> votes = m_votes->Value())
        m_votes->SetText(QString::number(std::max(1, static_cast<int>(*votes) + delta)));
}

// Modify stays available for a locked committee, unlike Remove; the dialog is told about the lock
// through its values.
void CFieldCommitteePage::OnMemberSelectionChange()
{
    const bool any = !SelectedMemberRows().empty() || m_members->currentRow() >= 0;
    const bool members = Edit() && !Edit()->GetInputs().empty();
    m_remove->setEnabled(any && members && !IsLocked());
    m_modify->setEnabled(any && members);
}

// Collects ids instead of indexes and looks up each index just before its removal, because every
// removal shifts the inputs behind it: after input 1 is gone, the former input 2 is found at 1.
// The placeholder's id 0 is skipped.
void CFieldCommitteePage::OnRemoveSelection()
{
    CFieldEdit* edit = Edit();
    const bool allSignalsBefore = edit->HasOnlySignalInputs();
    std::vector<long> ids;
    for (const int row : SelectedMemberRows())
        ids.push_back(m_members->item(row)->data(Qt::UserRole).toInt());
    bool removed = false;
    for (const long id : ids) {
        const int index = id != 0 ? edit->FindInputIndexBySourceID(id) : -1;
        if (index >= 0) {
            edit->RemoveInput(index);
            removed = true;
        }
    }
    if (!removed)
        return;
    FillMemberList(kNoMember);
    const bool allSignals = edit->HasOnlySignalInputs();
    // The check box follows the inputs only when their kind changed: removing the last non-signal
    // member ticks it.
    if (allSignals != allSignalsBefore) {
        UpdateOptimizeCheck();
        m_optimize->setChecked(allSignals);
        m_optimizeTouched = true;
    }
}

// Gathers the selected inputs into one set of values, runs the dialog and writes the answer back
// to each of them. The hold settings are offered only if every looked-up field is a signal and all
// chosen inputs share the same hold or decay mode and size. Owners are notified only for inputs
// that really changed.
void CFieldCommitteePage::OnModifySelection()
{
    CFieldEdit* edit = Edit();
    CModifyCommitteeDialog::Values values;
    bool sameSignalSettings = true;
    bool first = true;
    int votes = 0;
    std::vector<CFieldInputEdit*> chosen;
    for (const int row : SelectedMemberRows()) {
        const long id = m_members->item(row)->data(Qt::UserRole).toInt();
        const int index = id != 0 ? edit->FindInputIndexBySourceID(id) : -1;
        if (index < 0)
            continue;
        if (id > 0) {
            CUDBFieldTypeInfo info;
            GetFieldInfo(id, info);
            sameSignalSettings = sameSignalSettings && info.type == kFieldTypeSignal;
        }
        edit->SetCurrentInput(index);
        CFieldInputEdit* input = edit->GetCurrentInput();
        if (first) {
            values.caption = input ? input->m_sourceText : CFieldInputEdit::kErrorText;
            votes = input->m_samples;
            values.processing = input->m_processingFlags;
            values.hold = std::to_string(input->m_processingSize);
            first = false;
        } else {
            values.caption = "Multiple Committee Members";
            // With several members the highest count is the starting value: 2 and 5 votes show 5,
            // and on OK the answer replaces the votes of both.
            votes = std::max<int>(votes, input->m_samples);
            if ((input->m_processingFlags & (kCommitteeHoldValue | kCommitteeDecayValue)) !=
                    (values.processing & (kCommitteeHoldValue | kCommitteeDecayValue)) ||
                std::to_string(input->m_processingSize) != values.hold)
                sameSignalSettings = false;
        }
        chosen.push_back(input);
    }
    if (chosen.empty())
        return;
    values.votes = std::to_string(votes);
    values.locked = edit->m_inUseBySolutionService;
    values.perSeriesOptimised = IsPerSeriesOptimised();
    values.holdApplies = sameSignalSettings;
    CModifyCommitteeDialog dialog(values, &Dialogs(), this);
    // A set runModify runs the dialog in place of the context's own modal call.
    const int result = runModify ? runModify(dialog) : Context().RunModal(dialog);
    if (result != QDialog::Accepted)
        return;
    const CModifyCommitteeDialog::Values& answer = dialog.GetValues();
    const auto newVotes = static_cast<short>(std::stoi(answer.votes));
    const auto newHold = static_cast<short>(std::stoi(answer.hold));
    for (CFieldInputEdit* input : chosen) {
        bool changed = false;
        if (input->m_samples != newVotes) {
            input->m_samples = newVotes;
            changed = true;
        }
        if (answer.holdApplies &&
            (input->m_processingFlags != answer.processing || input->m_processingSize != newHold)) {
            input->m_processingFlags = answer.processing;
            input->m_processingSize = newHold;
            changed = true;
        }
        if (changed)
            input->NotifyOwnerChanged(true, false);
    }
    FillMemberList(kNoMember);
}

void CFieldCommitteePage::OnOptimizeCheck()
{
    m_optimizeTouched = true;
}

// Writes a pending check box state to the edit. Where post-processing is already on for an edit
// with m_dataID 0 and kOriginOwnInputs, a tick requests reprocessing and no tick changes nothing.
// Otherwise the state is stored if it differs, at the kChangeDisplay level. Clearing the flag
// makes a second call do nothing until the box changes again.
void CFieldCommitteePage::CommitOptimizeCheck()
{
    CFieldEdit* edit = Edit();
    if (!m_optimizeTouched || !edit)
        return;
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (edit->m_dataID == 0 && output && (output->m_originFlags & kOriginOwnInputs) && edit->m_postProcessingOn) {
        if (m_optimize->isChecked())
            edit->SetChangeLevel(kChangeReprocess);
    } else if (edit->m_postProcessingOn != m_optimize->isChecked()) {
        edit->m_postProcessingOn = m_optimize->isChecked();
        edit->SetChangeLevel(kChangeDisplay);
        edit->m_settingsChanged = true;
    }
    m_optimizeTouched = false;
}

// Commits first, because the dialog works on the same edit and would otherwise find the old check
// box state.
void CFieldCommitteePage::OnOptimizationOptions()
{
    CommitOptimizeCheck();
    COptimizationSignalDialog dialog(Edit(), OptimisationOf(Context()), this);
    Context().RunModal(dialog);
}

// Leaving the page is the last chance to store a pending tick, as OnSetActive resets the flag and
// reloads the box from the edit.
bool CFieldCommitteePage::OnKillActive()
{
    CommitOptimizeCheck();
    return CFieldPage::OnKillActive();
}

// The pages that follow are rebuilt from the edit's present state before the wizard moves on to
// them.
PropertyPage::WizardMove CFieldCommitteePage::OnWizardNext()
{
    if (FieldSheet())
        FieldSheet()->RebuildPagesAfterCurrent();
    return WizardMove::Default();
}

QLineEdit* CFieldCommitteePage::VotesEdit() const
{
    return m_votes->Edit();
}

} // namespace dialogs
