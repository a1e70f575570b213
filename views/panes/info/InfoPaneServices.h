#pragma once

#include "foundation/HelpService.h"
#include "foundation/time/DateTime.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <string>

namespace views {

// What the information pane asks of the program around it: the frame's chart and help commands,
// the user's date texts and the clock. The program implements it over its frame; tests record it.
class InfoPaneServices : public virtual foundation::HelpService {
public:
    ~InfoPaneServices() override = default;

    // viewId viewmodel::kDefaultViewId: the series' default view.
    virtual void OpenChartView(long fieldId, long dataId, long groupId, long viewId) = 0;
    // A date with the month's name in one of the styles 0 (longest) to 6 (shortest).
    virtual std::string FormatDateWithMonthName(const foundation::DateTime& date, int style, bool withTime,
                                                unsigned flags) const = 0;
    // The program runs for recording help videos: new notes take a fixed time of day.
    virtual bool IsVideoMode() const = 0;
    virtual foundation::DateTime Now() const { return foundation::DateTime::Now(); }
};

} // namespace views
