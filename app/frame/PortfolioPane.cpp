/*
 * Joins the portfolio tree to the rest of the program in both directions. What the tree's window
 * asks for goes through PortfolioPaneServices to the application's pool, dialogs and formats or to
 * the main frame, while the frame's notices come back through PortfolioPane to the tree. The
 * services object only refers to the application and the frame, so both must outlive it, and it
 * must outlive the pane built on it. Databases are borrowed and have to be given back through
 * ReleasePortfolio. The choosers that fill output arguments change them only when the user
 * accepts.
 */
#include "app/frame/PortfolioPane.h"

#include "app/OrvantaApp.h"
#include "app/frame/FieldCommands.h"
#include "app/frame/MainFrame.h"
#include "app/services/ProgramDataDialogs.h"
#include "app/services/ShellServices.h"
#include "database/common/CheckTreeNode.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/checktree/CheckTreeDialogs.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/groups/NewGroupDialog.h"
#include "foundation/Guarded.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

namespace app {

// The progress base gets a function that returns the frame whenever it is asked, and the frame is
// captured by reference, so it must still exist at each such call.
PortfolioPaneServices::PortfolioPaneServices(COrvantaApp& app, CMainFrame& frame)
    : FrameProgress([&frame]() -> foundation::ProgressService* { return &frame; }), ProgramSettings(app),
      FrameHelp(app, frame), AppDialogs(app), AppGroupChooser(app), AppCommands(app), FrameViews(frame),
      AppDateTexts(app), m_app(app), m_frame(frame)
{
}

// ---- services ----

CUDBDatabase* PortfolioPaneServices::AcquireFromPool(const std::string& tag, unsigned options)
{
    // Null when there is no pool or no work directory is open, so every caller has to check the
    // result. The three public ways to acquire differ only in the option they pass here.
    return m_app.Pool() && m_app.IsWorkDirectoryOpen() ? m_app.Pool()->AcquirePortfolioDatabase(tag, options) : nullptr;
}

CUDBDatabase* PortfolioPaneServices::AcquirePortfolio(const std::string& tag)
{
    return AcquireFromPool(tag, 0);
}

CUDBDatabase* PortfolioPaneServices::AcquireOwnPortfolio(const std::string& tag)
{
    return AcquireFromPool(tag, kAcquireCloseOnRelease);
}

CUDBDatabase* PortfolioPaneServices::AcquirePortfolioWithoutFailureBox(const std::string& tag)
{
    return AcquireFromPool(tag, kAcquireNoMessageBox);
}

// Null is ignored, so a failed acquire needs no special case. The tag names the borrower;
// ChooseExportSelection below passes the same one when it acquires and when it releases.
void PortfolioPaneServices::ReleasePortfolio(const std::string& tag, CUDBDatabase* database)
{
    if (m_app.Pool() && database)
        m_app.Pool()->ReleaseDatabase(tag, database);
}

bool PortfolioPaneServices::IsUserInputPending() const
{
    return m_frame.IsUserInputPending();
}

void PortfolioPaneServices::PostLoadingStep()
{
    m_frame.PostFrameMessage(kFramePortfolioLoadingStep);
}

// Runs later from the main thread's event loop, not inside this call. The function holds the
// frame's address and not this object, so it depends on the frame alone still being there.
void PortfolioPaneServices::PostViewToday()
{
    COrvantaApp::PostToMainThread([frame = &m_frame] { frame->SelectPortfolioToday(); });
}

void PortfolioPaneServices::SetStatusPaneText(int pane, const std::string& text)
{
    m_frame.SetStatusPaneText(pane, text);
}

void PortfolioPaneServices::RestoreStatusBar()
{
    m_frame.UpdateStatusBar();
}

// An invalid date clears the status pane, so no old date is left standing.
void PortfolioPaneServices::ShowStatusDate(const foundation::DateTime& date)
{
    m_frame.SetStatusPaneText(kStatusDate, date.IsValid() ? m_app.Formats().FormatDate(date, 0) : std::string());
}

void PortfolioPaneServices::PostInfoUpdate(bool force)
{
    m_frame.PostInfoUpdate(force);
}

void PortfolioPaneServices::ShowPane(bool show)
{
    m_frame.ShowPane(kPanePortfolio, show);
}

void PortfolioPaneServices::WidenPane(int width)
{
    m_frame.WidenPortfolioPane(width);
}

// The two screenshot-mode warnings are given only in screenshot mode.

void PortfolioPaneServices::WarnScreenshotChange()
{
    if (m_app.Options().IsScreenshot())
        m_frame.WarnScreenshotChange();
}

std::string PortfolioPaneServices::GetDateTimeFormat(bool withTime, unsigned options)
{
    return m_app.Formats().GetDateTimeFormat(withTime, options);
}

// Offers dates from the zero date up to the present moment. A valid current date is preselected as
// a range that starts and ends on itself; an invalid one leaves the dialog's own selection. On
// cancel, chosen keeps its value.
bool PortfolioPaneServices::ChooseDisplayDate(QWidget* parent, const foundation::DateTime& current,
                                              std::int32_t periodFlags, foundation::DateTime& chosen)
{
    dialogs::DateRangeServices services;
    services.dialogs = &m_app.Dialogs();
    dialogs::CDisplayDateDialog dialog(parent, services);
    const foundation::DateTime now = foundation::DateTime::Now();
    dialog.SetAvailableRange(foundation::DateTime(0.0), now);
    if (current.IsValid())
        dialog.SetSelectedRange(current, current);
    dialog.m_dataPeriodicity = periodFlags;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog works with a range, and its end is taken as the one display date.
    chosen = dialog.ResultEnd();
    return true;
}

void PortfolioPaneServices::AddChangeListener(dialogs::DataChangeListener* listener)
{
    m_app.DataDialogs().AddChangeListener(listener);
}

void PortfolioPaneServices::RemoveChangeListener(dialogs::DataChangeListener* listener)
{
    m_app.DataDialogs().RemoveChangeListener(listener);
}

// Returns 0 when the user cancels or the series disappears while the dialog is open. Field ids are
// above zero elsewhere too: the frame drops field notices with an id of 0 or less.
long PortfolioPaneServices::ChooseField(QWidget* parent, const std::string& title, const std::string& prompt,
                                        long dataId, long groupId, unsigned contentFlags)
{
    dialogs::CSelectionDialog dialog(QString::fromStdString(title), QString::fromStdString(prompt), m_app.Pool(),
                                     nullptr, parent);
    dialog.SetSource(dataId, groupId);
    dialog.Tree()->SetContentFlags(contentFlags, false);
    // The fields of one series: the chooser ends once the series is deleted.
    if (dialogs::ExecWatchingSeries(
            dialog, {.notices = &m_app.DataDialogs(),
                     .boxes = &m_app.Dialogs(),
                     .dataId = dataId,
                     .seriesExists = dialogs::SeriesGoneWatch::RowLookup(m_app.DataDialogs())}) != QDialog::Accepted)
        return 0;
    return dialog.GetSelection().fieldId;
}

// The rule has to be set before the dialog runs, as it governs the name typed there. On cancel,
// name is left as it was.
bool PortfolioPaneServices::AskGroupName(QWidget* parent, const GroupNameRule& rule, std::string& name)
{
    dialogs::CNewGroupDialog dialog(m_app.Dialogs(), parent);
    dialog.SetNameRule(rule);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.GetName();
    return true;
}

// Here start and end work both ways: they go in as the preselected range and come back as the
// chosen one. False means cancelled or that the series is gone, and both then keep their old
// values.
bool PortfolioPaneServices::ChooseExportSelection(QWidget* parent, CCheckTreeNode& root, bool fields,
                                                  const foundation::DateTime& first, const foundation::DateTime& last,
                                                  std::int32_t periodFlags, foundation::DateTime& start,
                                                  foundation::DateTime& end)
{
    using Mode = dialogs::CExportDataTreeDialog::Mode;
    dialogs::CExportDataTreeDialog dialog(&root, fields ? Mode::Fields : Mode::Data, m_app.Dialogs(), parent);
    dialog.m_firstAvailable = first;
    dialog.m_lastAvailable = last;
    dialog.m_selectedStart = start;
    dialog.m_selectedEnd = end;
    dialog.m_periodicity = periodFlags;
    // A field deleted elsewhere leaves the list at once, not only when the file has been chosen.
    if (fields)
        dialog.WatchFields(m_app.DataDialogs(), [this](const CExportDataTreeNode& field) {
            // Acquired anew for each question and released before the answer, so no database stays
            // borrowed while the dialog is open. This variant passes kAcquireNoMessageBox, since
            // the question comes while another dialog is running.
            CUDBDatabase* database = AcquirePortfolioWithoutFailureBox("PPS:EF");
            if (!database)
                return true; // cannot be read: kept, and the export's own check refuses it later
            // The fallback is true, the same answer as when no database could be had. Only a
            // lookup that comes back with 0 takes the field off the list.
            const bool there = foundation::GuardedAllOr(true, [&] {
                return database->FindFieldId(field.GetNameOrText(), field.m_seriesId, field.m_groupId) != 0;
            });
            ReleasePortfolio("PPS:EF", database);
            return there;
        });
    // The export of one series ends once the series is deleted elsewhere.
    const auto* top = dynamic_cast<const CExportDataTreeNode*>(root.GetFirstChild());
    // Declared after the dialog so that it is destroyed first; the watch and its cancel function
    // both refer to the dialog.
    std::unique_ptr<dialogs::SeriesGoneWatch> gone;
    if (top && top->m_seriesId != 0)
        gone = std::make_unique<dialogs::SeriesGoneWatch>(
            dialog,
            dialogs::SeriesGoneWatch::Setup{.notices = &m_app.DataDialogs(),
                                            .boxes = &m_app.Dialogs(),
                                            .dataId = top->m_seriesId,
                                            .seriesExists = dialogs::SeriesGoneWatch::RowLookup(m_app.DataDialogs()),
                                            .cancel = [&dialog] { dialog.reject(); }});
    // The last check runs only after acceptance and catches a series that was deleted just as the
    // user confirmed.
    if (dialog.exec() != QDialog::Accepted || (gone && gone->CheckNow()))
        return false;
    start = dialog.m_selectedStart;
    end = dialog.m_selectedEnd;
    return true;
}

// Folder and name are simply joined, so the folder must end with its separator: "data/" and
// "prices.csv" give "data/prices.csv", while "data" would give "dataprices.csv".
std::string PortfolioPaneServices::ChooseExportFile(QWidget* parent, const std::string& folder, const std::string& name)
{
    return m_app.Dialogs().ChooseSaveFile(parent, "Export Data As", folder + name,
                                          "Comma-Separated Text File (*.csv);;Text File (*.txt)");
}

void PortfolioPaneServices::AdjustForSplit(QWidget* parent, long dataId)
{
    // Two for one, through the series' last date.
    m_app.DataDialogs().RunSplitAdjustSheet(parent, dataId, foundation::DateTime(0.0), 2, 1);
}

long PortfolioPaneServices::CreateEmptySeries(QWidget* parent, long groupId)
{
    return m_app.DataDialogs().RunCreateSeriesDialog(parent, groupId);
}

void PortfolioPaneServices::OpenSeriesProperties(QWidget* parent, long dataId, long groupId, int startPage)
{
    m_app.DataDialogs().RunSeriesDialog(parent, dataId, groupId, startPage);
}

void PortfolioPaneServices::OpenGroupProperties(QWidget* parent, long groupId, int startPage)
{
    m_app.DataDialogs().RunGroupDialog(parent, groupId, startPage);
}

// Fields are added and changed through the frame's field commands, unlike series and groups, which
// use the application's data dialogs. The parent widget is accepted but plays no part.
long PortfolioPaneServices::AddField(QWidget*, long dataId, long groupId, int kindPreset)
{
    return m_frame.Fields().AddField(dataId, groupId, kindPreset);
}

void PortfolioPaneServices::ModifyField(QWidget*, long fieldId, long dataId, long groupId, int pageCode)
{
    m_frame.Fields().ModifyField(fieldId, dataId, groupId, pageCode);
}

// ---- the pane ----

PortfolioPane::PortfolioPane(PortfolioPaneServices& services, QWidget* parent)
    : views::CPortfolioWindow(services, parent)
{
}

// The frame calls this on the thread that raised the notice, which may be a worker. It passes on
// ApplyPendingUpdates only on the main thread, so work on widgets belongs there.
void PortfolioPane::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    Tree().OnSeriesChanged(notice);
}

