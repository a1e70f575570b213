/*
 * Declares the alert message page, whose edit box holds the readable form of the text while the
 * definition holds the indexed one.
 */
#pragma once

#include "dialogs/definitions/sheets/FunctionDefPropertyPage.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "Message" of an alert definition, with references to values of its inputs shown readably and
// stored by index.
class CFunctionDefMessagePage : public CFunctionDefPropertyPage {
    Q_OBJECT
public:
    explicit CFunctionDefMessagePage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void FormatCreateTitle() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    WizardMove OnWizardNext() override;
    void OnInsertValue();
    // LoadMessage and StoreMessage are the two directions of the conversion; both do nothing when
    // the definition is not an alert.
    void LoadMessage();
    void StoreMessage();
    // May ask the user a question, so it is more than a silent test.
    bool ValidateMessage();

    QPlainTextEdit* MessageEdit() const { return m_message; }
    QListWidget* Inputs() const { return m_inputs; }
    QListWidget* Values() const { return m_values; }
    QPushButton* InsertButton() const { return m_insert; }

private:
    // Positions in the result are the input indexes of stored references.
    std::vector<std::string> InputNames() const;

    QPlainTextEdit* m_message;
    QListWidget* m_inputs;
    QListWidget* m_values;
    QPushButton* m_insert;
};
