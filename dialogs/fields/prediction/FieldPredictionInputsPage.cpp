/*
 * Turns fields and optimizable functions picked in a tree into inputs of the field edit, which
 * remains the source for the list of inputs. The source box sets what the tree offers, the tree
 * selection enables adding, and AddSelectedInputs confirms retraining before it passes the ids one
 * by one to AddSelectedInput. The list is then rebuilt from the edit, and its row numbers serve as
 * indexes into GetInputs(), so the two must stay in step. While it is rebuilt, m_filling keeps
 * item signals from being read as clicks.
 */
#include "dialogs/fields/prediction/FieldPredictionInputsPage.h"

#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "dialogs/definitions/DefinitionContext.h"
#include "dialogs/definitions/FunctionDefMoreDialog.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/prediction/AddPredictionInputDialog.h"
#include "dialogs/optimisation/prediction/PredictionInputDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {

const std::string kTagAdd = "FPIP:HA";
// Position of the function entry in the source box; it must match the order in which OnSetActive
// adds the entries.
constexpr int kFunctionEntry = 2;
// Either bit makes an input a difference between bars, whose meaning depends on the periodicity of
// its series.
constexpr std::uint32_t kChangeBits = kInputChange | kInputPercentChange;

} // namespace

CFieldPredictionInputsPage::CFieldPredictionInputsPage(const FieldContext& context)
    : CFieldPage(FieldPageId::PredictionInputs, "Inputs", context)
{
    Controls& c = m_controls;
    auto* frame = new QGroupBox("Select the inputs to use for this prediction.", this);
    auto* available = new QGroupBox("Available inputs:", frame);
    c.source = new QComboBox(available);
    c.tree = new CSelectionTreeCtrl(context.pool, context.given, available);
    c.tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    c.add = new QPushButton("Add Selected Input", available);
    c.createOrInfo = new QPushButton("Create a New Field...", available);
    auto* availableLayout = new QGridLayout(available);
    availableLayout->addWidget(c.source, 0, 0, 1, 2);
    availableLayout->addWidget(c.tree, 1, 0, 1, 2);
    availableLayout->addWidget(c.add, 2, 0);
    availableLayout->addWidget(c.createOrInfo, 2, 1);
    auto* selected = new QGroupBox("Currently selected inputs:", frame);
    c.inputs = new QListWidget(selected);
    c.inputs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    c.modify = new QPushButton("Modify Input...", selected);
    c.remove = new QPushButton("Remove Input", selected);
    auto* selectedLayout = new QGridLayout(selected);
    selectedLayout->addWidget(c.inputs, 0, 0, 1, 2);
    selectedLayout->addWidget(c.modify, 1, 0);
    selectedLayout->addWidget(c.remove, 1, 1);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->addWidget(available);
    frameLayout->addWidget(selected);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    c.add->setEnabled(false);

    // QComboBox::activated fires only for a choice by the user, so code that sets the index itself
    // has to call OnSourceChosen afterwards.
    connect(c.source, &QComboBox::activated, this, [this] { OnSourceChosen(); });
    connect(c.tree, &QTreeWidget::itemSelectionChanged, this, [this] { OnTreeSelection(); });
    // A double click adds what it hits; only a folder of the function library opens and closes.
    c.tree->setExpandsOnDoubleClick(false);
    connect(c.tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (!item || m_controls.tree->GetSelectionKind() == 0)
            return;
        if (IsFunctionMode() && m_controls.tree->GetSelectedFunctionId() <= 0) {
            item->setExpanded(!item->isExpanded());
            return;
        }
        AddSelectedInputs();
    });
    connect(c.add, &QPushButton::clicked, this, [this] { AddSelectedInputs(); });
    connect(c.createOrInfo, &QPushButton::clicked, this, [this] { OnCreateOrInfo(); });
    // itemChanged reports flag and text changes as well as ticks, hence the m_filling guard and
    // the comparison with the stored flag in OnItemChanged.
    connect(c.inputs, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { OnItemChanged(m_controls.inputs->row(item)); });
    connect(c.inputs, &QListWidget::itemSelectionChanged, this, [this] { UpdateInputButtons(); });
    connect(c.inputs, &QListWidget::itemDoubleClicked, this, [this] { OnModify(); });
    connect(c.modify, &QPushButton::clicked, this, [this] { OnModify(); });
    connect(c.remove, &QPushButton::clicked, this, [this] { OnRemove(); });
}

