/*
 * Stacks two labels in a titled group box and fills them from a field edit when Show is called;
 * the box keeps no link to the edit, so later changes appear only after another call.
 */
#include "dialogs/fields/signal/QuantisetSummaryBox.h"

#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/parts/FieldInputEdit.h"
#include "fieldmodel/parts/FieldOutputEdit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace dialogs {

QuantisetSummaryBox::QuantisetSummaryBox(QWidget* parent)
    : QGroupBox("Selected Quantiset", parent), m_name(new QLabel(this)), m_description(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    for (QLabel* label : {m_name, m_description}) {
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
}

void QuantisetSummaryBox::Show(const CFieldEdit& edit)
{
    const CFieldOutputEdit* output = edit.GetCurrentOutput();
    m_name->setText(QString::fromStdString(edit.GetCurrentFunctionName()));
    // Without a current output, the shared error text stands in for the description.
    m_description->setText(QString::fromStdString(output ? output->m_description : CFieldInputEdit::kErrorText));
}

} // namespace dialogs
