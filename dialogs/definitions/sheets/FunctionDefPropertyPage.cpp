#include "dialogs/definitions/sheets/FunctionDefPropertyPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/AlertEdit.h"
#include "definitions/DefinitionCatalog.h"
#include "definitions/DefinitionKindNames.h"
#include "definitions/EntryExitSystemEdit.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/definitions/selection/FunctionDefCopyDialog.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/definitions/sheets/DefinitionSheet.h"
#include "foundation/text/StringHelpers.h"

#include <QTreeWidget>

namespace {

constexpr std::size_t kMaxNameLength = 56;

} // namespace

CFunctionDefPropertyPage::CFunctionDefPropertyPage(const QString& title, const dialogs::DefinitionContext& context,
                                                   QWidget* parent)
    : dialogs::PropertyPage(title, parent), m_context(context)
{
}

void CFunctionDefPropertyPage::Warn(const std::string& title, const std::string& text)
{
    if (m_context.dialogs)
        m_context.dialogs->Warn(this, title, text);
}

bool CFunctionDefPropertyPage::IsWizard() const
{
    return Sheet() && Sheet()->GetMode() == dialogs::PropertySheet::Mode::Wizard;
}

bool CFunctionDefPropertyPage::IsProtected() const
{
    const std::int32_t id = m_edit->GetID();
    return m_edit->IsLocked() || m_edit->IsViewOnly() || (id >= 1 && id < kFirstUserFunctionDefId);
}

void CFunctionDefPropertyPage::FormatCreateTitle()
{
    const short kind = m_edit ? m_edit->GetKind() : 0;
    const bool an = kind == kFunctionDefSystem || kind == kFunctionDefAlert;
    m_createTitle = std::string("Create a") + (an ? "n" : "") + " " + definitions::KindName(kind).capital;
}

bool CFunctionDefPropertyPage::OnSetActive()
{
    m_visited = true;
    return true;
}

bool CFunctionDefPropertyPage::OnQueryCancel()
{
    if (m_cancelConfirmed)
        return true;
    if (m_edit && m_edit->IsModified()) {
        const std::string noun = definitions::KindName(m_edit->GetKind()).capital;
        if (!m_context.dialogs ||
            !m_context.dialogs->AskYesNo(this, "Cancel " + noun + " Modifications?",
                                         "You have selected to cancel your changes to this " + noun +
                                             ".\n\nAre you sure that you want to lose these changes?"))
            return false;
    }
    m_cancelConfirmed = true;
    return true;
}

bool CFunctionDefPropertyPage::OnWizardFinish()
{
    // The sheet has asked the page to be left already.
    if (m_edit->GetKind() == kFunctionDefFunction && m_edit->GetDescription().empty() &&
        !m_edit->GetUseFormulaAsDescription()) {
        const bool dll = m_edit->IsExternalDLL();
        const std::string what = dll ? "DLL information" : "formula";
        const std::string title = dll ? "Use DLL Information As Description?" : "Use Formula As Description?";
        const auto answer =
            m_context.dialogs
                ? m_context.dialogs->Ask(this, title,
                                         "You did not enter a description for this function.\n\nWould you like to "
                                         "display the " +
                                             what + " as the description?",
                                         dialogs::DialogServices::Icon::Question,
                                         dialogs::DialogServices::Buttons::YesNoCancel)
                : dialogs::DialogServices::Answer::No;
        if (answer == dialogs::DialogServices::Answer::Cancel)
            return false;
        m_edit->SetUseFormulaAsDescription(answer == dialogs::DialogServices::Answer::Yes);
    }
    return CommitDefinition();
}

bool CFunctionDefPropertyPage::CommitDefinition()
{
    if (m_edit->IsViewOnly() || !m_edit->IsModified())
        return true;
    if (!CheckComplete())
        return false;
    if (m_edit->IsInputsChanged() && m_edit->GetID() != 0 && !m_edit->IsQuantiset()) {
        const std::string noun = definitions::KindName(m_edit->GetKind()).lower;
        if (!m_context.dialogs ||
            !m_context.dialogs->AskYesNo(this, "Inputs Changed",
                                         "The inputs to this " + noun +
                                             " may have been modified,\nwhich may invalidate any portfolio fields "
                                             "using this function.\n\nContinue with changes?",
                                         dialogs::DialogServices::Icon::Warning))
            return false;
    }
    // One savepoint: a failure leaves the database as it was and the sheet open.
    if (!m_edit->Store()) {
        Warn("Save Failed", "The " + std::string(definitions::KindName(m_edit->GetKind()).lower) +
                                " could not be saved. Nothing was changed in the function database.");
        return false;
    }
    return true;
}