void CFieldPredictionInputsPage::SetWizardTitle()
{
    if (Edit())
        SetTitleText(QString::fromStdString("Predict a Value for " + Edit()->GetParentName(true) + ": Select Inputs"));
}

bool CFieldPredictionInputsPage::IsLocked() const
{
    return Edit() && Edit()->m_inUseBySolutionService;
}

bool CFieldPredictionInputsPage::IsFunctionMode() const
{
    return m_controls.source->currentIndex() == kFunctionEntry;
}

// Prepares the page for the field edit. The list of inputs is refilled on each visit, while the
// source entries are created once and only reset to the first.
bool CFieldPredictionInputsPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    Controls& c = m_controls;
    FillPredictionInputList();
    if (!IsVisited()) {
        c.source->clear();
        // The wording depends on whether the prediction has a data series or belongs to a group.
        // Both variants have two entries, which puts the function entry at index 2.
        if (edit->m_dataID != 0)
            c.source->addItems({"Select from fields in this data series", "Select from fields in another data series"});
        else
            c.source->addItems({"Select from fields in this group", "Select from fields in a specific data series"});
        c.source->addItem("Select from optimizable functions");
    }
    c.tree->SetSource(edit->m_dataID, edit->m_groupID);
    // Exclusions() gives the tree's own list, so additions act on the tree directly. The
    // prediction's output fields go in, keeping it from being offered its own results, and the
    // search avoids entering an id twice. This has to precede OnSourceChosen, which reloads the
    // tree.
    std::vector<long>& excluded = c.tree->Model().Exclusions();
    for (const auto& output : edit->GetOutputs())
        if (output->m_fieldId != 0 && std::find(excluded.begin(), excluded.end(), output->m_fieldId) == excluded.end())
            excluded.push_back(output->m_fieldId);
    c.source->setCurrentIndex(0);
    OnSourceChosen();
    // Comes after OnSourceChosen, which sets some of these controls itself. The input list and the
    // Modify button are left out, so the inputs of a locked field can still be opened.
    if (IsLocked())
        for (QWidget* control : std::initializer_list<QWidget*>{c.add, c.remove, c.tree, c.source, c.createOrInfo})
            control->setEnabled(false);
    const bool result = CFieldPage::OnSetActive();
    // Runs after the base class so that this page has the last word on the wizard's Next button.
    UpdateInputButtons();
    return result;
}

void CFieldPredictionInputsPage::RefreshIfVisited()
{
    // A page not yet visited needs no refresh, because OnSetActive fills the list when it is first
    // shown.
    if (IsVisited())
        FillPredictionInputList();
}

// Reloads the tree for the chosen source and gives the shared button its role: creating a field,
// or showing information on a function.
void CFieldPredictionInputsPage::OnSourceChosen()
{
    Controls& c = m_controls;
    const int entry = c.source->currentIndex();
    // Entry 2 offers functions and entry 1 the whole portfolio; anything else falls back to the
    // prediction's own source together with signals.
    const std::uint32_t content = entry == kFunctionEntry ? kSelectFunctions
                                  : entry == 1            ? kSelectPortfolio
                                                          : kSelectOneSource | kSelectSignals;
    c.tree->SetContentFlags(content, true);
    c.tree->Reload(true);
    if (entry == kFunctionEntry) {
        c.createOrInfo->setText("Function Information...");
        c.createOrInfo->setEnabled(false);
    } else {
        c.createOrInfo->setText("Create a New Field...");
        c.createOrInfo->setEnabled(!IsLocked());
    }
    // Reloading can change the selection, so the buttons are brought up to date explicitly.
    OnTreeSelection();
}

void CFieldPredictionInputsPage::OnTreeSelection()
{
    Controls& c = m_controls;
    const bool selected = c.tree->GetSelectionKind() != 0;
    c.add->setEnabled(selected && !IsLocked());
    // Only a real function has an id above 0, so a folder of the library leaves the information
    // button disabled.
    if (IsFunctionMode())
        c.createOrInfo->setEnabled(c.tree->GetSelectedFunctionId() > 0);
}

