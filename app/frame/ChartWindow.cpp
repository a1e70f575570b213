#include "app/frame/ChartWindow.h"

#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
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

void ChartWindow::OnSeriesChanged(long dataId, long, unsigned, long long)
{
    std::lock_guard lock(m_lock);
    m_changedSeries.insert(dataId);
}

void ChartWindow::OnFieldDataChanged(long fieldId, unsigned, double, long long, long long)
{
    std::lock_guard lock(m_lock);
    m_changedFields.insert(fieldId);
}

void ChartWindow::ApplyPendingUpdates()
{
    std::set<long> series, fields;
    {
        std::lock_guard lock(m_lock);
        series.swap(m_changedSeries);
        fields.swap(m_changedFields);
    }
    for (long id : series)
        m_view->GetDoc().OnSeriesChangeNotice(id, foundation::DateTime(0.0));
    for (long id : fields)
        m_view->GetDoc().OnFieldChangeNotice(id);
    m_view->ApplyPendingUpdates();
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
    PlaceViewWindow(sub, area, placement);
    view->Reload();
    return sub;
}

} // namespace app
