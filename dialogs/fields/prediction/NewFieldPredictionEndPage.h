#pragma once

#include "dialogs/fields/FieldPage.h"

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;

namespace dialogs {

// The new-field wizard's last prediction page, "Create Prediction": the name of each output and,
// for a group, whether the field joins the group's portfolio display. Finish checks the names and
// the trading style and marks the edit to be saved when the wizard closes.
class CNewFieldPredictionEndPage : public CFieldPage {
    Q_OBJECT
public:
    explicit CNewFieldPredictionEndPage(const FieldContext& context);

    struct Controls {
        QGroupBox* outputsBox = nullptr; // "List of outputs for this prediction."
        QListWidget* outputs = nullptr;
        QComboBox* names = nullptr;        // editable
        QCheckBox* groupDisplay = nullptr; // "Add to portfolio display for this group."
    };
    const Controls& GetControls() const { return m_controls; }

    bool OnSetActive() override;
    bool OnWizardFinish() override;
    void SetWizardTitle() override;

private:
    void FillOutputList();
    void FillNames();
    void ApplyName(const std::string& name);
    void OnOutputChosen();
    void OnNameChosen();
    void OnNameLeft();

    Controls m_controls;
    bool m_filling = false;
};

} // namespace dialogs