bool CFunctionDefPropertyPage::CheckComplete()
{
    const std::string noun = definitions::KindName(m_edit->GetKind()).lower;
    if (m_edit->IsExternalDLL()) {
        if ((m_edit->GetDLLStatus(true) & (kDllStatusUnusable | kDllStatusInitFailed)) == 0)
            return true;
        return m_context.dialogs &&
               m_context.dialogs->Ask(this, "External DLL Not Available",
                                      "The DLL associated with this external " + noun +
                                          "\nis not currently available.\n\nContinue without creating or resolving "
                                          "DLL?",
                                      dialogs::DialogServices::Icon::Question,
                                      dialogs::DialogServices::Buttons::OkCancel) ==
                   dialogs::DialogServices::Answer::Ok;
    }
    if (m_edit->IsEntryExitSystem()) {
        const char* title = "Entry/Exit System Error";
        if (!m_edit->IsComplete())
            return Warn(title, "The rules for this entry/exit system are not completely defined."), false;
        if (m_edit->HasMisplacedArrayProcessing())
            return Warn(title, "One or more rules for this entry/exit system contain special array processing "
                               "outside of an array function."),
                   false;
        if (!m_edit->HasEntryRules())
            return Warn(title, "No entry rules have been defined for this entry/exit system."), false;
        if (m_edit->HasUnexitedEntry())
            return m_context.dialogs &&
                   m_context.dialogs->AskYesNo(
                       this, "Entry/Exit System Warning",
                       "The entry rule defined for this entry/exit system will not be exited.\n\nIn order to exit, "
                       "its exit rule (or the opposing entry rule) must be defined.\n\nContinue without creating "
                       "additional rules?",
                       dialogs::DialogServices::Icon::Warning);
        return true;
    }
    if (m_edit->IsAlert()) {
        const char* title = "Alert Error";
        if (static_cast<CAlertEdit*>(m_edit)->GetRuleSet().GetRules().empty())
            return Warn(title, "This alert requires at least one rule to indicate when it should be triggered."), false;
        if (!m_edit->IsComplete())
            return Warn(title, "The rules for this alert are not completely defined."), false;
        if (m_edit->HasMisplacedArrayProcessing())
            return Warn(title, "One or more rules for this alert contain special array processing outside of an "
                               "array function."),
                   false;
        return true;
    }
    if (m_edit->IsQuantiset()) {
        if (!m_edit->IsSourceSignalValid())
            return Warn("Quantiset Error", "The selected signal could not be processed."), false;
        return true;
    }
    const char* title = "Function Definition Error";
    if (!m_edit->IsComplete()) {
        Warn(title, "The formula for this function is not completely defined.");
        m_edit->SelectFirstIncompleteNode();
        if (m_sheet)
            m_sheet->RefreshFormula();
        return false;
    }
    if (m_edit->HasMisplacedArrayProcessing())
        return Warn(title, "The formula for this function contains special array processing outside of an array "
                           "function."),
               false;
    return true;
}

bool CFunctionDefPropertyPage::ValidateNames(const std::string& selectionName, const std::string& formulaName)
{
    const short kind = m_edit->GetKind();
    const auto& names = definitions::KindName(kind);
    const bool needsFormulaName = kind == kFunctionDefFunction;
    if (selectionName.empty() || (needsFormulaName && formulaName.empty())) {
        if (needsFormulaName)
            Warn("Function Definition Error", "Function definitions require names for both selection windows and "
                                              "formulas.\nPlease specify these values before proceeding.");
        else
            Warn(std::string(names.capital) + " Error", std::string("This ") + names.lower +
                                                            " requires a selection name.\nPlease specify one before "
                                                            "proceeding.");
        return false;
    }
    for (const auto& [name, word, check] :
         {std::tuple{selectionName, "display", true}, std::tuple{formulaName, "short", needsFormulaName}})
        if (check && !foundation::IsValidObjectName(name, true)) {
            const auto error = foundation::ObjectNameError(name, word, true);
            Warn(error.caption, error.text);
            return false;
        }
    if (selectionName.size() > kMaxNameLength ||
        (kind != kFunctionDefSolution && formulaName.size() > kMaxNameLength)) {
        Warn(std::string(names.capital) + " Error", std::string("The name of this ") + names.lower +
                                                        " can be a maximum of 56 characters.\nPlease shorten the "
                                                        "name as appropriate.");
        return false;
    }
    const definitions::DefinitionCatalog catalog(*m_edit->GetDatabase());
    if (catalog.FindByName(selectionName, false, m_edit->GetID()) != 0) {
        Warn("Naming Error", "Selection names must be unique to all definitions.\n\nPlease specify a different "
                             "selection name.");
        return false;
    }
    if (kind == kFunctionDefSolution)
        return true;
    if (const std::int32_t other = catalog.FindByName(formulaName, true, m_edit->GetID())) {
        const auto row = catalog.Definition(other);
        const std::string quoted = foundation::QuoteText(row ? row->name : std::string());
        Warn("Duplicate Name", kind == kFunctionDefFunction ? "That short name is already in use by " + quoted +
                                                                  ".\n\nPlease specify a different name."
                                                            : "That name is already in use as a short name for " +
                                                                  quoted + ".\n\nPlease specify a different name.");
        return false;
    }
    return true;
}

