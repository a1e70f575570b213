#include "dialogs/data/groups/NewGroupDialog.h"

#include "dialogs/common/DialogServices.h"
#include "foundation/text/StringHelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dialogs {

CNewGroupDialog::CNewGroupDialog(DialogServices& boxes, QWidget* parent) : QDialog(parent), m_boxes(boxes)
{
    setWindowTitle("Create Subgroup");
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Please enter a name for the new subgroup.", this);
    auto* form = new QFormLayout(box);
    m_edit = new QLineEdit(box);
    form->addRow("Name:", m_edit);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewGroupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CNewGroupDialog::accept()
{
    m_name = m_edit->text().toStdString();
    if (!foundation::IsValidObjectName(m_name, true)) {
        const foundation::NameError error = foundation::ObjectNameError(m_name, "group", true);
        m_boxes.Warn(this, error.caption, error.text);
        return;
    }
    QDialog::accept();
}

} // namespace dialogs
