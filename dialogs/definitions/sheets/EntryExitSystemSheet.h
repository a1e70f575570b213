/*
 * Declares the entry/exit variant of the definition sheet, which can exchange its rules page for a
 * library page when the kind of definition changes.
 */
#pragma once

#include "dialogs/definitions/sheets/DefinitionSheet.h"

class CFunctionDefNamePage;
class CFunctionDefSystemPage;
class CFunctionDefInputPage;
class CFunctionDefTextPage;
class CFunctionDefDLLPage;

// The sheet of an entry/exit system: name, rules, inputs and notes; a wizard for a new one.
class CEntryExitSystemSheet : public CDefinitionSheet {
    Q_OBJECT
public:
    CEntryExitSystemSheet(QWidget* parent, std::int32_t definitionId, std::int32_t groupId, bool readOnly,
                          bool usedByOthers, const dialogs::DefinitionContext& context);

    std::string GetModifyCaption() const override { return "Modify Entry/Exit System"; }
    void SwitchDefinitionPages() override;
    CFunctionDefSystemPage* SystemPage() const { return m_systemPage; }
    CFunctionDefInputPage* InputPage() const { return m_inputPage; }
    CFunctionDefDLLPage* DLLPage() const { return m_dllPage; }

private:
    // Not owned here; the base class deletes these pages. The system or library page may be off
    // the sheet at a given moment, yet its pointer stays valid as long as the sheet lives.
    CFunctionDefNamePage* m_namePage;
    CFunctionDefSystemPage* m_systemPage;
    CFunctionDefInputPage* m_inputPage;
    CFunctionDefTextPage* m_textPage;
    CFunctionDefDLLPage* m_dllPage;
};