bool CFunctionDefPropertyPage::FillInputList(QTreeWidget* list)
{
    const int keep = std::max(0, list->indexOfTopLevelItem(list->currentItem()));
    list->clear();
    const auto& inputs = m_edit->GetInputs();
    for (const auto& input : inputs)
        list->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(
            m_edit->IsQuantiset() ? foundation::FormatTabbedReference(input->GetName()) : input->GetName())}));
    if (inputs.empty()) {
        auto* item = new QTreeWidgetItem({"No inputs specified."});
        item->setFlags(Qt::NoItemFlags);
        list->addTopLevelItem(item);
        list->setEnabled(false);
        return false;
    }
    list->setCurrentItem(list->topLevelItem(std::min(keep, static_cast<int>(inputs.size()) - 1)));
    list->scrollToItem(list->currentItem());
    list->setEnabled(true);
    return true;
}

bool CFunctionDefPropertyPage::CopyFromOtherDefinition()
{
    const short kind = m_edit->GetKind();
    std::int32_t sourceId = 0;
    std::int32_t sourceGroup = 0;
    bool formula = false;
    bool notes = false;
    bool message = false;
    {
        CFunctionDefCopyDialog dialog(kind, m_context, this);
        if (m_edit->GetID() != 0) {
            dialog.Handler()->SetExcludedDefinitionId(m_edit->GetID());
            dialog.Handler()->FillDefinitionList(false);
        }
        if (m_context.RunModal(dialog) != QDialog::Accepted)
            return false;
        sourceId = dialog.Handler()->SelectedDefinitionId();
        sourceGroup = dialog.Handler()->SelectedGroupId();
        formula = dialog.CopyFormula();
        notes = dialog.CopyNotes();
        message = dialog.CopyMessage() && m_edit->IsAlert();
    }
    if (sourceId == 0 || sourceId == m_edit->GetID() || (!formula && !notes && !message))
        return false;

    // The rules of alerts and systems are their formula until the next save generates it.
    bool hasFormula = !m_edit->IsFormulaEmpty();
    if (m_edit->IsAlert())
        hasFormula = !static_cast<CAlertEdit*>(m_edit)->GetRuleSet().GetRules().empty();
    if (m_edit->IsEntryExitSystem()) {
        hasFormula = false;
        for (int order = 0; order < kSystemRuleSetCount; ++order)
            hasFormula =
                hasFormula || !static_cast<CEntryExitSystemEdit*>(m_edit)->GetRuleSet(order).GetRules().empty();
    }
    std::vector<std::string> replaced;
    if (formula && hasFormula)
        replaced.push_back(m_edit->IsEntryExitSystem() ? "rule sets" : m_edit->IsAlert() ? "rules" : "formula");
    if (message && !m_edit->GetAlertMessage().empty())
        replaced.push_back("message");
    if (notes && (!m_edit->GetDescription().empty() || !m_edit->GetNotes().empty()))
        replaced.push_back("descriptive text");
    if (!replaced.empty()) {
        std::string text;
        for (const std::string& part : replaced)
            text += (text.empty() ? "" : " and ") + part;
        if (!m_context.dialogs ||
            !m_context.dialogs->AskYesNo(this, "Replace Existing Values?", "Replace existing " + text + "?"))
            return false;
    }

    CMDBDatabase* database = m_edit->GetDatabase();
    if (m_edit->IsAlert()) {
        CAlertEdit source(sourceId, sourceGroup, database);
        auto* alert = static_cast<CAlertEdit*>(m_edit);
        if (formula)
            alert->CopyAlertFrom(source);
        if (message)
            alert->CopyMessageFrom(source);
        if (notes)
            alert->CopyDescriptionFrom(source);
    } else if (m_edit->IsEntryExitSystem()) {
        CEntryExitSystemEdit source(sourceId, sourceGroup, database);
        if (formula)
            static_cast<CEntryExitSystemEdit*>(m_edit)->CopySystemFrom(source);
        if (notes)
            m_edit->CopyDescriptionFrom(source);
    } else {
        CFunctionDefEdit source(sourceId, sourceGroup, true, nullptr, nullptr, database);
        const bool formulaAsDescription = source.GetUseFormulaAsDescription();
        if (formula)
            m_edit->TakeDefinitionFrom(source);
        if (notes)
            m_edit->CopyDescriptionFrom(source);
        if (notes && kind == kFunctionDefFunction)
            m_edit->SetUseFormulaAsDescription(formulaAsDescription);
    }
    return true;
}
