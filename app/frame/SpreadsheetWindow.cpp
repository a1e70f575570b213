/*
 * Opens spreadsheet windows in the frame's window area and keeps them in step with the data.
 * Opening runs in a fixed order: document, choice of view, grid view, hooks built from the
 * caller's commands, window, deletion watch, placement and finally the rows. After that, change
 * notices are only queued as they arrive, and ApplyPendingUpdates later hands them to the watch
 * and the document on the main thread. The dialogs opened over the grid on its series run under a
 * watch too, so a deleted series ends them instead of leaving them open on missing data.
 */
#include "app/frame/SpreadsheetWindow.h"

#include "database/common/ChangeFlags.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "dialogs/common/daterange/PortfolioDateRangeStorage.h"
#include "foundation/Guarded.h"
#include "views/charts/WindowPlacement.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/ViewFieldSheet.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <type_traits>

namespace app {

namespace {

// The merge mode by which the remove dialog reads the series' stored first and last dates.
constexpr int kRemoveRangeMode = 18;

// The series' Data row as the view's database reads it (true when it cannot be read).
bool SeriesRowOf(CSeriesGridDoc& doc, long id)
{
    CUDBDatabase* db = doc.GetDatabase();
    // Only a read that succeeds and answers false counts as a deletion. A missing database or a
    // failed read gives true, so a passing read error does not close windows and dialogs.
    return !db || foundation::GuardedAllOr(true, [&] { return db->SeriesExists(id); });
}

// A dialog of the view's series ends once the series is deleted.
dialogs::SeriesGoneWatch::Setup WatchOf(CSeriesGridView& view, dialogs::DialogServices& boxes,
                                        dialogs::ChangeNotices* notices)
{
    CSeriesGridDoc& doc = view.Document();
    // The check keeps a reference to the document, so the setup may be used only while the view
    // lives.
    return {.notices = notices, .boxes = &boxes, .dataId = doc.GetDataId(), .seriesExists = [&doc](long id) {
                return SeriesRowOf(doc, id);
            }};
}

// Runs a date-range dialog on the view's series: the proposal in, the chosen range out.
template <typename Dialog>
bool RunDateRangeDialog(CSeriesGridView& view, dialogs::DialogServices& boxes, dialogs::ChangeNotices* notices,
                        foundation::DateTime& start, foundation::DateTime& end)
{
    CSeriesGridDoc& doc = view.Document();
    // Declared before the dialog, which keeps its address: locals are destroyed in reverse order,
    // so the storage outlasts the dialog.
    dialogs::PortfolioDateRangeStorage storage(doc.GetPool(), doc.GetDatabase());
    Dialog dialog(&view, dialogs::DateRangeServices{&boxes, &storage});
    // Without change notices the dialog still runs, but nothing ends it when the series is
    // deleted.
    if (notices)
        dialog.WatchSeries(*notices, doc.GetDataId(), [&doc](long id) { return SeriesRowOf(doc, id); });
    dialog.m_dataPeriodicity = static_cast<foundation::PeriodicityCode>(doc.GetPeriodFlags());
    // Decided at compile time, so the insert dialog need not have SetAvailableRange or
    // SetSeriesId.
    if constexpr (std::is_same_v<Dialog, dialogs::CRemoveDateRangeDialog>) {
        foundation::DateTime first, last;
        std::int32_t period = doc.GetPeriodFlags();
        // Without stored dates the dialog offers no limits.
        if (CUDBDatabase* db = doc.GetDatabase())
            foundation::Guarded(
                [&] { db->MergeSeriesDateRange(doc.GetDataId(), first, last, period, kRemoveRangeMode); });
        dialog.SetAvailableRange(first, last);
        dialog.SetSeriesId(doc.GetDataId());
    }
    return dialog.RunForRange(start, end);
}

} // namespace

SpreadsheetWindow::SpreadsheetWindow(CSeriesGridView* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view becomes a child widget, so Qt deletes it together with this window and m_view needs
    // no delete of its own.
    view->setParent(this);
    layout->addWidget(view);
    setWindowTitle(view->windowTitle());
}

void SpreadsheetWindow::SetSeriesWatch(dialogs::SeriesGoneWatch* watch)
{
    // Kept in a QPointer, which turns null when the watch is destroyed; that is why each use tests
    // it first.
    m_seriesWatch = watch;
}

void SpreadsheetWindow::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    // May run on a worker thread, so only the queue is touched here, not the document or a widget.
    m_notices.Add(notice);
}

