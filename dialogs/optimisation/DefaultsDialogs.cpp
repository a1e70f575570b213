/*
 * Each DefaultsDialog value picks one dialog, which is built on the stack, run with exec() and
 * destroyed before the function returns. The result of exec() is dropped, so a caller can't tell
 * OK from Cancel, and whatever is to be stored has to be stored by the dialog itself.
 */
#include "dialogs/optimisation/DefaultsDialogs.h"

#include "database/portfolio/DefaultOptimizationRanges.h"
#include "dialogs/optimisation/OptimizationDefaultRangeDialog.h"
#include "dialogs/optimisation/genetic/OptimizationPostprocDialog.h"
#include "dialogs/optimisation/genetic/OptimizationSignalDialog.h"
#include "dialogs/optimisation/prediction/PredictionSettingsDialog.h"

namespace dialogs {

void RunDefaultsDialog(DefaultsDialog which, const OptimisationContext& context, QWidget* parent)
{
    switch (which) {
    case DefaultsDialog::SignalOptimisation: {
        COptimizationSignalDialog dialog(nullptr, context, parent);
        dialog.exec();
        break;
    }
    case DefaultsDialog::TrainingSettings: {
        CPredictionSettingsDialog dialog(nullptr, context, parent);
        dialog.exec();
        break;
    }
    // Takes a range mode where the other cases pass a null pointer; the dialog loads and stores
    // its ranges under that mode.
    case DefaultsDialog::TrainingRanges: {
        COptimizationDefaultRangeDialog dialog(database::kDefaultRangeTraining, context, parent);
        dialog.exec();
        break;
    }
    case DefaultsDialog::Postprocessing: {
        COptimizationPostprocDialog dialog(nullptr, context, parent);
        dialog.exec();
        break;
    }
    }
}

} // namespace dialogs
