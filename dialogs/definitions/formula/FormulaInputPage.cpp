/*
 * Fills the current node with a reference to one of the definition's inputs and manages the list
 * of those inputs. Row i stands for input i as of the last FillList, and inserting, editing and
 * sliding find their input through the selected row. A double click inserts as the button does,
 * and a drop is carried out as a run of single slides. While the inputs are frozen they can still
 * be inserted and edited, but the buttons for creating and reordering are off.
 */
#include "dialogs/definitions/formula/FormulaInputPage.h"

#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/OrderListBox.h"
#include "dialogs/definitions/formula/FormulaHandler.h"
#include "dialogs/definitions/sheets/FunctionDefInputDialog.h"
#include "foundation/text/StringHelpers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum class TypeCheck { Take, Ask, Refuse };

// Whether an input of a type may fill a slot of a type as it is, after the user agrees to
// constrain it, or not at all.
TypeCheck CheckType(short slot, short input)
{
    // Slot 3 takes an input of type 2 as it is, but not the other way round: type 3 in slot 2
    // needs the question. Type 1 is refused by slots 2 and 3, and slot 1 refuses both of those
    // types.
    switch (slot) {
    case 1:
        return input == 1 ? TypeCheck::Take : (input == 0 || input == 4) ? TypeCheck::Ask : TypeCheck::Refuse;
    case 2:
        return input == 2 ? TypeCheck::Take : input == 1 ? TypeCheck::Refuse : TypeCheck::Ask;
    case 3:
        return (input == 2 || input == 3) ? TypeCheck::Take : input == 1 ? TypeCheck::Refuse : TypeCheck::Ask;
    default:
        return TypeCheck::Take;
    }
}

} // namespace

