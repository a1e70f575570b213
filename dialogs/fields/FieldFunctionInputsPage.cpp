/*
 * Lets the user give each input of the current function a value: a constant, optionally with an
 * optimisation range, or a field picked from the tree. The field edit holds the data and the
 * widgets show only its current input: ShowCurrentInput copies from the edit to the widgets,
 * StoreCurrentInput checks them and writes back. FillInputList redraws the list and ends by
 * showing the current input, so typed values must be stored before it runs. The handlers share
 * m_mode (which source applies), m_changed (a number was edited) and m_showing (the page itself is
 * moving the list).
 */
#include "dialogs/fields/FieldFunctionInputsPage.h"

#include "database/common/FieldReferences.h"
#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/selection/SelectionTreeModel.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/FieldSheet.h"
#include "dialogs/optimisation/genetic/OptimizationSignalDialog.h"
#include "engine/formula/CountInputRanges.h"
#include "engine/formula/FunctionDatabaseSource.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <set>

namespace dialogs {

namespace {

constexpr const char* kTagSource = "FFIP:HCC";
// Passed to both the acquire and the release of the function database, which must name the same
// tag.
constexpr const char* kTagRanges = "FFIP:CIR";
constexpr std::uint32_t kTreeNothing = 0;

// The page's own checks name these values, so the entries leave their refusal to it.
bool ParseNumber(const NumberEntry* entry, bool integerOnly, double& value)
{
    // On failure value keeps what it held. With integerOnly, 2.5 is refused because trunc gives 2,
    // while 3.0 passes.
    const std::optional<double> typed = entry->Value();
    if (!typed || (integerOnly && std::trunc(*typed) != *typed))
        return false;
    value = *typed;
    return true;
}

// The range the constant of an input must lie in for its definition to compute anything: none
// when the input sizes no window, count of bars or look-ahead.
std::optional<engine::CountRange> CountRangeOf(const FieldContext& context, const CFieldEdit& edit,
                                               const CFieldInputEdit& input)
{
    // An output without a function definition has nothing to look the input up in, so its constant
    // is not limited.
    const CFieldOutputEdit* output = edit.GetCurrentOutput();
    if (!output || output->m_functionDefId == 0)
        return std::nullopt;
    // A database given by the context is borrowed and must not be released here; only one taken
    // from the pool goes back to it. Acquiring nothing returns before the release.
    CMDBDatabase* functions = context.functions;
    const bool acquired = !functions && context.pool;
    if (acquired)
        functions = context.pool->AcquireFunctionDatabase(kTagRanges);
    if (!functions)
        return std::nullopt;
    // The source reads through the database pointer, so the range is worked out into a local
    // before the release. The input is identified by its m_order, not by its row in the list.
    engine::FunctionDatabaseSource source(functions);
    const std::optional<engine::CountRange> range =
        engine::InputCountRange(source, static_cast<std::int32_t>(output->m_functionDefId), input.m_order);
    if (acquired)
        context.pool->ReleaseDatabase(kTagRanges, functions);
    return range;
}

// Words the refusal for the constant and for the optimisation bounds alike. An input without a
// parameter name reads "The value must be ...", and the range is named with both its ends.
std::string CountRefusal(const CFieldInputEdit& input, const engine::CountRange& range, bool whole)
{
    const std::string name = input.m_parameterName.empty() ? "The value" : input.m_parameterName;
    return name + " must be " + (whole ? "a whole number" : "a number") + " from " + std::to_string(range.minimum) +
           " to " + std::to_string(range.maximum) + ".";
}

// Has no parent at first: the layout it is added to gives it one. The entry's own arrows are
// hidden because the page puts its own step buttons beside it, which go through StepNumber and so
// keep m_changed and the order of the bounds up to date.
NumberEntry* MakeEntry()
{
    auto* entry = new NumberEntry(NumberColumn::Double, nullptr, NumberEntry::Arrows::Hidden);
    entry->SetOwnCheck(true);
    return entry;
}

} // namespace

// Builds and connects the widgets without reading the field edit; OnSetActive fills them each time
// the page is shown. Widgets made without a parent are owned once their layout is attached to a
// parent widget.
CFieldFunctionInputsPage::CFieldFunctionInputsPage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::FunctionInputs, tr("Function Inputs"), context, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_outer = new QGroupBox(tr("Select the input values for this calculation."));
    auto* outer = new QHBoxLayout(m_outer);
    layout->addWidget(m_outer);

    auto* left = new QVBoxLayout;
    m_selected = new QGroupBox(tr("Selected Function"));
    auto* selected = new QGridLayout(m_selected);
    m_name = new QLabel;
    // By default a label guesses whether its text is rich text, so a name or description holding
    // markup would be rendered instead of shown as written.
    m_name->setTextFormat(Qt::PlainText);
    m_description = new QLabel;
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_more = new QPushButton(tr("MORE"));
    selected->addWidget(m_name, 0, 0);
    selected->addWidget(m_more, 0, 1);
    selected->addWidget(m_description, 1, 0, 1, 2);
    SetMoreButton(m_more);
    left->addWidget(m_selected);

