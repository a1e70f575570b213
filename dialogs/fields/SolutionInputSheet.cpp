#include "dialogs/fields/SolutionInputSheet.h"

#include "dialogs/fields/FieldPage.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/edit/SolutionEdit.h"

namespace dialogs {

namespace {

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
    const CSolutionEdit* solution = edit->GetSolutionEdit();
    if (solution && !solution->m_data.empty())
        AddFieldPage(FieldPageId::NewSolutionData);
    if (CFieldPage* inputs = Page(FieldPageId::FunctionInputs)) {
        inputs->SetTitle(tr("Solution Inputs"));
        AddFieldPage(FieldPageId::FunctionInputs);
    }
}

} // namespace dialogs