// Runs the nested wizard and adds its field through the normal path. AddSelectedInputs may still
// be refused at the retraining question; the field then exists but is not an input.
void CFieldPredictionInputsPage::CreateInputField()
{
    CFieldEdit* edit = Edit();
    if (!edit || IsLocked())
        return;
    const long created = RunInputFieldWizard(kWizardProposeCalculation);
    if (created == 0)
        return;
    // The new field is chosen among this data's fields and taken as an input at once.
    m_controls.source->setCurrentIndex(0);
    // The id is set before OnSourceChosen reloads the tree, since AddSelectedInputs takes whatever
    // the tree has selected afterwards.
    m_controls.tree->SetSelectedFieldId(created);
    OnSourceChosen();
    AddSelectedInputs();
}

void CFieldPredictionInputsPage::OnCreateOrInfo()
{
    if (!IsFunctionMode()) {
        CreateInputField();
        return;
    }
    const long function = m_controls.tree->GetSelectedFunctionId();
    if (function <= 0)
        return;
    const DefinitionContext definitions = DefinitionsOf(Context());
    CFunctionDefMoreDialog dialog(static_cast<std::int32_t>(function), definitions, this);
    definitions.RunModal(dialog);
}

// Rebuilds the list from the edit, one row per input in the same order, and keeps the current row
// where possible.
void CFieldPredictionInputsPage::FillPredictionInputList()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    QListWidget* list = m_controls.inputs;
    const int count = static_cast<int>(edit->GetInputs().size());
    int remembered = std::max(0, list->currentRow());
    // After removals the row may lie past the end: row 4 with 3 inputs left becomes row 2. With no
    // inputs it becomes -1, which is not used.
    if (remembered >= count)
        remembered = count - 1;
    // The items already belong to the list when their flags are set, so each step emits
    // itemChanged. Before its state is set an item reads as unchecked, and without this guard
    // OnItemChanged would take that for the user leaving out an active input.
    m_filling = true;
    list->setUpdatesEnabled(false);
    list->clear();
    if (count > 0) {
        for (const auto& input : edit->GetInputs()) {
            auto* item = new QListWidgetItem(QString::fromStdString(input->GetDisplayText()), list);
            if (input->HasNestedField() || IsLocked()) {
                // No box: a function's input is never left out, and a locked field changes nothing.
                item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            } else {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            }
            // Without a check state no box is drawn, which is the case for nested functions.
            // Inputs of a locked field do get a state, so their box shows it but cannot be
            // clicked.
            if (!input->HasNestedField())
                item->setCheckState((input->m_processingFlags & kInputDisabled) ? Qt::Unchecked : Qt::Checked);
        }
        list->setCurrentRow(remembered);
        list->scrollToItem(list->item(remembered));
        list->setEnabled(true);
    } else {
        const CFieldOutputEdit* output = edit->GetCurrentOutput();
        const bool pending = output && (output->m_originFlags & kOriginOwnInputs) && edit->m_dataID != 0;
        // This line is text, not an input: the list then has one row while GetInputs() is empty.
        // That is why handlers check rows against the edit rather than the list.
        list->addItem(pending ? "Inputs pending optimization." : "No inputs specified.");
        list->setEnabled(false);
    }
    list->setUpdatesEnabled(true);
    m_filling = false;
    UpdateInputButtons();
}

