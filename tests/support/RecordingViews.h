#pragma once

#include "views/panes/ViewWindows.h"

#include <string>
#include <vector>

namespace testsupport {

// The chart ("chart") and spreadsheet ("sheet") windows asked for, in order; the program offers
// them while viewsOffered. A fake host derives from it beside its host interface.
class RecordingViews : public virtual views::ViewWindows {
public:
    struct Opened {
        std::string kind;
        long fieldId, dataId, groupId, viewId;
        bool operator==(const Opened&) const = default;
    };
    bool CanOpenViews() const override { return viewsOffered; }
    void OpenChartView(long fieldId, long dataId, long groupId, long viewId) override
    {
        opened.push_back({"chart", fieldId, dataId, groupId, viewId});
    }
    void OpenSpreadsheetView(long fieldId, long dataId, long groupId, long viewId) override
    {
        opened.push_back({"sheet", fieldId, dataId, groupId, viewId});
    }

    std::vector<Opened> opened;
    bool viewsOffered = false;
};

} // namespace testsupport
