/*
 * Shows what applying a quantiset will create and lets the user adjust it before finishing, in a
 * basic view with one summary line or an advanced view with inputs, options and a tree of fields.
 * Check boxes write straight into the solution edit; RecomputeSummary then resolves the fields
 * again and rebuilds summary, tree and enabled states from the result. SetButtons follows it and
 * offers Finish only for a solution that is fully resolved. Finishing creates nothing here: it
 * marks the edit as to be saved.
 */
#include "dialogs/fields/signal/NewFieldSolutionEndPage.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/SolutionInputSheet.h"
#include "dialogs/fields/signal/QuantisetSummaryBox.h"
#include "dialogs/sheet/PropertySheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <sstream>

namespace dialogs {

namespace {

// Indexed by the result of CategoryOf. The order is also the order of the headings in the tree, so
// the two must change together.
constexpr std::array<const char*, 4> kCategories = {"Calculations", "Predictions", "Signals", "Signal Analyses"};
constexpr short kOtherMarketType = 0x10;
// Covers two bits, and either one is enough for the notice: flags of 0x1, 0x2 or 0x3 all match,
// while 0x10 alone does not.
constexpr short kRangeAdjusted = 0x3;
// Holds a heading's category index, not its text, so that Category can find and order headings by
// number.
constexpr int kNameRole = Qt::UserRole;

// The first match wins, so origin comes before kind: an output with the prediction flag is listed
// under Predictions even if IsSignal is true for it. No output, or one that fits no other case,
// falls under Calculations.
int CategoryOf(const CFieldOutputEdit* output)
{
    if (!output)
        return 0;
    if (output->m_originFlags & kOriginPrediction)
        return 1;
    if (output->m_originFlags & kOriginSignalAnalysis)
        return 3;
    return output->IsSignal() ? 2 : 0;
}

// The parent passed to the constructor owns the item, so callers keep the pointer only to add
// children or expand it. Bold marks notices, as against names and details.
QTreeWidgetItem* AddChild(QTreeWidgetItem* parent, const std::string& text, bool bold)
{
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(text)});
    if (bold) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    return item;
}

} // namespace

CNewFieldSolutionEndPage::CNewFieldSolutionEndPage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::NewSolutionEnd, "Apply a Quantiset: Create Fields", context, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("View the fields that will be created by this quantiset.", this);
    auto* grid = new QGridLayout(frame);
    m_selected = new QuantisetSummaryBox(frame);
    m_moreText = new QLabel("Additional options for applying this quantiset are available. Press the button below to "
                            "view the current options or modify them.",
                            frame);
    m_moreText->setWordWrap(true);
    m_show = new QPushButton("Show Advanced Options", frame);
    m_basicGroup = new QGroupBox(
        "The following field will be created by this quantiset, along with any needed support fields.", frame);
    auto* basicLayout = new QVBoxLayout(m_basicGroup);
    m_summaryLabel = new QLabel(m_basicGroup);
    m_summaryLabel->setAlignment(Qt::AlignCenter);
    basicLayout->addWidget(m_summaryLabel);
    m_inputsGroup = new QGroupBox("Inputs Required By This Quantiset", frame);
    auto* inputsLayout = new QVBoxLayout(m_inputsGroup);
    m_inputs = new QListWidget(m_inputsGroup);
    inputsLayout->addWidget(m_inputs);
    m_optionsGroup = new QGroupBox("Field Creation Options", frame);
    auto* optionsLayout = new QVBoxLayout(m_optionsGroup);
    m_defaultNames = new QCheckBox("Use default field names.", m_optionsGroup);
    m_redundant = new QCheckBox("Create redundant fields.", m_optionsGroup);
    m_weights = new QCheckBox("Use prediction training weights saved with this solution.", m_optionsGroup);
    m_reoptimize = new QCheckBox("Re-optimize previously optimized fields using target data.", m_optionsGroup);
    m_modifyInputs = new QPushButton("Modify Input Assignments...", m_optionsGroup);
    // The input-assignment sheet shows the data and inputs pages: without them it has nothing to show.
    m_modifyInputs->setVisible(context.Pages().Has(FieldPageId::NewSolutionData) ||
                               context.Pages().Has(FieldPageId::FunctionInputs));
    m_hide = new QPushButton("Hide Advanced Options", m_optionsGroup);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_defaultNames, m_redundant, m_weights, m_reoptimize, m_modifyInputs, m_hide})
        optionsLayout->addWidget(w);
    m_treeGroup = new QGroupBox("The following fields will be created by this quantiset.", frame);
    auto* treeLayout = new QVBoxLayout(m_treeGroup);
    m_tree = new QTreeWidget(m_treeGroup);
    m_tree->setHeaderHidden(true);
    treeLayout->addWidget(m_tree);
    grid->addWidget(m_selected, 0, 0, 1, 2);
    grid->addWidget(m_moreText, 1, 0, 1, 2);
    grid->addWidget(m_show, 2, 0);
    grid->addWidget(m_basicGroup, 3, 0, 1, 2);
    grid->addWidget(m_inputsGroup, 4, 0);
    grid->addWidget(m_optionsGroup, 4, 1);
    grid->addWidget(m_treeGroup, 5, 0, 1, 2);
    layout->addWidget(frame);
    // Has to follow the creation of all the groups, since it shows or hides widgets of both views.
    ShowAdvanced(false);

    connect(m_show, &QPushButton::clicked, this, [this] { ShowAdvanced(true); });
    connect(m_hide, &QPushButton::clicked, this, [this] { ShowAdvanced(false); });
    // The clicked signal comes from the user only, unlike toggled. The setChecked calls in
    // OnSetActive and OnOptionChange therefore do not lead back into OnOptionChange.
    for (QCheckBox* box : {m_defaultNames, m_redundant, m_weights, m_reoptimize})
        connect(box, &QCheckBox::clicked, this, [this, box] { OnOptionChange(box); });
    connect(m_modifyInputs, &QPushButton::clicked, this, [this] { ModifyInputAssignments(0); });
    // Follows the button's availability: where it was hidden for lack of pages to show, a double
    // click does nothing either. The row clicked becomes the input at which the sheet starts.
    connect(m_inputs, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_modifyInputs->isVisibleTo(this))
            ModifyInputAssignments(std::max(m_inputs->currentRow(), 0));
    });
}

