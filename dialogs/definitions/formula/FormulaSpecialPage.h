#pragma once

#include "dialogs/definitions/formula/FormulaPage.h"

class QCheckBox;
class QPushButton;

// "Special Processing": adds or removes a nesting level around the current node and sets its
// current-value processing inside an array function.
class CFormulaSpecialPage : public CFormulaPage {
    Q_OBJECT
public:
    explicit CFormulaSpecialPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void OnSetActive() override;
    void AddLevel();
    void RemoveLevel();
    void SetCurrentValue(bool on);

    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    QCheckBox* CurrentValueBox() const { return m_currentValue; }

private:
    QPushButton* m_add;
    QPushButton* m_remove;
    QCheckBox* m_currentValue;
};
