#pragma once

#include "dialogs/definitions/DefinitionContext.h"
#include "dialogs/sheet/PropertyPage.h"

#include <string>

class CFunctionDefEdit;
class CDefinitionSheet;
class QTreeWidget;

// The base of every page of the definition sheets: the edited definition and its sheet, the
// question before changes are cancelled, the wizard title, and the checks and the save that OK
// and Finish run.
class CFunctionDefPropertyPage : public dialogs::PropertyPage {
    Q_OBJECT
public:
    CFunctionDefPropertyPage(const QString& title, const dialogs::DefinitionContext& context,
                             QWidget* parent = nullptr);

    virtual void SetDefinition(CFunctionDefEdit* edit) { m_edit = edit; }
    virtual void SetSheet(CDefinitionSheet* sheet) { m_sheet = sheet; }
    // "Create a Function", "Create an Alert Definition", ... with the page's own suffix.
    virtual void FormatCreateTitle();
    const std::string& CreateTitle() const { return m_createTitle; }

    bool OnSetActive() override;
    bool OnQueryCancel() override;
    bool OnWizardFinish() override;

    // True when nothing had to be stored or the definition was stored; false keeps the sheet open.
    bool CommitDefinition();
    bool CheckComplete();
    bool ValidateNames(const std::string& selectionName, const std::string& formulaName);
    // The copy command of the name pages: parts of another definition of the kind, chosen in the
    // copy dialog; true when something was copied.
    bool CopyFromOtherDefinition();
    // Lists the inputs (or "No inputs specified."); true when there is at least one.
    bool FillInputList(QTreeWidget* list);

    bool IsWizard() const;
    // Locked, read-only or built in.
    bool IsProtected() const;

protected:
    void Warn(const std::string& title, const std::string& text);

    CFunctionDefEdit* m_edit = nullptr; // borrowed from the sheet
    CDefinitionSheet* m_sheet = nullptr;
    dialogs::DefinitionContext m_context;
    bool m_cancelConfirmed = false;
    bool m_visited = false;
    std::string m_createTitle;
};
