#pragma once

#include "dialogs/definitions/sheets/FunctionDefPropertyPage.h"

class QGroupBox;
class QPlainTextEdit;

// "Notes": free notes about the definition.
class CFunctionDefTextPage : public CFunctionDefPropertyPage {
    Q_OBJECT
public:
    explicit CFunctionDefTextPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void FormatCreateTitle() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    // Notes typed just before Cancel count as a change: the question comes for them too.
    bool OnQueryCancel() override;
    QPlainTextEdit* NotesEdit() const { return m_notes; }

private:
    QGroupBox* m_box;
    QPlainTextEdit* m_notes;
};