void SpreadsheetWindow::OnFieldDataChanged(const foundation::FieldNotice& notice)
{
    m_notices.Add(notice);
}

void SpreadsheetWindow::OnSignalFieldChanged(long dataId, long slot, long)
{
    // The slot travels in the notice's `other` member and the new value is dropped. Slot 11 of
    // series 42 is queued as id 42, other 11, and reaches the document as OnSignalFieldChanged(11,
    // 42, sender).
    m_notices.Add({ViewNotices::Notice::kSignal, dataId, slot, 0, 0.0});
}

// Passes the queued notices on first, then lets the watch decide whether the series is gone. If it
// is, the method returns before the document applies anything, since there is no series left to
// reload or to take a title from.
void SpreadsheetWindow::ApplyPendingUpdates()
{
    CSeriesGridDoc& doc = m_view->Document();
    for (const ViewNotices::Notice& n : m_notices.Take()) {
        const void* sender = CSeriesGridDoc::SenderOf(n.sender);
        switch (n.kind) {
        case ViewNotices::Notice::kSeries:
            // Series notices go to both the watch and the document; field and signal notices
            // concern the document alone.
            if (m_seriesWatch)
                m_seriesWatch->OnSeriesChanged(n.series);
            doc.OnSeriesChanged(n.series);
            break;
        case ViewNotices::Notice::kField:
            doc.OnFieldChangeNotice(n.id, n.flags, foundation::DateTime(n.date), sender);
            break;
        case ViewNotices::Notice::kSignal:
            doc.OnSignalFieldChanged(static_cast<int>(n.other), n.id, sender);
            break;
        }
    }
    // The series deleted: the window goes with the dialogs over it.
    if (m_seriesWatch && (m_seriesWatch->ApplyPendingUpdates(), m_seriesWatch->Gone()))
        return;
    // The title follows a renamed series.
    if (doc.ApplyPendingUpdates())
        setWindowTitle(QString::fromStdString(doc.GetTitle()));
}

void SpreadsheetWindow::GetSelectionInfo(CCurrentSelection& selection) const
{
    // fieldId is not set here and keeps whatever the caller had in it. A series id of 0 makes the
    // selection invalid.
    selection.dataId = m_view->Document().GetDataId();
    selection.groupId = m_view->Document().GetGroupId();
    selection.viewKind = CCurrentSelection::kSpreadsheet;
    selection.valid = selection.dataId != 0;
}

ViewWindowPlacement SpreadsheetWindow::GetPlacement() const
{
    return views::PlacementOfFrame(this);
}

void SpreadsheetWindow::closeEvent(QCloseEvent* event)
{
    // Stored before the base class handles the close, while the window still stands where the user
    // left it.
    m_view->Document().StoreWindowPlacement(this, true, false);
    QWidget::closeEvent(event);
}