    m_required = new QGroupBox(tr("Inputs Required By This Function"));
    auto* required = new QVBoxLayout(m_required);
    m_inputs = new QListWidget;
    required->addWidget(m_inputs);
    left->addWidget(m_required);

    auto* valueBox = new QGroupBox(tr("Select a value for the current input."));
    auto* value = new QGridLayout(valueBox);
    m_fieldRadio = new QRadioButton(tr("Use the values in a selected field: "));
    m_constantRadio = new QRadioButton(tr("Use a constant value:"));
    m_constant = MakeEntry();
    // The buttons capture the inner line edit rather than the entry: StepNumber compares that
    // pointer with the two bounds to know which one moved, and finds the entry again through the
    // box's parent.
    auto stepper = [this](NumberEntry* entry) {
        QLineEdit* box = entry->Edit();
        auto* steps = new QWidget;
        auto* row = new QVBoxLayout(steps);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* up = new QToolButton;
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton;
        down->setArrowType(Qt::DownArrow);
        row->addWidget(up);
        row->addWidget(down);
        connect(up, &QToolButton::clicked, this, [this, box] { StepNumber(box, 1); });
        connect(down, &QToolButton::clicked, this, [this, box] { StepNumber(box, -1); });
        return steps;
    };
    m_constantSteps = stepper(m_constant);
    m_optimize = new QCheckBox(tr("Include this value in optimization."));
    m_rangeLabel = new QLabel(tr("Range:"));
    m_toLabel = new QLabel(tr("to"));
    m_minimum = MakeEntry();
    m_maximum = MakeEntry();
    m_minimumSteps = stepper(m_minimum);
    m_maximumSteps = stepper(m_maximum);
    m_nextInput = new QPushButton(tr("Next Input"));
    m_newField = new QPushButton(tr("Create a New Field..."));
    value->addWidget(m_fieldRadio, 0, 0, 1, 6);
    value->addWidget(m_constantRadio, 1, 0, 1, 2);
    value->addWidget(m_constant, 1, 2, 1, 3);
    value->addWidget(m_constantSteps, 1, 5);
    value->addWidget(m_optimize, 2, 0, 1, 6);
    value->addWidget(m_rangeLabel, 3, 0);
    value->addWidget(m_minimum, 3, 1);
    value->addWidget(m_minimumSteps, 3, 2);
    value->addWidget(m_toLabel, 3, 3);
    value->addWidget(m_maximum, 3, 4);
    value->addWidget(m_maximumSteps, 3, 5);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_nextInput);
    buttons->addWidget(m_newField);
    value->addLayout(buttons, 4, 0, 1, 6);
    left->addWidget(valueBox);
    outer->addLayout(left, 3);

    m_treeFrame = new QGroupBox(tr("Select from fields for:"));
    auto* tree = new QVBoxLayout(m_treeFrame);
    auto* scope = new QHBoxLayout;
    m_seriesRadio = new QRadioButton(tr("Series"));
    m_portfolioRadio = new QRadioButton(tr("Entire Portfolio"));
    scope->addWidget(m_seriesRadio);
    scope->addWidget(m_portfolioRadio);
    tree->addLayout(scope);
    m_tree = new CSelectionTreeCtrl(context.pool, context.given);
    tree->addWidget(m_tree);
    // Below the frame, not in it: the frame follows the field choice, which a constant input
    // disables, while the optimisation request concerns every input.
    auto* right = new QVBoxLayout;
    right->addWidget(m_treeFrame, 1);
    m_optimizeNow = new QCheckBox(tr("Optimize Settings Now"));
    m_optimizationOptions = new QPushButton(tr("Optimization Options..."));
    right->addWidget(m_optimizeNow);
    right->addWidget(m_optimizationOptions);
    outer->addLayout(right, 2);

    // The signal also fires when the page clears the list or sets its row. Without the m_showing
    // test, each refill would start a new selection, which refills the list again.
    connect(m_inputs, &QListWidget::currentRowChanged, this, [this] {
        if (!m_showing)
            OnListSelection();
    });
    connect(m_nextInput, &QPushButton::clicked, this, &CFieldFunctionInputsPage::OnNextInput);
    // Works as a shortcut for Next Input. A line that yields no field id does nothing, so no
    // warning about a missing field appears.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_tree->GetSelectedFieldId() != 0)
            OnNextInput();
    });
    // While a field is wanted, Next Input waits until the tree has one selected; a constant needs
    // no selection.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (Edit() && !Edit()->m_inUseBySolutionService)
            m_nextInput->setEnabled(m_mode == kModeConstant || m_tree->GetSelectedFieldId() != 0);
    });
    // The radio buttons use clicked, which setChecked does not emit, so ShowCurrentInput can set
    // them without running the mode handlers.
    connect(m_constantRadio, &QRadioButton::clicked, this, &CFieldFunctionInputsPage::OnConstantMode);
    connect(m_fieldRadio, &QRadioButton::clicked, this, &CFieldFunctionInputsPage::OnFieldMode);
    connect(m_seriesRadio, &QRadioButton::clicked, this, [this] {
        SetTreeScope(false);
        m_mode = kModeSeries;
    });
    connect(m_portfolioRadio, &QRadioButton::clicked, this, [this] {
        SetTreeScope(true);
        m_mode = kModePortfolio;
    });
    // textEdited reports typing only, not setText. Changes made by code must therefore set
    // m_changed themselves, as StepNumber does.
    connect(m_constant->Edit(), &QLineEdit::textEdited, this, [this] { m_changed = true; });
    // The order of the bounds is checked once a bound is left, never while it is typed: the first
    // digit of "25" is no upper bound below 3.
    connect(m_minimum->Edit(), &QLineEdit::textEdited, this, [this] { m_changed = true; });
    connect(m_maximum->Edit(), &QLineEdit::textEdited, this, [this] { m_changed = true; });
    m_minimum->onLeave = [this] { FixRangeOrder(true); };
    m_maximum->onLeave = [this] { FixRangeOrder(false); };
    connect(m_optimize, &QCheckBox::clicked, this, &CFieldFunctionInputsPage::OnOptimizeClicked);
    // Records that the user decided, which lets ApplyOptimizeNow tell a choice from a tick set by
    // the page.
    connect(m_optimizeNow, &QCheckBox::clicked, this, [this] { m_optimizeNowClicked = true; });
    connect(m_optimizationOptions, &QPushButton::clicked, this, &CFieldFunctionInputsPage::OnOptimizationOptions);
    connect(m_newField, &QPushButton::clicked, this, &CFieldFunctionInputsPage::OnCreateField);
}

