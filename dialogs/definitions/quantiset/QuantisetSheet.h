#pragma once

#include "dialogs/definitions/sheets/DefinitionSheet.h"

class CFunctionDefNamePage;
class CFunctionDefSolutionPage;
class CFunctionDefInputPage;
class CFunctionDefTextPage;

// The sheet of a quantiset: name, source field, inputs and notes; a wizard for a new one.
class CQuantisetSheet : public CDefinitionSheet {
    Q_OBJECT
public:
    CQuantisetSheet(QWidget* parent, std::int32_t definitionId, std::int32_t groupId, bool readOnly, bool usedByOthers,
                    const dialogs::DefinitionContext& context);

    std::string GetModifyCaption() const override { return "Modify Quantiset"; }
    // A quantiset is a package of fields, not a formula: changing it never asks for
    // recalculation of the fields that use it.
    bool IsProcessingChanged() const override { return false; }
    CFunctionDefSolutionPage* SolutionPage() const { return m_solutionPage; }
    CFunctionDefInputPage* InputPage() const { return m_inputPage; }

private:
    CFunctionDefNamePage* m_namePage;
    CFunctionDefSolutionPage* m_solutionPage;
    CFunctionDefInputPage* m_inputPage;
    CFunctionDefTextPage* m_textPage;
};
