#pragma once

#include "dialogs/fields/FieldContext.h"
#include "dialogs/optimisation/OptimisationContext.h"
#include "dialogs/trading/TradingContext.h"

namespace dialogs {

// The field context as the trading-style and optimisation dialogs take it.
TradingContext TradingOf(const FieldContext& context);
OptimisationContext OptimisationOf(const FieldContext& context);

// Registers the signal, committee, optimal-signal, trading-style and correlation pages.
void RegisterSignalFieldPages(class FieldPageRegistry& registry);

} // namespace dialogs
