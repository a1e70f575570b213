#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QDialog>

class CFunctionDefSelectHandler;
class QCheckBox;
class QGroupBox;
class QLabel;

// "Copy ...": another definition of the same kind and the parts of it to copy (formula or rules,
// notes and description, an alert's message). The definition pages do the copying.
class CFunctionDefCopyDialog : public QDialog {
    Q_OBJECT
public:
    CFunctionDefCopyDialog(short kind, const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void accept() override;

    // Read after OK.
    CFunctionDefSelectHandler* Handler() const { return m_handler; }
    bool CopyFormula() const { return m_copyFormula; }
    bool CopyNotes() const { return m_copyNotes; }
    bool CopyMessage() const { return m_copyMessage; }

    QCheckBox* FormulaBox() const { return m_formula; }
    QCheckBox* NotesBox() const { return m_notes; }
    QCheckBox* MessageBox() const { return m_message; }
    QGroupBox* Box() const { return m_box; }
    QLabel* GroupsLabel() const { return m_groupsLabel; }
    QLabel* DefinitionsLabel() const { return m_definitionsLabel; }

private:
    void ReadBoxes();

    CFunctionDefSelectHandler* m_handler;
    QGroupBox* m_box;
    QLabel* m_groupsLabel;
    QLabel* m_definitionsLabel;
    QCheckBox* m_formula;
    QCheckBox* m_notes;
    QCheckBox* m_message;
    bool m_copyFormula = true;
    bool m_copyNotes = true;
    bool m_copyMessage = true;
};
