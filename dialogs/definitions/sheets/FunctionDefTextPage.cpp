/*
 * Shows and stores the notes of a function definition. OnSetActive copies the text from the shared
 * m_edit into the text box, and OnKillActive copies it back, so between the two calls the box
 * alone holds what was typed.
 */
#include "dialogs/definitions/sheets/FunctionDefTextPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include "definitions/FunctionDefEdit.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CFunctionDefTextPage::CFunctionDefTextPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFunctionDefPropertyPage("Notes", context, parent)
{
    m_box = new QGroupBox(this);
    m_notes = new QPlainTextEdit(m_box);
    m_notes->setObjectName("notes");
    (new QVBoxLayout(m_box))->addWidget(m_notes);
    (new QVBoxLayout(this))->addWidget(m_box);
}

void CFunctionDefTextPage::FormatCreateTitle()
{
    // The base goes first because the suffix is appended to what it leaves in m_createTitle.
    CFunctionDefPropertyPage::FormatCreateTitle();
    m_createTitle += ": Enter Notes";
}

bool CFunctionDefTextPage::OnSetActive()
{
    if (IsWizard())
        Sheet()->SetWizardButtons(dialogs::PropertySheet::WizardBack | dialogs::PropertySheet::WizardFinish);
    const bool locked = m_edit->IsLocked() || m_edit->IsViewOnly();
    m_box->setTitle(locked       ? "The notes for this definition are protected from modification."
                    : IsWizard() ? "Enter any notes for this definition that may be useful."
                                 : "View or modify the notes for this definition.");
    m_notes->setReadOnly(locked);
    m_notes->setPlainText(QString::fromStdString(m_edit->GetNotes()));
    return CFunctionDefPropertyPage::OnSetActive();
}

bool CFunctionDefTextPage::OnKillActive()
{
    // The same test as in OnSetActive: a page shown read-only must not write to the edit.
    if (!m_edit->IsLocked() && !m_edit->IsViewOnly())
        m_edit->SetNotes(m_notes->toPlainText().toStdString());
    return true;
}

bool CFunctionDefTextPage::OnQueryCancel()
{
    // Moves the typed text into m_edit before the base looks for changes.
    OnKillActive();
    return CFunctionDefPropertyPage::OnQueryCancel();
}
