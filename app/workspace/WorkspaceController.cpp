/*
 * Puts the saved window layout into the main frame, can fall back to the installed seed layout
 * when the work directory's own file cannot be used, and writes the layout back. At closing it
 * numbers the open charts and spreadsheets, and a later run reopens them by those numbers. Frame,
 * settings and child windows are reached through the host, while OpenFile and SaveFile do the file
 * work. A load that ends in the defaults goes straight on to SaveWorkspace.
 */
#include "app/workspace/WorkspaceController.h"

#include "app/workspace/WorkspaceHost.h"
#include "app/workspace/WorkspaceManager.h"
#include "dialogs/common/widgets/WaitCursor.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>

namespace workspace {
namespace {

constexpr const char* kFrameTitle = "Orvanta";

const char* const kCorruptedCaption = "Workspace File Corrupted";
const char* const kCorruptedText =
    "The workspace file containing the position of your windows\nand customized toolbars appears to have been "
    "corrupted.\n\nThe toolbars and windows will be restored to their default settings.";
const char* const kProblemsCaption = "Problems Restoring Workspace";
const char* const kProblemsText =
    "The workspace file containing the position of your windows\nand customized toolbars cannot be loaded.\n\nThe "
    "toolbars and windows will be restored to their default settings.";
const char* const kSkippedCaption = "Workspace Not Restored";
const char* const kSkippedText =
    "Orvanta did not finish starting the last time it opened this work directory.\n\nThe toolbars and windows "
    "will be restored to their default settings.";
const char* const kToolbarCaption = "Update Toolbar Buttons?";
const char* const kToolbarText =
    "This release of Orvanta makes new buttons available for the toolbar.\n\nWould you like to update the current "
    "toolbar selections to use the new defaults?\n\nNote: If you select not to do this, you can still add new "
    "toolbar buttons\nmanually using the \"Customize Toolbars...\" option on the Tools menu.";

using dialogs::WaitCursor;

// A directory of that name does not count as the file.
bool FileExists(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).isFile();
}

} // namespace

// Keeps the order of the rows, which RestoreViews depends on. Every source other than the chart
// value is taken as a spreadsheet.
std::vector<SavedView> ReadViewsToRestore(CUDBDatabase& database)
{
    std::vector<SavedView> views;
    for (const database::SavedViewRow& row : database.ReadViewsToRestore())
        views.push_back(
            {row.dataViewId, row.dataId, row.source == database::SavedViewRow::kSourceChart, row.restoreOrder});
    return views;
}

WorkspaceController::WorkspaceController(WorkspaceHost& host) : m_host(host), m_readViews(&ReadViewsToRestore) {}

// WorkDirectory ends with "/", so the file name is simply appended.
std::string WorkspaceController::WorkspacePath() const
{
    return m_host.WorkDirectory() + kWorkspaceFileName;
}
std::string WorkspaceController::SeedPath() const
{
    return m_host.InstallDirectory() + kSeedFileName;
}

std::string WorkspaceController::StartMarkerPath() const
{
    return m_host.WorkDirectory() + kStartMarkerFileName;
}

