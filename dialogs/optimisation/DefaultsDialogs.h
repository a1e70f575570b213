#pragma once

#include "dialogs/common/options/OptionsServices.h"
#include "dialogs/optimisation/OptimisationContext.h"

namespace dialogs {

// Runs, modally and without a field, the dialog of new fields' defaults that a button of the
// options sheet's field-creation page names.
void RunDefaultsDialog(DefaultsDialog which, const OptimisationContext& context, QWidget* parent);

} // namespace dialogs
