#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QPlainTextEdit;

// "More Information": the names, description and notes of one definition.
class CFunctionDefMoreDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kOwnerTag = "FDMD";

    CFunctionDefMoreDialog(std::int32_t definitionId, const dialogs::DefinitionContext& context,
                           QWidget* parent = nullptr);

    QLabel* NameText() const { return m_name; }
    QLabel* FormulaNameText() const { return m_formulaName; }
    QLabel* FormulaNameLabel() const { return m_formulaLabel; }
    QLabel* DescriptionText() const { return m_description; }
    QPlainTextEdit* NotesEdit() const { return m_notes; }

private:
    QLabel* m_name;
    QLabel* m_formulaLabel;
    QLabel* m_formulaName;
    QLabel* m_description;
    QPlainTextEdit* m_notes;
};
