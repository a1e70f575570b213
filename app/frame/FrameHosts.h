#pragma once

#include "app/frame/FrameSeams.h"
#include "app/services/DialogServices.h"

#include <memory>

class CWelcomeDialog;

namespace app {

class COrvantaApp;
class CMainFrame;

// The welcome screen, the workspace file and the start-of-day tasks of the program's main frame:
// owns the open welcome screen and carries out what it posts, loads and saves the workspace file
// of the work directory, and runs the start-of-day chain once the work directory is open. The
// application installs it into the frame; it must outlive the frame, which closes the welcome
// screen as it goes.
class FrameHosts : public WelcomeScreenHost, public WorkspaceFileHost {
public:
    FrameHosts(COrvantaApp& app, CMainFrame& frame, DialogServices& dialogs);
    ~FrameHosts() override;
    FrameHosts(const FrameHosts&) = delete;
    FrameHosts& operator=(const FrameHosts&) = delete;

    // ---- welcome screen ----
    void Show(CMainFrame& frame, int page) override;
    void Close() override;
    bool IsOpen() const override;
    // The open welcome screen, or null.
    CWelcomeDialog* Welcome() const;
    // Carries out an item the welcome screen posted (the frame's welcome result).
    void OnWelcomeResult(int item);

    // ---- workspace file ----
    bool Load(CMainFrame& frame) override;
    bool Save(CMainFrame& frame) override;
    void RestoreViews(CMainFrame& frame, bool force) override;
    void CloseAllViews(CMainFrame& frame, bool record, bool forWorkDirectory, bool quiet) override;
    bool ClosePortfolioViews(CMainFrame& frame, bool saveWorkspace, bool forWorkDirectory, bool quiet,
                             std::string& reason) override;
    void OfferNewToolbarButtons(CMainFrame& frame) override;

    // ---- start of day ----
    void RunStartOfDayTasks(bool skipFunctionUpdate, bool quiet);

private:
    struct Adapters;

    COrvantaApp& m_app;
    CMainFrame& m_frame;
    DialogServices& m_dialogs;
    std::unique_ptr<Adapters> m_adapters;
};

} // namespace app
