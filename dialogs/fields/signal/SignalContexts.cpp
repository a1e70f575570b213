#include "dialogs/fields/signal/SignalContexts.h"

#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/signal/FieldCommitteePage.h"
#include "dialogs/fields/signal/FieldCorrelationAnalysisPage.h"
#include "dialogs/fields/signal/FieldOptimalPage.h"
#include "dialogs/fields/signal/FieldSigAnalysisParmsPage.h"
#include "dialogs/fields/signal/FieldStylePage.h"
#include "dialogs/fields/signal/NewFieldSolutionDataPage.h"

#include <memory>

namespace dialogs {

TradingContext TradingOf(const FieldContext& context)
{
    TradingContext trading;
    trading.pool = context.pool;
    trading.given = context.given;
    trading.dialogs = context.dialogs;
    trading.runModal = context.runModal;
    FieldHost* host = &context.Host();
    trading.showHelp = [host](const std::string& topic) { host->ShowHelp(topic); };
    return trading;
}

OptimisationContext OptimisationOf(const FieldContext& context)
{
    OptimisationContext optimisation;
    optimisation.pool = context.pool;
    optimisation.given = context.given;
    optimisation.functions = context.functions;
    optimisation.dialogs = context.dialogs;
    return optimisation;
}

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
    registry.Register(FieldPageId::TradingStyle,
                      [](const FieldContext& c) { return std::make_unique<CFieldStylePage>(c); });
}

} // namespace dialogs
