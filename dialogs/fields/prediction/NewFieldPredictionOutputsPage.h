#pragma once

#include "dialogs/fields/prediction/PredictionOutputsPage.h"

namespace dialogs {

// The new-field wizard's first prediction page, "Select Desired Outputs": what the new prediction
// predicts (a field of the data, or one the user creates first), how far ahead, with which
// preprocessing, and further outputs. Next stays off until every output predicts a field.
class CNewFieldPredictionOutputsPage : public CPredictionOutputsPage {
    Q_OBJECT
public:
    explicit CNewFieldPredictionOutputsPage(const FieldContext& context);

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;
    void SetWizardTitle() override;

private:
    void ShowCurrentOutput();
    void UpdateEnabling();
    void RefreshOutputsAndButtons();
    // The samples in advance taken from the edit box or a step.
    void ApplySamples(short value);
    bool IsDefinitionSet() const;

    void OnValueChosen() override;
    void OnSamplesLeft() override;
    void OnSamplesStep(int delta) override;
    void OnPreprocessingChosen() override;
    void OnPreDifferencedClicked() override;
    void OnMultipleClicked() override;
    void OnOutputChosen() override;
    void OnAddNew() override;
    void OnRemove() override;
    void OnCreateField() override;
};

} // namespace dialogs