void PortfolioPane::OnFieldDataChanged(const foundation::FieldNotice& notice)
{
    Tree().OnFieldChangeNotice(static_cast<long>(notice.fieldId), static_cast<int>(notice.flags));
}

void PortfolioPane::ApplyPendingUpdates()
{
    Tree().ApplyPendingUpdates();
}

// The tree takes the slot first and the data id second, the reverse of this method. Both are long,
// so the compiler would not notice a swap: data id 12 and slot 3 go on as 3, 12. The signal's
// value is not passed on.
void PortfolioPane::OnSignalFieldChanged(long dataId, long slot, long)
{
    Tree().OnSignalFieldChanged(slot, dataId);
}

void PortfolioPane::OnProcessingStateChanged(int code)
{
    Tree().OnProcessingStateNotice(code);
}

void PortfolioPane::OnStreamingTick(long dataId, long tickFlags)
{
    Tree().OnStreamingTick(dataId, tickFlags);
}

// Translates the view layer's selection into the application's own type. The cast is there because
// Tree() cannot be called on a const pane.
void PortfolioPane::GetSelectionInfo(CCurrentSelection& selection) const
{
    views::PortfolioSelection chosen;
    const_cast<PortfolioPane*>(this)->Tree().GetSelectionInfo(chosen);
    selection.groupId = chosen.groupId;
    selection.dataId = chosen.dataId;
    selection.fieldId = chosen.fieldId;
    // Set whether or not anything is selected, so callers have to look at valid before they use
    // the ids.
    selection.viewKind = CCurrentSelection::kPane;
    selection.valid = chosen.valid;
}

} // namespace app
