#pragma once

#include "foundation/time/DateTime.h"

namespace foundation {

// What changed on a series or a group, as the program announces it to every window and service.
// flags are the bits of SeriesChangeFlags (database/common/ChangeFlags.h).
struct SeriesNotice {
    long long dataId = 0;  // 0: the notice is about the group alone
    long long groupId = 0; // 0: the notice is about the series alone
    unsigned flags = 0;
    // The dates whose values changed; a zero or null date names none.
    DateTime first;
    DateTime last;
    // The window that made the change and has already shown it (0: none).
    long long sender = 0;
};

// What changed on a field. flags are the bits of database::FieldChangeBits (database/portfolio/UDBDatabaseEnums.h).
// A field of a group reaches the same-named fields of the group's series too, unless its bits
// concern only the field itself.
struct FieldNotice {
    long long fieldId = 0;
    unsigned flags = 0;
    // The dates whose values changed; a zero or null date names none.
    DateTime first;
    DateTime last;
    // The window that made the change and has already shown it (0: none).
    long long sender = 0;
};

} // namespace foundation