void CNewFieldSolutionEndPage::SetWizardTitle()
{
    SetTitleText(QString::fromStdString("Apply a Quantiset for " +
                                        (Edit() ? Edit()->GetParentName(true) : std::string()) + ": Create Fields"));
}

void CNewFieldSolutionEndPage::ShowAdvanced(bool shown)
{
    // Remembered for two uses: OnSetActive restores the same view when the user comes back, and
    // RecomputeSummary warns about unresolved data or errors only in the basic view.
    m_advanced = shown;
    for (QWidget* basic : std::initializer_list<QWidget*>{m_moreText, m_show, m_basicGroup})
        basic->setVisible(!shown);
    for (QWidget* advanced : std::initializer_list<QWidget*>{m_inputsGroup, m_optionsGroup, m_treeGroup})
        advanced->setVisible(shown);
}

bool CNewFieldSolutionEndPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    m_selected->Show(*edit);
    FillInputs();
    // The boxes mirror the solution's flags without inversion: default names stand for m_edited,
    // redundant fields for m_noMatching. They are set before RecomputeSummary, which changes
    // whether boxes are enabled but not whether they are checked.
    if (const CSolutionEdit* solution = edit->GetSolutionEdit()) {
        m_defaultNames->setChecked(solution->m_edited);
        m_redundant->setChecked(solution->m_noMatching);
        m_weights->setChecked(solution->m_useWeightFiles);
        m_reoptimize->setChecked(solution->m_reoptimize);
    }
    RecomputeSummary();
    ShowAdvanced(m_advanced);
    // Comes after RecomputeSummary so that the checks read the solution as just resolved.
    SetButtons();
    return CFieldPage::OnSetActive();
}

void CNewFieldSolutionEndPage::FillInputs()
{
    m_inputs->setUpdatesEnabled(false);
    m_inputs->clear();
    for (const auto& input : Edit()->GetInputs())
        m_inputs->addItem(QString::fromStdString(input->GetDisplayText()));
    // The placeholder is added after the loop, by the row count, so it appears only when the edit
    // has no inputs.
    if (m_inputs->count() == 0)
        m_inputs->addItem("None required.");
    m_inputs->setEnabled(true);
    m_inputs->setUpdatesEnabled(true);
}

