/*
 * Asks for a subgroup name and closes with OK only once the name has passed a check. Each press of
 * OK runs accept, which stores the text, checks it, and either closes the dialog or shows the
 * refusal and waits for another try.
 */
#include "dialogs/data/groups/NewGroupDialog.h"

#include "database/portfolio/GroupNameRule.h"
#include "database/portfolio/NameRules.h"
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
    // Stored before the check, so after a refusal followed by Cancel GetName still returns the
    // refused text. Callers should use it only when exec() returned Accepted.
    m_name = m_edit->text().toStdString();
    const database::GroupNameCheck check =
        m_rule ? m_rule(m_name)
               : (database::CheckName(database::NameKind::kGroup, m_name) == database::NameCheck::kAccepted
                      ? database::GroupNameCheck::kAccepted
                      : database::GroupNameCheck::kInvalidName);
    if (check != database::GroupNameCheck::kAccepted) {
        const foundation::NameError error = database::GroupNameRefusal(check, m_name);
        m_boxes.Warn(this, error.caption, error.text);
        // The refused text is selected, so typing replaces it at once.
        m_edit->setFocus(Qt::OtherFocusReason);
        m_edit->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace dialogs
