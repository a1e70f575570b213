/*
 * Keeps the pages of a function definition sheet as typed pointers and hands them out through
 * getters, so that code working with the sheet can reach a particular page without a search or a
 * cast.
 */
#pragma once

#include "dialogs/definitions/sheets/DefinitionSheet.h"

class CFunctionDefNamePage;
class CFunctionDefTextPage;
class CFunctionDefFormulaPage;
class CFunctionDefInputPage;
class CFunctionDefDLLPage;

// The sheet of a function definition: name, formula, inputs and notes; a wizard for a new one.
class CFunctionDefSheet : public CDefinitionSheet {
    Q_OBJECT
public:
    CFunctionDefSheet(QWidget* parent, std::int32_t definitionId, std::int32_t groupId, bool readOnly,
                      bool usedByOthers, const dialogs::DefinitionContext& context);

    std::string GetModifyCaption() const override { return "Modify Function Definition"; }
    // Together with RefreshFormula this replaces a virtual of CDefinitionSheet, so the base can
    // call it without knowing which pages exist here.
    void SwitchDefinitionPages() override;
    void RefreshFormula() override;

    CFunctionDefNamePage* NamePage() const { return m_namePage; }
    CFunctionDefFormulaPage* FormulaPage() const { return m_formulaPage; }
    CFunctionDefInputPage* InputPage() const { return m_inputPage; }
    CFunctionDefTextPage* TextPage() const { return m_textPage; }
    CFunctionDefDLLPage* DLLPage() const { return m_dllPage; }

private:
    // These pointers have no initialiser here: the constructor must set each one before its getter
    // is used.
    CFunctionDefNamePage* m_namePage;
    CFunctionDefTextPage* m_textPage;
    CFunctionDefFormulaPage* m_formulaPage;
    CFunctionDefInputPage* m_inputPage;
    CFunctionDefDLLPage* m_dllPage;
};
