#pragma once

namespace dialogs {

class FieldPageRegistry;

// Registers the pages of prediction fields: outputs, inputs, model and training settings in the
// modify-field sheet, and the wizard's outputs, options and end pages.
void RegisterPredictionFieldPages(FieldPageRegistry& registry);

} // namespace dialogs