QMdiSubWindow* OpenSpreadsheetWindow(QMdiArea* area, CDatabaseManager* pool, dialogs::DialogServices& dialogs,
                                     const ViewOpenRequest& request, SpreadsheetCommands commands)
{
    if (!area || !pool || request.dataId == 0)
        return nullptr;
    auto doc = std::make_unique<CSeriesGridDoc>(pool);
    doc->OpenSeries(request.dataId, request.groupId);
    // The series is tested first, so no view dialog appears for one that was not found. On either
    // failure the unique_ptr frees the document.
    if (!doc->IsSeriesFound() || !SelectInitialView(*doc, dialogs, request, area))
        return nullptr;
    // Read now because the next statement moves the document into the view and leaves `doc` empty;
    // it is used once the window is in the area.
    const ViewWindowPlacement placement = doc->GetWindowPlacement();
    auto* view = new CSeriesGridView(std::move(doc), dialogs);
    // Later changes of fields go through the view select dialog, as in a chart.
    view->Document().SetViewSelector([&dialogs, view, createField = request.createField,
                                      manageViews = request.manageViews,
                                      notices = commands.notices](CViewFieldController& controller) {
        // Runs long after the opening call has returned, so the request's callbacks were copied
        // into the closure. The dialog services are held by reference and must outlive the window.
        CViewSelectDialog dialog(controller, dialogs,
                                 {.manageViews = ManageViewsOf(manageViews, controller), .createField = createField},
                                 view);
        // Only an accepted dialog counts as a change; one that is cancelled gives false.
        return dialogs::ExecWatchingSeries(dialog, WatchOf(*view, dialogs, notices),
                                           [&dialog] { return dialog.Run(); }) == QDialog::Accepted;
    });
    CSeriesGridView::Host host;
    host.selectFields = [view] { return view->Document().SelectViewFields(); };
    host.editProperties = [view, &dialogs, notices = commands.notices](CViewField& field) {
        CViewFieldSheet sheet(view, field, viewmodel::kKindSpreadsheet, view->Document().GetDatabase(), &dialogs,
                              notices);
        return dialogs::ExecWatchingSeries(sheet, WatchOf(*view, dialogs, notices)) == QDialog::Accepted;
    };
    host.insertDates = [view, &dialogs, notices = commands.notices](foundation::DateTime& start,
                                                                    foundation::DateTime& end) {
        return RunDateRangeDialog<dialogs::CInsertDateRangeDialog>(*view, dialogs, notices, start, end);
    };
    view->SetRemoveDialog(
        [view, &dialogs, notices = commands.notices](foundation::DateTime& start, foundation::DateTime& end) {
            return RunDateRangeDialog<dialogs::CRemoveDateRangeDialog>(*view, dialogs, notices, start, end);
        });
    // Moved as it is: an unset command stays an unset hook.
    host.openChart = std::move(commands.openChart);
    // The test matters wherever a command is wrapped in a lambda. The wrapper would count as set
    // even around an empty function, so the command would be offered and calling it would throw.
    if (commands.editField)
        host.editField = [view, edit = std::move(commands.editField)](CViewField& field, int page) {
            // The field's own series and group; a field of the view's group names no series.
            edit(view, field.GetShownFieldId(), field.GetDataId(), field.GetGroupId(), page);
        };
    if (commands.splitAdjust)
        host.splitAdjust = [view, split = std::move(commands.splitAdjust)](
                               long dataId, const foundation::DateTime& date) { split(view, dataId, date); };
    if (commands.functionInfo)
        host.functionInfo = [view, info = std::move(commands.functionInfo)](CViewField& field) {
            // A field without a function definition (id 0) opens nothing.
            if (field.GetFunctionDefId() != 0)
                info(view, field.GetFunctionDefId());
        };
    host.showSeries = std::move(commands.showSeries);
    host.showText = std::move(commands.showText);
    host.showDate = std::move(commands.showDate);
    if (commands.help)
        host.help = [view, help = std::move(commands.help)](const std::string& topic) { help(view, topic); };
    host.helpAvailable = std::move(commands.helpAvailable);
    // Comes after the last hook is filled in, because the host is moved away here.
    view->SetHost(std::move(host));
    auto* window = new SpreadsheetWindow(view);
    QMdiSubWindow* sub = area->addSubWindow(window);
    // Without this attribute closing would only hide the child. With it the child is deleted, and
    // the window and the view go with it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    CSeriesGridDoc& shown = view->Document();
    dialogs::SeriesGoneWatch* watch =
        WatchSeriesOfWindow(*sub, dialogs, request.dataId, [&shown](long id) { return SeriesRowOf(shown, id); });
    // The watch needs the MDI child, so it is made after the window and handed over here; from now
    // on the window's queued notices reach it.
    window->SetSeriesWatch(watch);
    PlaceViewWindow(sub, area, placement);
    // The grid found its series gone on a reload: the watch ends the window with what is over it.
    QObject::connect(view, &CSeriesGridView::seriesGone, watch, [watch] { watch->CheckNow(); });
    // Loaded last, because loading may already find the series gone. The seriesGone connection
    // above must exist by then for the watch to end the window; with the watch as its context
    // object, that connection also disappears when the watch does.
    view->LoadRows(true);
    return sub;
}

} // namespace app
