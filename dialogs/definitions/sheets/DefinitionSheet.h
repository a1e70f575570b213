#pragma once

#include "dialogs/definitions/DefinitionContext.h"
#include "dialogs/sheet/PropertySheet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFunctionDefEdit;
class CFunctionDefPropertyPage;

// The base of the sheets that modify a definition (tabbed) or create one (a wizard for id 0). A
// sheet owns the edit of its kind and its pages; the pages store the edit.
class CDefinitionSheet : public dialogs::PropertySheet {
    Q_OBJECT
public:
    ~CDefinitionSheet() override;

    virtual std::string GetModifyCaption() const { return "Modify Definition"; }
    // The id of the edited definition; 0 while a new one has not been saved.
    virtual std::int32_t GetDefinitionId() const;
    // The new-name page chose between a formula and an external library.
    virtual void SwitchDefinitionPages() {}
    virtual bool IsModified() const;
    virtual bool IsProcessingChanged() const;
    virtual void RefreshFormula() {}
    void UpdateTitle(const std::string& name);

    CFunctionDefEdit* Edit() const { return m_edit.get(); }
    bool IsNew() const { return m_isNew; }

protected:
    CDefinitionSheet(std::unique_ptr<CFunctionDefEdit> edit, bool readOnly, bool usedByOthers,
                     const dialogs::DefinitionContext& context, QWidget* parent);
    // Gives a page the edit and the sheet, and its wizard title when creating.
    void Prepare(CFunctionDefPropertyPage* page);
    template <class... Pages> void PreparePages(Pages*... pages) { (Prepare(pages), ...); }
    // Adds the pages: the new-name page first when creating, then the given ones.
    void AddPages(const std::vector<CFunctionDefPropertyPage*>& pages);
    // Shows the external-library page in the place of the formula (or system) page while the edit
    // is an external-library definition, and the other way round.
    void SwitchExternalPage(CFunctionDefPropertyPage* logicPage, CFunctionDefPropertyPage* inputPage,
                            CFunctionDefPropertyPage* dllPage);

    std::unique_ptr<CFunctionDefEdit> m_edit;
    dialogs::DefinitionContext m_context;
    bool m_isNew;
    bool m_pagesSwitched = false;
    CFunctionDefPropertyPage* m_newNamePage = nullptr; // created only for a new definition
    // Every page the sheet made, shown or not (a page taken off the sheet has no parent): they go
    // before the edit they point at, and give back what they hold (the chooser's database).
    std::vector<CFunctionDefPropertyPage*> m_ownedPages;
};
