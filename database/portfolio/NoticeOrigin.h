#pragma once

namespace database {

// Whom an editor's write is announced for: the group its window shows the series in (0: none) and
// the window that already shows the change (0: none), as the notice names them.
struct NoticeOrigin {
    long groupId = 0;
    long long sender = 0;
};

} // namespace database
