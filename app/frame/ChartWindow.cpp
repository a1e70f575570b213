#include "app/frame/ChartWindow.h"

#include "database/common/ChangeFlags.h"
#include "database/common/UserSettingKeys.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "import/manager/ImportManager.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>
#include <QVBoxLayout>

namespace app {

ChartWindow::ChartWindow(CSeriesChartView* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view->setParent(this);
    layout->addWidget(view);
    setWindowTitle(view->windowTitle());
}

void ChartWindow::SetWatches(dialogs::SeriesGoneWatch* series, dialogs::SeriesGoneWatch* fields)
{
    m_seriesWatch = series;
    m_fieldsWatch = fields;
}

void ChartWindow::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    m_notices.Add(notice);
}

void ChartWindow::OnFieldDataChanged(const foundation::FieldNotice& notice)
{
    // A chart has no edits of its own: every field change is applied, whoever sent it.
    foundation::FieldNotice unsent = notice;
    unsent.sender = 0;
    m_notices.Add(unsent);
}

void ChartWindow::OnSignalFieldChanged(long dataId, long slot, long)
{
    m_notices.Add({ViewNotices::Notice::kSignal, dataId, slot, 0, 0.0});
}

void ChartWindow::ApplyPendingUpdates()
{
    CSeriesChartDoc& doc = m_view->GetDoc();
    for (const ViewNotices::Notice& n : m_notices.Take()) {
        switch (n.kind) {
        case ViewNotices::Notice::kSeries:
            if (m_seriesWatch)
                m_seriesWatch->OnSeriesChanged(n.series);
            doc.OnSeriesChanged(n.series);
            break;
        case ViewNotices::Notice::kField:
            doc.OnFieldChangeNotice(n.id, n.flags, foundation::DateTime(n.date));
            break;
        case ViewNotices::Notice::kSignal:
            if (n.id == doc.GetDataId())
                doc.OnSignalFieldChanged(static_cast<int>(n.other));
            break;
        }
    }
    // The chart's own series deleted: the window goes with the dialogs over it.
    if (m_seriesWatch && (m_seriesWatch->ApplyPendingUpdates(), m_seriesWatch->Gone()))
        return;
    if (m_view->ApplyPendingUpdates() == ChartUpdateResult::kEmpty) {
        // Every field of the chart is gone: the window goes as for its series, by the same watch.
        if (m_fieldsWatch)
            m_fieldsWatch->CheckNow();
        else
            close();
        return;
    }
    setWindowTitle(m_view->windowTitle());
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowTitle(windowTitle());
}

void ChartWindow::OnProcessingStateChanged(int code)
{
    if (code != foundation::kProcessingDisplaySettingsChanged)
        return;
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, code] { OnProcessingStateChanged(code); }, Qt::QueuedConnection);
        return;
    }
    m_view->ReadCrosshairSettings();
    m_view->SetAxisRight(foundation::App().GetSetting(UserSettingKeys::kChartAxisRight.key,
                                                      UserSettingKeys::kChartAxisRight.defaultValue) ==
                         UserSettingKeys::kTrue);
}

void ChartWindow::OnStreamingTick(long dataId, long tickFlags)
{
    if ((tickFlags & CImportManager::kStreamUpdateTrade) && !(tickFlags & CImportManager::kStreamUpdateOutsideSession))
        m_view->OnStreamingTick(dataId);
}

void ChartWindow::GetSelectionInfo(CCurrentSelection& selection) const
{
    selection.dataId = m_view->GetDoc().GetDataId();
    selection.groupId = m_view->GetDoc().GetGroupId();
    selection.viewKind = CCurrentSelection::kChart;
    selection.valid = selection.dataId != 0;
}

void ChartWindow::closeEvent(QCloseEvent* event)
{
    m_view->close();
    QWidget::closeEvent(event);
}

QMdiSubWindow* OpenChartWindow(QMdiArea* area, CDatabaseManager* pool, dialogs::DialogServices& dialogs,
                               const ViewOpenRequest& request)
{
    if (!area || !pool || request.dataId == 0)
        return nullptr;
    auto doc = std::make_unique<CSeriesChartDoc>(pool);
    doc->OpenSeries(request.dataId, request.groupId);
    if (!doc->IsSeriesFound() || !SelectInitialView(*doc, dialogs, request, area))
        return nullptr;
    const ViewWindowPlacement placement = doc->GetWindowPlacement();
    auto* view = new CSeriesChartView(std::move(doc), dialogs);
    auto* window = new ChartWindow(view);
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    CSeriesChartDoc& shown = view->GetDoc();
    const auto seriesThere = [&shown](long id) {
        CUDBDatabase* db = shown.GetDatabase();
        return !db || foundation::GuardedAllOr(true, [&] { return db->SeriesExists(id); });
    };
    window->SetWatches(WatchSeriesOfWindow(*sub, dialogs, request.dataId, seriesThere),
                       WatchFieldsOfWindow(*sub, dialogs, [&shown, seriesThere, id = request.dataId] {
                           // With its series gone the series' watch ends the window and says so.
                           return shown.GetViewFields().empty() && seriesThere(id);
                       }));
    // Display Properties of a field ends once the field is deleted.
    view->SetChangeNotices(request.notices);
    PlaceViewWindow(sub, area, placement);
    view->Reload();
    return sub;
}

} // namespace app
