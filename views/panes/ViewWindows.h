#pragma once

namespace views {

// The frame's chart and spreadsheet windows as the panes open them (view 0: the view select dialog
// decides what they show). Hosts that offer them derive from it (virtually, as the other roles);
// headless no window opens.
class ViewWindows {
public:
    virtual ~ViewWindows() = default;
    virtual bool CanOpenViews() const { return false; }
    virtual void OpenChartView(long fieldId, long dataId, long groupId, long viewId)
    {
        (void)fieldId, (void)dataId, (void)groupId, (void)viewId;
    }
    virtual void OpenSpreadsheetView(long fieldId, long dataId, long groupId, long viewId)
    {
        (void)fieldId, (void)dataId, (void)groupId, (void)viewId;
    }
};

} // namespace views
