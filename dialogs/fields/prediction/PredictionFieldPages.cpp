/*
 * Ties the page ids of prediction fields to the classes that implement them, so that the registry
 * can supply a page when given its id.
 */
#include "dialogs/fields/prediction/PredictionFieldPages.h"

#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/prediction/EditFieldPredictionOutputsPage.h"
#include "dialogs/fields/prediction/FieldPredictionInputsPage.h"
#include "dialogs/fields/prediction/FieldPredictionModelPage.h"
#include "dialogs/fields/prediction/FieldPredictionTrainingPage.h"
#include "dialogs/fields/prediction/NewFieldPredictionEndPage.h"
#include "dialogs/fields/prediction/NewFieldPredictionOutputsPage.h"
#include "dialogs/fields/prediction/NewFieldPredictionTrainingPage.h"

#include <memory>

namespace dialogs {

void RegisterPredictionFieldPages(FieldPageRegistry& registry)
{
    registry.Register<CEditFieldPredictionOutputsPage>(FieldPageId::EditPredictionOutputs);
    registry.Register<CNewFieldPredictionOutputsPage>(FieldPageId::NewPredictionOutputs);
    registry.Register<CFieldPredictionInputsPage>(FieldPageId::PredictionInputs);
    registry.Register<CFieldPredictionModelPage>(FieldPageId::PredictionModel);
    registry.Register<CFieldPredictionTrainingPage>(FieldPageId::PredictionTraining);
    // The wizard classes pass these same ids to CFieldPage in their constructors, so an id has to
    // be changed in both places. The training page of the wizard goes by NewPredictionOptions, not
    // by PredictionTraining, which belongs to the other training page.
    registry.Register<CNewFieldPredictionTrainingPage>(FieldPageId::NewPredictionOptions);
    registry.Register<CNewFieldPredictionEndPage>(FieldPageId::NewPredictionEnd);
}

} // namespace dialogs
