#pragma once

#include "dialogs/fields/prediction/PredictionOutputsPage.h"

namespace dialogs {

// The modify-field sheet's "Desired Output" page of a prediction: what each output predicts, how
// far ahead and with which preprocessing, further outputs, and the pre-differenced switch. Every
// change that would discard the training is confirmed first; a refused change is put back from
// the field edit. After a change of what is predicted the page offers the default name.
class CEditFieldPredictionOutputsPage : public CPredictionOutputsPage {
    Q_OBJECT
public:
    explicit CEditFieldPredictionOutputsPage(const FieldContext& context);

    bool OnSetActive() override;
    bool OnKillActive() override;

private:
    void SelectValue();
    void UpdatePreprocessingControls();
    void OfferDefaultName();
    void ApplySamples(short previous, short value);
    bool IsLocked() const;

    void OnValueChosen() override;
    void OnSamplesLeft() override;
    void OnSamplesStep(int delta) override;
    void OnPreprocessingChosen() override;
    void OnPreDifferencedClicked() override;
    void OnMultipleClicked() override;
    void OnOutputChosen() override;
    void OnAddNew() override;

    bool m_renameDecision = false; // rename to the default without asking; kept across visits
    bool m_askedThisVisit = false;
    bool m_desiredOutputChanged = false;
};

} // namespace dialogs