// ApplyFrame puts the frame back when it refuses a layout, so after false the caller can try
// another file on the same frame.
bool WorkspaceController::TryOpen(const std::string& path)
{
    // Any failure of the reader counts; the boxes of LoadWorkspace say what follows.
    try {
        OpenFile(m_host.Frame(), path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void WorkspaceController::LoadWorkspace(bool useDefaults)
{
    if (!m_host.IsInterfaceReady())
        return;
    QMainWindow& frame = m_host.Frame();
    // Hidden in the tray there is nobody to answer a box, so problems are passed over without one.
    const bool canAsk = !m_host.IsHiddenInTray();
    std::string path = WorkspacePath();
    bool defaults = useDefaults;
    bool seedUsed = false;
    // A start that ended inside the restore (a crash or a hang) left the marker behind: that
    // workspace is not tried again, or the program would never start.
    const QString marker = QString::fromStdString(StartMarkerPath());
    // A load that asks for the defaults does not look at the marker, since it will not open the
    // suspect file.
    if (!defaults && QFileInfo::exists(marker)) {
        if (canAsk)
            m_host.Warning(kSkippedCaption, kSkippedText);
        defaults = true;
    }
    if (!defaults) {
        const QFileInfo info(QString::fromStdString(path));
        if (!info.isFile()) {
            // A missing file is the normal case for a new work directory, so it leads to the seed
            // without a warning.
            defaults = true;
        } else if (info.size() >= kCorruptSize) {
            if (canAsk)
                m_host.Warning(kCorruptedCaption, kCorruptedText);
            defaults = true;
        }
    }
    if (defaults) {
        path = SeedPath();
        seedUsed = true;
    }
    if (FileExists(path)) {
        // Opening for writing creates the empty marker, and the temporary QFile closes it at once.
        // It has to exist before TryOpen, because a crash inside the restore leaves no later
        // chance to write it.
        QFile(marker).open(QIODevice::WriteOnly);
        // Read before the load, since placing the frame can change its state. The flag is then
        // added to the states the load left, so a maximised flag from the file stays beside it.
        const bool minimized = frame.isMinimized();
        const bool opened = TryOpen(path);
        if (minimized)
            frame.setWindowState(frame.windowState() | Qt::WindowMinimized);
        if (opened || !canAsk)
            m_host.CompletePortfolioFirstLoad();
        if (!opened && canAsk) {
            m_host.Warning(kProblemsCaption, kProblemsText);
            // When the refused file was the seed itself, the paths are equal and it is not tried a
            // second time.
            if (path != SeedPath() && FileExists(SeedPath()))
                TryOpen(SeedPath());
            defaults = true;
            seedUsed = true;
        }
    } else {
        seedUsed = true;
    }
    // Reached after a refused file as well as a good one, so a marker found at the next start
    // means that this point was not reached.
    QFile::remove(marker);
    // Comes after the restore so that the fixed 768 x 576 frame at the top left corner wins over
    // the stored placement.
    if (m_host.IsVideoMode()) {
        frame.move(0, 0);
        frame.resize(kVideoWidth, kVideoHeight);
    }
    if (seedUsed)
        m_host.EnsureStatusBarShown();
    m_host.AfterWorkspaceLoaded();
    frame.setWindowTitle(QString::fromLatin1(kFrameTitle));
    m_defaultsUsed = defaults;
    if (defaults) {
        // The panes are shown before the save, so that the file written holds the complete default
        // layout.
        m_host.ShowDefaultPanes();
        SaveWorkspace();
    }
}

void WorkspaceController::SaveWorkspace()
{
    // A frame hidden in the tray is not captured, and the file on disk stays as it is.
    if (!m_host.IsInterfaceReady() || m_host.IsHiddenInTray())
        return;
    QMainWindow& frame = m_host.Frame();
    // The help layout is temporary: a frame that was maximised before it is stored maximised.
    const QRect helpRect = m_host.HelpLayoutRect();
    // All conditions must hold: a frame the user has moved or resized since the help layout no
    // longer matches its rectangle and is stored as it stands.
    const bool storeMaximized = !frame.isMaximized() && !helpRect.isEmpty() && frame.normalGeometry() == helpRect &&
                                m_host.WasMaximizedBeforeHelpLayout();
    frame.setWindowTitle(QString::fromLatin1(kFrameTitle));
    const std::string path = WorkspacePath();
    try {
        SaveFile(frame, path, storeMaximized);
    } catch (const std::exception& e) {
        foundation::App().ReportFileException(path, e.what());
    }
}

void WorkspaceController::RestoreViews(bool force)
{
    if (!m_host.IsInterfaceReady())
        return;
    if (!force && m_host.RestoreOption() == kRestoreNever)
        return;
    const database::PortfolioHold portfolio(m_host, kRestoreViewsTag);
    if (!portfolio)
        return;
    // Set around the whole loop because documents read it while they are made. It must be cleared
    // afterwards, or views opened later by the user would count as restored.
    m_host.SetRestoringViews(true);
    foundation::Guarded([&] {
        // Highest order first: the window that was active (order 1) opens last and ends on top.
        for (const SavedView& view : m_readViews(*portfolio.get())) {
            // Stops instead of skipping, which relies on the descending order: for 3, 2, 1, 0, 0
            // it opens three views and ends at the first 0. A reader given to SetViewReader must
            // sort the same way.
            if (view.restoreOrder <= 0)
                break;
            if (view.chart)
                m_host.OpenChartView(view.dataId, view.viewId);
            else
                m_host.OpenSpreadsheetView(view.dataId, view.viewId);
        }
    });
    m_host.SetRestoringViews(false);
}

// Recording depends on the setting too: "Never" turns it off, "Sometimes" asks the user, and other
// values leave record as passed. A quiet close does not consult the setting.
void WorkspaceController::CloseAllViews(bool record, bool forWorkDirectory, bool quiet)
{
    if (!m_host.IsInterfaceReady())
        return;
    if (!quiet) {
        const std::string option = m_host.RestoreOption();
        if (option == kRestoreNever) {
            // FindOpenView keeps the question away when no chart or spreadsheet is open.
            record = false;
        } else if (option == kRestoreSometimes && record && FindOpenView() != nullptr) {
            const std::string text = std::string("Would you like to restore the open charts and spreadsheets\n") +
                                     (forWorkDirectory ? "the next time that you open this work directory?"
                                                       : "the next time that you start Orvanta?");
            if (!m_host.AskYesNo("Restore Open Views?", text))
                record = false;
        }
    }
    WaitCursor wait;
    // Pruning comes before this close records its own views. The hold ends with this statement,
    // before windows are destroyed; without a portfolio the pruning is skipped and the windows
    // still close.
    if (const database::PortfolioHold portfolio(m_host, kCloseViewsTag); portfolio)
        foundation::Guarded([&] { portfolio->PruneLastViews(); });
    // Only view windows use up a number: an active chart, some other window and a spreadsheet give
    // 1, none and 2. RestoreViews then opens 2 before 1, so the chart ends on top again.
    int order = 1;
    for (QWidget* child : m_host.ChildWindowsFromActive()) {
        if (!m_host.IsViewWindow(child))
            continue;
        // Must precede the destruction, as the order and placement are taken from the living
        // window.
        if (record)
            m_host.RecordViewForRestore(child, order++);
        m_host.DestroyChildWindow(child);
    }
}

bool WorkspaceController::ClosePortfolioViews(bool saveWorkspace, bool forWorkDirectory, bool quiet,
                                              std::string& reason)
{
    // Asked before anything is saved or closed, so a refusal leaves layout and views untouched.
    if (!m_host.QueryClosePortfolio(quiet, reason))
        return false;
    if (!m_host.IsInterfaceReady())
        return true;
    if (saveWorkspace && m_host.HasPortfolioPane()) {
        WaitCursor wait;
        SaveWorkspace();
    }
    CloseAllViews(saveWorkspace, forWorkDirectory, false);
    return true;
}

QWidget* WorkspaceController::FindOpenView()
{
    if (!m_host.IsInterfaceReady())
        return nullptr;
    // There is no break, so the last match wins. CloseAllViews only needs to know whether the
    // result is null.
    QWidget* found = nullptr;
    for (QWidget* child : m_host.ChildWindowsFromActive())
        if (m_host.IsViewWindow(child))
            found = child;
    return found;
}

void WorkspaceController::OfferNewToolbarButtons(bool newButtons)
{
    if (!newButtons || !m_host.IsInterfaceReady() || m_host.IsHiddenInTray())
        return;
    // Yes loads the whole seed, so placement and panes go back to the defaults along with the
    // buttons, and the result is saved over the user's file.
    if (m_host.AskYesNo(kToolbarCaption, kToolbarText))
        LoadWorkspace(true);
}

} // namespace workspace
