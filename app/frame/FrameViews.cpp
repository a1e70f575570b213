/*
 * Passes the panes' requests to open a view straight to the main frame, which must outlive this
 * object.
 */
#include "app/frame/FrameViews.h"

#include "app/frame/MainFrame.h"

namespace app {

void FrameViews::OpenChartView(long fieldId, long dataId, long groupId, long viewId)
{
    m_frame.OpenChartView(fieldId, dataId, groupId, viewId);
}

void FrameViews::OpenSpreadsheetView(long fieldId, long dataId, long groupId, long viewId)
{
    m_frame.OpenSpreadsheetView(fieldId, dataId, groupId, viewId);
}

} // namespace app
