#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QString>
#include <QWidget>

class CFunctionDefEdit;
class CFormulaHandler;

// The base of the formula editor's pages: each works on the current node of the edited
// definition, and after a change asks the handler to show the formula again.
class CFormulaPage : public QWidget {
    Q_OBJECT
public:
    CFormulaPage(const QString& title, const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    QString Title() const { return m_title; }
    void SetDefinition(CFunctionDefEdit* edit) { m_edit = edit; }
    void SetHandler(CFormulaHandler* handler) { m_handler = handler; }
    // Called each time the page becomes the shown one.
    virtual void OnSetActive() {}

protected:
    // After a node operation: a change marks the definition; the next node becomes current and
    // the formula is shown again.
    void InsertAndAdvance(bool changed);
    // The Insert button's text for the current node.
    QString InsertText() const;

    CFunctionDefEdit* m_edit = nullptr;   // borrowed
    CFormulaHandler* m_handler = nullptr; // borrowed
    dialogs::DefinitionContext m_context;

private:
    QString m_title;
};
