#pragma once

#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/fields/FieldPage.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace dialogs {

// The new-field wizard's "Select Options" page of a prediction: how the network is trained (quick,
// brief or extensive optimisation of its inputs and settings), on which data, and whether the
// model page follows. The date range sits in the preset combo of its date-range handler.
class CNewFieldPredictionTrainingPage : public CFieldPage, public CDateRangeHandler {
public:
    // Training modes, as the field edit's default training settings number them.
    enum TrainingMode { kQuick = 0, kBrief = 1, kExtensive = 2 };

    explicit CNewFieldPredictionTrainingPage(const FieldContext& context);

    struct Controls {
        QRadioButton* modes[3] = {}; // quick, brief, extensive
        QPushButton* trainingSettings = nullptr;
        QPushButton* optimisationSettings = nullptr;
        QPushButton* trainingRange = nullptr;
        QCheckBox* viewModel = nullptr; // "View or modify the neural network model for this prediction."
    };
    const Controls& PageControls() const { return m_controls; }

    bool OnSetActive() override;
    WizardMove OnWizardBack() override;
    WizardMove OnWizardNext() override;
    void SetWizardTitle() override;
    bool WantsModelPage() const override { return m_viewModel; }

private:
    void OnMode(int mode);
    void OnTrainingRange();
    void OnTrainingSettings();
    void OnOptimisationSettings();

    Controls m_controls;
    bool m_viewModel = false; // the sheet reads it when it rebuilds the pages after this one
};

} // namespace dialogs
