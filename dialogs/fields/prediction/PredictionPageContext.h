#pragma once

#include "dialogs/fields/FieldContext.h"
#include "dialogs/optimisation/OptimisationContext.h"

namespace dialogs {

// The optimisation and network dialogs that the prediction pages open take the field context's
// databases and boxes.
inline OptimisationContext OptimisationContextOf(const FieldContext& context)
{
    return {context.pool, context.given, context.functions, context.dialogs};
}

} // namespace dialogs
