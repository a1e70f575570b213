#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QDialog>

class CFunctionDefEdit;
class CFormulaHandler;
class QPushButton;

// "Rule Formula Entry": the formula editor over one rule of an alert's or entry/exit system's
// rule set. The caller owns the rule and reads its marks afterwards; the dialog always ends with
// OK.
class CFormulaDialog : public QDialog {
    Q_OBJECT
public:
    CFormulaDialog(CFunctionDefEdit& rule, const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    // Close: false when the user keeps a partly filled rule open.
    bool Close();
    CFormulaHandler* Handler() const { return m_handler; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    CFunctionDefEdit& m_rule;
    dialogs::DefinitionContext m_context;
    CFormulaHandler* m_handler;
    QPushButton* m_close;
};
