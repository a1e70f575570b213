#include "dialogs/fields/FieldPageRegistry.h"

namespace dialogs {

// The pages of calculations, alerts, entry/exit systems and manual fields, and the wizard's own.
void RegisterCoreFieldPages(FieldPageRegistry& registry)
{
    (void)registry;
}

} // namespace dialogs