CFormulaInputPage::CFormulaInputPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFormulaPage("Input Field", context, parent)
{
    auto* group = new QGroupBox("Insert a new or existing input field into the formula.", this);
    m_list = new COrderListBox(group);
    m_list->setObjectName("inputs");
    m_insert = new QPushButton("Insert", group);
    m_insert->setObjectName("insert");
    m_insert->setDefault(true);
    m_create = new QPushButton("Create New Input...", group);
    m_create->setObjectName("create");
    m_edit_ = new QPushButton("Edit Selected Input...", group);
    m_edit_->setObjectName("edit");
    m_up = new QPushButton("Slide Up", group);
    m_down = new QPushButton("Slide Down", group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_list, 0, 0, 5, 1);
    grid->addWidget(m_insert, 0, 1);
    grid->addWidget(m_create, 1, 1);
    grid->addWidget(m_edit_, 2, 1);
    grid->addWidget(m_up, 3, 1);
    grid->addWidget(m_down, 4, 1);
    (new QVBoxLayout(this))->addWidget(group);
    connect(m_insert, &QPushButton::clicked, this, [this] { Insert(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { Insert(); });
    connect(m_create, &QPushButton::clicked, this, [this] { CreateNewInput(); });
    connect(m_edit_, &QPushButton::clicked, this, [this] { EditSelectedInput(); });
    connect(m_up, &QPushButton::clicked, this, [this] { Slide(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { Slide(false); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &COrderListBox::dropRequested, this, [this] {
        const int target = m_list->DropIndex();
        // Moves the input one row at a time, so each step passes Slide's checks: from row 0 to row
        // 3 takes three slides down. A slide that leaves the selection where it was ends the loop,
        // and the guard caps it at 1000 steps.
        for (int guard = 0; Selected() != target && Selected() >= 0 && guard < 1000; ++guard) {
            const int before = Selected();
            Slide(target < before);
            if (Selected() == before)
                break;
        }
    });
}

int CFormulaInputPage::Selected() const
{
    // The "No inputs specified." row has index 0 but is no input, so an empty list reports -1, as
    // does a list without a current item.
    return m_emptyList ? -1 : m_list->indexOfTopLevelItem(m_list->currentItem());
}

CFunctionDefInputEdit* CFormulaInputPage::SelectedInput() const
{
    const int row = Selected();
    // The rows can lag behind the definition, so the index is checked against its present inputs.
    // The returned pointer is borrowed.
    if (!m_edit || row < 0 || row >= static_cast<int>(m_edit->GetInputs().size()))
        return nullptr;
    return m_edit->GetInputs()[row].get();
}

void CFormulaInputPage::OnSetActive()
{
    if (!m_edit)
        return;
    m_insert->setText(InsertText());
    m_create->setEnabled(!m_edit->IsInputsFrozen());
    m_list->SetupColumn();
    m_list->SetDragEnabled(true);
    FillList(true);
}

void CFormulaInputPage::FillList(bool selectByNode)
{
    // -1 marks a row still to be found from the node; otherwise the present row is kept, read
    // before clear() loses it.
    int row = selectByNode ? -1 : std::max(0, Selected());
    m_list->clear();
    const auto& inputs = m_edit->GetInputs();
    const CFunctionDefFormulaEdit* node = m_edit->GetCurrentNode();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& name = inputs[i]->GetName();
        m_list->addTopLevelItem(new QTreeWidgetItem(
            {QString::fromStdString(m_edit->IsQuantiset() ? foundation::FormatTabbedReference(name) : name)}));
    }
    if (selectByNode) {
        // Input numbers start at 1 and rows at 0, so input number 3 is row 2.
        if (node->GetInput())
            row = node->GetInput()->GetNumber() - 1;
        // With no input in the node, the first one named like the slot is chosen; row < 0 skips
        // the search when the row is known and ends it at the first match.
        for (std::size_t i = 0; row < 0 && i < inputs.size(); ++i)
            if (inputs[i]->GetName() == node->GetSlotName())
                row = static_cast<int>(i);
        row = std::max(row, 0);
    }
    m_emptyList = inputs.empty();
    if (m_emptyList) {
        auto* item = new QTreeWidgetItem({"No inputs specified."});
        item->setFlags(Qt::NoItemFlags);
        m_list->addTopLevelItem(item);
    } else {
        // A kept row can lie past the end of a shorter list: row 4 with three inputs becomes row
        // 2.
        row = std::min(row, static_cast<int>(inputs.size()) - 1);
        m_list->setCurrentItem(m_list->topLevelItem(row));
        m_list->scrollToItem(m_list->currentItem());
    }
    m_list->setEnabled(!m_emptyList);
    UpdateButtons();
}

void CFormulaInputPage::UpdateButtons()
{
    if (!m_edit)
        return;
    const int row = Selected();
    const int count = static_cast<int>(m_edit->GetInputs().size());
    const bool frozen = m_edit->IsInputsFrozen();
    const bool any = !m_emptyList && row >= 0;
    // With three inputs, row 0 can only go down and row 2 only up; a single input can do neither.
    m_up->setEnabled(any && row > 0 && !frozen);
    m_down->setEnabled(any && row < count - 1 && count >= 2 && !frozen);
    m_edit_->setEnabled(any);
    m_insert->setEnabled(any);
}

void CFormulaInputPage::Insert()
{
    CFunctionDefInputEdit* input = SelectedInput();
    if (!input)
        return;
    const short slot = m_edit->GetCurrentNode()->GetSlotType();
    const std::string message = std::string("You have selected a ") +
                                CFunctionDefInputDialog::TypeName(input->GetType()) + " input for a " +
                                CFunctionDefInputDialog::TypeName(slot) + " field.";
    switch (CheckType(slot, input->GetType())) {
    case TypeCheck::Refuse:
        if (m_context.dialogs)
            m_context.dialogs->Warn(this, "Incorrect Input Type",
                                    message + "  This type of input is not allowed here.");
        return;
    case TypeCheck::Ask:
        // Without a dialog service there is no one to agree, so the input is not inserted.
        if (!m_context.dialogs ||
            m_context.dialogs->Ask(this, "Constrain Input?",
                                   message + "  Verify it is OK to constrain this input to the new type.",
                                   dialogs::DialogServices::Icon::Question,
                                   dialogs::DialogServices::Buttons::OkCancel) != dialogs::DialogServices::Answer::Ok)
            return;
        // This changes the definition's own input, not a copy, so the new type holds wherever that
        // input is used.
        input->SetType(slot);
        break;
    case TypeCheck::Take:
        break;
    }
    m_edit->AddInput(input);
    m_handler->RefreshFormula(true);
}

void CFormulaInputPage::CreateNewInput()
{
    if (!m_edit)
        return;
    // Owned here until AddInput takes it over; cancelling the dialog destroys it.
    auto input = std::make_unique<CFunctionDefInputEdit>(m_edit->GetCurrentNode());
    CFunctionDefInputDialog dialog(*input, m_edit->GetCurrentNode()->GetSlotType(), false, false, true, m_context,
                                   this);
    if (m_context.RunModal(dialog) != QDialog::Accepted)
        return;
    FillList(false);
    m_edit->AddInput(std::move(input));
    m_handler->RefreshFormula(true);
}

void CFormulaInputPage::EditSelectedInput()
{
    CFunctionDefInputEdit* input = SelectedInput();
    if (!input)
        return;
    // A working copy with every value, count and caller text: the dialog's type checks read them.
    CFunctionDefInputEdit copy = *input;
    CFunctionDefInputDialog dialog(copy, 0, false, false, false, m_context, this);
    if (m_context.RunModal(dialog) != QDialog::Accepted)
        return;
    // Compared before CopyFrom makes the two equal. With the type unchanged, a new name or default
    // value marks the definition, though for type 1 the default is not compared. A new type is
    // reported as a change of the inputs instead.
    if (copy.GetType() == input->GetType()) {
        if (copy.GetName() != input->GetName() ||
            (copy.GetType() != 1 && copy.GetDefaultValue() != input->GetDefaultValue()))
            m_edit->MarkChanged(false);
    } else {
        m_edit->MarkInputsChanged();
    }
    // Copied into the existing object, so pointers to this input stay valid.
    input->CopyFrom(copy);
    FillList(false);
    m_handler->RefreshFormula(true);
}

void CFormulaInputPage::Slide(bool up)
{
    const int row = Selected();
    if (row < 0 || m_edit->IsInputsFrozen() || !m_edit->CFunctionDefEdit::MoveInput(row, up))
        return;
    m_edit->MarkInputsChanged();
    // The selection follows the moved input and FillList keeps that row: sliding row 2 up makes
    // row 1 current before the names are read again.
    m_list->setCurrentItem(m_list->topLevelItem(up ? row - 1 : row + 1));
    FillList(false);
}
