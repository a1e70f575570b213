#pragma once

#include "fieldmodel/edit/FieldEdit.h"

namespace dialogs {

// The kinds the new-field wizard offers, in the order of its type list.
enum WizardFieldKind : int {
    kWizardAlert = 0,
    kWizardCalculation = 1,
    kWizardCommittee = 2,
    kWizardManual = 3,
    kWizardOptimalSignal = 4,
    kWizardPrediction = 5,
    kWizardSignalAnalysis = 6,
    kWizardQuantiset = 7,
    kWizardEntryExit = 8,
    kWizardKindCount = 9,
    // Presets that choose no kind: the type page proposes a calculation, or a prediction.
    kWizardProposeCalculation = -1,
    kWizardProposePrediction = -2,
};

// The page on which the modify-field sheet opens.
enum EditFieldPageCode : int {
    kEditPageFirst = 0,
    kEditPageDefinition = 1,
    kEditPageAnalysis = 2, // resolved to one of the three below by the field's kind
    kEditPageCorrelation = 3,
    kEditPageTraining = 4,
    kEditPageSignalAnalysis = 5,
};

// The definition categories a field edit works with (its m_definitionCategory).
enum DefinitionCategory : int {
    kCategoryFunction = 0,
    kCategoryEntryExit = 1,
    kCategoryRuleSet = 2,
    kCategoryRule = 3,
    kCategoryAlert = 4,
    kCategoryQuantiset = 5,
    kDefinitionCategoryCount = 6,
};

// The names of a definition category, lower case ("function") or capitalised ("Function"); an
// index out of range gives the function's.
const char* DefinitionCategoryName(int category, bool capitalised);

// A series holds at most this many fields besides the one being made: the field model's own limit.
inline constexpr int kMaxOtherFieldsOnData = CFieldEdit::kMaxFieldsOnData;

} // namespace dialogs
