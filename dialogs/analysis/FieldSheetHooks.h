#pragma once

#include <string>

namespace dialogs {

// What the analysis field pages ask of the field sheet that hosts them (the field dialogs
// implement it; tests record).
class FieldSheetHooks {
public:
    virtual ~FieldSheetHooks() = default;
    // Validates and saves the field edit before a page applies; false stops the apply.
    virtual bool ValidateAndSave() = 0;
    // Asks "Retrain Field?" and queues retraining when confirmed.
    virtual bool ConfirmRetrain() = 0;
    // Asks whether training should resume and prepares the field for it.
    virtual bool ConfirmResumeTraining() = 0;
    // Opens the postprocessing settings of the field.
    virtual void ShowPostprocessing() {}
    virtual void ShowHelpContext(const std::string& context) { (void)context; }
};

} // namespace dialogs
