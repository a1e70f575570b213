#include "dialogs/fields/signal/SignalContexts.h"

#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/signal/FieldCommitteePage.h"
#include "dialogs/fields/signal/FieldCorrelationAnalysisPage.h"
#include "dialogs/fields/signal/FieldOptimalPage.h"
#include "dialogs/fields/signal/FieldSigAnalysisParmsPage.h"
#include "dialogs/fields/signal/FieldStylePage.h"
#include "dialogs/fields/signal/NewFieldSolutionDataPage.h"
#include "dialogs/fields/signal/NewFieldSolutionEndPage.h"

#include <memory>

namespace dialogs {

void RegisterSignalFieldPages(FieldPageRegistry& registry)
{
    registry.Register(FieldPageId::SigAnalysisParms,
                      [](const FieldContext& c) { return std::make_unique<CFieldSigAnalysisParmsPage>(c); });
    registry.Register(FieldPageId::Committee,
                      [](const FieldContext& c) { return std::make_unique<CFieldCommitteePage>(c); });
    registry.Register(FieldPageId::Optimal,
                      [](const FieldContext& c) { return std::make_unique<CFieldOptimalPage>(c); });
    registry.Register(FieldPageId::Correlation,
                      [](const FieldContext& c) { return std::make_unique<CFieldCorrelationAnalysisPage>(c); });
    registry.Register(FieldPageId::NewSolutionData,
                      [](const FieldContext& c) { return std::make_unique<CNewFieldSolutionDataPage>(c); });
    registry.Register(FieldPageId::NewSolutionEnd,
                      [](const FieldContext& c) { return std::make_unique<CNewFieldSolutionEndPage>(c); });
    registry.Register(FieldPageId::TradingStyle,
                      [](const FieldContext& c) { return std::make_unique<CFieldStylePage>(c); });
}

} // namespace dialogs