CFieldFunctionInputsPage::~CFieldFunctionInputsPage() = default;

void CFieldFunctionInputsPage::SetWizardTitle()
{
    SetTitleText(QString::fromStdString(GetWizardTitlePrefix() + "Select Inputs"));
}

// Decides whether values may be changed at all. An output with kOriginOwnInputs is read-only once
// the edit has a series (m_dataID not 0), but stays editable while m_dataID is 0. ShowCurrentInput
// starts its permissions from this answer.
bool CFieldFunctionInputsPage::Editable() const
{
    const CFieldEdit* edit = Edit();
    if (!edit || edit->m_inUseBySolutionService)
        return false;
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    return !(output && (output->m_originFlags & kOriginOwnInputs) && edit->m_dataID != 0);
}

// Refreshes the page for whatever field the edit now describes, starting over at the first input.
// Titles come from the definition category, so the page serves functions, entry/exit systems and
// the other kinds alike.
bool CFieldFunctionInputsPage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    const DefinitionKindNames& names = KindNamesOf(edit->m_definitionCategory);
    m_outer->setTitle(QString("Select the input values for this %1.").arg(names.lower));
    m_selected->setTitle(QString("Selected %1").arg(names.capitalised));
    m_required->setTitle(QString("Inputs Required By This %1").arg(names.capitalised));
    const bool result = CFieldPage::OnSetActive();
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    m_name->setText(QString::fromStdString(edit->GetCurrentFunctionName()));
    m_description->setText(QString::fromStdString(output ? output->m_description : std::string("<error>")));
    edit->SetCurrentInput(0);
    m_changed = false;
    // Must precede FillInputList, which ends by loading the tree for the current input and needs
    // the right series and group by then.
    m_tree->SetSource(edit->m_dataID, edit->m_groupID);
    FillInputList();
    UpdateWizardButtons();
    const bool entryExit = output && output->IsEntryExit();
    m_optimizeNow->setVisible(entryExit);
    m_optimizationOptions->setVisible(entryExit);
    if (entryExit) {
        // One check box carries three meanings. With a series, or without one for ordinary
        // outputs, it mirrors m_postProcessingOn; for an output with its own inputs and no series
        // it asks for a new optimisation and is ticked only when the change level is already above
        // kChangeAnalyze.
        if (edit->m_dataID != 0) {
            m_optimizeNow->setText(tr("Optimize Settings Now"));
            m_optimizeNow->setChecked(edit->m_postProcessingOn);
        } else if (output->m_originFlags & kOriginOwnInputs) {
            m_optimizeNow->setText(tr("Re-optimize Values"));
            m_optimizeNow->setChecked(edit->m_changeLevel > kChangeAnalyze);
        } else {
            m_optimizeNow->setText(tr("Optimize For Data"));
            m_optimizeNow->setChecked(edit->m_postProcessingOn);
        }
    }
    // Cleared last, because filling the list may have set it and the ticks set above are no choice
    // of the user.
    m_optimizeNowClicked = false;
    // Arms a single question, asked by OnOptimizeClicked at the first tick, whether all the values
    // should be optimised together.
    m_offerOptimizeAll = entryExit && !edit->HasOptimizedInput() && edit->CountOptimizedInputs() > 1;
    return result;
}

