/*
 * Shows the inputs of a definition and changes their order, names and number directly in the
 * shared m_edit. OnSetActive loads the widgets from m_edit each time the page is entered; the
 * button, double-click and drop handlers change m_edit and then call RefreshInputList, which
 * refills the list and updates the buttons. The output format, preprocessing and date flag are
 * different: they stay in the widgets until OnKillActive or OnWizardNext stores them. In the
 * wizard, the notes box decides whether this page is the last one.
 */
#include "dialogs/definitions/sheets/FunctionDefInputPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "definitions/DefinitionKindNames.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/OrderListBox.h"
#include "dialogs/definitions/sheets/FunctionDefInputDialog.h"
#include "foundation/Guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CFunctionDefInputPage::CFunctionDefInputPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFunctionDefPropertyPage("Inputs", context, parent)
{
    m_box = new QGroupBox("Modify the order and names of the inputs if desired.", this);
    m_list = new COrderListBox(m_box);
    m_list->setObjectName("inputs");
    m_note = new QLabel(m_box);
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_up = new QPushButton("Slide Up", m_box);
    m_down = new QPushButton("Slide Down", m_box);
    m_add = new QPushButton("Add...", m_box);
    m_editButton = new QPushButton("Edit...", m_box);
    m_remove = new QPushButton("Remove", m_box);
    m_date = new QCheckBox("Include date information in input value array.", m_box);
    auto* grid = new QGridLayout(m_box);
    grid->addWidget(m_list, 0, 0, 5, 1);
    grid->addWidget(m_up, 0, 1);
    grid->addWidget(m_down, 1, 1);
    grid->addWidget(m_add, 2, 1);
    grid->addWidget(m_editButton, 3, 1);
    grid->addWidget(m_remove, 4, 1);
    grid->addWidget(m_date, 5, 0, 1, 2);
    grid->addWidget(m_note, 6, 0, 1, 2);
    m_outputBox = new QGroupBox("Select options for the output value.", this);
    m_format = new QComboBox(m_outputBox);
    m_preprocessing = new QComboBox(m_outputBox);
    m_preprocessing->addItems({"None (outputs in fixed range or don't change bar-to-bar)",
                               "Change (general values not in fixed range)",
                               "Percent Change (positive values not in fixed range)"});
    auto* form = new QFormLayout(m_outputBox);
    form->addRow("Default Format", m_format);
    form->addRow("Default Preprocessing", m_preprocessing);
    m_notesBox = new QCheckBox("Enter additional notes about this definition before saving it.", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_box, 1);
    layout->addWidget(m_outputBox);
    layout->addWidget(m_notesBox);
    connect(m_up, &QPushButton::clicked, this, [this] { MoveSelectedInput(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveSelectedInput(false); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAddInput(); });
    connect(m_editButton, &QPushButton::clicked, this, [this] { OnEditInput(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditInput(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveInput(); });
    connect(m_notesBox, &QCheckBox::clicked, this, [this] { OnNotesCheck(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    // Carries out a drop as a series of single moves, so it obeys the same rules as the buttons:
    // row 4 dropped on row 1 moves up three times. It stops at the target, when a move leaves the
    // row unchanged because it was refused, or at the guard's limit.
    connect(m_list, &COrderListBox::dropRequested, this, [this] {
        const int target = m_list->DropIndex();
        for (int guard = 0; guard < 1000 && Selected() >= 0 && Selected() != target; ++guard) {
            const int before = Selected();
            MoveSelectedInput(target < before);
            if (Selected() == before)
                break;
        }
    });
}

void CFunctionDefInputPage::FormatCreateTitle()
{
    CFunctionDefPropertyPage::FormatCreateTitle();
    m_createTitle += ": Specify Inputs";
}

// Gives the row of the selected input, or -1 when nothing is selected. While m_noInputs is set, a
// row in the list does not stand for an input, so it must not be used as an index into GetInputs.
int CFunctionDefInputPage::Selected() const
{
    return m_noInputs ? -1 : m_list->indexOfTopLevelItem(m_list->currentItem());
}

bool CFunctionDefInputPage::OnSetActive()
{
    const auto& names = definitions::KindName(m_edit->GetKind());
    // Existing notes check the box in advance. OnNotesCheck has to follow, since it picks the
    // wizard buttons from the box's state.
    m_notesBox->setChecked(!m_edit->GetNotes().empty());
    OnNotesCheck();
    if (m_edit->IsQuantiset())
        m_box->setTitle("Verify the inputs and modify their order if desired.");
    const bool dll = m_edit->IsExternalDLL();
    m_add->setVisible(dll);
    m_remove->setVisible(dll);
    m_date->setVisible(dll);
    m_date->setChecked((m_edit->GetDLLFlags() & kExternalDllDateInformation) != 0);
    std::string note;
    // The first match wins, so the order matters: protection outranks the other reasons, and the
    // test for the develop flag must precede the general one for an external DLL. A new definition
    // with ID 0 that meets none of the first three gets an empty note.
    if (IsProtected())
        note = std::string("This ") + names.lower + " is protected from modification.";
    else if (m_edit->IsQuantiset())
        note = "The names and types of quantiset inputs cannot be modified. However, the order of the inputs can be "
               "changed as desired.";
    else if (m_edit->IsInputsFrozen())
        note = std::string("The number, type and order of inputs to this ") + names.lower +
               " are locked since it is being used by other function definitions.";
    else if (m_edit->GetID() != 0 && dll && (m_edit->GetDLLFlags() & kExternalDllDevelop))
        note = std::string("Note: Changing the inputs of an external ") + names.lower +
               " will require regenerating or modifying the associated project.";
    else if (m_edit->GetID() != 0 && dll)
        note = std::string("Note: The inputs to an external ") + names.lower +
               " must match the values expected by "
               "that DLL.";
    else if (m_edit->GetID() != 0)
        note = std::string("Note: Changing the inputs of an existing ") + names.lower +
               " may invalidate any portfolio fields that are currently using it.";
    m_note->setText(QString::fromStdString(note));
    const bool formulaDefinition = m_edit->GetKind() == kFunctionDefFunction;
    m_outputBox->setVisible(formulaDefinition);
    if (formulaDefinition) {
        FillFormatCombo();
        m_format->setEnabled(!IsProtected());
        // The combo has three entries, so a stored value outside 0 to 2 is shown as the nearest
        // one; 5 would select entry 2.
        m_preprocessing->setCurrentIndex(std::clamp<int>(m_edit->GetDefaultPreprocessing(), 0, 2));
        m_preprocessing->setEnabled(!IsProtected());
    }
    m_list->SetupColumn();
    // Follows the same condition as the slide buttons, so dragging offers no way around a lock.
    m_list->SetDragEnabled(!IsProtected() && !m_edit->IsInputsFrozen());
    RefreshInputList();
    return CFunctionDefPropertyPage::OnSetActive();
}

// Fills the combo and m_formatIds in step: entry n of one belongs to entry n of the other, and
// OnKillActive depends on it. Entry 0 has ID 0 and needs no database, so it is there even when no
// portfolio database can be acquired.
void CFunctionDefInputPage::FillFormatCombo()
{
    m_format->clear();
    m_formatIds = {0};
    m_format->addItem("Base Format On Input Formats");
    CUDBDatabase* portfolio = m_context.pool ? m_context.pool->AcquirePortfolioDatabase(kOwnerTag) : nullptr;
    if (!portfolio)
        return;
    int selected = 0;
    foundation::GuardedAll([&] {
        for (const database::FormatRow& format : portfolio->ReadFormatRows(true)) {
            // Read before the push, the size is the index this row is about to get: with only the
            // fixed entry present, the first row becomes 1.
            if (format.formatId == m_edit->GetDefaultFormatID())
                selected = static_cast<int>(m_formatIds.size());
            m_formatIds.push_back(format.formatId);
            m_format->addItem(QString::fromStdString(format.name));
        }
    });
    m_format->setCurrentIndex(selected);
    // Pairs with the acquire above under the same owner tag. The early return needs no release
    // because nothing was acquired.
    m_context.pool->ReleaseDatabase(kOwnerTag, portfolio);
}

// m_noInputs has to be set before UpdateButtons, which reads it through Selected.
void CFunctionDefInputPage::RefreshInputList()
{
    m_noInputs = !FillInputList(m_list);
    UpdateButtons();
}

void CFunctionDefInputPage::UpdateButtons()
{
    const int row = Selected();
    const int count = static_cast<int>(m_edit->GetInputs().size());
    const bool editable = !IsProtected() && !m_edit->IsInputsFrozen();
    // The first input cannot go up and the last cannot go down: with three inputs, row 0 only
    // slides down and row 2 only slides up.
    m_up->setEnabled(row >= 0 && editable && row > 0);
    m_down->setEnabled(row >= 0 && editable && count > 1 && row < count - 1);
    // Stays enabled for a protected definition, because OnEditInput then opens the dialog
    // read-only and the values can still be viewed.
    m_editButton->setEnabled(row >= 0);
    m_remove->setEnabled(row >= 0 && editable);
    m_date->setEnabled(!IsProtected());
    m_add->setEnabled(editable);
}

// Moves the input in m_edit first and the selection after it. The conditions are tested here as
// well as in UpdateButtons, since a drop arrives without passing a button.
void CFunctionDefInputPage::MoveSelectedInput(bool up)
{
    const int row = Selected();
    if (row < 0 || IsProtected() || m_edit->IsInputsFrozen() || !m_edit->MoveInput(row, up))
        return;
    // The selection follows the input to its new row, from 2 to 1 when moving up. The drop handler
    // compares this row with the old one to see whether the move took place.
    m_list->setCurrentItem(m_list->topLevelItem(up ? row - 1 : row + 1));
    RefreshInputList();
}

void CFunctionDefInputPage::OnAddInput()
{
    if (!m_edit->IsExternalDLL())
        return;
    // The new input belongs to this method until it is pushed, so cancelling the dialog simply
    // discards it.
    auto input = std::make_unique<CFunctionDefInputEdit>(m_edit->GetNewInputName(), short{0});
    CFunctionDefInputDialog dialog(*input, 0, false, false, false, m_context, this);
    if (m_context.RunModal(dialog) != QDialog::Accepted)
        return;
    // Numbers start at 1 and the input is not in the list yet: with three inputs present it
    // becomes number 4.
    input->SetNumber(static_cast<short>(m_edit->GetInputs().size() + 1));
    m_edit->GetInputs().push_back(std::move(input));
    m_edit->MarkInputsChanged();
    RefreshInputList();
}

void CFunctionDefInputPage::OnEditInput()
{
    const int row = Selected();
    if (row < 0)
        return;
    CFunctionDefInputEdit& input = *m_edit->GetInputs()[row];
    // The dialog writes into a copy, which leaves the original intact on Cancel and available for
    // the comparison below.
    CFunctionDefInputEdit copy = input;
    // Protection and quantisets make the whole dialog read-only, while frozen inputs lock just the
    // type. For an external DLL the restriction of 0 counts as given, so the dialog does not
    // derive one from uses in a formula.
    CFunctionDefInputDialog dialog(copy, 0, IsProtected() || m_edit->IsQuantiset(), m_edit->IsInputsFrozen(),
                                   m_edit->IsExternalDLL(), m_context, this);
    if (m_context.RunModal(dialog) != QDialog::Accepted)
        return;
    // A new type is reported as a change of the inputs, a new name, default or range as a plain
    // change. Type 1 is a series, whose numbers carry no meaning and are not compared.
    if (copy.GetType() == input.GetType()) {
        if (copy.GetName() != input.GetName() ||
            (copy.GetType() != 1 && (copy.GetDefaultValue() != input.GetDefaultValue() ||
                                     copy.GetOptMin() != input.GetOptMin() || copy.GetOptMax() != input.GetOptMax())))
            m_edit->MarkChanged(false);
    } else {
        m_edit->MarkInputsChanged();
    }
    // Must come after the comparison, which needs the old values.
    input.CopyFrom(copy);
    RefreshInputList();
}

void CFunctionDefInputPage::OnRemoveInput()
{
    const int row = Selected();
    if (row < 0 || IsProtected() || m_edit->IsQuantiset())
        return;
    m_edit->RemoveInput(row);
    RefreshInputList();
}

// Chooses the wizard's buttons. With the box checked a further page follows, so Next is offered;
// otherwise the wizard can finish here. An external DLL goes on with Next in either case and gets
// no box. Outside the wizard the buttons are not touched.
void CFunctionDefInputPage::OnNotesCheck()
{
    if (!IsWizard()) {
        m_notesBox->hide();
        return;
    }
    using S = dialogs::PropertySheet;
    if (m_edit->IsExternalDLL()) {
        m_notesBox->hide();
        Sheet()->SetWizardButtons(S::WizardBack | S::WizardNext);
        return;
    }
    m_notesBox->show();
    Sheet()->SetWizardButtons(m_notesBox->isChecked() ? S::WizardBack | S::WizardNext
                                                      : S::WizardBack | S::WizardFinish);
}

// Stores the flag before testing, so a refusal keeps the user's choice in m_edit. The other flag
// bits are preserved, and definitions that are not external DLLs pass unchanged.
bool CFunctionDefInputPage::ApplyDateFlag(bool check)
{
    if (!m_edit->IsExternalDLL())
        return true;
    const std::int32_t flags = m_edit->GetDLLFlags();
    m_edit->SetDLLFlags(m_date->isChecked() ? flags | kExternalDllDateInformation
                                            : flags & ~kExternalDllDateInformation);
    if (check && !m_date->isChecked() && m_edit->GetInputs().empty()) {
        Warn("Inputs Required", "External DLL functions must have at least one input.");
        return false;
    }
    return true;
}

// Stores the output options and the date flag. A protected definition is left without writing
// anything.
bool CFunctionDefInputPage::OnKillActive()
{
    if (IsProtected())
        return true;
    if (m_edit->GetKind() == kFunctionDefFunction) {
        const int format = m_format->currentIndex();
        // An index without a matching ID, such as -1 for no selection, stands for format 0.
        const std::int32_t formatId =
            format >= 0 && format < static_cast<int>(m_formatIds.size()) ? m_formatIds[format] : 0;
        // Marked as changed only on a real difference, so merely visiting the page does not make
        // the definition look modified.
        if (formatId != m_edit->GetDefaultFormatID()) {
            m_edit->SetDefaultFormatID(formatId);
            m_edit->MarkChanged(false);
        }
        if (m_preprocessing->currentIndex() != m_edit->GetDefaultPreprocessing()) {
            m_edit->SetDefaultPreprocessing(static_cast<short>(m_preprocessing->currentIndex()));
            m_edit->MarkChanged(false);
        }
    }
    // In the wizard the flag is stored without the test for inputs, so the user can still go back
    // from an empty list; OnWizardNext makes the test when going forward.
    return ApplyDateFlag(!IsWizard());
}

// ApplyDateFlag has already told the user the reason when the page stays.
dialogs::PropertyPage::WizardMove CFunctionDefInputPage::OnWizardNext()
{
    return ApplyDateFlag(true) ? WizardMove::Default() : WizardMove::Stay();
}