// Returns the selected input indexes in ascending order, or none while the list holds only its
// placeholder line. OnRemove depends on the order, and selectedItems() does not promise one.
std::vector<int> CFieldPredictionInputsPage::SelectedRows() const
{
    std::vector<int> rows;
    if (!Edit() || Edit()->GetInputs().empty())
        return rows;
    for (const QListWidgetItem* item : m_controls.inputs->selectedItems())
        rows.push_back(m_controls.inputs->row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CFieldPredictionInputsPage::UpdateInputButtons()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    m_controls.remove->setEnabled(!SelectedRows().empty() && !IsLocked());
    // In the wizard, Next needs valid inputs and at least one active one, so unchecking the last
    // active input blocks it.
    if (IsWizardMode())
        EnableWizardNext(edit->AreInputsValid() && edit->HasActiveInput());
}

void CFieldPredictionInputsPage::OnItemChanged(int row)
{
    CFieldEdit* edit = Edit();
    if (m_filling || !edit || row < 0 || row >= static_cast<int>(edit->GetInputs().size()))
        return;
    edit->SetCurrentInput(row);
    CFieldInputEdit& input = *edit->GetInputs()[static_cast<std::size_t>(row)];
    QListWidgetItem* item = m_controls.inputs->item(row);
    const bool checked = item->checkState() == Qt::Checked;
    // The flag is the reverse of the tick: a set kInputDisabled means unchecked.
    const bool enabled = !(input.m_processingFlags & kInputDisabled);
    if (!input.HasNestedField() && checked != enabled) {
        if (edit->ConfirmRetraining(true)) {
            if (checked)
                input.m_processingFlags &= ~kInputDisabled;
            else
                input.m_processingFlags |= kInputDisabled;
            // The flag was written directly into the input, so its owner has to be told of the
            // change here.
            input.NotifyOwnerChanged(true, true);
        } else {
            // A refusal restores the tick from the flag, and m_filling makes the resulting
            // itemChanged return at once.
            m_filling = true;
            item->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
            m_filling = false;
        }
    }
    UpdateInputButtons();
}

// Tells whether an input with change or percent change comes from a series whose periodicity
// differs from the prediction's. An edit that already reports mixed periodicities gives false, as
// does a portfolio that cannot be held.
bool CFieldPredictionInputsPage::HasOtherPeriodicityChangeInputs()
{
    CFieldEdit* edit = Edit();
    if (!edit || edit->HasMixedPeriodicities())
        return false;
    database::PortfolioHold db(Context().pool, Context().given, kTagAdd);
    if (!db)
        return false;
    const std::int32_t period = edit->GetDataPeriodicity();
    // Skips only repeats that follow each other: inputs from series 7, 7, 9, 7 look up 7, 9 and 7
    // again.
    long lastSeries = -1;
    // The fallback is false, so a failed lookup leads to no warning.
    return foundation::GuardedOr(false, [&] {
        for (const auto& input : edit->GetInputs()) {
            if (input->m_sourceFieldId <= 0 || !(input->m_processingFlags & kChangeBits))
                continue;
            long series = 0;
            db.get()->GetFieldName(input->m_sourceFieldId, &series, nullptr);
            if (series == 0 || series == lastSeries)
                continue;
            lastSeries = series;
            foundation::DateTime first(0.0);
            foundation::DateTime last(0.0);
            std::int32_t seriesPeriod = 0;
            // Only the periodicity is used; the two dates are there because the call fills them as
            // well.
            db.get()->MergeSeriesDateRange(series, first, last, seriesPeriod, CUDBDatabase::kMergeCommonSpan);
            if (seriesPeriod != period)
                return true;
        }
        return false;
    });
}

// Adds one id. Declining a question returns from here only, so the caller goes on with the next id
// of the selection.
void CFieldPredictionInputsPage::AddSelectedInput(CUDBDatabase& db, long id, bool functions)
{
    CFieldEdit* edit = Edit();
    if (functions) {
        if (id != 0 && CheckDefinitionUsable(id))
            edit->AddFieldInput(id, 0);
        return;
    }
    CUDBFieldTypeInfo info;
    const std::string name = GetFieldInfo(id, info);
    if ((info.originFlags & kOriginOptimalSignal) &&
        !Dialogs().AskYesNo(this, "Use Optimal Signal as Input?",
                            "You have selected to use an optimal signal as an input.\n\n"
                            "Optimal signals use future knowledge for their values.\n"
                            "Therefore, this prediction will not be usable for current data.\n\n"
                            "Continue to add optimal signal as an input?",
                            DialogServices::Icon::Warning))
        return;
    // The predicted field itself, looked at 0 samples ahead, may only enter from the bar before.
    short lead = 0;
    // If an output predicts field 12 at 0 samples ahead, adding 12 gives a lead of -1; at 5
    // samples ahead it stays 0. One matching output is enough.
    for (const auto& output : edit->GetOutputs())
        if (output->m_definitionFieldId == id && output->m_samplesInAdvance == 0)
            lead = -1;
    auto flags = static_cast<std::uint32_t>(
        foundation::GuardedOr(0, [&] { return db.GetDefaultPreprocessingFlags(id, false); }));
    // The lead is part of the comparison, so only the same field with the same flags and lead
    // opens the dialog. A field already present with percent change (4) can thus be added again as
    // plain change (2).
    if (edit->ContainsSource(id, flags, 1, lead)) {
        CAddPredictionInputDialog dialog(id, flags, Context().pool, Context().given, this, &Context().Host());
        if (Context().RunModal(dialog) != QDialog::Accepted)
            return;
        flags = dialog.m_processingFlags;
    }
    edit->AddInput(id, name, flags, 1, 1, lead);
}

// Adds the whole tree selection after a single retraining question, then refills the list once.
void CFieldPredictionInputsPage::AddSelectedInputs()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    database::PortfolioHold db(Context().pool, Context().given, kTagAdd);
    if (!db)
        return;
    // Taken before anything is added, so the message at the end appears only if this addition
    // brought in the other periodicity.
    const bool hadOtherPeriodicity = HasOtherPeriodicityChangeInputs();
    CSelectionTreeCtrl* tree = m_controls.tree;
    // The selection is tested first, so an empty one ends here without the retraining question.
    if (tree->GetSelectionKind() == 0 || !edit->ConfirmRetraining(true))
        return;
    const std::vector<long> ids = tree->CollectSelection();
    const bool functions = IsFunctionMode();
    {
        WaitCursor wait;
        // Function ids are not field ids, so this check is for fields alone. It covers the whole
        // selection at once, before the first one is added.
        if (!functions) {
            const CIDList list(ids.begin(), ids.end());
            if (!list.empty())
                CheckInputsDefined(list, false, false);
        }
        FieldHost& host = Context().Host();
        host.BeginProgress("Loading:", static_cast<unsigned>(ids.size()));
        for (long id : ids) {
            AddSelectedInput(*db.get(), id, functions);
            host.StepProgress();
        }
        host.EndProgress();
    }
    FillPredictionInputList();
    QListWidget* list = m_controls.inputs;
    if (!edit->GetInputs().empty()) {
        // The refill selected the remembered row; clearing it leaves just the last line selected.
        list->clearSelection();
        list->setCurrentRow(list->count() - 1);
    }
    // The hold is given back before the message waits for the user. The check below takes a hold
    // of its own.
    db.Release();
    if (!hadOtherPeriodicity && HasOtherPeriodicityChangeInputs())
        Dialogs().Tell(this, "Inputs Include Other Periodicities",
                       "The selected fields include changes in data with another periodicity.\n\n"
                       "Change and percent change processing examines the inputs at the\n"
                       "periodicity of the prediction. Therefore, longer periodicity inputs\n"
                       "will have zero change for most bars and shorter periodicity inputs\n"
                       "will return multi-bar changes. This may yield unexpected results.\n\n"
                       "Press the Help button on this dialog for more information.");
}

