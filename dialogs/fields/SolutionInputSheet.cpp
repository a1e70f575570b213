/*
 * Shows the inputs of a quantiset application in a tabbed sheet that edits a copy of the wizard's
 * edit. The constructor fills the copy before it chooses the pages, because they depend on its
 * solution. A requested start input waits until the inputs page is active.
 */
#include "dialogs/fields/SolutionInputSheet.h"

#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldPage.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/edit/SolutionEdit.h"

#include <QListWidget>

namespace dialogs {

namespace {

// Gives 0 when the edit has no current output.
long CurrentFieldId(const CFieldEdit& edit)
{
    const CFieldOutputEdit* output = edit.GetCurrentOutput();
    return output ? output->m_fieldId : 0;
}

} // namespace

CSolutionInputSheet::CSolutionInputSheet(const FieldContext& context, QWidget* parent, CFieldEdit& source)
    : CFieldSheet(Mode::Tabbed, context, parent, CurrentFieldId(source), source.m_dataID, source.m_groupID, 0),
      m_source(source)
{
    setWindowTitle(tr("Modify Quantiset Input Assignments"));
    CFieldEdit* edit = GetFieldEdit();
    if (!edit)
        return;
    edit->CopyFrom(source, 1, false, 0);
    SetApplyButtonShown(false);
    connect(this, &PropertySheet::ActivePageChanged, this, [this] { ApplyStartInput(); });
    const CSolutionEdit* solution = edit->GetSolutionEdit();
    // The data page appears only if the solution has data to assign.
    if (solution && !solution->m_data.empty())
        AddFieldPage(FieldPageId::NewSolutionData);
    if (CFieldPage* inputs = Page(FieldPageId::FunctionInputs)) {
        inputs->SetTitle(tr("Solution Inputs"));
        AddFieldPage(FieldPageId::FunctionInputs);
    }
}

void CSolutionInputSheet::StartAtInput(int index)
{
    m_startInput = index;
    ApplyStartInput();
}

void CSolutionInputSheet::ApplyStartInput()
{
    auto* inputs = qobject_cast<CFieldFunctionInputsPage*>(ActivePage());
    // The request stays pending while the data page is in front.
    if (m_startInput < 0 || !inputs)
        return;
    // The page shows its first input on activation; choosing the row moves the edit along.
    if (m_startInput < inputs->InputList()->count())
        inputs->InputList()->setCurrentRow(m_startInput);
    // Used once, so returning to the page later does not override the user's own selection.
    m_startInput = -1;
}

} // namespace dialogs
