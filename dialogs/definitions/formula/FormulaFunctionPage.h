#pragma once

#include "dialogs/definitions/formula/FormulaPage.h"

class CFunctionDefSelectHandler;
class QPushButton;

// "Function Definition": puts a call of the chosen definition into the current node.
class CFormulaFunctionPage : public CFormulaPage {
    Q_OBJECT
public:
    explicit CFormulaFunctionPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void OnSetActive() override;
    // The chooser lays its lists out again when next shown.
    void ResetChooser();
    // Rules of alerts are not offered definitions meant for entry/exit systems only.
    void SetOfferSystemOnly(bool offer);
    void Insert();

    CFunctionDefSelectHandler* Chooser() const { return m_chooser; }
    QPushButton* InsertButton() const { return m_insert; }

private:
    CFunctionDefSelectHandler* m_chooser;
    QPushButton* m_insert;
};