// Rebuilds the list from the edit and shows the current input, replacing whatever stands in the
// number boxes.
void CFieldFunctionInputsPage::FillInputList()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    // An input whose field was deleted meanwhile says so; it is never shown, nor taken, as another.
    std::set<long> gone;
    {
        // The inner block ends this hold before ShowCurrentInput takes its own under the same tag.
        // Only inputs with a positive field id and no nested field are looked up, and the fallback
        // of true means a failed lookup does not report a field as deleted.
        database::PortfolioHold db(Context().pool, Context().given, kTagSource);
        if (db)
            for (const auto& input : edit->GetInputs())
                if (input && !input->GetNestedField() && input->m_sourceFieldId > 0 &&
                    !foundation::GuardedOr(true, [&] { return db.get()->FieldExists(input->m_sourceFieldId, true); }))
                    gone.insert(input->m_sourceFieldId);
    }
    // Set before clear, which already changes the current row.
    m_showing = true;
    m_inputs->clear();
    for (const auto& input : edit->GetInputs()) {
        std::string text = input->GetDisplayText();
        if (gone.count(input->m_sourceFieldId)) {
            // Where the text contains the source's name, only that part is replaced, so the rest
            // of the line stays readable; otherwise the deleted title is added in brackets at the
            // end.
            const std::string name = input->GetQualifiedSourceName();
            const std::size_t at = name.empty() ? std::string::npos : text.find(name);
            if (at != std::string::npos)
                text.replace(at, name.size(), database::kFieldDeletedTitle);
            else
                text += std::string(" (") + database::kFieldDeletedTitle + ")";
        }
        m_inputs->addItem(QString::fromStdString(text));
    }
    // Keeps the row inside the list: with three inputs an index of 5 selects row 2, and an index
    // of -1 selects row 0. An empty list gets no row.
    const int current = std::max(edit->GetCurrentInputIndex(), 0);
    if (m_inputs->count() > 0)
        m_inputs->setCurrentRow(std::min(current, m_inputs->count() - 1));
    // Cleared before the call because ShowCurrentInput sets and clears the same flag; it is a
    // plain bool, so nested use would end the guard at the inner clear.
    m_showing = false;
    ShowCurrentInput(false);
}

// Moves to the input the user clicked, first storing a constant that was edited. A field merely
// selected in the tree is not stored on this path.
void CFieldFunctionInputsPage::OnListSelection()
{
    // Storing the edited input refills the list, which selects that input again: the line the
    // user chose is taken first.
    const int chosen = std::max(m_inputs->currentRow(), 0);
    if (m_mode == kModeConstant && m_changed && !StoreCurrentInput()) {
        // The store was refused and the edit still points to the old input, so the list goes back
        // to it, guarded so that this does not count as another click.
        if (Edit()) {
            m_showing = true;
            m_inputs->setCurrentRow(Edit()->GetCurrentInputIndex());
            m_showing = false;
        }
        return;
    }
    if (Edit())
        Edit()->SetCurrentInput(chosen);
    // Refilled: an input whose field went meanwhile shows it as the user clicks it.
    FillInputList();
}

