#pragma once

#include "dialogs/fields/FieldContext.h"

namespace dialogs {

// Registers the signal, committee, optimal-signal, trading-style and correlation pages.
void RegisterSignalFieldPages(class FieldPageRegistry& registry);

} // namespace dialogs
