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

namespace {

template <typename Page> void Add(FieldPageRegistry& registry, FieldPageId id)
{
    registry.Register(id, [](const FieldContext& context) { return std::make_unique<Page>(context); });
}

} // namespace

void RegisterPredictionFieldPages(FieldPageRegistry& registry)
{
    Add<CEditFieldPredictionOutputsPage>(registry, FieldPageId::EditPredictionOutputs);
    Add<CNewFieldPredictionOutputsPage>(registry, FieldPageId::NewPredictionOutputs);
    Add<CFieldPredictionInputsPage>(registry, FieldPageId::PredictionInputs);
    Add<CFieldPredictionModelPage>(registry, FieldPageId::PredictionModel);
    Add<CFieldPredictionTrainingPage>(registry, FieldPageId::PredictionTraining);
    Add<CNewFieldPredictionTrainingPage>(registry, FieldPageId::NewPredictionOptions);
    Add<CNewFieldPredictionEndPage>(registry, FieldPageId::NewPredictionEnd);
}

} // namespace dialogs