// Copies the current input to the widgets in three steps: the input type narrows what is allowed,
// the stored source picks the mode, then the widgets follow that mode. fixedMode is true when the
// user has just chosen constant or field: the choice then stands unless the input type forbids it.
void CFieldFunctionInputsPage::ShowCurrentInput(bool fixedMode)
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    m_showing = true;
    CFieldInputEdit* input = edit->GetCurrentInput();
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    const bool editable = Editable();
    const bool locked = edit->m_inUseBySolutionService;
    if (input && m_inputs->currentRow() != edit->GetCurrentInputIndex())
        m_inputs->setCurrentRow(edit->GetCurrentInputIndex());
    // StoreCurrentInput reads this text back and compares it exactly with m_value, so a shortened
    // number would count as a change.
    m_constant->SetText(QString::fromStdString(foundation::FormatDoubleFull(input ? input->m_value : 0.0)));
    m_changed = false;
    // Both start from the same answer and are only ever narrowed below, so an input type cannot
    // unlock a page that is not editable.
    bool fieldsAllowed = editable;
    bool constantAllowed = editable;
    const short type = input ? input->m_inputType : static_cast<short>(kInputTypeSeriesOrConstant);
    const bool quantiset = output && output->IsQuantiset();
    // A quantiset takes fields only, whatever the type of its inputs says.
    if (type == kInputTypeSeriesOnly || quantiset) {
        constantAllowed = false;
        m_constant->SetText(tr("N/A"));
        m_mode = kModeSeries;
    } else if (type == kInputTypeInteger || type == kInputTypeConstant) {
        fieldsAllowed = false;
        m_mode = kModeConstant;
    } else if (!fixedMode) {
        // Only the starting guess from the type: constant for kInputTypeConstantOrSeries without a
        // source, series otherwise. The stored source can still overrule it below.
        m_mode = type == kInputTypeConstantOrSeries && input && input->m_sourceFieldId == 0 && constantAllowed
                     ? kModeConstant
                     : kModeSeries;
    }
    const bool optimizable = edit->IsCurrentInputOptimizable();
    if (optimizable && input) {
        m_optimize->setChecked(input->IsOptimized());
        m_minimum->SetText(QString::fromStdString(foundation::FormatDoubleFull(input->m_optimizationMinimum)));
        m_maximum->SetText(QString::fromStdString(foundation::FormatDoubleFull(input->m_optimizationMaximum)));
    } else {
        m_optimize->setChecked(false);
        m_minimum->SetText(tr("N/A"));
        m_maximum->SetText(tr("N/A"));
    }
    // A valid input shows the source it really has. For example, a kInputTypeSeriesOrConstant
    // input with m_sourceFieldId 0 was guessed as series above and becomes constant here. Types
    // that allow one source only are left as decided.
    if (!fixedMode && input && input->m_valid && type != kInputTypeSeriesOnly && type != kInputTypeInteger &&
        type != kInputTypeConstant) {
        if (input->m_sourceFieldId == 0) {
            m_mode = quantiset ? kModeSeries : kModeConstant;
        } else if (input->m_sourceFieldId < 0) {
            m_mode = kModeSeries;
        } else {
            m_mode = kModeSeries;
            database::PortfolioHold db(Context().pool, Context().given, kTagSource);
            if (db) {
                CUDBFieldTypeInfo info;
                long dataId = 0;
                long groupId = 0;
                const std::string name =
                    db.get()->GetFieldNameAndTypeInfo(input->m_sourceFieldId, info, &dataId, &groupId);
                // Decides between the series and the portfolio tree. With m_dataID 7 and m_groupID
                // 3, a field of series 7 is own, and so is one of group 3 with series 0; a field
                // of series 8 in group 3 needs the portfolio tree. A field without a name also
                // goes there.
                const bool own = (edit->m_dataID != 0 && dataId == edit->m_dataID) ||
                                 (edit->m_groupID != 0 && groupId == edit->m_groupID && dataId == 0);
                if (name.empty() || !own)
                    m_mode = kModePortfolio;
            }
        }
    } else if (!fixedMode && input && input->m_sourceFieldId != 0 && fieldsAllowed) {
        m_mode = kModeSeries;
    }
    // Controls that can never apply to this input are hidden; those that merely do not apply in
    // the present mode are disabled further down.
    const bool showOptimization =
        optimizable && !(output && (output->m_originFlags & kOriginOwnInputs) && edit->m_dataID != 0);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_optimize, m_rangeLabel, m_toLabel, m_minimum,
                                                           m_minimumSteps, m_maximum, m_maximumSteps})
        widget->setVisible(showOptimization);
    const bool constant = m_mode == kModeConstant;
    m_constantRadio->setEnabled(constantAllowed);
    m_constant->setEnabled(constant && constantAllowed);
    m_constantSteps->setEnabled(constant && constantAllowed);
    m_optimize->setEnabled(constant && !locked && optimizable);
    // The bounds open only once the input is marked for optimisation, so ticking the box has to
    // come back through this method.
    const bool range = constant && !locked && input && input->IsOptimized();
    for (QWidget* widget : std::initializer_list<QWidget*>{m_minimum, m_minimumSteps, m_maximum, m_maximumSteps})
        widget->setEnabled(range);
    // These stay enabled in constant mode as long as the input may take a field, since they are
    // the way back to one. Only the tree itself waits for the field choice.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_fieldRadio, m_treeFrame, m_newField})
        widget->setEnabled(fieldsAllowed);
    m_tree->setEnabled(fieldsAllowed && !constant);
    if (output && output->IsEntryExit()) {
        const int count = edit->CountOptimizedInputs();
        m_optimizeNow->setEnabled(count > 0 && editable);
        m_optimizationOptions->setEnabled(count > 0 &&
                                          !((output->m_originFlags & kOriginOwnInputs) && edit->m_dataID != 0));
        // Nothing is left to optimise, so the request is withdrawn. Marking it as clicked makes
        // ApplyOptimizeNow carry the withdrawal to the edit.
        if (count == 0 && m_optimizeNow->isChecked()) {
            m_optimizeNow->setChecked(false);
            m_optimizeNowClicked = true;
        }
    }
    // Qt does not let the checked button of an exclusive group be unchecked directly; it gives way
    // when its partner is checked. In constant mode both scope buttons are set to false, so the
    // last scope stays checked and OnFieldMode can return to it.
    m_fieldRadio->setChecked(!constant);
    m_seriesRadio->setChecked(m_mode == kModeSeries);
    m_portfolioRadio->setChecked(m_mode == kModePortfolio);
    m_constantRadio->setChecked(constant);
    if (input && input->m_sourceFieldId != 0)
        m_tree->SetSelectedFieldId(input->m_sourceFieldId);
    // With fixedMode the calling mode handler has already set the tree's content, so loading it
    // again would be wasted work.
    if (!fixedMode) {
        if (constant)
            m_tree->SetContentFlags(kTreeNothing, false);
        else
            SetTreeScope(m_mode == kModePortfolio);
    }
    m_nextInput->setEnabled(!locked);
    m_showing = false;
}