void CFieldPredictionInputsPage::OnModify()
{
    CFieldEdit* edit = Edit();
    const int current = m_controls.inputs->currentRow();
    if (!edit || current < 0 || current >= static_cast<int>(edit->GetInputs().size()))
        return;
    // Made current before either branch, as the naming call works on the current input and the
    // dialog receives only the edit.
    edit->SetCurrentInput(current);
    const std::vector<int> rows = SelectedRows();
    CFieldInputEdit& input = *edit->GetInputs()[static_cast<std::size_t>(current)];
    if (rows.size() == 1 && input.HasNestedField()) {
        // The input's own field (an optimizable function) in its own sheet; OK copies it back.
        {
            CEditFieldSheet sheet(Context(), this, *input.GetNestedField());
            sheet.Run();
        }
        edit->MakeCurrentInputNameUnique();
    } else {
        // Plain inputs come here, as does a multiple selection even if it contains functions. The
        // selected rows are passed on only when there are several.
        CPredictionInputDialog dialog(*edit, OptimisationOf(Context()), this);
        if (rows.size() > 1)
            dialog.SetSelectedInputs(rows);
        Context().RunModal(dialog);
    }
    FillPredictionInputList();
}

void CFieldPredictionInputsPage::OnRemove()
{
    CFieldEdit* edit = Edit();
    const std::vector<int> rows = SelectedRows();
    if (!edit || rows.empty())
        return;
    // Disabled inputs take no part in the training, so removing only those needs no confirmation;
    // one active input among them is enough to ask.
    bool allDisabled = true;
    for (int row : rows) {
        edit->SetCurrentInput(row);
        if (!(edit->GetInputs()[static_cast<std::size_t>(row)]->m_processingFlags & kInputDisabled))
            allDisabled = false;
    }
    if (!allDisabled && !edit->ConfirmRetraining(true))
        return;
    // Goes from the highest row down so the remaining indexes stay valid. Removing 1 before 3
    // would move the old row 3 to 2, and the second call would hit the wrong input.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        edit->RemoveInput(*row);
    FillPredictionInputList();
}

} // namespace dialogs