// Finish needs a resolved solution, valid inputs and all external data; if one fails, only Back is
// offered. Outside a wizard there are no such buttons to set, and the method returns before it
// reads the edit.
void CNewFieldSolutionEndPage::SetButtons()
{
    if (!IsWizardMode())
        return;
    const CSolutionEdit* solution = Edit()->GetSolutionEdit();
    const bool ready =
        solution && solution->m_resolved && solution->AreAllInputsValid() && solution->AreAllDataResolved();
    SetWizardButtons(ready ? PropertySheet::WizardBack | PropertySheet::WizardFinish : PropertySheet::WizardBack);
}

// The central refresh, run on activation, after each option change and after the input sheet. It
// resolves the fields first, because the summary text, the tree and the enabled boxes all depend
// on that result.
void CNewFieldSolutionEndPage::RecomputeSummary()
{
    CFieldEdit* edit = Edit();
    CSolutionEdit* solution = edit->GetSolutionEdit();
    std::string details;
    if (solution) {
        solution->ResolveFields(*edit, 0, true);
        // Missing data is tested before other failures, so the user is pointed to the data choice
        // first. On success the first output of the first field stands for the whole quantiset.
        if (solution->AreAllDataResolved()) {
            if (solution->m_resolved && solution->AreAllInputsValid() && !solution->m_fields.empty()) {
                m_summary = solution->m_fields.front()->GetFirstOutputName();
            } else {
                m_summary = "Error applying this solution. See the advanced options.";
                details =
                    "There was an error applying this solution.\n\nSee the advanced options for more information.";
            }
        } else {
            m_summary = "External data not found. See the advanced options.";
            details = "This solution requires external data that could not be found.\n\nSee the advanced options and "
                      "modify the inputs to select the data to use.";
        }
    } else {
        m_summary = "Error applying this solution. See the advanced options.";
        details = "There was an error applying this solution.\n\nSee the advanced options for more information.";
    }
    m_summaryLabel->setText(QString::fromStdString(foundation::EscapeAmpersands(m_summary)));
    // Both warnings share m_adjustmentMessageShown, so at most one of them appears while the page
    // exists, however often this runs. In the advanced view this first one is skipped without
    // setting the flag, which leaves the periodicity warning below still possible.
    if (!m_advanced && !details.empty() && !m_adjustmentMessageShown) {
        Dialogs().Warn(this, "Additional Adjustment Required", details);
        m_adjustmentMessageShown = true;
    }
    // A target with mixed periodicities has no single value to compare with the source's, so it is
    // left out of this test.
    if (!m_adjustmentMessageShown && solution && !edit->HasMixedPeriodicities() &&
        edit->GetDataPeriodicity() != solution->m_sourcePeriodicity) {
        Dialogs().Warn(this, "Periodicity Does Not Match",
                       "The periodicity of this quantiset does not match this data.\n\nAny predictions or signal "
                       "analyses in this quantiset may\nproduce unexpected results due to their date ranges "
                       "being\nassociated with differing amounts of data.");
        m_adjustmentMessageShown = true;
    }
    FillTree();
    // Saved weights need file names in the solution and a single series as target; a group
    // (m_dataID of 0) disables the box. Re-optimizing is ruled out while weight files are in use,
    // matching OnOptionChange, which clears it then.
    m_weights->setEnabled(solution && solution->HasWeightFileNames() && edit->m_dataID != 0);
    m_reoptimize->setEnabled(solution && !solution->m_useWeightFiles && solution->HasFieldWithSuppliedWeights());
}

// Finds the heading for a category or creates it on first use, so categories without fields do not
// appear.
QTreeWidgetItem* CNewFieldSolutionEndPage::Category(int index)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->data(0, kNameRole).toInt() == index)
            return m_tree->topLevelItem(i);
    // Keeps headings in index order whatever order the fields come in. With headings 0 and 3
    // present, index 1 passes heading 0, stops at position 1 and lands between them.
    int at = 0;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->data(0, kNameRole).toInt() < index)
            at = i + 1;
    auto* item = new QTreeWidgetItem({kCategories[static_cast<std::size_t>(index)]});
    item->setData(0, kNameRole, index);
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    m_tree->insertTopLevelItem(at, item);
    return item;
}