// Loads the tree for one scope without touching m_mode, which the callers keep in step. The
// bitwise or binds tighter than the conditional, so the series scope asks for one source plus
// signals and the portfolio scope for kSelectPortfolio alone.
void CFieldFunctionInputsPage::SetTreeScope(bool portfolio)
{
    m_tree->SetContentFlags(portfolio ? kSelectPortfolio : kSelectOneSource | kSelectSignals, true);
    m_tree->Reload(true);
}

// The mode is set before ShowCurrentInput(true), which keeps it and enables the widgets to match.
void CFieldFunctionInputsPage::OnConstantMode()
{
    m_mode = kModeConstant;
    m_tree->SetContentFlags(kTreeNothing, false);
    m_tree->Reload(false);
    ShowCurrentInput(true);
}

void CFieldFunctionInputsPage::OnFieldMode()
{
    // The scope buttons remember the last choice while a constant is in use, so returning to
    // fields reopens the same tree.
    m_mode = m_portfolioRadio->isChecked() ? kModePortfolio : kModeSeries;
    SetTreeScope(m_mode == kModePortfolio);
    ShowCurrentInput(true);
}

// Checks the widgets and writes them to the current input. False means the user has been told what
// is wrong and the caller must stay on this input; true also covers having no input at all. The
// constant is written before the optimisation range is checked, so a refused range does not undo
// it.
bool CFieldFunctionInputsPage::StoreCurrentInput()
{
    CFieldEdit* edit = Edit();
    CFieldInputEdit* input = edit ? edit->GetCurrentInput() : nullptr;
    if (!input)
        return true;
    const bool integerOnly = input->m_inputType == kInputTypeInteger;
    if (m_mode == kModeConstant) {
        double value = 0.0;
        if (!ParseNumber(m_constant, integerOnly, value)) {
            Dialogs().Warn(this, "Constant Value Error",
                           std::string("Please specify a valid ") + (integerOnly ? "integer" : "number") +
                               " to insert into the function.");
            return false;
        }
        // A window of no bars, or longer than a formula can hold, would compute nothing.
        const std::optional<engine::CountRange> range = CountRangeOf(Context(), *edit, *input);
        // Without a known range every number passes.
        const auto outside = [&](double v) { return range && !range->Holds(v); };
        if (outside(value)) {
            Dialogs().Warn(this, "Constant Value Error", CountRefusal(*input, *range, integerOnly));
            m_constant->Edit()->setFocus(Qt::OtherFocusReason);
            m_constant->Edit()->selectAll();
            return false;
        }
        // An unchanged number is still written when the input had a field, because that turns it
        // from a field into a constant.
        if (value != input->m_value || input->m_sourceFieldId != 0)
            input->SetConstantValue(value);
        // The bounds matter only for a marked input; otherwise their text is not even parsed.
        if (edit->IsCurrentInputOptimizable() && input->IsOptimized()) {
            double minimum = 0.0;
            double maximum = 0.0;
            if (!ParseNumber(m_minimum, integerOnly, minimum) || !ParseNumber(m_maximum, integerOnly, maximum)) {
                Dialogs().Warn(this, "Optimization Value Error",
                               std::string("Please specify valid ") + (integerOnly ? "integers" : "numbers") +
                                   " for the range.");
                return false;
            }
            // Descending and equal bounds get their own messages: 10 to 5 is in the wrong order, 5
            // to 5 leaves nothing to try.
            if (minimum > maximum) {
                Dialogs().Warn(this, "Optimization Value Error",
                               "The optimization range is in descending order.\n\nPlease verify these values and "
                               "correct the order.");
                return false;
            }
            if (minimum == maximum) {
                Dialogs().Warn(this, "Optimization Value Error",
                               "The optimization range values are equal.\n\nPlease adjust the range or turn off "
                               "optimization for this input.");
                return false;
            }
            // Every value of the range is tried in place of the constant.
            if (outside(minimum) || outside(maximum)) {
                Dialogs().Warn(this, "Optimization Value Error",
                               "The optimization range: " + CountRefusal(*input, *range, integerOnly));
                return false;
            }
            // The owner is notified only of a real change, so passing through the page does not
            // mark the field as altered.
            if (minimum != input->m_optimizationMinimum || maximum != input->m_optimizationMaximum) {
                input->m_optimizationMinimum = minimum;
                input->m_optimizationMaximum = maximum;
                input->NotifyOwnerChanged(true, false);
            }
        }
        // Reached only when every check has passed. After a refusal the flag stays as it was, so a
        // typed constant is checked again on leaving the page.
        m_changed = false;
    } else {
        // In both field modes the tree's selection is the value; an id of 0 means nothing is
        // selected.
        const long chosen = m_tree->GetSelectedFieldId();
        const CFieldOutputEdit* output = edit->GetCurrentOutput();
        // The input's field was deleted and the user has chosen none in its place.
        if (chosen == 0 && input->m_sourceFieldId > 0 && TellDeletedInputField())
            return false;
        if (chosen == 0 || (output && output->m_fieldId != 0 && chosen == output->m_fieldId)) {
            // A field is never its own input.
            Dialogs().Warn(this, "Input Value Error", "Please select a field to use for this input.");
            return false;
        }
        // Choosing the same field again writes nothing to the edit.
        if (chosen != input->m_sourceFieldId) {
            CheckInputDefined(chosen, false, false);
            edit->SetCurrentInputField(chosen);
        }
    }
    FillInputList();
    return true;
}

