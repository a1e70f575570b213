/*
 * Declares the alert variant of the definition sheet, which adds a caption and typed access to its
 * pages while the base class keeps the edit and the page lifetimes.
 */
#pragma once

#include "dialogs/definitions/sheets/DefinitionSheet.h"

class CFunctionDefNamePage;
class CFunctionDefRulesPage;
class CFunctionDefMessagePage;
class CFunctionDefInputPage;
class CFunctionDefTextPage;

// The sheet of an alert definition: name, rules, message, inputs and notes; a wizard for a new one.
class CAlertSheet : public CDefinitionSheet {
    Q_OBJECT
public:
    CAlertSheet(QWidget* parent, std::int32_t definitionId, std::int32_t groupId, bool readOnly, bool usedByOthers,
                const dialogs::DefinitionContext& context);

    std::string GetModifyCaption() const override { return "Modify Alert Definition"; }
    CFunctionDefRulesPage* RulesPage() const { return m_rulesPage; }
    CFunctionDefMessagePage* MessagePage() const { return m_messagePage; }
    CFunctionDefInputPage* InputPage() const { return m_inputPage; }

private:
    // Plain pointers without ownership: Prepare records the pages in the base class, whose
    // destructor deletes them.
    CFunctionDefNamePage* m_namePage;
    CFunctionDefRulesPage* m_rulesPage;
    CFunctionDefMessagePage* m_messagePage;
    CFunctionDefInputPage* m_inputPage;
    CFunctionDefTextPage* m_textPage;
};
