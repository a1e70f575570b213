#pragma once

#include "app/frame/StatusProgress.h"
#include "app/frame/ViewNotices.h"
#include "app/frame/ViewOpening.h"

#include <QPointer>
#include <QWidget>

class CDatabaseManager;
class CSeriesChartView;
class QMdiArea;
class QMdiSubWindow;

namespace dialogs {
class DialogServices;
class SeriesGoneWatch;
} // namespace dialogs

namespace app {

// A chart in the frame's window area: the chart view plus what the frame asks of its windows
// (the data-change notices, which may come on any thread and are only recorded here, and the
// selection it shows).
class ChartWindow : public QWidget, public CNotificationWindow, public SelectionSource {
    Q_OBJECT
public:
    // The watches over the window's series and over its fields (both owned by the window).
    void SetWatches(dialogs::SeriesGoneWatch* series, dialogs::SeriesGoneWatch* fields);
    explicit ChartWindow(CSeriesChartView* view, QWidget* parent = nullptr);

    CSeriesChartView& View() const { return *m_view; }

    void OnSeriesChanged(const foundation::SeriesNotice& notice) override;
    void OnFieldDataChanged(const foundation::FieldNotice& notice) override;
    void OnSignalFieldChanged(long dataId, long slot, long value) override;
    void ApplyPendingUpdates() override;
    // Display settings changed (code 1): the value axes take the side "Chart Axis Right" names.
    void OnProcessingStateChanged(int code) override;
    void OnStreamingTick(long dataId, long tickFlags) override;
    void GetSelectionInfo(CCurrentSelection& selection) const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CSeriesChartView* m_view;
    ViewNotices m_notices;
    // The watch over the window's series: the window's own notices drive it.
    QPointer<dialogs::SeriesGoneWatch> m_seriesWatch;
    // The watch over its fields: the window finds every one gone and has it end the window.
    QPointer<dialogs::SeriesGoneWatch> m_fieldsWatch;
};

// Opens a chart window of a series as the request asks (see SelectInitialView). Null when it was
// cancelled or nothing could be shown.
QMdiSubWindow* OpenChartWindow(QMdiArea* area, CDatabaseManager* pool, dialogs::DialogServices& dialogs,
                               const ViewOpenRequest& request);

} // namespace app
