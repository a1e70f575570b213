#pragma once

#include "views/panes/ViewWindows.h"

namespace app {

class CMainFrame;

// The view-window role of the program's panes: the frame opens the chart or spreadsheet. A host
// class derives from it beside its host interface.
class FrameViews : public virtual views::ViewWindows {
public:
    explicit FrameViews(CMainFrame& frame) : m_frame(frame) {}

    bool CanOpenViews() const override { return true; }
    void OpenChartView(long fieldId, long dataId, long groupId, long viewId) override;
    void OpenSpreadsheetView(long fieldId, long dataId, long groupId, long viewId) override;

private:
    CMainFrame& m_frame;
};

} // namespace app