// Stores the current input and steps to the following one; a refusal keeps the user where he is.
// The wizard's Next button is updated last, as the stored value may be the one that completes the
// inputs.
void CFieldFunctionInputsPage::OnNextInput()
{
    CFieldEdit* edit = Edit();
    if (!edit || !StoreCurrentInput())
        return;
    edit->SetCurrentInput(edit->GetCurrentInputIndex() + 1);
    FillInputList();
    UpdateWizardButtons();
}

// The optimisation request is applied first, even if the page then refuses to close. Outside the
// wizard a valid input is always stored; in the wizard only an edited constant is, so an input
// that has no field yet does not block going back.
bool CFieldFunctionInputsPage::OnKillActive()
{
    ApplyOptimizeNow();
    const CFieldInputEdit* input = Edit() ? Edit()->GetCurrentInput() : nullptr;
    if (((!IsWizardMode() && input && input->m_valid) || (m_mode == kModeConstant && m_changed)) &&
        !StoreCurrentInput())
        return false;
    return CFieldPage::OnKillActive();
}

PropertyPage::WizardMove CFieldFunctionInputsPage::OnWizardNext()
{
    // Going forward always stores, unlike OnKillActive. The check for deleted fields runs only
    // after the store has succeeded, so one press does not bring up both refusals.
    if (!StoreCurrentInput() || TellDeletedInputField())
        return WizardMove::Stay();
    return WizardMove::Default();
}

void CFieldFunctionInputsPage::UpdateWizardButtons()
{
    if (!IsWizardMode() || !Edit())
        return;
    // Judges the values in the edit, not the text on screen, so it has to follow a store to see
    // the latest input.
    EnableWizardNext(Edit()->AreInputsValid());
}

// Carries the user's tick to the edit at most once per click: the flag is cleared at the end, so
// calling this from the options button and again on leaving the page does no harm.
void CFieldFunctionInputsPage::ApplyOptimizeNow()
{
    CFieldEdit* edit = Edit();
    if (!edit || !m_optimizeNowClicked)
        return;
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    const bool checked = m_optimizeNow->isChecked();
    // Here the box means optimising again: a tick raises the change level to kChangeReprocess, and
    // clearing it writes nothing. In the other case the box is m_postProcessingOn itself and is
    // written only when it differs.
    if (edit->m_dataID == 0 && output && (output->m_originFlags & kOriginOwnInputs) && edit->m_postProcessingOn) {
        if (checked)
            edit->SetChangeLevel(kChangeReprocess);
    } else if (checked != edit->m_postProcessingOn) {
        edit->m_postProcessingOn = checked;
        edit->SetChangeLevel(kChangeDisplay);
        edit->m_settingsChanged = true;
    }
    m_optimizeNowClicked = false;
}

