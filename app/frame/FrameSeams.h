#pragma once

#include <string>

namespace app {

class CMainFrame;

// Pages of the welcome screen that the frame and the application open.
enum WelcomePage : int {
    kWelcomeClose = 1000,
    kWelcomeSplash = 1001,
    kWelcomeAbout = 1002,
    kWelcomeMenu = 1005,
    kWelcomeTutorials = 1007,
};

// The welcome screen as the frame sees it: shown on a page, moved to another page, closed.
// Installed into the frame by the application; without one the welcome commands are disabled.
class WelcomeScreenHost {
public:
    virtual ~WelcomeScreenHost() = default;
    // Opens the screen on the page, or moves an open one to it.
    virtual void Show(CMainFrame& frame, int page) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

// The workspace file of the work directory as the frame sees it: the docking layout and the
// views open at the last exit. Without one nothing is loaded or saved.
class WorkspaceFileHost {
public:
    virtual ~WorkspaceFileHost() = default;
    // Loads the workspace file into the frame; false when there is none or it was refused.
    virtual bool Load(CMainFrame& frame) = 0;
    // Records the frame's layout (and open views) in the workspace file.
    virtual bool Save(CMainFrame& frame) = 0;
    // Reopens the views recorded at the last exit (force: also when the restore option says no).
    virtual void RestoreViews(CMainFrame& frame, bool force) = 0;
    // Closes the charts and spreadsheets, recording them for the next restore when asked (and,
    // unless quiet, when the "Restore Option" says so); the old automatically saved views go.
    virtual void CloseAllViews(CMainFrame& frame, bool record, bool forWorkDirectory, bool quiet) = 0;
    // Closes the portfolio's windows, saving the workspace and recording the views when asked;
    // false, with the reason, when the portfolio may not be closed now.
    virtual bool ClosePortfolioViews(CMainFrame& frame, bool saveWorkspace, bool forWorkDirectory, bool quiet,
                                     std::string& reason) = 0;
    // After an upgrade that brought new toolbar buttons: offers the default toolbars.
    virtual void OfferNewToolbarButtons(CMainFrame& frame) { (void)frame; }
};

} // namespace app
