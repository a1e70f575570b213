/*
 * Fills a page registry passed in by the caller, tying each signal-field page identifier to the
 * class that serves it.
 */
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
    // Each identifier is paired with one class, and the class is given as a template argument, so
    // this file includes the headers of all seven pages while its callers need only the function's
    // declaration.
    registry.Register<CFieldSigAnalysisParmsPage>(FieldPageId::SigAnalysisParms);
    registry.Register<CFieldCommitteePage>(FieldPageId::Committee);
    registry.Register<CFieldOptimalPage>(FieldPageId::Optimal);
    registry.Register<CFieldCorrelationAnalysisPage>(FieldPageId::Correlation);
    registry.Register<CNewFieldSolutionDataPage>(FieldPageId::NewSolutionData);
    registry.Register<CNewFieldSolutionEndPage>(FieldPageId::NewSolutionEnd);
    registry.Register<CFieldStylePage>(FieldPageId::TradingStyle);
}

} // namespace dialogs
