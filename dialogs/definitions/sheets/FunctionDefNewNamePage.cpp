#include "dialogs/definitions/sheets/FunctionDefNewNamePage.h"
#include "dialogs/common/widgets/ThemedButtons.h"
#include "dialogs/sheet/PropertySheet.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/DefinitionCatalog.h"
#include "definitions/DefinitionKindNames.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/definitions/selection/FunctionGroupSheet.h"
#include "dialogs/definitions/sheets/DefinitionSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const char* Caption(short kind)
{
    switch (kind) {
    case kFunctionDefSystem:
        return "Create an Entry/Exit System: Basic Information";
    case kFunctionDefAlert:
        return "Create an Alert Definition: Basic Information";
    case kFunctionDefSolution:
        return "Create a Quantiset: Basic Information";
    default:
        return "Create a Function Definition: Basic Information";
    }
}

} // namespace

CFunctionDefNewNamePage::CFunctionDefNewNamePage(short kind, const dialogs::DefinitionContext& context, QWidget* parent)
    : CFunctionDefNamePage(context, parent), m_kind(kind)
{
    SetTitle(Caption(kind));
    m_protect->hide();
    m_formulaAsDescription->hide();
    m_type = new QComboBox(m_box);
    m_type->setObjectName("type");
    m_type->addItems({"Orvanta Formula", "External Orvanta DLL"});
    m_newGroup = new QPushButton("New...", m_box);
    m_newGroup->setObjectName("newGroup");
    auto* form = static_cast<QFormLayout*>(m_box->layout());
    form->addRow("", m_newGroup);
    form->addRow("Type:", m_type);
    const bool typed = kind == kFunctionDefFunction || kind == kFunctionDefSystem;
    m_type->setVisible(typed);
    form->labelForField(m_type)->setVisible(typed);
    m_video = dialogs::MakeVideoHelpButton(m_box);
    form->addRow(m_video);
    // Only where the program offers help.
    m_video->setVisible(m_context.HasHelp());
    m_video->setEnabled(m_context.IsHelpInstalled(dialogs::DefinitionHelpContext(m_kind)));
    connect(m_newGroup, &QPushButton::clicked, this, [this] { OnNewGroup(); });
    connect(m_video, &QPushButton::clicked, this, [this] { OnVideoHelp(); });
}

void CFunctionDefNewNamePage::FormatCreateTitle()
{
    m_createTitle = Caption(m_kind);
}

bool CFunctionDefNewNamePage::OnSetActive()
{
    if (IsWizard())
        Sheet()->SetWizardButtons(dialogs::PropertySheet::WizardNext);
    const bool first = !m_visited;
    const bool result = CFunctionDefNamePage::OnSetActive();
    m_box->setTitle(QString("Enter some basic information about the new ") +
                    (m_kind == kFunctionDefFunction ? "function definition"
                     : m_kind == kFunctionDefAlert  ? "alert"
                                                    : definitions::KindName(m_kind).lower) +
                    ".");
    m_protect->hide();
    m_formulaAsDescription->hide();
    m_shortName->setVisible(m_kind == kFunctionDefFunction);
    m_shortLabel->setVisible(m_kind == kFunctionDefFunction);
    if (first)
        m_type->setCurrentIndex(m_edit->IsExternalDLL() ? 1 : 0);
    return result;
}

bool CFunctionDefNewNamePage::CommitNames()
{
    if (!WriteNames())
        return false;
    m_edit->SetExternalDLL(m_type->isVisible() && m_type->currentIndex() > 0);
    return true;
}

bool CFunctionDefNewNamePage::OnKillActive()
{
    return IsWizard() || CommitNames();
}

dialogs::PropertyPage::WizardMove CFunctionDefNewNamePage::OnWizardNext()
{
    if (!CommitNames())
        return WizardMove::Stay();
    if (m_sheet)
        m_sheet->SwitchDefinitionPages();
    return WizardMove::Default();
}

void CFunctionDefNewNamePage::OnNewGroup()
{
    CFunctionGroupSheet sheet(0, m_kind, m_context, this);
    if (m_context.RunModal(sheet) != QDialog::Accepted || sheet.GroupId() == 0)
        return;
    const auto group = definitions::DefinitionCatalog(*m_edit->GetDatabase()).Group(sheet.GroupId());
    m_groupIds.push_back(sheet.GroupId());
    m_group->addItem(QString::fromStdString(group ? group->name : std::string()));
    m_group->setCurrentIndex(m_group->count() - 1);
}

void CFunctionDefNewNamePage::OnCopyDefinition()
{
    CFunctionDefNamePage::OnCopyDefinition();
    m_type->setCurrentIndex(m_edit->IsExternalDLL() ? 1 : 0);
}

void CFunctionDefNewNamePage::OnVideoHelp()
{
    m_context.ShowHelp(dialogs::DefinitionHelpContext(m_kind));
}