// Rebuilds the tree from the solution's resolved fields and, on the way, works out
// m_weightsAdjusted, which OnOptionChange reads. It relies on ResolveFields having run, as it does
// in RecomputeSummary.
void CNewFieldSolutionEndPage::FillTree()
{
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    // Cleared before the early return, so a solution that cannot be applied does not keep the
    // value from an earlier fill.
    m_weightsAdjusted = false;
    CFieldEdit* edit = Edit();
    CSolutionEdit* solution = edit->GetSolutionEdit();
    if (!solution || !solution->m_resolved || solution->m_fields.empty()) {
        auto* root = new QTreeWidgetItem({"This solution cannot be applied."});
        QFont font = root->font(0);
        font.setBold(true);
        root->setFont(0, font);
        m_tree->addTopLevelItem(root);
        if (solution && !solution->GetErrorMessage().empty())
            AddChild(root, solution->GetErrorMessage(), false);
        root->setExpanded(true);
        m_tree->setUpdatesEnabled(true);
        return;
    }
    database::PortfolioHold db(Context().pool, Context().given, "NFSEP:UFT");
    if (db)
        foundation::GuardedAll([&] {
            for (const auto& field : solution->m_fields) {
                const CFieldOutputEdit* current = field->GetCurrentOutput();
                // An output that already has a field id, or is fixed, is not something to be
                // created, so its field is left out. A field with no current output is not skipped
                // here.
                if (current && (current->m_fieldId != 0 || current->IsFixed()))
                    continue;
                QTreeWidgetItem* category = Category(CategoryOf(current));
                // Group ids count only when neither side has a series. Series 5 in group 2 and
                // series 5 in group 3 are the same place; with no series, groups 2 and 3 differ,
                // and the field name then gets a prefix with its target.
                const bool elsewhere =
                    field->m_dataID != edit->m_dataID ||
                    (field->m_dataID == 0 && edit->m_dataID == 0 && field->m_groupID != edit->m_groupID);
                std::string prefix;
                if (elsewhere) {
                    // Passed on to the name lookup for the prefix, so the lookup knows whether the
                    // two targets have different periodicities.
                    const bool periodsDiffer = db.get()->GetPeriodFlags(field->m_dataID, field->m_groupID) !=
                                               db.get()->GetPeriodFlags(edit->m_dataID, edit->m_groupID);
                    prefix =
                        db.get()->GetSeriesOrGroupName(field->m_dataID, field->m_groupID, periodsDiffer, false) + ":";
                }
                // Listing the outputs moves the field's current output, which is part of the
                // shared solution and not a copy. The index is saved and put back so that filling
                // the tree leaves the field as it was.
                const int keep = field->GetCurrentOutputIndex();
                QTreeWidgetItem* fieldItem = nullptr;
                for (int i = 0; i < static_cast<int>(field->GetOutputs().size()); ++i) {
                    field->SetCurrentOutput(i);
                    QTreeWidgetItem* item = AddChild(category, prefix + field->GetCurrentOutput()->m_name, false);
                    // Notices about the field as a whole hang under its first output, so they
                    // appear once even if it has several.
                    if (!fieldItem)
                        fieldItem = item;
                }
                field->SetCurrentOutput(keep);
                if (!field->AreInputsValid())
                    AddChild(fieldItem, "One or more inputs could not be resolved.", true);
                if (field->m_solutionAdjustFlags != 0) {
                    // Ends up as the last notice added. When both apply, the detail lines
                    // therefore go under the range notice.
                    QTreeWidgetItem* last = nullptr;
                    if (field->m_solutionAdjustFlags & kOtherMarketType)
                        last = AddChild(fieldItem, "Definition trading style uses different market type.", true);
                    if (field->m_solutionAdjustFlags & kRangeAdjusted)
                        last = AddChild(fieldItem, "Optimization range adjusted for available data.", true);
                    if (last) {
                        // The error text holds its lines separated by tabs, and empty ones are
                        // dropped: "a\t\tb" gives the two rows a and b.
                        std::istringstream lines(field->m_errorText);
                        for (std::string line; std::getline(lines, line, '\t');)
                            if (!line.empty())
                                AddChild(last, line, false);
                        last->setExpanded(true);
                    }
                    // Set when an adjusted field also has weights to import into a single series.
                    // One such field is enough to bring up the training range message when the
                    // weights option is switched on.
                    if (!field->m_weightFileToImport.empty() && edit->m_dataID != 0)
                        m_weightsAdjusted = true;
                    // Nothing on this page resets the flag, so the message appears once, although
                    // the tree is rebuilt after each option change.
                    if (!m_processingMessageShown) {
                        Dialogs().Tell(this, "Processing Modified For Data",
                                       "The fields created by this quantiset issued messages to fit this data.\n\n"
                                       "Please press \"Show Advanced Options\" and verify the messages in the field "
                                       "list.");
                        m_processingMessageShown = true;
                    }
                }
                // Names where the weights come from: the matching data entry if one is found,
                // otherwise the source ticker. With ticker "ABC" and no entry the row reads
                // "Training weights available for ABC data series."; without a ticker it speaks of
                // this prediction.
                if (!field->m_weightFileToImport.empty() && edit->m_dataID != 0) {
                    std::string text = "Training weights available for ";
                    if (!solution->m_sourceTicker.empty()) {
                        const CSolutionDataEdit* entry = solution->FindSolutionData(field->GetSolutionDataName());
                        text += (entry ? entry->m_name : solution->m_sourceTicker) + " data series.";
                    } else {
                        text += "this prediction.";
                    }
                    AddChild(fieldItem, text, false);
                }
                fieldItem->setExpanded(true);
                category->setExpanded(true);
            }
        });
    m_tree->setUpdatesEnabled(true);
}

