#pragma once

#include "dialogs/definitions/formula/FormulaPage.h"

class QLineEdit;
class QPushButton;

// "Numeric Constant": puts a number into the current node; an integer slot takes whole numbers
// only.
class CFormulaNumberPage : public CFormulaPage {
    Q_OBJECT
public:
    explicit CFormulaNumberPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void OnSetActive() override;
    // Inserts the typed value; false (with a warning) when it is refused.
    bool Insert();
    bool IsEdited() const { return m_edited; }

    QLineEdit* ValueEdit() const { return m_value; }
    QLineEdit* PromptText() const { return m_prompt; }
    QPushButton* InsertButton() const { return m_insert; }

private:
    QLineEdit* m_prompt;
    QLineEdit* m_value;
    QPushButton* m_insert;
    bool m_edited = false; // the value changed since the page was filled
    bool m_filling = false;
};