// Rounds up to a whole number and then moves by one: 7 steps to 8 or 6, and 2.5 becomes 3 first,
// so it steps to 4 or 2. Text that is no number, such as "N/A", is left alone.
void CFieldFunctionInputsPage::StepNumber(QLineEdit* box, int direction)
{
    double value = 0.0;
    // Relies on the line edit being a direct child of its NumberEntry; with a widget in between,
    // the cast gives null and the buttons do nothing.
    const auto* entry = qobject_cast<const NumberEntry*>(box->parentWidget());
    if (entry == nullptr || !ParseNumber(entry, false, value))
        return;
    value = std::ceil(value) + (direction > 0 ? 1.0 : -1.0);
    box->setText(QString::fromStdString(foundation::FormatDoubleFull(value)));
    // setText does not emit textEdited, so the change is recorded by hand.
    m_changed = true;
    // A step is a finished edit, unlike a half-typed number, so the order of the bounds is put
    // right at once.
    if (box == m_minimum->Edit())
        FixRangeOrder(true);
    else if (box == m_maximum->Edit())
        FixRangeOrder(false);
}

QLineEdit* CFieldFunctionInputsPage::ConstantEdit() const
{
    return m_constant->Edit();
}

QLineEdit* CFieldFunctionInputsPage::MinimumEdit() const
{
    return m_minimum->Edit();
}

QLineEdit* CFieldFunctionInputsPage::MaximumEdit() const
{
    return m_maximum->Edit();
}

// The bound just edited wins and drags the other along: raising the minimum to 30 over a maximum
// of 20 makes both 30. StoreCurrentInput then refuses the equal bounds until the user widens them.
// An empty or unreadable bound changes nothing.
void CFieldFunctionInputsPage::FixRangeOrder(bool minimumEdited)
{
    const std::optional<double> minimum = m_minimum->Value();
    const std::optional<double> maximum = m_maximum->Value();
    if (!minimum || !maximum || *minimum <= *maximum)
        return;
    if (minimumEdited)
        m_maximum->SetText(m_minimum->Text());
    else
        m_minimum->SetText(m_maximum->Text());
}

// Marks or unmarks the current input for optimisation, or marks all numeric inputs if the user
// accepts the offer. Bounds and buttons are then redrawn from the edit.
void CFieldFunctionInputsPage::OnOptimizeClicked(bool checked)
{
    CFieldEdit* edit = Edit();
    CFieldInputEdit* input = edit ? edit->GetCurrentInput() : nullptr;
    if (!input)
        return;
    if (checked) {
        if (m_offerOptimizeAll &&
            Dialogs().AskYesNo(this, "Optimize Constant Inputs?",
                               "This field has multiple values that can be optimized.\n\nWould you like to optimize "
                               "all of these values?")) {
            edit->OptimizeAllNumericInputs();
        } else if (!input->IsOptimized()) {
            input->m_processingFlags |= kInputFlagOptimize;
            input->NotifyOwnerChanged(true, false);
        }
        // The question is asked once per visit to the page, whichever way it is answered.
        m_offerOptimizeAll = false;
    } else if (input->IsOptimized()) {
        // The flag is widened before it is inverted, so the mask covers all 32 bits and the other
        // processing flags survive.
        input->m_processingFlags &= ~static_cast<std::uint32_t>(kInputFlagOptimize);
        input->NotifyOwnerChanged(true, false);
    }
    ShowCurrentInput(false);
}

void CFieldFunctionInputsPage::OnOptimizationOptions()
{
    // Applied first so that the dialog, which works on the same edit, sees the current state of
    // the check box.
    ApplyOptimizeNow();
    COptimizationSignalDialog dialog(Edit(), OptimisationOf(Context()), this);
    Context().RunModal(dialog);
}

// Runs the new-field wizard for the current input and uses its result as that input's field. An
// output with IsFixed() asks first, since the new field would serve only if that function is
// chosen during optimisation.
void CFieldFunctionInputsPage::OnCreateField()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return;
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (output && output->IsFixed() &&
        !Dialogs().AskYesNo(this, "Create New Input To Optimizable Function?",
                            std::string("This optimizable function will only result in a field being\n") +
                                "created if it is selected as part of the best set of parameters.\n\n" +
                                "Creating a field to use as an input to this optimizable function\n" +
                                "will result in a field being created which will only be used if\n" +
                                "this optimizable function is selected during optimization.\n\n" +
                                "Continue creating a new field?"))
        return;
    // The preset of -1 fixes no kind; the wizard's type page merely proposes a calculation. A
    // result of 0 means there is no field to use, and the input stays as it was.
    const long created = RunInputFieldWizard(kWizardProposeCalculation);
    if (created == 0)
        return;
    // StoreCurrentInput, called through OnNextInput, branches on m_mode and reads the tree's
    // selection. Both must be set beforehand, or a page in constant mode would store the number
    // instead of the new field.
    m_mode = kModeSeries;
    m_tree->SetSelectedFieldId(created);
    SetTreeScope(false);
    OnNextInput();
}

} // namespace dialogs
