/*
 * Edits the names, group, description and protection of a definition. OnSetActive loads the fields
 * from the shared m_edit, and WriteNames, called from OnKillActive, stores the names, group and
 * description once the names are valid. The two checkboxes do not wait for that: their handlers
 * write to m_edit at once, because the protection and the source of the description decide which
 * fields may be edited. UpdateProtection applies the locks and runs again whenever the protection
 * box is clicked.
 */
#include "dialogs/definitions/sheets/FunctionDefNamePage.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/DefinitionCatalog.h"
#include "definitions/DefinitionKindNames.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/widgets/NameLength.h"
#include "dialogs/definitions/sheets/DefinitionSheet.h"
#include "foundation/AppServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

std::string Trimmed(const QString& text)
{
    return text.trimmed().toStdString();
}

} // namespace

CFunctionDefNamePage::CFunctionDefNamePage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFunctionDefPropertyPage("Properties", context, parent)
{
    m_box = new QGroupBox("Modify characteristics of the function definition.", this);
    m_nameLabel = new QLabel("Display Name:", m_box);
    m_shortLabel = new QLabel("Short Name:", m_box);
    m_groupLabel = new QLabel("Function Group:", m_box);
    m_displayName = new QLineEdit(m_box);
    dialogs::LimitToNameColumn(m_displayName);
    m_displayName->setObjectName("displayName");
    m_shortName = new QLineEdit(m_box);
    dialogs::LimitToNameColumn(m_shortName);
    m_shortName->setObjectName("shortName");
    m_group = new QComboBox(m_box);
    m_group->setObjectName("group");
    m_protect = new QCheckBox("Protect function definition from changes and deletion.", m_box);
    m_description = new QLineEdit(m_box);
    dialogs::LimitToNameColumn(m_description);
    m_description->setObjectName("description");
    m_formulaAsDescription = new QCheckBox("Display the formula instead of a description.", m_box);
    m_copy = new QPushButton("Copy another Function Definition...", m_box);
    m_copy->setObjectName("copy");
    auto* form = new QFormLayout(m_box);
    form->addRow(m_nameLabel, m_displayName);
    form->addRow(m_shortLabel, m_shortName);
    form->addRow(m_groupLabel, m_group);
    form->addRow(m_protect);
    form->addRow("Description:", m_description);
    form->addRow(m_formulaAsDescription);
    form->addRow(m_copy);
    (new QVBoxLayout(this))->addWidget(m_box);
    // The clicked signal comes from the user and not from setChecked, so loading the boxes from
    // m_edit does not run these handlers.
    connect(m_formulaAsDescription, &QCheckBox::clicked, this, [this] { OnFormulaAsDescription(); });
    connect(m_protect, &QCheckBox::clicked, this, [this] { OnProtect(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { OnCopyDefinition(); });
}

// Fills the group combo once, so later visits keep the user's selection. m_groupIds runs parallel
// to the entries, and WriteNames translates the index back into an ID through it.
void CFunctionDefNamePage::FillGroups()
{
    if (m_groupsFilled)
        return;
    m_groupsFilled = true;
    m_group->clear();
    m_groupIds.clear();
    int selected = 0;
    for (const auto& group : definitions::DefinitionCatalog(*m_edit->GetDatabase()).Groups(m_edit->GetKind())) {
        // The size before the push is the index of the coming entry: a match on the third group
        // selects 2. With no match the first group stays selected.
        if (group.id == m_edit->GetGroupID())
            selected = static_cast<int>(m_groupIds.size());
        m_groupIds.push_back(group.id);
        m_group->addItem(QString::fromStdString(group.name));
    }
    if (m_group->count() > 0)
        m_group->setCurrentIndex(selected);
}

bool CFunctionDefNamePage::OnSetActive()
{
    const short kind = m_edit->GetKind();
    const auto& names = definitions::KindName(kind);
    const bool formulaDefinition = kind == kFunctionDefFunction || kind == kFunctionDefRule;
    // The captions depend on the kind alone and are set while m_visited is still false. The values
    // below are reloaded on every activation, since other code working on the same m_edit may have
    // changed them.
    if (!m_visited) {
        FillGroups();
        m_nameLabel->setText(formulaDefinition ? "Display Name:" : QString(names.shortLabel) + " Name:");
        m_groupLabel->setText(QString(names.shortLabel) + " Group:");
        m_box->setTitle(QString("Modify characteristics of the ") + names.lower + ".");
        m_protect->setText(m_edit->IsProgramProtected()
                               ? QString("Orvanta protected ") + names.lower + "."
                               : QString("Protect ") + names.lower + " from changes and deletion.");
        m_copy->setText(QString("Copy another ") + names.lower + "...");
        m_shortName->setVisible(formulaDefinition);
        m_shortLabel->setVisible(formulaDefinition);
        m_copy->setVisible(!m_edit->IsQuantiset());
    }
    m_displayName->setText(QString::fromStdString(m_edit->GetNameInSelection()));
    m_shortName->setText(QString::fromStdString(m_edit->GetNameInFormula()));
    m_description->setText(QString::fromStdString(m_edit->GetDescription()));
    {
        const QSignalBlocker a(m_protect), b(m_formulaAsDescription);
        m_protect->setChecked(m_edit->IsLocked());
        m_formulaAsDescription->setChecked(m_edit->GetUseFormulaAsDescription());
    }
    m_formulaAsDescription->setVisible(formulaDefinition);
    // Only the diagnostic mode may unlock what the program protects.
    m_protect->setEnabled(!m_edit->IsViewOnly() &&
                          (!m_edit->IsProgramProtected() || foundation::App().IsDiagnosticMode()));
    // Has to run before the next line: it sets the description's read-only state from the lock and
    // view-only mode alone, and the next line adds the case where the formula is shown instead.
    UpdateProtection();
    m_description->setReadOnly(m_edit->IsLocked() || m_edit->IsViewOnly() || m_edit->GetUseFormulaAsDescription());
    return CFunctionDefPropertyPage::OnSetActive();
}

// Names, group and copying follow IsProtected, whereas the description and its checkbox follow the
// lock and view-only mode directly.
void CFunctionDefNamePage::UpdateProtection()
{
    const bool protectedNow = IsProtected();
    m_displayName->setReadOnly(protectedNow);
    m_shortName->setReadOnly(protectedNow);
    m_group->setEnabled(!protectedNow);
    m_copy->setEnabled(!protectedNow);
    m_description->setReadOnly(m_edit->IsLocked() || m_edit->IsViewOnly());
    m_formulaAsDescription->setEnabled(!m_edit->IsLocked() && !m_edit->IsViewOnly());
}

// Validates before the first write, so a refused name leaves m_edit unchanged and returns the
// focus to the display name. Spaces around both names are dropped first.
bool CFunctionDefNamePage::WriteNames()
{
    const std::string display = Trimmed(m_displayName->text());
    std::string shortName = Trimmed(m_shortName->text());
    // These kinds use a single name. The short name is overwritten with the display name, in the
    // field too, so validation and storage see the same text.
    if (m_edit->IsEntryExitSystem() || m_edit->IsAlert()) {
        shortName = display;
        m_shortName->setText(QString::fromStdString(shortName));
    }
    if (!ValidateNames(display, shortName)) {
        m_displayName->setFocus();
        return false;
    }
    m_edit->SetNameInSelection(display);
    // A quantiset's formula name is the reference of its source field, which its source page sets.
    if (!m_edit->IsQuantiset())
        m_edit->SetNameInFormula(shortName);
    // While the formula stands in for the description, the field holds a derived text that must
    // not be saved as the user's own.
    if (!m_edit->GetUseFormulaAsDescription())
        m_edit->SetDescription(m_description->text().toStdString());
    const int index = m_group->currentIndex();
    // An empty combo gives index -1 and a group may have ID 0; in both cases the definition keeps
    // the group it has.
    if (index >= 0 && index < static_cast<int>(m_groupIds.size()) && m_groupIds[index] != 0)
        m_edit->SetGroupID(m_groupIds[index]);
    return true;
}

bool CFunctionDefNamePage::OnKillActive()
{
    // Nothing can have been edited in view-only mode, so an invalid stored name must not hold the
    // user on the page.
    if (m_edit->IsViewOnly())
        return true;
    if (!WriteNames())
        return false;
    // Runs after WriteNames so the sheet's title shows the trimmed, accepted name.
    if (m_sheet)
        m_sheet->UpdateTitle(m_edit->GetNameInSelection());
    return true;
}

bool CFunctionDefNamePage::OnApply()
{
    return CommitDefinition();
}

void CFunctionDefNamePage::OnFormulaAsDescription()
{
    // The flag is stored before GetDescription is called, so the text read back fits the new
    // setting. Clearing the box leaves the shown text in place as a starting point for a
    // description of the user's own.
    m_edit->SetUseFormulaAsDescription(m_formulaAsDescription->isChecked());
    if (m_formulaAsDescription->isChecked())
        m_description->setText(QString::fromStdString(m_edit->GetDescription()));
    m_description->setReadOnly(m_edit->IsLocked() || m_edit->IsViewOnly() || m_formulaAsDescription->isChecked());
}

void CFunctionDefNamePage::OnProtect()
{
    m_edit->SetLocked(m_protect->isChecked());
    // Called after SetLocked because the field states are computed from m_edit and not from the
    // checkbox.
    UpdateProtection();
}

// Refreshes the description and its checkbox after a copy that went through; the names and group
// on the page are left as they are. A copy that returns false changes no field here.
void CFunctionDefNamePage::OnCopyDefinition()
{
    if (!CopyFromOtherDefinition())
        return;
    {
        const QSignalBlocker blocker(m_formulaAsDescription);
        m_formulaAsDescription->setChecked(m_edit->GetUseFormulaAsDescription());
    }
    m_description->setText(QString::fromStdString(m_edit->GetDescription()));
    // The copied definition may bring a different formula setting, so the read-only state is
    // worked out again from m_edit.
    m_description->setReadOnly(m_edit->IsLocked() || m_edit->IsViewOnly() || m_edit->GetUseFormulaAsDescription());
}
