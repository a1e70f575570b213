#pragma once

#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/fields/FieldPage.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace dialogs {

// The "Training Settings" page of a prediction, in the modify-field sheet and the new-field wizard:
// whether the network's inputs and settings are optimised again on save, the data used for
// training and testing (the preset combo of its date-range handler), and the optimisation, range
// and training-settings dialogs. The re-optimise box reaches the field edit only when the page is
// left.
class CFieldPredictionTrainingPage : public CFieldPage, public CDateRangeHandler {
public:
    explicit CFieldPredictionTrainingPage(const FieldContext& context);

    struct Controls {
        QCheckBox* reoptimise = nullptr;             // "Re-optimize neural network inputs and settings on save."
        QPushButton* optimisationSettings = nullptr; // "Optimization Settings..."
        QPushButton* exportData = nullptr;           // "Export Training Data for use in Pellumin..."
        QPushButton* trainingRange = nullptr;        // "Training Range..."
        QPushButton* trainingSettings = nullptr;     // "Training Settings..."
    };
    const Controls& PageControls() const { return m_controls; }

    bool OnSetActive() override;
    bool OnKillActive() override;
    WizardMove OnWizardNext() override;
    void SetWizardTitle() override;

private:
    bool IsGroupReoptimisation() const;
    void OnReoptimiseClicked();
    void OnPresetChosen();
    void OnTrainingRange();

    Controls m_controls;
    QGroupBox* m_optimisationBox = nullptr;
    bool m_reoptimiseClicked = false;
};

} // namespace dialogs
