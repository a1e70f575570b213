#pragma once

#include "app/workspace/FrameShell.h"
#include "database/pool/PortfolioAccess.h"

#include <QRect>

#include <string>
#include <vector>

class QMainWindow;
class QWidget;

// What the workspace and the restore of views need of the main frame beside its shell; the frame
// implements it. The views are read and pruned in a portfolio database from the access role (null
// when no work directory is open).
class WorkspaceHost : public virtual FrameShell, public virtual database::PortfolioAccess {
public:
    virtual ~WorkspaceHost() = default;

    virtual QMainWindow& Frame() = 0;
    virtual bool IsVideoMode() const = 0;
    // The work directory, ending with "/".
    virtual std::string WorkDirectory() const = 0;
    // The "Restore Option" setting ("Never", "Sometimes", "Always").
    virtual std::string RestoreOption() const = 0;

    // The portfolio tree's first load once the workspace has placed the panes.
    virtual void CompletePortfolioFirstLoad() = 0;
    // After a load: the toolbar combo boxes get the frame's font again, the status text and the
    // message list are rewritten.
    virtual void AfterWorkspaceLoaded() = 0;
    // The default layout's panes in order: Portfolio View, Information View, Messages and
    // Alerts, Current Tasks.
    virtual void ShowDefaultPanes() = 0;
    // Shows the status bar when it is hidden ("Display Status Bar").
    virtual void EnsureStatusBarShown() = 0;
    // The help layout (frame beside the help panel): its rectangle and whether the frame was
    // maximised before it; an empty rectangle when it is not in use.
    virtual QRect HelpLayoutRect() const { return {}; }
    virtual bool WasMaximizedBeforeHelpLayout() const { return false; }

    // ---- views ----
    virtual void OpenChartView(long dataId, long viewId) = 0;
    virtual void OpenSpreadsheetView(long dataId, long viewId) = 0;
    // Set while views are being reopened; documents made meanwhile read it.
    virtual void SetRestoringViews(bool restoring) = 0;
    // The MDI children, starting with the active one, in next-window order.
    virtual std::vector<QWidget*> ChildWindowsFromActive() = 0;
    // Whether the child is a chart or a spreadsheet frame.
    virtual bool IsViewWindow(QWidget* child) const = 0;
    // Gives the view its restore order and keeps its placement for the saved view.
    virtual void RecordViewForRestore(QWidget* child, int restoreOrder) = 0;
    // Destroys the child; its document saves its view as it closes.
    virtual void DestroyChildWindow(QWidget* child) = 0;
    // Whether the portfolio may be closed now; reason says why not.
    virtual bool QueryClosePortfolio(bool quiet, std::string& reason) = 0;
    virtual bool HasPortfolioPane() const = 0;
};