// Writes the changed box into the solution before RecomputeSummary, so the fields are resolved
// with the new option.
void CNewFieldSolutionEndPage::OnOptionChange(QCheckBox* box)
{
    CSolutionEdit* solution = Edit() ? Edit()->GetSolutionEdit() : nullptr;
    if (!solution)
        return;
    if (box == m_defaultNames)
        solution->m_edited = box->isChecked();
    else if (box == m_redundant)
        solution->m_noMatching = box->isChecked();
    else if (box == m_reoptimize)
        solution->m_reoptimize = box->isChecked();
    else if (box == m_weights) {
        solution->m_useWeightFiles = box->isChecked();
        // Saved weights and re-optimizing exclude each other. Unchecking the weights box does not
        // bring the earlier re-optimize choice back.
        if (box->isChecked())
            solution->m_reoptimize = false;
    }
    RecomputeSummary();
    // The flag may just have been cleared above, so the box is set from the solution rather than
    // left as the user last saw it.
    m_reoptimize->setChecked(solution->m_reoptimize);
    // Has to follow RecomputeSummary, since m_weightsAdjusted is worked out anew while the tree is
    // filled.
    if (box == m_weights && box->isChecked() && m_weightsAdjusted)
        Dialogs().Tell(this, "Training Range Adjusted",
                       "The training range of one or more of the predictions\nhas been adjusted to work with a smaller "
                       "date range.\n\nWhen using the saved training weights in this situation,\nbe aware that your "
                       "results may vary from the original results,\nespecially when analyzing signals based on "
                       "training ranges.");
    SetButtons();
}

void CNewFieldSolutionEndPage::ModifyInputAssignments(int firstInput)
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    // The sheet works on a copy: the wizard's edit changes only when it ends with OK.
    CSolutionInputSheet sheet(Context(), this, *edit);
    CFieldEdit* copy = sheet.GetFieldEdit();
    if (!copy)
        return;
    // The starting input is set before Run, which returns only with the sheet's result. Any result
    // other than Accepted leaves the wizard's edit and this page untouched.
    sheet.StartAtInput(firstInput);
    if (sheet.Run() != QDialog::Accepted)
        return;
    edit->CopyFrom(*copy, 1, false, 0);
    // The copied edit may have other inputs and bindings, so the list, the resolved fields and the
    // Finish button are refreshed, with the button last because it depends on the resolved state.
    FillInputs();
    RecomputeSummary();
    SetButtons();
}

// Sets only a request on the edit and lets the wizard close. Whether the solution is ready is not
// tested again, as SetButtons offers Finish only in that case.
bool CNewFieldSolutionEndPage::OnWizardFinish()
{
    if (Edit())
        Edit()->m_saveRequested = true;
    return true;
}

} // namespace dialogs
