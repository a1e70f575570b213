#pragma once

namespace dialogs {

class DialogServices;

// The program's boxes and file choosers, for the hosts that hand them to their dialogs and panes.
// Hosts that offer them derive from it (virtually, as the other roles).
class DialogAccess {
public:
    virtual ~DialogAccess() = default;
    virtual DialogServices& Dialogs() = 0;
};

} // namespace dialogs
