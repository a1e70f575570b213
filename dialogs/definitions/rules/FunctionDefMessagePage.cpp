/*
 * Edits the text of an alert, translating input references between a stored form with indexes and
 * a form built with the input names. OnSetActive fills the lists and loads the text, OnInsertValue
 * adds a reference at the cursor, and leaving the page stores the text before it is validated.
 * References depend on the order of the definition's inputs, so names are fetched anew for each
 * conversion. The text is written to the notes of the alert's rule set.
 */
#include "dialogs/definitions/rules/FunctionDefMessagePage.h"

#include "definitions/AlertEdit.h"
#include "definitions/AlertMessageText.h"
#include "definitions/RuleSetEdit.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/sheet/PropertySheet.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CFunctionDefMessagePage::CFunctionDefMessagePage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFunctionDefPropertyPage("Message", context, parent)
{
    auto* top = new QGroupBox("Enter the message that will be generated when the specified condition occurs.", this);
    m_message = new QPlainTextEdit(top);
    m_message->setObjectName("message");
    (new QVBoxLayout(top))->addWidget(m_message);
    auto* bottom = new QGroupBox(
        "The following controls can be used to insert values into the message based on the inputs to the alert.", this);
    m_inputs = new QListWidget(bottom);
    m_values = new QListWidget(bottom);
    m_insert = new QPushButton("Insert Value", bottom);
    auto* grid = new QGridLayout(bottom);
    grid->addWidget(m_inputs, 0, 0);
    grid->addWidget(m_values, 0, 1);
    grid->addWidget(m_insert, 0, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(bottom);
    // The button and a double click in either list do the same: each inserts the pair made of the
    // current rows of both lists.
    connect(m_insert, &QPushButton::clicked, this, [this] { OnInsertValue(); });
    connect(m_inputs, &QListWidget::itemDoubleClicked, this, [this] { OnInsertValue(); });
    connect(m_values, &QListWidget::itemDoubleClicked, this, [this] { OnInsertValue(); });
}

void CFunctionDefMessagePage::FormatCreateTitle()
{
    CFunctionDefPropertyPage::FormatCreateTitle();
    m_createTitle += ": Enter Message";
}

// Keeps the order of GetInputs(), because the position of a name here is the input index used in a
// reference.
std::vector<std::string> CFunctionDefMessagePage::InputNames() const
{
    std::vector<std::string> names;
    for (const auto& input : m_edit->GetInputs())
        names.push_back(input->GetName());
    return names;
}

bool CFunctionDefMessagePage::OnSetActive()
{
    if (IsWizard())
        Sheet()->SetWizardButtons(dialogs::PropertySheet::WizardBack | dialogs::PropertySheet::WizardNext);
    // Rebuilt on each activation so that the list follows the definition's current inputs; its
    // selection goes back to the first row.
    m_inputs->clear();
    for (const std::string& name : InputNames())
        m_inputs->addItem(QString::fromStdString(name));
    // Taken before the placeholder is added, since that line would otherwise count as an input and
    // enable the controls.
    const bool inputs = m_inputs->count() > 0;
    if (!inputs)
        m_inputs->addItem("No inputs specified.");
    m_inputs->setCurrentRow(0);
    // The value names are filled in once, so the user's choice in this list survives later
    // activations. The first time, row 1, the second entry, is selected.
    if (m_values->count() == 0) {
        for (const std::string& name : definitions::AlertValueNames())
            m_values->addItem(QString::fromStdString(name));
        m_values->setCurrentRow(1);
    }
    m_message->setReadOnly(IsProtected());
    m_inputs->setEnabled(inputs && !IsProtected());
    m_values->setEnabled(inputs && !IsProtected());
    m_insert->setEnabled(inputs && !IsProtected());
    LoadMessage();
    return CFunctionDefPropertyPage::OnSetActive();
}

// Converts from stored to readable form. Whether references resolve is ignored here;
// ValidateMessage asks about that when the user moves on.
void CFunctionDefMessagePage::LoadMessage()
{
    if (!m_edit->IsAlert())
        return;
    bool resolved = true;
    m_message->setPlainText(QString::fromStdString(
        definitions::ConvertInputReferences(m_edit->GetAlertMessage(), true, InputNames(), resolved)));
}

void CFunctionDefMessagePage::StoreMessage()
{
    if (!m_edit->IsAlert())
        return;
    bool resolved = true;
    const std::string stored =
        definitions::ConvertInputReferences(m_message->toPlainText().toStdString(), false, InputNames(), resolved);
    // The cast is unchecked and relies on the IsAlert() test above.
    CRuleSetEdit& ruleSet = static_cast<CAlertEdit*>(m_edit)->GetRuleSet();
    // SetNotes is called only when the converted text differs from what the notes hold.
    if (stored != ruleSet.GetNotes())
        ruleSet.SetNotes(stored);
}

// Expects StoreMessage to have run, because the test for an empty text reads the definition while
// the test of the references reads the edit box. Both callers store first.
bool CFunctionDefMessagePage::ValidateMessage()
{
    if (!m_edit->IsAlert()) {
        if (m_context.dialogs)
            m_context.dialogs->Tell(this, "Alert Error", "Internal alert storage error.",
                                    dialogs::DialogServices::Icon::Error);
        return false;
    }
    if (m_edit->GetAlertMessage().empty()) {
        Warn("Alert Error", "Alerts require some message text to be defined.");
        return false;
    }
    bool resolved = true;
    definitions::ConvertInputReferences(m_message->toPlainText().toStdString(), false, InputNames(), resolved);
    // Unresolved references are the user's decision: Yes lets the message through. Without a
    // dialog service nobody can be asked, and the result is false.
    if (!resolved)
        return m_context.dialogs &&
               m_context.dialogs->AskYesNo(this, "Incorrect Alert Input References",
                                           "The alert message contains input references that do not resolve to "
                                           "input values.\n\nDo you want to continue with these unresolved values?",
                                           dialogs::DialogServices::Icon::Warning);
    return true;
}

void CFunctionDefMessagePage::OnInsertValue()
{
    // A list without a current row reports -1, which is taken as row 0.
    const int input = std::max(0, m_inputs->currentRow());
    const int value = std::max(0, m_values->currentRow());
    bool resolved = true;
    // The value index comes first, then the input index: value row 1 with input row 0 gives
    // "[1:0]", which is then converted to the readable form before it goes into the text.
    const std::string reference = definitions::ConvertInputReferences(
        "[" + std::to_string(value) + ":" + std::to_string(input) + "]", true, InputNames(), resolved);
    m_message->textCursor().insertText(QString::fromStdString(reference));
    m_message->setFocus();
}

bool CFunctionDefMessagePage::OnKillActive()
{
    StoreMessage();
    // The wizard skips validation here, so an unfinished message does not block leaving the page;
    // OnWizardNext does the check for going forward.
    return IsWizard() || ValidateMessage();
}

dialogs::PropertyPage::WizardMove CFunctionDefMessagePage::OnWizardNext()
{
    StoreMessage();
    return ValidateMessage() ? WizardMove::Default() : WizardMove::Stay();
}
