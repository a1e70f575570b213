#pragma once

#include "foundation/HelpService.h"
#include "foundation/time/DateTime.h"
#include "views/panes/DateTexts.h"
#include "views/panes/ViewWindows.h"

#include <string>

namespace dialogs {
class ChangeNotices;
}

namespace views {

// What the information pane asks of the program around it: the help, view-window and date-text
// roles, and of its own the video mode and the clock. The program implements it over its frame; tests
// record it.
class InfoPaneServices : public virtual foundation::HelpService, public virtual ViewWindows, public virtual DateTexts {
public:
    ~InfoPaneServices() override = default;

    // The program runs for recording help videos: new notes take a fixed time of day.
    virtual bool IsVideoMode() const = 0;
    virtual foundation::DateTime Now() const { return foundation::DateTime::Now(); }
    // The program's change notices, by which the pane's watch learns that the shown series or
    // group was deleted (it outlives the pane); none: nothing is watched.
    virtual dialogs::ChangeNotices* RowNotices() { return nullptr; }
};

} // namespace views
